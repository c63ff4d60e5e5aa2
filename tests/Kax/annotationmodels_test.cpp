// The annotation models over real files against pikepdf's reading of the same dictionaries,
// their setters written back through a save, the kinds of setter, failures through a library
// annotation that throws on demand, the identity record, and the document lock.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <stdexcept>
#include <thread>

#include "Kax/Annotations/annotation.h"
#include "Kax/Annotations/markupannotation.h"
#include "Kax/Wrappers/lockableguard.h"
#include "Kax/Wrappers/pdfdocument.h"
#include "Kax/Wrappers/pdfpage.h"
#include "Kax/error.h"
#include "pdf/dal/annotation.h"
#include "pdf/dal/markupannotation.h"
#include "pdf/error.h"
#include "tests/Kax/documentkit.h"
#include "tests/Kax/openingkit.h"
#include "tests/common/scratchfolder.h"
#include "tests/common/testpaths.h"
#include "tests/common/toolrunner.h"

namespace Velmora::Kax::Testing::annotationmodels_test {

using namespace Velmora::Testing;
namespace fs = std::filesystem;

namespace {

// Per annotation of every page: what the models read, as pikepdf reads the dictionary.
const char* const kModelsOracle = R"PY(
import json, re, sys, pikepdf
out = []
for f in sys.argv[1:]:
  pdf = pikepdf.open(f)
  for n, page in enumerate(pdf.pages):
    for i, a in enumerate(page.get('/Annots', [])):
      r = [float(x) for x in a.Rect]
      e = {'file': f, 'page': n, 'index': i, 'subtype': str(a.Subtype),
           'rect': [min(r[0], r[2]), -max(r[1], r[3]), abs(r[2] - r[0]), abs(r[3] - r[1])],
           'contents': str(a.get('/Contents', ''))}
      c = a.get('/C')
      e['color'] = [float(x) for x in c] if c is not None and len(c) == 3 else []
      b, bs = a.get('/Border'), a.get('/BS', {})
      # The base model reads the Border array; a link's width comes from its BS.
      link = str(a.Subtype) == '/Link' and '/W' in bs
      e['width'] = float(bs['/W']) if link else float(b[2]) if b is not None and len(b) >= 3 else 1.0
      d = b[3] if b is not None and len(b) >= 4 else None
      e['dash'] = [float(x) for x in d] if d is not None and len(d) else [1.0, 0.0]
      # Without the Border's dashes a link's dashed BS gives its D, three on three off by default.
      if str(a.Subtype) == '/Link' and d is None and str(bs.get('/S', '')) == '/D':
        e['dash'] = [float(x) for x in bs.get('/D', [3])]
      for key, name in (('/T', 'title'), ('/Subj', 'subject')):
        e[name] = str(a.get(key, ''))
      e['opacity'] = min(float(a.get('/CA', 1)), 1.0)
      d = re.match(r'D:(\d{4})(\d\d)(\d\d)(\d\d)(\d\d)(\d\d)', str(a.get('/CreationDate', '')))
      e['created'] = '%s-%s-%s %s:%s:%s' % d.groups() if d else ''
      out.append(e)
print(json.dumps(out))
)PY";

// One Python process reads all the files, so each entry carries its path for the caller to filter
// on. Output that is not JSON, such as that of a failed script, parses to an empty array instead
// of an error, and the caller has to check the size.
QJsonArray ModelsOracle(const std::vector<fs::path>& files) {
  std::string command = "/usr/bin/python3 -c " + ShellQuote(kModelsOracle);
  for (const fs::path& file : files) command += " " + ShellQuote(file);
  return QJsonDocument::fromJson(QByteArray::fromStdString(RunCommand(command))).array();
}

// An absolute tolerance. It absorbs the rounding of QColor, which keeps a channel in 16 bits (an
// error of about 0.00001), and of decimals printed and parsed again.
bool ModelsNear(double a, double b) { return std::abs(a - b) < 1e-3; }

// The order x, y, width, height must match the script's 'rect' list, because the two are compared
// position by position.
QJsonArray ModelsRectJson(const QRectF& r) { return {r.x(), r.y(), r.width(), r.height()}; }

// Different lengths are unequal before any number is read, so an empty list never passes for a
// list of zeros.
bool ModelsSameNumbers(const QJsonArray& a, const QJsonArray& b) {
  if (a.size() != b.size()) return false;
  for (qsizetype i = 0; i < a.size(); ++i)
    if (!ModelsNear(a[i].toDouble(), b[i].toDouble())) return false;
  return true;
}

// The relative path must not start with a slash, since fs::path's operator/ would then drop the
// test data folder.
fs::path ModelsFixture(const char* relative) { return fs::path(Paths::TestData()) / relative; }

// The model of the annotation named `nm` on page `number` (1-based).
Annotation* ModelsFind(PdfDocument& document, quint32 number, const QString& nm) {
  // GetPage counts pages from 1, while GetPageNo and the oracle count from 0.
  auto* page = static_cast<PdfPage*>(document.GetPage(number));
  // The list is kept in a local while the loop walks it. The pointer that is returned is used
  // after the list is gone, so callers keep the document alive for as long as they use the model.
  const auto models = page->GetAnnotations();
  for (Annotation* model : *models)
    if (model->GetAnnotationName() == nm) return model;
  // Null when no model on the page has the name; if two had it, the first in the page's list would
  // win.
  return nullptr;
}

// Counts every change signal of a model.
struct ModelsSignals {
  int count = 0;
  // The lambda holds this object's address and the connections have no context object, so they
  // last as long as the model. The counter must therefore not be copied or moved, and must outlive
  // the last signal. Such functors run directly inside the emit, so the count is right as soon as
  // a setter returns.
  explicit ModelsSignals(Annotation* model) {
    auto bump = [this] { ++count; };
    QObject::connect(model, &Annotation::AnnotationNameChanged, bump);
    QObject::connect(model, &Annotation::AnnotationContentChanged, bump);
    QObject::connect(model, &Annotation::AnnotationCoordinatesChanged, bump);
    QObject::connect(model, &Annotation::AnnotationFlagChanged, bump);
    QObject::connect(model, &Annotation::AnnotationColorChanged, bump);
    QObject::connect(model, &Annotation::AnnotationBorderDashPatternChanged, bump);
    QObject::connect(model, &Annotation::AnnotationBorderLineWidthChanged, bump);
    // The cast gives null for a plain base model, which then counts only the seven signals
    // connected above.
    if (auto* markup = qobject_cast<MarkupAnnotation*>(model)) {
      QObject::connect(markup, &MarkupAnnotation::TitleChanged, bump);
      QObject::connect(markup, &MarkupAnnotation::OpacityChanged, bump);
      QObject::connect(markup, &MarkupAnnotation::TextChanged, bump);
      QObject::connect(markup, &MarkupAnnotation::SubjectChanged, bump);
    }
  }
};

// A library annotation over a real dictionary whose border width throws when asked to.
class ModelsThrowingAnnotation : public Mosk::DAL::Annotation {
 public:
  // The mode governs only the getter: a library error, an exception of a type outside the library,
  // or the real value.
  enum Mode { kLibraryError, kForeign, kNone };
  // Built over the same dictionaries and core as the real annotation, so whatever is not
  // overridden here still reads the real file's data.
  ModelsThrowingAnnotation(const Mosk::DAL::Annotation& real, Mode mode)
      : Mosk::DAL::Annotation(real.GetDictionary(), real.GetPageDictionary(), real.GetCore()), mode_(mode) {}
  double GetBorderLineWidth() override {
    if (mode_ == kLibraryError) throw Mosk::Error(Mosk::ERR_OBJECT_NOT_FOUND, "Fake::GetBorderLineWidth", 7);
    if (mode_ == kForeign) throw std::runtime_error("foreign");
    return Mosk::DAL::Annotation::GetBorderLineWidth();
  }
  // Throws in every mode. With kNone the width can be read but not written, which isolates a
  // failure of the write itself.
  void SetBorderLineWidth(double) override { throw Mosk::Error(Mosk::ERR_WRONG_PARAM, "Fake::SetBorderLineWidth", 9); }

 private:
  Mode mode_;
};

// Lets a test place the base model over a library annotation of its own choosing, instead of
// taking a model that a page has made.
class ModelsBaseModel : public Annotation {
 public:
  using Annotation::Annotation;
  void MoveBy(const QPointF& offset) override { TranslateBoundingRect(offset); }
};

}  // namespace

// The models of page `number` (1-based) by their index in the page's Annots.
std::map<int, Annotation*> ModelsByIndex(PdfDocument& document, quint32 number) {
  auto* page = static_cast<PdfPage*>(document.GetPage(number));
  const auto models = page->GetAnnotations();
  std::map<int, Annotation*> out;
  // The key is the position in Annots, not in the model list, so gaps are normal: if entry 1 of
  // three has no model, the map holds 0 and 2.
  for (Annotation* model : *models) out[model->GetAnnotationIndex()] = model;
  return out;
}


// Every model of the files reads what pikepdf reads from its dictionary.
TEST(AnnotationModels, ReadTheDictionariesAsPikepdfDoes) {
  // Without pikepdf the oracle would be empty and the size check below would fail, so a missing
  // tool is reported as a skip.
  if (!PythonImports("import pikepdf")) GTEST_SKIP() << "pikepdf missing";
  KaxOpenStartLibraries();
  const std::vector<fs::path> files = {ModelsFixture("kax/annots.pdf"), ModelsFixture("typed/pdfmark-annotations.pdf"),
                                       ModelsFixture("typed/annotkinds.pdf")};
  const QJsonArray oracle = ModelsOracle(files);
  // Stops here if the script failed or read too little; otherwise the loops below would have
  // nothing to compare.
  ASSERT_GT(oracle.size(), 40);
  int checked = 0;
  for (const fs::path& file : files) {
    PdfDocument document(KaxOpenQPath(file), QString(), nullptr);
    // Models by 0-based page, filled when an oracle entry first asks for the page, so that a
    // page's list is fetched once per file.
    std::map<int, std::map<int, Annotation*>> pages;
    for (const QJsonValue& value : oracle) {
      const QJsonObject e = value.toObject();
      // The script echoes its argument unchanged, so comparing path strings is enough to pick out
      // this file's entries.
      if (e["file"].toString().toStdString() != file.string()) continue;
      const int number = e["page"].toInt();
      // Shifts the oracle's page 0 to the document's page 1.
      if (!pages.count(number)) pages[number] = ModelsByIndex(document, quint32(number + 1));
      const auto found = pages[number].find(e["index"].toInt());
      if (found == pages[number].end()) continue;  // pop-ups, widgets and replies have no model of the page
      Annotation* model = found->second;
      SCOPED_TRACE(file.filename().string() + " " + e["subtype"].toString().toStdString() + " " +
                   std::to_string(e["index"].toInt()));
      ++checked;
      // Model rectangles have y pointing down, with the top edge at minus the PDF top. A Rect of
      // [72 400 200 500] reads as x 72, y -500, width 128, height 100.
      const QRectF rect = model->GetBoundingRect();
      // Readers take a Rect's corners in either order.
      EXPECT_TRUE(ModelsSameNumbers(ModelsRectJson(rect.normalized()), e["rect"].toArray()));
      const QColor color = model->GetColor();
      const QJsonArray rgb = e["color"].toArray();
      // The script also gives an empty list for a C that does not have three components, so such
      // annotations are expected to read as transparent, like those with no C.
      if (rgb.isEmpty()) {
        EXPECT_EQ(color, QColor(Qt::transparent));
      } else {
        EXPECT_TRUE(ModelsSameNumbers({color.redF(), color.greenF(), color.blueF()}, rgb));
      }
      EXPECT_DOUBLE_EQ(model->GetBorderLineWidth(), e["width"].toDouble());
      const DashPattern dash = model->GetBorderDashPattern();
      // An annotation without dashes is expected to give [1, 0], the script's default, and not an
      // empty list.
      EXPECT_TRUE(ModelsSameNumbers(QJsonArray::fromVariantList(QVariantList(dash.dashes.begin(), dash.dashes.end())),
                                    e["dash"].toArray()));
      EXPECT_EQ(dash.phase, 0);
      EXPECT_EQ(model->GetAnnotationContent(), e["contents"].toString());
      EXPECT_EQ(model->GetPageNo(), e["page"].toInt());
      if (auto* markup = qobject_cast<MarkupAnnotation*>(model)) {
        EXPECT_EQ(markup->GetTitle(), e["title"].toString());
        EXPECT_EQ(markup->GetSubject(), e["subject"].toString());
        EXPECT_DOUBLE_EQ(markup->GetOpacity(), e["opacity"].toDouble());
        // Only the date and time digits are compared, because the script drops any zone suffix. A
        // date that lacks some of its fourteen digits gives an empty string, and the model's date
        // must then be invalid.
        const QString created = e["created"].toString();
        if (created.isEmpty())
          EXPECT_FALSE(markup->GetCreationDate().isValid());
        else
          EXPECT_EQ(markup->GetCreationDate().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")), created);
      }
    }
  }
  // Entries without a model are skipped silently above, so this floor keeps the test from passing
  // when many models are missing.
  EXPECT_GE(checked, 38);
}

// The setters' values reach the saved file and a reopened model; a moved stamp keeps its
// appearance through the save.
TEST(AnnotationModels, SettersReachTheSavedFile) {
  if (!PythonImports("import pikepdf")) GTEST_SKIP() << "pikepdf missing";
  KaxOpenStartLibraries();
  ScratchFolder scratch;
  const fs::path saved = scratch / "saved.pdf";
  // Holds characters outside ASCII, so the round trip also covers the encoding of text strings.
  const QString title = QString::fromUtf8("Zo\xc3\xab \xe6\x97\xa5\xe6\x9c\xac");
  // In PDF space the top is 510 and the bottom 510 - 95 = 415, the right edge 80 + 130 = 210. This
  // gives the [80, 415, 210, 510] expected from the saved file.
  const QRectF rect(80, -510, 130, 95);
  std::string stampBefore;
  // Prints the normal appearance stream as hex, a space, then the Rect. The comparison below cuts
  // at that first space, because the bytes must stay equal while the Rect changes.
  const char* const kStampAp =
      "import pikepdf,sys\np=pikepdf.open(sys.argv[1])\n"
      "for a in p.pages[1].Annots:\n"
      "  if str(a.get('/NM',''))=='stamp-1': print(a.AP.N.read_bytes().hex(), [float(x) for x in a.Rect])\n";
  stampBefore = RunCommand("/usr/bin/python3 -c " + ShellQuote(kStampAp) + " " +
                           ShellQuote(ModelsFixture("typed/pdfmark-annotations.pdf")));
  {
    // The document lives in its own block, so it is closed before Python and the second document
    // open the saved file.
    PdfDocument document(KaxOpenQPath(ModelsFixture("typed/pdfmark-annotations.pdf")), QString(), nullptr);
    auto* square = qobject_cast<MarkupAnnotation*>(ModelsFind(document, 1, QStringLiteral("square-1")));
    ASSERT_NE(square, nullptr);
    square->SetBoundingRect(rect);
    square->SetColor(QColor(Qt::red));
    square->SetTitle(title);
    square->SetOpacity(0.5);
    square->SetAnnotationContent(QStringLiteral("Changed text"));
    Annotation* stamp = ModelsFind(document, 2, QStringLiteral("stamp-1"));
    ASSERT_NE(stamp, nullptr);
    // Negative y moves up the page: 20 is added to both PDF y values and 10 to both x values, so
    // [50, 250, 110, 450] becomes [60, 270, 120, 470].
    stamp->MoveBy(QPointF(10, -20));
    Error err;
    document.SaveTo(KaxOpenQPath(saved), &err);
    ASSERT_TRUE(err.IsEmpty());
  }
  const char* const kSaved =
      "import pikepdf,sys\np=pikepdf.open(sys.argv[1])\n"
      "for a in p.pages[0].Annots:\n"
      "  if str(a.get('/NM',''))=='square-1':\n"
      "    print([float(x) for x in a.Rect],[float(x) for x in a.C],str(a.T),float(a.CA),str(a.Contents))\n";
  const std::string found = RunCommand("/usr/bin/python3 -c " + ShellQuote(kSaved) + " " + ShellQuote(saved));
  EXPECT_EQ(found, "[80.0, 415.0, 210.0, 510.0] [1.0, 0.0, 0.0] " + title.toStdString() + " 0.5 Changed text\n");
  const std::string stampAfter = RunCommand("/usr/bin/python3 -c " + ShellQuote(kStampAp) + " " + ShellQuote(saved));
  // If the stamp were not found, both outputs could be empty and the comparison below would pass
  // without testing anything.
  ASSERT_FALSE(stampBefore.empty());
  // The same appearance bytes over the rectangle moved by (10, 20) in PDF space.
  EXPECT_EQ(stampAfter.substr(0, stampAfter.find(' ')), stampBefore.substr(0, stampBefore.find(' ')));
  EXPECT_NE(stampAfter.find("[60.0, 270.0, 120.0, 470.0]"), std::string::npos) << stampAfter;

  // Python has checked the bytes in the file; this second document checks that the models read the
  // same values back.
  PdfDocument reopened(KaxOpenQPath(saved), QString(), nullptr);
  auto* square = qobject_cast<MarkupAnnotation*>(ModelsFind(reopened, 1, QStringLiteral("square-1")));
  ASSERT_NE(square, nullptr);
  EXPECT_EQ(square->GetBoundingRect(), rect);
  EXPECT_EQ(square->GetColor(), QColor(Qt::red));
  EXPECT_EQ(square->GetTitle(), title);
  EXPECT_EQ(square->GetOpacity(), 0.5);
  EXPECT_EQ(square->GetAnnotationContent(), QStringLiteral("Changed text"));
}

// The two kinds of setter: what each call emits and whether it writes (a write sets M to the
// test clock's year 2030, or changes the value itself).
TEST(AnnotationModels, SetterKinds) {
  KaxOpenStartLibraries();
  // 1900000000 seconds falls in March 2030, far enough from New Year that the year is 2030 in any
  // time zone. The source is set for the whole process, not for one document.
  Mosk::DAL::AnnotationClock::SetTimeSourceForTesting([] { return std::time_t(1900000000); });
  // `emits` is the exact number of signals expected from `act`; `holds` is asked afterwards and
  // looks at the stored state.
  struct Case {
    const char* name;
    std::function<void(MarkupAnnotation*)> act;
    int emits;
    std::function<bool(MarkupAnnotation*)> holds;
  };
  // A missing modification date has the year 0, so it counts as unwritten too.
  auto unwritten = [](MarkupAnnotation* m) { return m->GetModificationDate().date().year() != 2030; };
  auto written = [](MarkupAnnotation* m) { return m->GetModificationDate().date().year() == 2030; };
  // The fixture's rectangle, asserted before each case so that the fuzzy case really starts from
  // an equal value.
  const QRectF stored(72, -500, 128, 100);
  // Force does not mean the same for both kinds. SetAnnotationName with an equal name signals
  // without writing, and SetAnnotationContent signals but keeps the old text "A square". Opacity
  // outside 0 to 1 is ignored unless forced, and a forced 1.2 then reads as 1. The shift of 1e-13
  // does give a different double near 72, yet must count as equal. A pattern with phase 1 signals
  // a change, but reads back with phase 0.
  const std::vector<Case> cases = {
      {"R equal, not forced", [](MarkupAnnotation* m) { m->SetAnnotationName(QStringLiteral("square-1")); }, 0,
       unwritten},
      {"R equal, forced", [](MarkupAnnotation* m) { m->SetAnnotationName(QStringLiteral("square-1"), true); }, 1,
       unwritten},
      {"R changed", [](MarkupAnnotation* m) { m->SetTitle(QStringLiteral("A")); }, 1, written},
      {"R differs in case", [](MarkupAnnotation* m) { m->SetTitle(QStringLiteral("a"), false); m->SetTitle(QStringLiteral("A")); }, 2,
       [](MarkupAnnotation* m) { return m->GetTitle() == QStringLiteral("A"); }},
      {"N forced, different text", [](MarkupAnnotation* m) { m->SetAnnotationContent(QStringLiteral("x"), true); }, 1,
       [](MarkupAnnotation* m) { return m->GetAnnotationContent() == QStringLiteral("A square"); }},
      {"N equal", [](MarkupAnnotation* m) { m->SetAnnotationContent(QStringLiteral("A square")); }, 0, unwritten},
      {"fuzzy rectangle", [stored](MarkupAnnotation* m) { m->SetBoundingRect(stored.translated(1e-13, 0)); }, 0,
       unwritten},
      {"opacity 1.2 refused", [](MarkupAnnotation* m) { m->SetOpacity(1.2); }, 0, unwritten},
      {"opacity -0.1 refused", [](MarkupAnnotation* m) { m->SetOpacity(-0.1); }, 0, unwritten},
      {"opacity 1.2 forced", [](MarkupAnnotation* m) { m->SetOpacity(1.2, true); }, 1,
       [](MarkupAnnotation* m) { return m->GetOpacity() == 1.0; }},
      {"opacity equal", [](MarkupAnnotation* m) { m->SetOpacity(1.0); }, 0, unwritten},
      {"transparent empties C", [](MarkupAnnotation* m) { m->SetColor(QColor(Qt::transparent)); }, 1,
       [](MarkupAnnotation* m) {
         // This reads the library annotation directly and not through a model getter, so the test
         // takes the document lock itself.
         LockableGuard guard(m->GetPage()->GetDocument());
         return m->GetLibraryAnnotation()->GetColor(30, 3).empty();
       }},
      {"new pattern", [](MarkupAnnotation* m) { m->SetBorderDashPattern(DashPattern{{4, 1}, 0}); }, 1,
       [](MarkupAnnotation* m) { return m->GetBorderDashPattern() == DashPattern{{4, 1}, 0}; }},
      {"phase counts as a change", [](MarkupAnnotation* m) { m->SetBorderDashPattern(DashPattern{{3, 2}, 1}); }, 1,
       [](MarkupAnnotation* m) { return m->GetBorderDashPattern() == DashPattern{{3, 2}, 0}; }},
      {"equal pattern", [](MarkupAnnotation* m) { m->SetBorderDashPattern(DashPattern{{3, 2}, 0}); }, 0, unwritten},
      {"width equal, forced", [](MarkupAnnotation* m) { m->SetBorderLineWidth(2, true); }, 1,
       [](MarkupAnnotation* m) { return m->GetBorderLineWidth() == 2; }},
      {"MoveBy(0, 0)", [](MarkupAnnotation* m) { m->MoveBy(QPointF(0, 0)); }, 1, unwritten},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case opens the fixture afresh, so a value or modification date written by one case
    // cannot affect the next.
    PdfDocument document(KaxOpenQPath(ModelsFixture("typed/pdfmark-annotations.pdf")), QString(), nullptr);
    auto* model = qobject_cast<MarkupAnnotation*>(ModelsFind(document, 1, QStringLiteral("square-1")));
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->GetBoundingRect(), stored);
    // Connected only after the model has been found and checked, so the count covers `act` alone.
    ModelsSignals spy(model);
    c.act(model);
    EXPECT_EQ(spy.count, c.emits);
    EXPECT_TRUE(c.holds(model));
  }
  // A stored opacity above 1 reads as 1.
  PdfDocument document(KaxOpenQPath(ModelsFixture("typed/pdfmark-annotations.pdf")), QString(), nullptr);
  auto* model = qobject_cast<MarkupAnnotation*>(ModelsFind(document, 1, QStringLiteral("square-1")));
  {
    // The inner block releases the lock before the model is read again.
    LockableGuard guard(&document);
    // Goes past the model's setter, which would refuse a value above 1, to get 1.5 into the
    // dictionary.
    model->GetLibraryMarkup()->SetOpacity(1.5);
  }
  EXPECT_EQ(model->GetOpacity(), 1.0);
  // Replaces the fixed clock with an empty function, so tests that run later in this process do
  // not get the 2030 time.
  Mosk::DAL::AnnotationClock::SetTimeSourceForTesting({});
}

// A library error or a foreign exception is logged once under the operation's name and
// answered with the default; a failing setter emits nothing. Identity records compare by all
// three fields and order by page, index, type.
TEST(AnnotationModels, FailuresAreLoggedAndIdentityRecordsCompare) {
  KaxOpenStartLibraries();
  PdfDocument document(KaxOpenQPath(ModelsFixture("typed/pdfmark-annotations.pdf")), QString(), nullptr);
  Annotation* real = ModelsFind(document, 1, QStringLiteral("square-1"));
  ASSERT_NE(real, nullptr);
  auto* page = real->GetPage();
  for (auto mode : {ModelsThrowingAnnotation::kLibraryError, ModelsThrowingAnnotation::kForeign}) {
    // The fake wraps the real square's dictionary, and the model shares the real page, so the
    // throwing getter is the only difference from a normal model.
    auto fake = std::make_shared<ModelsThrowingAnnotation>(*real->GetLibraryAnnotation(), mode);
    ModelsBaseModel model(fake, page);
    // Created just before the read, so that NewText holds what this one call logged.
    KaxLogWatch log;
    // The default equals the width of an annotation without a Border, so the value alone cannot
    // reveal a failure; the log has to.
    EXPECT_EQ(model.GetBorderLineWidth(), 1.0);
    ASSERT_TRUE(log.Found());
    const std::string text = log.NewText();
    // One newline means one log line: the failure must not be logged again further up.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    EXPECT_NE(text.find("Kax::Annotation::GetBorderLineWidth: "), std::string::npos) << text;
    if (mode == ModelsThrowingAnnotation::kLibraryError)
      EXPECT_NE(text.find("GetBorderLineWidth: [Mosk Error: "), std::string::npos) << text;
    else
      EXPECT_NE(text.find("GetBorderLineWidth: Some unknown exception is caught"), std::string::npos) << text;
  }
  // The getter works here, so the setter can read the current width and only its write fails.
  auto fake = std::make_shared<ModelsThrowingAnnotation>(*real->GetLibraryAnnotation(), ModelsThrowingAnnotation::kNone);
  ModelsBaseModel model(fake, page);
  ModelsSignals spy(&model);
  // The square's stored width is 2, so 7 is a real change and the setter cannot stop early at an
  // equal value.
  model.SetBorderLineWidth(7);
  EXPECT_EQ(spy.count, 0);
  // The state must stay unset as well: a write that failed must not mark the annotation as
  // changed.
  EXPECT_EQ(model.GetAnnotationState(), StateNotSet);

  const AnnotationInfo info = real->GetAnnotationInfo();
  // The record counts pages from 0, so page 1 of the document is 0 here; the index below is
  // likewise the 0-based place in Annots.
  EXPECT_EQ(info.pageNo, 0u);
  EXPECT_EQ(info.type, int(AnnotationSquare));
  EXPECT_EQ(info.index, 4);
  // The values stand for page, type, index. `a` has the higher type (4 against 3) but the lower
  // index (2 against 3) than `laterIndex`, so it sorts first only if index is compared before
  // type.
  const AnnotationInfo a{1, 4, 2}, same{1, 4, 2}, laterIndex{1, 3, 3}, laterPage{2, 0, 0};
  EXPECT_TRUE(a == same);
  EXPECT_FALSE(a < same || same < a);
  EXPECT_TRUE(a < laterIndex && !(laterIndex < a));
  EXPECT_TRUE(laterIndex < laterPage);
  // Page and index are equal here, so the type decides: 3 comes before 4.
  EXPECT_TRUE((AnnotationInfo{1, 3, 2} < AnnotationInfo{1, 4, 2}));
}

// While another thread holds the document lock a markup read waits for its release.
TEST(AnnotationModels, ReadsWaitForTheDocumentLock) {
  KaxOpenStartLibraries();
  PdfDocument document(KaxOpenQPath(ModelsFixture("typed/pdfmark-annotations.pdf")), QString(), nullptr);
  auto* model = qobject_cast<MarkupAnnotation*>(ModelsFind(document, 1, QStringLiteral("note-1")));
  ASSERT_NE(model, nullptr);
  // Atomic because both threads use them without sharing a lock: the main thread polls `held`
  // before it touches the model.
  std::atomic<bool> held{false}, released{false};
  std::thread holder([&] {
    document.Lock();
    // Set only once the lock is taken, so the main thread cannot read the title before the holder
    // has it.
    held = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // Set before Unlock, so a reader that really waited must find it true; a read that did not
    // wait would return during the sleep and find it false.
    released = true;
    document.Unlock();
  });
  while (!held) std::this_thread::yield();
  EXPECT_EQ(model->GetTitle(), QStringLiteral("Ann Author"));
  EXPECT_TRUE(released);
  // A thread must be joined before its destructor runs, or the program terminates. The checks
  // above are EXPECTs, which do not return early, so this line is reached even when they fail.
  holder.join();
}

}  // namespace Velmora::Kax::Testing::annotationmodels_test
