// The annotation models of a PDF page against pikepdf's reading of the page's Annots: one model
// of the right class per listed annotation in the library's order, none for pop-ups, replies,
// group members, widgets and kinds without a model; the empty and refused listings; and the
// page owning the models it hands out.
#include <gtest/gtest.h>

#include <QPointer>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Kax/Annotations/FreeText/freetextannotation.h"
#include "Kax/Annotations/annotation.h"
#include "Kax/Wrappers/lockableguard.h"
#include "Kax/Wrappers/pdfdocument.h"
#include "Kax/Wrappers/pdfpage.h"
#include "Kax/error.h"
#include "pdf/dal/annotation.h"
#include "pdf/dal/page.h"
#include "pdf/error.h"
#include "tests/Kax/openingkit.h"
#include "tests/common/scratchfolder.h"
#include "tests/common/testpaths.h"
#include "tests/common/toolrunner.h"

namespace Velmora::Kax::Testing::pdfpageannotations_test {

using namespace Velmora::Testing;
namespace fs = std::filesystem;

namespace {

// The first page's Annots: file, Subtype, whether IRT is there, Rect and RD (or "-").
const char* const kPikeAnnots =
    "import pikepdf,sys\n"
    "nums=lambda a:' '.join('%.3f'%float(x) for x in a)\n"
    "for f in sys.argv[1:]:\n"
    "  p=pikepdf.open(f)\n"
    "  for a in p.pages[0].get('/Annots',[]):\n"
    "    print(f,str(a.get('/Subtype')),int('/IRT' in a),nums(a.get('/Rect',[])),\n"
    "          nums(a.RD) if '/RD' in a else '-',sep='\\t')\n";

// The models' type code and class of each subtype that has a model.
const std::map<std::string, std::pair<int, const char*>> kAnnotsModels = {
    {"/Text", {0, "Velmora::Kax::StickyNoteAnnotation"}},
    {"/Link", {1, "Velmora::Kax::LinkAnnotation"}},
    {"/FreeText", {2, "Velmora::Kax::FreeTextAnnotation"}},
    {"/Line", {3, "Velmora::Kax::LineAnnotation"}},
    {"/Square", {4, "Velmora::Kax::SquareAnnotation"}},
    {"/Circle", {5, "Velmora::Kax::CircleAnnotation"}},
    {"/Polygon", {6, "Velmora::Kax::PolygonAnnotation"}},
    {"/PolyLine", {7, "Velmora::Kax::PolyLineAnnotation"}},
    {"/Highlight", {8, "Velmora::Kax::HighlightAnnotation"}},
    {"/Underline", {9, "Velmora::Kax::UnderlineAnnotation"}},
    {"/Squiggly", {10, "Velmora::Kax::SquigglyAnnotation"}},
    {"/StrikeOut", {11, "Velmora::Kax::StrikeOutAnnotation"}},
    {"/Stamp", {12, "Velmora::Kax::StampAnnotation"}},
    {"/Caret", {13, "Velmora::Kax::CaretAnnotation"}},
    {"/Ink", {14, "Velmora::Kax::InkAnnotation"}},
    {"/FileAttachment", {16, "Velmora::Kax::FileAttachmentAnnotation"}},
    {"/Sound", {17, "Velmora::Kax::SoundAnnotation"}},
    {"/Movie", {18, "Velmora::Kax::MovieAnnotation"}},
    {"/Screen", {20, "Velmora::Kax::ScreenAnnotation"}},
};

struct AnnotsEntry {
  std::string subtype;
  bool reply = false;
  std::vector<double> rect;
  std::vector<double> rd;
};

std::vector<double> AnnotsNumbers(const std::string& text) {
  std::vector<double> out;
  std::istringstream in(text);
  double v = 0;
  while (in >> v) out.push_back(v);
  return out;
}

std::map<std::string, std::vector<AnnotsEntry>> AnnotsOracle(const std::vector<fs::path>& files) {
  std::string command = "/usr/bin/python3 -c " + ShellQuote(kPikeAnnots);
  for (const fs::path& file : files) command += " " + ShellQuote(file);
  std::map<std::string, std::vector<AnnotsEntry>> out;
  for (const fs::path& file : files) out[file.string()];
  std::istringstream lines(RunCommand(command));
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream cells(line);
    std::string file, reply, rect, rd;
    AnnotsEntry e;
    std::getline(cells, file, '\t');
    std::getline(cells, e.subtype, '\t');
    std::getline(cells, reply, '\t');
    std::getline(cells, rect, '\t');
    std::getline(cells, rd, '\t');
    e.reply = reply == "1";
    e.rect = AnnotsNumbers(rect);
    if (rd != "-") e.rd = AnnotsNumbers(rd);
    out[file].push_back(e);
  }
  return out;
}

// A scene rectangle (y downwards) of a PDF Rect, read with its corners in either order as
// readers read it, inset by RD (left, top, right, bottom) when one is given.
QRectF AnnotsSceneRect(const std::vector<double>& r, const std::vector<double>& rd = {}) {
  const double left = std::min(r[0], r[2]), right = std::max(r[0], r[2]);
  const double bottom = std::min(r[1], r[3]), top = std::max(r[1], r[3]);
  QRectF scene(left, -top, right - left, top - bottom);
  if (rd.size() == 4) scene.adjust(rd[0], rd[1], -rd[2], -rd[3]);
  return scene;
}

fs::path AnnotsFixture(const char* relative) { return fs::path(Paths::TestData()) / relative; }

PdfPage* AnnotsPage(PdfDocument& document) { return static_cast<PdfPage*>(document.GetPage(1)); }

bool AnnotsSameRect(const QRectF& a, const QRectF& b) {
  return std::abs(a.x() - b.x()) < 1e-3 && std::abs(a.y() - b.y()) < 1e-3 &&
         std::abs(a.width() - b.width()) < 1e-3 && std::abs(a.height() - b.height()) < 1e-3;
}

}  // namespace

// Every annotation the library lists gets one model of the class of its subtype, in the list's
// order; pop-ups, replies, group members, widgets and subtypes without a model get none.
TEST(PdfPageAnnotations, ModelsFollowTheLibraryList) {
  if (!PythonImports("import pikepdf")) GTEST_SKIP() << "pikepdf missing";
  KaxOpenStartLibraries();
  const std::vector<fs::path> files = {AnnotsFixture("typed/annotkinds.pdf"),
                                       AnnotsFixture("typed/libreoffice-annotations.pdf")};
  const auto oracle = AnnotsOracle(files);
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.string());
    std::vector<AnnotsEntry> expected;
    for (const AnnotsEntry& e : oracle.at(file.string()))
      if (!e.reply && kAnnotsModels.count(e.subtype)) expected.push_back(e);
    PdfDocument document(KaxOpenQPath(file), QString(), nullptr);
    PdfPage* page = AnnotsPage(document);
    std::size_t listed = 0;
    {
      LockableGuard guard(&document);
      listed = page->GetLibraryPage()->EnumerateAnnotations().size();
    }
    Error err;
    const auto models = page->GetAnnotations(&err);
    ASSERT_NE(models, nullptr);
    EXPECT_TRUE(err.IsEmpty());
    ASSERT_EQ(static_cast<std::size_t>(models->size()), expected.size());
    EXPECT_EQ(listed, expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      SCOPED_TRACE(expected[i].subtype);
      Annotation* model = (*models)[static_cast<qsizetype>(i)];
      const auto& [code, className] = kAnnotsModels.at(expected[i].subtype);
      EXPECT_EQ(model->GetType(), code);
      EXPECT_STREQ(model->metaObject()->className(), className);
      EXPECT_EQ(model->parent(), page);
      EXPECT_EQ(model->GetPage(), page);
      EXPECT_TRUE(AnnotsSameRect(model->GetBoundingRect(), AnnotsSceneRect(expected[i].rect)));
      if (auto* freeText = qobject_cast<FreeTextAnnotation*>(model)) {
        EXPECT_TRUE(AnnotsSameRect(freeText->GetCachedTextEditRect(),
                                   AnnotsSceneRect(expected[i].rect, expected[i].rd)))
            << "cached " << freeText->GetCachedTextEditRect().x() << " "
            << freeText->GetCachedTextEditRect().y();
      }
    }
  }
}

// A page without annotations gives an empty vector; Annots that are not an array make the
// library refuse the listing, which reaches `err`.
TEST(PdfPageAnnotations, EmptyAndRefusedListings) {
  KaxOpenStartLibraries();
  {
    PdfDocument document(KaxOpenQPath(AnnotsFixture("kax/pages.pdf")), QString(), nullptr);
    Error err;
    const auto models = AnnotsPage(document)->GetAnnotations(&err);
    ASSERT_NE(models, nullptr);
    EXPECT_TRUE(models->isEmpty());
    EXPECT_TRUE(err.IsEmpty());
  }
  ScratchFolder scratch;
  const fs::path broken = scratch / "annots.pdf";
  KaxOpenWritePdf(broken, {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Count 1 /Kids [3 0 R] >>",
                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots 4 0 R >>",
                           "<< /Subtype /Square /Rect [0 0 10 10] >>"});
  PdfDocument document(KaxOpenQPath(broken), QString(), nullptr);
  Error err;
  const auto models = AnnotsPage(document)->GetAnnotations(&err);
  ASSERT_NE(models, nullptr);
  EXPECT_TRUE(models->isEmpty());
  EXPECT_FALSE(err.IsEmpty());
  EXPECT_EQ(err.GetSource(), ErrorSource::PdfLibrary);
  // No error record: the same, without one.
  EXPECT_TRUE(AnnotsPage(document)->GetAnnotations()->isEmpty());
}

// The page deletes with itself the models the caller did not delete; two calls give two sets.
TEST(PdfPageAnnotations, ThePageOwnsItsModels) {
  KaxOpenStartLibraries();
  auto document =
      std::make_unique<PdfDocument>(KaxOpenQPath(AnnotsFixture("typed/annotkinds.pdf")), QString(), nullptr);
  const auto first = AnnotsPage(*document)->GetAnnotations();
  const auto second = AnnotsPage(*document)->GetAnnotations();
  ASSERT_GE(first->size(), 2);
  ASSERT_EQ(first->size(), second->size());
  EXPECT_NE((*first)[0], (*second)[0]);
  delete (*first)[0];
  std::vector<QPointer<Annotation>> kept;
  for (qsizetype i = 1; i < first->size(); ++i) kept.emplace_back((*first)[i]);
  for (Annotation* model : *second) kept.emplace_back(model);
  document.reset();
  for (const auto& model : kept) EXPECT_TRUE(model.isNull());
}

}  // namespace Velmora::Kax::Testing::pdfpageannotations_test
