// Pages, document information and widget appearances on real files, with poppler and qpdf
// as oracles: the boxes and rotation of every page (inherited where the page lacks them)
// equal `pdfinfo -box`, the Annots slots and their form fields equal qpdf's reading, the
// information texts and dates equal `pdfinfo -isodates`, and check boxes carry their
// on and off appearances. Pages are read in the plain, object-stream and AES variants.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "pdf/cos/security/standardsecurityhandler.h"
#include "pdf/error.h"
#include "pdf/io/file.h"
#include "pdf/limits.h"
#include "pdf/memory.h"
#include "pdf/typed/dictionaryappearance.h"
#include "pdf/typed/dictionaryappearancecharacteristics.h"
#include "pdf/typed/dictionarycatalog.h"
#include "pdf/typed/dictionarydocumentinformation.h"
#include "pdf/typed/dictionarypage.h"
#include "pdf/typed/document.h"
#include "pdf/typed/pdfdocencoding.h"
#include "pdf/typed/startup.h"
#include "tests/common/toolrunner.h"
#include "tests/pdf/cos/filters/minijson.h"
#include "tests/pdf/io/scratchfolder.h"
#include "tests/pdf/corpus/corpuscheck.h"
#include "tests/pdf/corpus/oraclecache.h"
#include "tests/pdf/typed/roundtripkit.h"
#include "tests/pdf/typed/storefiles.h"
#include "tests/pdf/typed/typedoracles.h"

namespace Velmora::Mosk::Sarn {
namespace {

using Testing::OpenStore;
using Testing::EncodeUtf8;

namespace fs = std::filesystem;
using COS::Filter::Testing::Json;
using COS::Filter::Testing::JsonReader;
using Velmora::Testing::HaveTool;
using Velmora::Testing::RunCommand;
using Velmora::Testing::ShellQuote;

using PagePtr = SwapablePtr<Dictionary_Page>;
using NodePtr = SwapablePtr<Dictionary_PageTreeNode>;
using Box = std::array<double, 4>;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// Every kPdfiumStep-th file of pdfium (in name order, from the first), or all of them when
// QUARLIN_FULL_CORPUS is set; every file of samples and of the typed fixtures.
constexpr std::size_t kPdfiumStep = 4;

bool Reads(const Velmora::Testing::CorpusFile& file) {
  if (file.Folder() != "pdfium" || std::getenv("QUARLIN_FULL_CORPUS") != nullptr) return true;
  return Testing::PositionInFolder(file) % kPdfiumStep == 0;
}

// ---- Pages ----

// The pages below the catalog, in order, walked with a visited set and a depth limit; empty
// when the tree cannot be walked whole.
void Walk(const NodePtr& node, int depth, std::set<std::int64_t>& visited, std::vector<PagePtr>& pages,
          bool& ok) {
  if (!ok) return;
  if (depth > Limits::kMaxNestingDepth || (node.IsIndirect() && !visited.insert(node.GetObjNum()).second)) {
    ok = false;
    return;
  }
  for (const auto& [child, page] : node->Kids) {
    if (child.IsNotNull()) Walk(child, depth + 1, visited, pages, ok);
    if (page.IsNotNull()) pages.push_back(page);
  }
}

std::vector<PagePtr> PagesOf(Document& doc) {
  std::vector<PagePtr> pages;
  bool ok = true;
  std::set<std::int64_t> visited;
  try {
    SwapablePtr<Dictionary_Catalog> catalog = doc.GetCatalogPtr().Cast<Dictionary_Catalog>();
    if (catalog->Pages.IsNotNull()) Walk(catalog->Pages, 0, visited, pages, ok);
  } catch (const Error&) {
    ok = false;
  }
  if (!ok) pages.clear();
  return pages;
}

// An inheritable attribute: the page's own, else the nearest node's above it (the Parent
// walk keeps a visited set and stops at the depth limit).
template <class T>
SwapablePtr<T> Inherited(const PagePtr& page, SwapablePtr<T> Dictionary_Page::*own,
                         SwapablePtr<T> Dictionary_PageTreeNode::*fromNode) {
  if ((page.operator->()->*own).IsNotNull()) return page.operator->()->*own;
  std::set<std::int64_t> visited;
  NodePtr node = page->Parent;
  for (int depth = 0; node.IsNotNull() && depth <= Limits::kMaxNestingDepth; ++depth) {
    if (node.IsIndirect() && !visited.insert(node.GetObjNum()).second) break;
    if ((node.operator->()->*fromNode).IsNotNull()) return node.operator->()->*fromNode;
    node = node->Parent;
  }
  return {};
}

Box Normalised(const Rectangle& r) {
  const double x1 = r.LLx.ToDouble(), y1 = r.LLy.ToDouble(), x2 = r.URx.ToDouble(), y2 = r.URy.ToDouble();
  return {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

// What poppler shows: the media box (US Letter when there is none), the crop box (the media
// box when there is none) clipped to the media box, the rotation reduced into one turn.
struct PageView {
  Box media{}, crop{};
  std::int64_t rotate = 0;
};

PageView ViewOf(const PagePtr& page) {
  PageView view;
  const SwapablePtr<Rectangle> media =
      Inherited(page, &Dictionary_Page::MediaBox, &Dictionary_PageTreeNode::MediaBox);
  view.media = media.IsNotNull() ? Normalised(*media) : Box{0, 0, 612, 792};
  const SwapablePtr<Rectangle> crop =
      Inherited(page, &Dictionary_Page::CropBox, &Dictionary_PageTreeNode::CropBox);
  view.crop = crop.IsNotNull() ? Normalised(*crop) : view.media;
  view.crop = {std::max(view.crop[0], view.media[0]), std::max(view.crop[1], view.media[1]),
               std::min(view.crop[2], view.media[2]), std::min(view.crop[3], view.media[3])};
  const SwapablePtr<Integer> rotate =
      Inherited(page, &Dictionary_Page::Rotate, &Dictionary_PageTreeNode::Rotate);
  if (rotate.IsNotNull()) view.rotate = ((rotate->Value % 360) + 360) % 360;
  return view;
}

// What `pdfinfo -box` shows for every page in `text` (the output of Testing::PdfInfoCommand,
// which exited with `status`): page number to what it shows; empty when it failed.
std::map<int, PageView> PdfInfoPages(const std::string& text, int status, int& pageCount) {
  std::map<int, PageView> pages;
  if (status != 0) return {};
  for (const std::string& line : Lines(text)) {
    int n = 0;
    char what[16] = {};
    double a = 0, b = 0, c = 0, d = 0;
    if (std::sscanf(line.c_str(), "Pages: %d", &n) == 1) pageCount = n;
    if (std::sscanf(line.c_str(), "Page %d rot: %lf", &n, &a) == 2)
      pages[n].rotate = static_cast<std::int64_t>(a);
    if (std::sscanf(line.c_str(), "Page %d %15[A-Za-z]: %lf %lf %lf %lf", &n, what, &a, &b, &c, &d) == 6) {
      if (std::string(what) == "MediaBox") pages[n].media = {a, b, c, d};
      if (std::string(what) == "CropBox") pages[n].crop = {a, b, c, d};
    }
  }
  return pages;
}

std::string Describe(const Box& box) {
  char text[128];
  std::snprintf(text, sizeof text, "[%.2f %.2f %.2f %.2f]", box[0], box[1], box[2], box[3]);
  return text;
}

bool Near(const Box& a, const Box& b) {
  for (int i = 0; i < 4; ++i) {
    if (std::fabs(a[i] - b[i]) > 0.011) return false;
  }
  return true;
}

// qpdf's reading of each page's Annots: the number of elements and how many are form fields
// (a /Widget, or a dictionary without /Subtype, which a field with its widget merged may be).
struct AnnotsView {
  std::size_t slots = 0;
  std::size_t fields = 0;
};

// `text` is the output of Testing::QpdfJsonViewCommand, which exited with `status`.
std::vector<AnnotsView> QpdfAnnots(const std::string& text, int status, bool& ok) {
  std::vector<AnnotsView> views;
  ok = status == 0;  // a warning means qpdf repaired something: readers differ then
  if (!ok) return views;
  const Json json = JsonReader::Parse(text);
  const Json* pages = json.Find("pages");
  const Json* qpdf = json.Find("qpdf");
  if (!pages || !qpdf || qpdf->items.size() < 2) {
    ok = false;
    return views;
  }
  const Json& objects = qpdf->items[1];
  const auto resolve = [&](const Json* value) -> const Json* {
    if (value && value->kind == Json::Kind::String && value->text.size() > 2 &&
        value->text.compare(value->text.size() - 2, 2, " R") == 0) {
      const Json* object = objects.Find("obj:" + value->text);
      return object ? object->Find("value") : nullptr;
    }
    return value;
  };
  for (const Json& page : pages->items) {
    AnnotsView view;
    const Json* dictionary = resolve(page.Find("object"));
    const Json* annots = dictionary ? resolve(dictionary->Find("/Annots")) : nullptr;
    if (annots && annots->kind == Json::Kind::Array) {
      view.slots = annots->items.size();
      for (const Json& element : annots->items) {
        const Json* annotation = resolve(&element);
        if (!annotation || annotation->kind != Json::Kind::Object) continue;
        const Json* subtype = annotation->Find("/Subtype");
        if (!subtype || (subtype->kind == Json::Kind::String && subtype->text == "/Widget")) ++view.fields;
      }
    }
    views.push_back(view);
  }
  return views;
}

class PagesFilesTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(Initialize(Testing::LayerFolder()).IsEmpty()); }
  void TearDown() override { EXPECT_TRUE(UnInitialize().IsEmpty()); }

  QuarlinTest::ScratchFolder files_;
};

// What the boxes check compared.
struct PagesCompared {
  int files = 0, pages = 0, fieldSlots = 0;
};

// Compares the pages of one file, opened as `doc` (nullptr when it does not open), with
// pdfinfo's and qpdf's outputs on it.
void ComparePages(const std::string& pdfinfo, int pdfinfoStatus, const std::string& qpdfJson, int qpdfStatus,
                  Document* doc, PagesCompared& seen) {
  int pageCount = -1;
  const std::map<int, PageView> expected = PdfInfoPages(pdfinfo, pdfinfoStatus, pageCount);
  bool qpdfOk = false;
  const std::vector<AnnotsView> annots = QpdfAnnots(qpdfJson, qpdfStatus, qpdfOk);
  if (expected.empty() || !qpdfOk || !doc) return;
  const std::vector<PagePtr> pages = PagesOf(*doc);
  // A tree that the readers repair differently (or one this walk refuses) is not compared.
  if (pages.empty() || static_cast<int>(pages.size()) != pageCount || pages.size() != annots.size()) return;
  ++seen.files;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    SCOPED_TRACE("page " + std::to_string(i + 1));
    PageView got;
    try {
      got = ViewOf(pages[i]);
    } catch (const Error& e) {
      ADD_FAILURE() << Testing::DescribeError(e);
      continue;
    }
    const PageView& want = expected.at(static_cast<int>(i) + 1);
    EXPECT_TRUE(Near(got.media, want.media)) << Describe(got.media) << " vs " << Describe(want.media);
    EXPECT_TRUE(Near(got.crop, want.crop)) << Describe(got.crop) << " vs " << Describe(want.crop);
    EXPECT_EQ(got.rotate, want.rotate);
    std::size_t slots = 0, fields = 0;
    if (pages[i]->Annots.IsNotNull()) {
      for (const auto& [field, annotation] : *pages[i]->Annots) fields += field.IsNotNull() ? 1 : 0;
      slots = pages[i]->Annots->size();
    }
    EXPECT_EQ(slots, annots[i].slots);
    EXPECT_EQ(fields, annots[i].fields);
    seen.fieldSlots += static_cast<int>(fields);
    ++seen.pages;
  }
}

QUARLIN_CORPUS_CHECK_F(PagesFilesTest, BoxesRotationAndAnnotsEqualWhatPopplerAndQpdfRead, "samples", "pdfium",
                       "data:typed") {
  if (!HaveTool("qpdf") || !HaveTool("pdfinfo")) GTEST_SKIP() << "qpdf or pdfinfo missing";
  if (!Reads(file)) return;
  PagesCompared seen;
  {
    SCOPED_TRACE(file.Path().string());
    const std::string password = Testing::FixturePassword(file.Path());
    int pdfinfoStatus = -1, qpdfStatus = -1;
    const std::string pdfinfo = Testing::PdfInfo(file, password, &pdfinfoStatus);
    const std::string json = Testing::QpdfJsonView(file, password, true, &qpdfStatus);
    ComparePages(pdfinfo, pdfinfoStatus, json, qpdfStatus, Testing::SharedStore(file, password), seen);
  }
  // The samples also in their object-stream and AES variants (the fixtures have theirs).
  if (file.Folder() == "samples") {
    const fs::path objstm = files_.Path() / "objstm.pdf";
    const fs::path aes = files_.Path() / "aes.pdf";
    std::vector<std::pair<fs::path, std::string>> variants;
    if (Velmora::Testing::ExitsWith("qpdf --object-streams=generate " + ShellQuote(file.Path()) + " " +
                                    ShellQuote(objstm)))
      variants.emplace_back(objstm, "");
    if (Velmora::Testing::ExitsWith("qpdf --encrypt u o 128 --use-aes=y -- " + ShellQuote(file.Path()) + " " +
                                    ShellQuote(aes)))
      variants.emplace_back(aes, "u");
    for (const auto& [path, password] : variants) {
      SCOPED_TRACE(path.filename().string() + " made from " + file.Path().string());
      int pdfinfoStatus = -1, qpdfStatus = -1;
      const std::string pdfinfo = RunCommand(Testing::PdfInfoCommand(path, password), &pdfinfoStatus);
      const std::string json = RunCommand(Testing::QpdfJsonViewCommand(path, password, true), &qpdfStatus);
      std::unique_ptr<Document> doc;
      try {
        doc = OpenStore(path, password);
      } catch (const Error&) {
      }
      ComparePages(pdfinfo, pdfinfoStatus, json, qpdfStatus, doc.get(), seen);
    }
  }
  Velmora::Testing::CorpusTally("compared", seen.files);
  Velmora::Testing::CorpusTally("pages", seen.pages);
  Velmora::Testing::CorpusTally("fieldSlots", seen.fieldSlots);
}

QUARLIN_CORPUS_TOTALS(PagesFilesBoxes) {
  const char* check = "PagesFilesTest.BoxesRotationAndAnnotsEqualWhatPopplerAndQpdfRead";
  if (totals.Get(check, "compared") == 0) GTEST_SKIP() << "corpus missing";
  EXPECT_GT(totals.Get(check, "pages"), 0);
  EXPECT_GT(totals.Get(check, "fieldSlots"), 0);
}

// Every page of the samples and fixtures is built, written, rebuilt and written again: the
// two writes are equal and every key is kept (UserUnit 1 is the default left out).
QUARLIN_CORPUS_CHECK_F(PagesFilesTest, EveryPageRoundTrips, "samples", "data:typed") {
  Testing::CorpusOptions options;
  options.defaults = {"UserUnit"};
  Testing::RunCorpusFile<Dictionary_Page>(file, options);
}

QUARLIN_CORPUS_TOTALS(PagesFilesRoundTrip) {
  EXPECT_GT(totals.Get("PagesFilesTest.EveryPageRoundTrips", "objects"), 0);
}

// ---- Document information ----

// The information entries `pdfinfo -enc UTF-8 -isodates` shows, by key, in `text` (the
// output of Testing::PdfInfoCommand, which exited with `status`). A value runs on over the
// lines that do not start a new entry.
std::map<std::string, std::string> PdfInfoEntries(const std::string& text, int status, bool& ok) {
  static const char* const kKeys[] = {"Title",   "Subject",  "Keywords",     "Author",
                                      "Creator", "Producer", "CreationDate", "ModDate"};
  std::map<std::string, std::string> entries;
  ok = status == 0;
  std::string* open = nullptr;
  for (const std::string& line : Lines(text)) {
    const std::size_t colon = line.find(':');
    const std::string key = colon == std::string::npos ? "" : line.substr(0, colon);
    const bool startsEntry =
        !key.empty() &&
        key.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz ") == std::string::npos;
    if (!startsEntry) {
      if (open) *open += "\n" + line;
      continue;
    }
    open = nullptr;
    for (const char* wanted : kKeys) {
      if (key != wanted) continue;
      const std::size_t value = line.find_first_not_of(' ', colon + 1);
      open = &entries[key];
      *open = value == std::string::npos ? "" : line.substr(value);
    }
  }
  return entries;
}

// A date as `pdfinfo -isodates` writes it, up to the seconds.
std::string IsoDate(const Date& date) {
  std::int32_t y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, zh = 0, zm = 0;
  if (!date.Get(y, mo, d, h, mi, s, zh, zm)) return "";
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", y, mo, d, h, mi, s);
  return text;
}

QUARLIN_CORPUS_CHECK_F(PagesFilesTest, InformationEqualsWhatPdfinfoShows, "samples", "pdfium", "data:typed") {
  if (!HaveTool("pdfinfo")) GTEST_SKIP() << "pdfinfo missing";
  if (!Reads(file)) return;
  SCOPED_TRACE(file.Path().string());
  const std::string password = Testing::FixturePassword(file.Path());
  bool ok = false;
  int status = -1;
  const std::string pdfinfo = Testing::PdfInfo(file, password, &status);
  const std::map<std::string, std::string> want = PdfInfoEntries(pdfinfo, status, ok);
  if (!ok) return;
  Document* doc = Testing::SharedStore(file, password);
  if (!doc) return;
  if (doc->GetInfoPtr().IsNull()) return;
  SwapablePtr<Dictionary_DocumentInformation> info;
  COS::ObjectPtr source;
  try {
    info = doc->GetInfoPtr().Cast<Dictionary_DocumentInformation>();
    (void)info->Title;
    if (doc->GetInfoPtr().IsIndirect())
      (void)doc->GetCOSObject(
          COS::Object::NewReference(doc->GetInfoPtr().GetObjNum(), doc->GetInfoPtr().GetGenNum()), source);
  } catch (const Error& e) {
    // An Info entry that is no dictionary: poppler shows nothing from it either.
    EXPECT_TRUE(want.empty()) << Testing::DescribeError(e);
    return;
  }
  // A file without Info gets the one the file layer makes, naming the library alone.
  if (EncodeUtf8(info->Producer.Value) == GetLibraryVersion() && want.count("Producer") == 0) return;
  Velmora::Testing::CorpusTally("withInfo");
  const std::pair<const char*, const TextString*> texts[] = {
      {"Title", &info->Title},       {"Author", &info->Author},   {"Subject", &info->Subject},
      {"Keywords", &info->Keywords}, {"Creator", &info->Creator}, {"Producer", &info->Producer}};
  for (const auto& [key, text] : texts) {
    const auto found = want.find(key);
    // poppler shows a language mark (ESC code ESC) as it stands; here it is skipped.
    if (found != want.end() && found->second.find('\x1B') != std::string::npos) continue;
    EXPECT_EQ(EncodeUtf8(text->Value), found == want.end() ? "" : found->second) << key;
  }
  const std::pair<const char*, const SwapablePtr<Date>*> stamps[] = {{"CreationDate", &info->CreationDate},
                                                                     {"ModDate", &info->ModDate}};
  for (const auto& [key, date] : stamps) {
    const auto found = want.find(key);
    // poppler also reads a date without its "D:" prefix, which is kept here as a string;
    // a text it cannot read as a date it shows as it is.
    const bool isoShown = found != want.end() && found->second.size() >= 19 && found->second[4] == '-' &&
                          found->second[10] == 'T';
    if (date->IsNull()) {
      const COS::ObjectPtr raw = source ? source->GetDictionary().Get(key) : nullptr;
      const bool prefixed = raw && raw->IsString() && raw->GetText().size() >= 2 &&
                            (raw->GetText()[0] == 'D' || raw->GetText()[0] == 'd') &&
                            raw->GetText()[1] == ':';
      EXPECT_FALSE(isoShown && prefixed) << key << " " << found->second;
      continue;
    }
    if (!isoShown) continue;
    Velmora::Testing::CorpusTally("dates");
    EXPECT_EQ(IsoDate(**date), found->second.substr(0, 19)) << key;
  }
}

QUARLIN_CORPUS_TOTALS(PagesFilesInformation) {
  if (totals.Get("PagesFilesTest.InformationEqualsWhatPdfinfoShows", "withInfo") == 0) GTEST_SKIP() << "corpus missing";
  EXPECT_GT(totals.Get("PagesFilesTest.InformationEqualsWhatPdfinfoShows", "dates"), 0);
}

// ---- Widget appearances ----

// The form exports of the corpus and of the fixtures.
bool IsFormExport(const Velmora::Testing::CorpusFile& file) {
  static const std::set<std::string> kSamples = {"libreoffice-form.pdf", "pdflatex-forms.pdf"};
  return file.Folder() == "samples" ? kSamples.count(file.Name()) != 0 : file.Name() == "libreoffice-fields.pdf";
}

QUARLIN_CORPUS_CHECK_F(PagesFilesTest, CheckBoxesHaveOnAndOffAppearancesAndColoursReadAsQpdfShowsThem, "samples",
                       "data:typed") {
  if (!IsFormExport(file)) return;
  if (!HaveTool("qpdf")) GTEST_SKIP() << "qpdf missing";
  int checkBoxes = 0, colours = 0;
  {
    const fs::path& path = file.Path();
    SCOPED_TRACE(path.filename().string());
    const Json json = JsonReader::Parse(Velmora::Testing::CachedOracle(
        file, "qpdf --json=2 --json-key=acroform --json-key=qpdf " + ShellQuote(path), {"qpdf"}));
    const Json* fields = json.Find("acroform") ? json.Find("acroform")->Find("fields") : nullptr;
    const Json* qpdf = json.Find("qpdf");
    ASSERT_TRUE(fields && qpdf && qpdf->items.size() == 2);
    const Json& objects = qpdf->items[1];
    Document* doc = Testing::SharedStore(file, "");
    ASSERT_NE(doc, nullptr) << "does not open";
    for (const Json& field : fields->items) {
      const Json* annotation = field.Find("annotation");
      const Json* widgetRef = annotation ? annotation->Find("object") : nullptr;
      if (!widgetRef) continue;
      SCOPED_TRACE("widget " + widgetRef->text);
      const Json* raw = objects.Find("obj:" + widgetRef->text);
      raw = raw ? raw->Find("value") : nullptr;
      ASSERT_NE(raw, nullptr);
      const std::int64_t number = std::stoll(widgetRef->text);
      SwapablePtr<Dictionary_InteractiveForm_Field> widget = GetSwapablePtr<Dictionary_InteractiveForm_Field>(
          doc, COS::Object::NewReference(number, 0), true);
      ASSERT_TRUE(widget.IsNotNull());
      // (pdflatex writes a check box whose one state is an empty dictionary: only its
      // colours are compared.)
      const Json* ischeckbox = field.Find("ischeckbox");
      if (ischeckbox && ischeckbox->boolean &&
          path.filename().string().find("libreoffice") != std::string::npos) {
        ++checkBoxes;
        ASSERT_TRUE(widget->AP.IsNotNull());
        ASSERT_TRUE(widget->AP->N_States.IsNotNull());
        std::set<std::string> states, want;
        for (const auto& [name, form] : *widget->AP->N_States) states.insert("/" + ToStdString(name));
        const Json* normal = raw->Find("/AP") ? raw->Find("/AP")->Find("/N") : nullptr;
        ASSERT_TRUE(normal && normal->kind == Json::Kind::Object);
        for (const auto& [name, form] : normal->members) want.insert(name);
        EXPECT_EQ(states, want);
        EXPECT_EQ(states.count("/Off"), 1u);
        EXPECT_EQ(states.size(), 2u);
      }
      // MK colours: kept exactly when they are 1, 3 or 4 components in 0 to 1.
      const Json* mk = raw->Find("/MK");
      if (mk && mk->kind == Json::Kind::String) {
        const Json* target = objects.Find("obj:" + mk->text);
        mk = target ? target->Find("value") : nullptr;
      }
      if (!mk) continue;
      ASSERT_TRUE(widget->MK.IsNotNull());
      const std::pair<const char*, const List<double>*> keys[] = {{"/BC", &widget->MK->BC},
                                                                  {"/BG", &widget->MK->BG}};
      for (const auto& [key, got] : keys) {
        const Json* colour = mk->Find(key);
        std::vector<double> want;
        if (colour && colour->kind == Json::Kind::Array) {
          for (const Json& c : colour->items) {
            if (c.kind == Json::Kind::Number) want.push_back(std::stod(c.text));
          }
          bool valid = want.size() == colour->items.size() &&
                       (want.size() == 1 || want.size() == 3 || want.size() == 4);
          for (double c : want) valid = valid && c >= 0 && c <= 1;
          if (!valid) want.clear();
        }
        EXPECT_EQ(std::vector<double>(got->begin(), got->end()), want) << key;
        colours += want.empty() ? 0 : 1;
      }
    }
  }
  Velmora::Testing::CorpusTally("checkBoxes", checkBoxes);
  Velmora::Testing::CorpusTally("colours", colours);
}

QUARLIN_CORPUS_TOTALS(PagesFilesCheckBoxes) {
  const char* check = "PagesFilesTest.CheckBoxesHaveOnAndOffAppearancesAndColoursReadAsQpdfShowsThem";
  if (totals.Get(check, "checkBoxes") == 0) GTEST_SKIP() << "no form export found";
  // The coloured check boxes come from the corpus.
  if (Velmora::Testing::HaveCorpus()) {
    EXPECT_GT(totals.Get(check, "colours"), 0);
  }
}

// ---- Header-only type tests ----

// `size` zero bytes, deflated.
std::string DeflatedZeros(std::uint64_t size) {
  z_stream z{};
  EXPECT_EQ(deflateInit(&z, Z_BEST_COMPRESSION), Z_OK);
  const std::vector<unsigned char> zeros(1 << 20, 0);
  std::vector<unsigned char> chunk(1 << 16);
  std::string out;
  std::uint64_t left = size;
  int flush = Z_NO_FLUSH;
  for (;;) {
    if (z.avail_in == 0 && flush == Z_NO_FLUSH) {
      const std::uint64_t n = std::min<std::uint64_t>(left, zeros.size());
      z.next_in = const_cast<unsigned char*>(zeros.data());
      z.avail_in = static_cast<uInt>(n);
      left -= n;
      if (left == 0) flush = Z_FINISH;
    }
    z.next_out = chunk.data();
    z.avail_out = static_cast<uInt>(chunk.size());
    const int status = deflate(&z, flush);
    out.append(reinterpret_cast<const char*>(chunk.data()), chunk.size() - z.avail_out);
    if (status == Z_STREAM_END) break;
  }
  deflateEnd(&z);
  return out;
}

// Counts full fetches (which decode streams) of each object.
class CountingDocument : public Document {
 public:
  using Document::Document;
  Error GetCOSObject(const COS::ObjectPtr& reference, COS::ObjectPtr& value) override {
    ++fullFetches[reference->GetObjectNumber()];
    return Document::GetCOSObject(reference, value);
  }
  std::map<std::int64_t, int> fullFetches;
};

// A page whose content stream (4) and whose check box's appearances (6, and 4 again as the
// down appearance: a stream without /Type and /Subtype is a form) inflate to 256 MiB each
// is read, and its kinds told apart, without decoding either.
TEST_F(PagesFilesTest, ContentsAndAppearancesAreClassifiedWithoutDecodingTheirData) {
  const std::string data = DeflatedZeros(std::uint64_t{256} << 20);
  const std::string length = std::to_string(data.size());
  const std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 10 10 ] /Contents 4 0 R /Annots [ 5 0 R ] >>",
      "<< /Filter /FlateDecode /Length " + length + " >>\nstream\n" + data + "\nendstream",
      "<< /Type /Annot /Subtype /Widget /FT /Btn /T (cb) /Rect [ 0 0 5 5 ] /AP << /N 6 0 R /D 4 0 R >> >>",
      "<< /Type /XObject /Subtype /Form /BBox [ 0 0 5 5 ] /Filter /FlateDecode /Length " + length +
          " >>\nstream\n" + data + "\nendstream",
  };
  std::string file = "%PDF-1.7\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(file.size());
    file += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const std::size_t xref = file.size();
  file += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (std::size_t offset : offsets) {
    char line[21];
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
    file += line;
  }
  file += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
          std::to_string(xref) + "\n%%EOF\n";
  const fs::path path = files_.Path() / "bombs.pdf";
  Velmora::Testing::WriteFile(path, file);

  CountingDocument store(std::make_shared<IO::File>(path.string(), false, true), nullptr, nullptr, 10);
  const std::uint64_t before = Mosk::Memory::GetAllocatedSize();
  PagePtr page = GetSwapablePtr<Dictionary_Page>(&store, COS::Object::NewReference(3, 0), true);
  ASSERT_TRUE(page.IsNotNull());
  EXPECT_TRUE(page->Contents_Stream.IsNotNull());
  EXPECT_TRUE(page->Contents_Array.IsNull());
  ASSERT_TRUE(page->Annots.IsNotNull() && page->Annots->size() == 1u);
  const SwapablePtr<Dictionary_InteractiveForm_Field>& widget = (*page->Annots)[0].first;
  ASSERT_TRUE(widget.IsNotNull() && widget->AP.IsNotNull());
  EXPECT_TRUE(widget->AP->N_Form.IsNotNull());
  EXPECT_TRUE(widget->AP->D_Form.IsNotNull());
  EXPECT_FALSE(widget->AP->N_Form.IsLoaded());
  EXPECT_EQ(store.fullFetches[4], 0);
  EXPECT_EQ(store.fullFetches[6], 0);
  EXPECT_LT(Mosk::Memory::GetAllocatedSize(), before + (std::uint64_t{64} << 20));
}

}  // namespace
}  // namespace Velmora::Mosk::Sarn
