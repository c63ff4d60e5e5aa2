// The document-structure classes on real files, with qpdf and poppler as oracles: every
// catalog builds, a page-tree walk counts the pages qpdf counts, a catalog rewritten by
// an incremental save keeps every key, and form fields read as qpdf reads them. The files
// of the shared corpus (and the typed fixtures read with them) are corpus checks, one file
// at a time, sharing the store and the oracles' outputs with the other checks of the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "pdf/cos/security/standardsecurityhandler.h"
#include "pdf/io/file.h"
#include "pdf/limits.h"
#include "pdf/typed/dictionarycatalog.h"
#include "pdf/typed/document.h"
#include "pdf/typed/startup.h"
#include "tests/common/toolrunner.h"
#include "tests/pdf/corpus/corpuscheck.h"
#include "tests/pdf/corpus/oraclecache.h"
#include "tests/pdf/cos/filters/minijson.h"
#include "tests/pdf/io/scratchfolder.h"
#include "tests/pdf/typed/corpuslayer.h"
#include "tests/pdf/typed/qpdfjsonoracle.h"
#include "tests/pdf/typed/roundtripkit.h"
#include "tests/pdf/typed/storefiles.h"
#include "tests/pdf/typed/typedoracles.h"

namespace Velmora::Mosk::Sarn {
namespace {

using Testing::OpenStore;
using Testing::PasswordOption;
using Testing::EncodeUtf8;

namespace fs = std::filesystem;
using COS::Filter::Testing::Json;
using COS::Filter::Testing::JsonReader;
using COS::Filter::Testing::Canonical;
using Velmora::Testing::CachedOracle;
using Velmora::Testing::CorpusFile;
using Velmora::Testing::CorpusTally;
using Velmora::Testing::HaveTool;
using Velmora::Testing::RunCommand;
using Velmora::Testing::ShellQuote;

std::map<std::string, std::string> CatalogOf(const fs::path& path, const std::string& password);

// "samples/name.pdf" for a file of the shared corpus, "data:typed/name.pdf" for a fixture.
std::string FolderAndName(const CorpusFile& file) { return file.Folder() + "/" + file.Name(); }

// True when `qpdf --check` finds nothing to warn about.
bool CheckedClean(const fs::path& path, const std::string& password = "") {
  int status = -1;
  RunCommand("qpdf --check" + PasswordOption(password) + " " + ShellQuote(path), &status);
  return status == 0;
}

// The pages below the catalog's root, walked with a visited set and a depth limit. A node
// met twice, or a tree deeper than the limit, is an error at once.
struct PageWalk {
  std::int64_t pages = 0;
  std::string error;
};

void Walk(const SwapablePtr<Dictionary_PageTreeNode>& node, int depth, std::set<std::int64_t>& visited,
          PageWalk& walk) {
  if (!walk.error.empty()) return;
  if (depth > Limits::kMaxNestingDepth) {
    walk.error = "too deep";
    return;
  }
  if (node.IsIndirect() && !visited.insert(node.GetObjNum()).second) {
    walk.error = "node " + std::to_string(node.GetObjNum()) + " met twice";
    return;
  }
  for (const auto& [child, page] : node->Kids) {
    if (child.IsNotNull()) Walk(child, depth + 1, visited, walk);
    if (page.IsNotNull()) ++walk.pages;
    if (!walk.error.empty()) return;
  }
}

PageWalk WalkPages(Document& doc) {
  PageWalk walk;
  std::set<std::int64_t> visited;
  try {
    SwapablePtr<Dictionary_Catalog> catalog = doc.GetCatalogPtr().Cast<Dictionary_Catalog>();
    if (catalog->Pages.IsNull()) return walk;
    Walk(catalog->Pages, 0, visited, walk);
  } catch (const Error& e) {
    walk.error = Testing::DescribeError(e);
  }
  return walk;
}

class DocumentStructureCorpusTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(Initialize(Testing::LastingLayerFolder()).IsEmpty()); }
  void TearDown() override { EXPECT_TRUE(UnInitialize().IsEmpty()); }

  QuarlinTest::ScratchFolder files_;
};

// The pages alone: qpdf's exit code here says whether listing the pages needed a repair,
// which the views with more keys (warning about other objects too) do not tell.
QUARLIN_CORPUS_CHECK_F(DocumentStructureCorpusTest, EveryCatalogBuildsAndAWalkFindsThePagesQpdfFinds, "samples",
                       "pdfium", "data:typed") {
  if (!HaveTool("qpdf")) GTEST_SKIP() << "qpdf missing";
  const std::string password = Testing::FixturePassword(file.Path());
  int status = -1;
  const std::string pagesJson = CachedOracle(
      file, "qpdf --json=2 --json-key=pages" + PasswordOption(password) + " " + ShellQuote(file.Path()), {"qpdf"},
      &status);
  if (status != 0 && status != 3) return;
  Document* doc = Testing::SharedStore(file, password);
  if (!doc) return;
  if (doc->GetCatalogPtr().IsNull()) return;
  CorpusTally("opened");
  SCOPED_TRACE(file.Name());
  try {
    (void)doc->GetCatalogPtr().Cast<Dictionary_Catalog>()->Pages;
  } catch (const Error& e) {
    // Only the catalog's own refusals: no /Pages, no or a wrong /Type.
    EXPECT_TRUE(e.GetCode() == ERR_PDF_STRUCTURE || e.GetCode() == ERR_PDF_SYNTAX ||
                e.GetCode() == ERR_PDF_OBJECT_DAMAGED)
        << Testing::DescribeError(e);
    return;
  }
  // Every walk ends; on a file qpdf finds sound, it counts what qpdf counts. (Damaged
  // trees are repaired differently by each reader: a missing /Count or /Kids refuses the
  // node here, and a node met twice stops the walk.)
  const PageWalk walk = WalkPages(*doc);
  if (status != 0) return;  // qpdf warned: damaged trees are repaired differently by each reader
  // A node the class refuses (no /Count or /Kids) ends the walk as the class says.
  if (walk.error.rfind("error", 0) == 0 && walk.error.find(Dictionary_PageTreeNode::GetTypeName()) != std::string::npos)
    return;
  CorpusTally("sound");
  EXPECT_EQ(walk.error, "");
  const Json parsed = JsonReader::Parse(pagesJson);
  const Json* pages = parsed.Find("pages");
  ASSERT_NE(pages, nullptr);
  EXPECT_EQ(walk.pages, static_cast<std::int64_t>(pages->items.size()));
}

// A page tree whose kids lead back to the root.
TEST_F(DocumentStructureCorpusTest, AWalkStopsAtOnceOnAKidLeadingBackToTheRoot) {
  const std::string pdf =
      "%PDF-1.4\n"
      "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
      "2 0 obj\n<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>\nendobj\n"
      "3 0 obj\n<< /Type /Pages /Kids [ 2 0 R 4 0 R ] /Count 1 /Parent 2 0 R >>\nendobj\n"
      "4 0 obj\n<< /Type /Page /Parent 3 0 R >>\nendobj\n"
      "trailer\n<< /Root 1 0 R /Size 5 >>\n%%EOF\n";
  const fs::path path = files_.Path() / "loop.pdf";
  Velmora::Testing::WriteFile(path, pdf);
  std::unique_ptr<Document> doc = OpenStore(path, "");
  const PageWalk walk = WalkPages(*doc);
  EXPECT_EQ(walk.error, "node 2 met twice");
  EXPECT_EQ(walk.pages, 0);
}

// ---- Catalog rewrite ----

// The catalog's entries in qpdf's JSON view of the objects, each written canonically.
std::map<std::string, std::string> CatalogEntries(const std::string& text) {
  std::map<std::string, std::string> entries;
  const Json json = JsonReader::Parse(text);
  const Json* qpdf = json.Find("qpdf");
  if (!qpdf || qpdf->items.size() < 2) return entries;
  const Json& objects = qpdf->items[1];
  const Json* trailer = objects.Find("trailer");
  const Json* root = trailer ? trailer->Find("value") : nullptr;
  root = root ? root->Find("/Root") : nullptr;
  if (!root) return entries;
  const Json* catalog = objects.Find("obj:" + root->text);
  catalog = catalog ? catalog->Find("value") : nullptr;
  if (!catalog) return entries;
  for (const auto& [key, value] : catalog->members) entries[key] = Canonical(value);
  return entries;
}

// The catalog's entries of a file a test has written.
std::map<std::string, std::string> CatalogOf(const fs::path& path, const std::string& password) {
  return CatalogEntries(RunCommand(Testing::QpdfJsonViewCommand(path, password, false)));
}

// pdfinfo's reading without the file's size, which the update changes.
std::string WithoutSize(const std::string& text) {
  std::string out;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = text.substr(start, end - start);
    if (line.rfind("File size:", 0) != 0) out += line + "\n";
  }
  return out;
}

std::string PdfInfo(const fs::path& path, const std::string& password) {
  return WithoutSize(RunCommand(Testing::PdfInfoCommand(path, password)));
}

// The files whose catalogs are rewritten: the first four that qpdf finds clean also as
// object-stream and AES variants.
const char* const kRewrittenCatalogs[] = {
    "samples/libreoffice-form.pdf",   "samples/pdflatex-forms.pdf",        "samples/pdflatex-outline.pdf",
    "samples/crazyones-pdfa.pdf",     "samples/output_with_metadata_pymupdf.pdf",
    "samples/annotated_pdf.pdf",      "samples/libre-office-link.pdf",     "samples/mistitled_outlines_example.pdf",
    "samples/pdflatex-4-pages.pdf",   "samples/002-trivial-libre-office-writer.pdf",
    "pdfium/page_labels.pdf",         "samples/google-doc-document.pdf",
};

// True when `qpdf --check` finds nothing to warn about in a corpus file (through the cache,
// with the command text the checks of the file itself use).
bool CorpusFileClean(const fs::path& path) {
  int status = -1;
  CachedOracle({"qpdf --check " + ShellQuote(path), {path}, {"qpdf"}}, &status);
  return status == 0;
}

QUARLIN_CORPUS_CHECK_F(DocumentStructureCorpusTest, ARewrittenCatalogKeepsEveryKey, "samples", "pdfium") {
  if (!HaveTool("qpdf") || !HaveTool("pdfinfo")) GTEST_SKIP() << "qpdf or pdfinfo missing";
  const fs::path corpus(QUARLIN_CORPUS_DIR);
  // Its place among the sources that exist and are clean: the first four get variants.
  int earlier = 0;
  bool listed = false;
  for (const char* source : kRewrittenCatalogs) {
    if (FolderAndName(file) == source) {
      listed = true;
      break;
    }
    if (fs::exists(corpus / source) && CorpusFileClean(corpus / source)) ++earlier;
  }
  if (!listed) return;
  if (Testing::QpdfCheck(file, "") != 0) return;
  CorpusTally("rewritten");
  const std::string stem = file.Path().stem().string();
  // The plain file, and (for the first few) object-stream and AES variants.
  std::vector<std::pair<fs::path, std::string>> variants = {{files_.Path() / (stem + ".pdf"), ""}};
  fs::copy_file(file.Path(), variants[0].first);
  if (earlier < 4) {
    const fs::path objstm = files_.Path() / (stem + "-objstm.pdf");
    const fs::path aes = files_.Path() / (stem + "-aes.pdf");
    RunCommand("qpdf --object-streams=generate " + ShellQuote(file.Path()) + " " + ShellQuote(objstm));
    RunCommand("qpdf --encrypt u o 128 --use-aes=y -- " + ShellQuote(file.Path()) + " " + ShellQuote(aes));
    variants.emplace_back(objstm, "");
    variants.emplace_back(aes, "u");
  }
  for (const auto& [path, password] : variants) {
    SCOPED_TRACE(path.filename().string());
    ASSERT_TRUE(fs::exists(path));
    // The plain copy reads as the corpus file does, whose oracles' outputs are kept.
    const bool copy = path == variants[0].first;
    const std::map<std::string, std::string> before =
        copy ? CatalogEntries(Testing::QpdfJsonView(file, "", false)) : CatalogOf(path, password);
    const std::string info = copy ? WithoutSize(Testing::PdfInfo(file, "")) : PdfInfo(path, password);
    ASSERT_FALSE(before.empty());
    try {
      std::unique_ptr<Document> doc = OpenStore(path, password, false);
      SwapablePtr<Dictionary_Catalog> catalog = doc->GetCatalogPtr().Cast<Dictionary_Catalog>();
      catalog.MakeWritable();
      doc->Save();
    } catch (const Error& e) {
      ADD_FAILURE() << Testing::DescribeError(e);
      continue;
    }
    EXPECT_TRUE(CheckedClean(path, password));
    std::map<std::string, std::string> after = CatalogOf(path, password);
    // The PDF defaults of the two enumerations are not written.
    for (const auto& [key, value] : {std::pair<std::string, std::string>{"/PageLayout", "\"/SinglePage\""},
                                     {"/PageMode", "\"/UseNone\""}}) {
      if (after.count(key) == 0 && before.count(key) && before.at(key) == value) after[key] = value;
    }
    // An explicit destination is written in its normal form: an XYZ zoom of 0 as null.
    if (before.count("/OpenAction") && after.count("/OpenAction")) {
      std::string normal = before.at("/OpenAction");
      const std::string zoom = ",0,]";
      if (normal.find("\"/XYZ\"") != std::string::npos && normal.size() > zoom.size() &&
          normal.compare(normal.size() - zoom.size(), zoom.size(), zoom) == 0)
        normal.replace(normal.size() - zoom.size(), zoom.size(), ",null,]");
      if (after.at("/OpenAction") == normal) after["/OpenAction"] = before.at("/OpenAction");
    }
    // The file layer states the header's version in a catalog it writes.
    if (before.count("/Version") == 0) after.erase("/Version");
    EXPECT_EQ(after, before);
    EXPECT_EQ(PdfInfo(path, password), info);
  }
}

// Page labels made by Ghostscript (styles r, D and A, a prefix, a start of 5), with one
// pair whose value is not a label added (tests/data/navigationfiles/labels-malformed.pdf):
// the catalog still saves, and the labels read the same.
TEST_F(DocumentStructureCorpusTest, PageLabelsWithAMalformedPairSurviveACatalogRewrite) {
  if (!HaveTool("qpdf")) GTEST_SKIP() << "qpdf missing";
  const fs::path path = files_.Path() / "labels-malformed.pdf";
  fs::copy_file(fs::path(QUARLIN_TEST_DATA_DIR) / "navigationfiles" / "labels-malformed.pdf", path);
  ASSERT_NE(Velmora::Testing::ReadFile(path).find(" 6 7"), std::string::npos);
  const std::string labels = RunCommand("qpdf --json=2 --json-key=pagelabels " + ShellQuote(path));
  ASSERT_NE(labels.find("u:App-"), std::string::npos);
  {
    std::unique_ptr<Document> doc = OpenStore(path, "", false);
    SwapablePtr<Dictionary_Catalog> catalog = doc->GetCatalogPtr().Cast<Dictionary_Catalog>();
    catalog.MakeWritable();
    ASSERT_TRUE(catalog->PageLabels.IsNotNull());
    EXPECT_EQ(catalog->PageLabels->Nums.size(), 4u);
    doc->Save();
  }
  EXPECT_TRUE(CheckedClean(path));
  EXPECT_EQ(RunCommand("qpdf --json=2 --json-key=pagelabels " + ShellQuote(path)), labels);
  // The kept pair was written back with the others.
  const std::map<std::string, std::string> catalog = CatalogOf(path, "");
  ASSERT_TRUE(catalog.count("/PageLabels"));
  EXPECT_NE(catalog.at("/PageLabels").find("6,7,]"), std::string::npos) << catalog.at("/PageLabels");
}

// ---- Form fields ----

using FieldPtr = SwapablePtr<Dictionary_InteractiveForm_Field>;

// A field as qpdf describes it: type, full name, flags and value inherited through Parent.
struct FieldView {
  std::string type;
  std::string fullName;
  std::int64_t flags = 0;
  std::string value;  // "u:text" for a text, "/Name" for a name, "" otherwise
  std::string rect;
};

FieldView Describe(const FieldPtr& field) {
  FieldView view;
  std::set<std::int64_t> visited;
  bool haveType = false, haveFlags = false, haveValue = false;
  static const char* const types[] = {"", "/Btn", "/Tx", "/Ch", "/Sig"};
  int depth = 0;
  for (FieldPtr at = field; at.IsNotNull() && depth <= Limits::kMaxNestingDepth; at = at->Parent, ++depth) {
    if (at.IsIndirect() && !visited.insert(at.GetObjNum()).second) break;
    if (at->T.IsNotNull()) view.fullName = EncodeUtf8(at->T->Value) + (view.fullName.empty() ? "" : "." + view.fullName);
    if (!haveType && at->FT != 0) view.type = types[at->FT], haveType = true;
    if (!haveFlags && at->Ff.IsNotNull()) view.flags = at->Ff->Value, haveFlags = true;
    if (!haveValue && at->V_TextString.IsNotNull()) view.value = "u:" + EncodeUtf8(at->V_TextString->Value), haveValue = true;
    if (!haveValue && at->V_Name.IsNotNull()) view.value = "/" + ToStdString(at->V_Name->Value), haveValue = true;
  }
  if (field->Rect.IsNotNull()) {
    const Rectangle& r = *field->Rect;
    for (const Number* n : {&r.LLx, &r.LLy, &r.URx, &r.URy}) {
      char buffer[32];
      std::snprintf(buffer, sizeof buffer, "%.2f ", n->ToDouble());
      view.rect += buffer;
    }
  }
  return view;
}

// Every field reached from the form's Fields through Kids, by object number.
void CollectFields(const FieldPtr& field, int depth, std::map<std::int64_t, FieldPtr>& out) {
  if (field.IsNull() || depth > Limits::kMaxNestingDepth) return;
  if (field.IsIndirect() && !out.emplace(field.GetObjNum(), field).second) return;
  for (const FieldPtr& kid : field->Kids) CollectFields(kid, depth + 1, out);
}

std::string RectOf(const Json& objects, const std::string& reference) {
  const Json* object = objects.Find("obj:" + reference);
  object = object ? object->Find("value") : nullptr;
  const Json* rect = object ? object->Find("/Rect") : nullptr;
  std::string out;
  if (!rect) return out;
  std::vector<double> n;
  for (const Json& item : rect->items) n.push_back(std::stod(item.text));
  if (n.size() != 4) return out;
  // Lower-left corner first, as the typed rectangle holds it.
  const double v[] = {std::min(n[0], n[2]), std::min(n[1], n[3]), std::max(n[0], n[2]), std::max(n[1], n[3])};
  for (double d : v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f ", d);
    out += buffer;
  }
  return out;
}

// The display texts of a choice field's options, as qpdf lists them: a text, or the second
// text of an [export display] pair.
std::vector<std::string> ChoicesOf(const FieldPtr& field) {
  std::vector<std::string> out;
  if (field->Opt.IsNull()) return out;
  for (const auto& [text, pair] : *field->Opt) {
    if (text.IsNotNull()) {
      out.push_back(EncodeUtf8(text->Value));
    } else if (pair.IsNotNull() && pair->size() == 2 && (*pair)[1].IsNotNull()) {
      out.push_back(EncodeUtf8((*pair)[1]->Value));
    }
  }
  return out;
}

// Two forms of the corpus, and a LibreOffice export of a text field, a check box, a radio
// group, a list box and a combo box (tests/fixtures/make_forms.sh).
QUARLIN_CORPUS_CHECK_F(DocumentStructureCorpusTest, FormFieldsReadAsQpdfReadsThem, "samples", "data:typed") {
  const std::string name = FolderAndName(file);
  if (name != "samples/libreoffice-form.pdf" && name != "samples/pdflatex-forms.pdf" &&
      name != "data:typed/libreoffice-fields.pdf")
    return;
  if (!HaveTool("qpdf")) GTEST_SKIP() << "qpdf missing";
  CorpusTally("forms");
  SCOPED_TRACE(file.Name());
  const Json json = JsonReader::Parse(Testing::QpdfJson(file.Path()));
  const Json* acroform = json.Find("acroform");
  const Json* qpdf = json.Find("qpdf");
  ASSERT_TRUE(acroform && acroform->Find("fields") && qpdf && qpdf->items.size() == 2);
  const Json& objects = qpdf->items[1];

  Document* doc = Testing::SharedStore(file, "");
  ASSERT_NE(doc, nullptr);
  SwapablePtr<Dictionary_Catalog> catalog = doc->GetCatalogPtr().Cast<Dictionary_Catalog>();
  ASSERT_TRUE(catalog->AcroForm.IsNotNull());
  std::map<std::int64_t, FieldPtr> fields;
  for (const FieldPtr& root : catalog->AcroForm->Fields) CollectFields(root, 0, fields);

  const auto number = [](const Json* reference) { return reference ? std::stoll(reference->text) : -1; };
  for (const Json& expected : acroform->Find("fields")->items) {
    const std::int64_t objNum = number(expected.Find("object"));
    const Json* annotation = expected.Find("annotation");
    const std::int64_t widgetNum = number(annotation ? annotation->Find("object") : nullptr);
    SCOPED_TRACE("field " + std::to_string(objNum));
    ASSERT_TRUE(fields.count(objNum));
    const FieldView view = Describe(fields.at(objNum));
    EXPECT_EQ(view.type, expected.Find("fieldtype")->text);
    EXPECT_EQ(view.fullName, expected.Find("fullname")->text);
    EXPECT_EQ(view.flags, std::stoll(expected.Find("fieldflags")->text));
    const Json* value = expected.Find("value");
    if (value && value->kind == Json::Kind::String && !view.value.empty()) {
      EXPECT_EQ(view.value, value->text);
    }
    const Json* choices = expected.Find("choices");
    if (choices && view.type == "/Ch") {
      std::vector<std::string> want;
      for (const Json& choice : choices->items) want.push_back(choice.text);
      // qpdf takes Opt from the field or from its nearest ancestor that has one.
      std::vector<std::string> got;
      FieldPtr at = fields.at(objNum);
      for (int depth = 0; at.IsNotNull() && got.empty() && depth <= Limits::kMaxNestingDepth; ++depth) {
        got = ChoicesOf(at);
        at = at->Parent;
      }
      EXPECT_EQ(got, want);
    }
    ASSERT_TRUE(fields.count(widgetNum));
    EXPECT_EQ(Describe(fields.at(widgetNum)).rect, RectOf(objects, annotation->Find("object")->text));
    // Written back: the modelled keys first, then every key it had.
    const COS::ObjectPtr written = fields.at(objNum)->SaveSerialize();
    COS::ObjectPtr source;
    ASSERT_TRUE(doc->GetCOSObject(COS::Object::NewReference(objNum, 0), source).IsEmpty());
    for (const COS::Dictionary::Entry& entry : source->GetDictionary())
      EXPECT_TRUE(written->GetDictionary().Contains(entry.GetKey())) << ToStdString(entry.GetKey());
  }
}

QUARLIN_CORPUS_TOTALS(DocumentStructureCorpus) {
  if (!HaveTool("qpdf")) GTEST_SKIP() << "qpdf missing";
  // The typed fixtures, read beside the corpus, have sound page trees and a form.
  EXPECT_GT(totals.Get("DocumentStructureCorpusTest.EveryCatalogBuildsAndAWalkFindsThePagesQpdfFinds", "sound"), 0);
  EXPECT_GT(totals.Get("DocumentStructureCorpusTest.FormFieldsReadAsQpdfReadsThem", "forms"), 0);
  if (!Velmora::Testing::HaveCorpus()) GTEST_SKIP() << "corpus missing";
  EXPECT_GT(totals.Get("DocumentStructureCorpusTest.ARewrittenCatalogKeepsEveryKey", "rewritten"), 0);
}

}  // namespace
}  // namespace Velmora::Mosk::Sarn
