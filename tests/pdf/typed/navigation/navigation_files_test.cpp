// The navigation attribute dictionaries on real files, with qpdf as the oracle: page
// labels and viewer preferences that Ghostscript writes, article threads, the widgets of a
// LibreOffice Writer form, and a hand-written portfolio. What is read matches qpdf, and a
// rewrite writes the normalised forms, keeps what the classes do not model, and is stable.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <functional>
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
#include "pdf/typed/navigation/dictionaryiconfit.h"
#include "pdf/typed/startup.h"
#include "tests/common/toolrunner.h"
#include "tests/pdf/cos/filters/minijson.h"
#include "tests/pdf/io/scratchfolder.h"
#include "tests/pdf/typed/qpdfjsonoracle.h"
#include "tests/pdf/typed/roundtripkit.h"
#include "tests/pdf/typed/storefiles.h"

namespace Velmora::Mosk::Sarn {
namespace {

using Testing::OpenStore;
using Testing::CatalogOf;
using Testing::PasswordOption;

namespace fs = std::filesystem;
using COS::Filter::Testing::Json;
using COS::Filter::Testing::JsonReader;
using Testing::Parse;
using Testing::Show;
using Velmora::Testing::HaveTool;
using Velmora::Testing::RunCommand;
using Velmora::Testing::ShellQuote;

// Succeeds only on exit status 0. qpdf exits with 3 when it has only warnings, so a file that
// opens with warnings fails too. Starting at -1 keeps a run that reports no status from passing.
bool CheckedClean(const fs::path& path, const std::string& password = "") {
  int status = -1;
  RunCommand("qpdf --check" + PasswordOption(password) + " " + ShellQuote(path), &status);
  return status == 0;
}

// The objects of a file as qpdf reads them.
struct QpdfObjects {
  // Owns the whole parse tree. The pointers that the methods below return lead into it, so they
  // last no longer than this object.
  Json json;

  // qpdf writes its "qpdf" member as an array of two: a header, then the map of objects. Any other
  // shape gives nullptr, which the lookups below pass on instead of dereferencing.
  const Json* Objects() const {
    const Json* qpdf = json.Find("qpdf");
    return qpdf && qpdf->items.size() == 2 ? &qpdf->items[1] : nullptr;
  }
  // The value of object "N G R" (a reference's text).
  const Json* Value(const std::string& reference) const {
    const Json* objects = Objects();
    // The map's keys carry a prefix: "7 0 R" is looked up as "obj:7 0 R". An object without a
    // "value" member, such as a stream, gives nullptr just as an absent object does.
    const Json* object = objects ? objects->Find("obj:" + reference) : nullptr;
    return object ? object->Find("value") : nullptr;
  }
  const Json* Catalog() const {
    // Goes from the trailer's value to /Root, whose text is a reference, and from there to the
    // catalog object. A gap at any step ends in nullptr.
    const Json* objects = Objects();
    const Json* trailer = objects ? objects->Find("trailer") : nullptr;
    const Json* root = trailer ? trailer->Find("value") : nullptr;
    root = root ? root->Find("/Root") : nullptr;
    return root ? Value(root->text) : nullptr;
  }
  // `value` itself, or the object it refers to.
  const Json* Resolve(const Json* value) const {
    // Follows one reference only. A reference whose object has no value gives nullptr, so a caller
    // can tell it from a direct value, which comes back as it is.
    if (value && value->kind == Json::Kind::String && IsReference(value->text)) return Value(value->text);
    return value;
  }
  static bool IsReference(const std::string& text) {
    // In qpdf's JSON a text string starts with "u:" or "b:" and a name with "/", so a leading
    // digit with a closing " R" marks a reference. The shortest, "1 0 R", has five characters;
    // testing the size first also keeps size() - 2 from wrapping.
    return text.size() > 4 && text.compare(text.size() - 2, 2, " R") == 0 && std::isdigit(text[0]);
  }
};

// A file a test has written, read afresh.
QpdfObjects ReadObjects(const fs::path& path, const std::string& password = "") {
  return {JsonReader::Parse(Testing::FreshQpdfJson(path, password))};
}

// stoll stops at the first character that is not part of the number, so "12 0 R" gives 12. Text
// without a leading number throws.
std::int64_t NumberOf(const std::string& reference) { return std::stoll(reference); }

// A JSON value written canonically (members sorted); references are followed `depth` deep.
std::string Canonical(const QpdfObjects& file, const Json& v, int depth) {
  // Two values have equal text when they differ only in member order or, within the depth, in
  // which objects hold their parts. Numbers keep their spelling, so 1 and 1.0 stay different.
  switch (v.kind) {
    case Json::Kind::Null:
      return "null";
    case Json::Kind::Boolean:
      return v.boolean ? "true" : "false";
    case Json::Kind::Number:
      return v.text;
    case Json::Kind::String:
      // Only a followed reference uses up depth; nested arrays and dictionaries do not. This is
      // what ends a cycle of references. At depth 0, or when the target has no value, the
      // reference itself is written as quoted text.
      if (depth > 0 && QpdfObjects::IsReference(v.text)) {
        if (const Json* target = file.Value(v.text)) return Canonical(file, *target, depth - 1);
      }
      return "\"" + v.text + "\"";
    case Json::Kind::Array: {
      std::string out = "[";
      // Each item is followed by a comma, the last one too, and members below are written the same
      // way. A search for "/St:1," therefore finds a start of 1 but not one of 10.
      for (const Json& item : v.items) out += Canonical(file, item, depth) + ",";
      return out + "]";
    }
    case Json::Kind::Object: {
      std::map<std::string, std::string> sorted;
      for (const auto& [key, value] : v.members) sorted[key] = Canonical(file, value, depth);
      std::string out = "{";
      for (const auto& [key, value] : sorted) out += key + ":" + value + ",";
      return out + "}";
    }
  }
  // Every kind returns inside the switch; this line only gives the function a result on the path
  // after it.
  return "";
}

// Characters outside ASCII become '?', so a label prefix can equal qpdf's text only when it is
// plain ASCII.
std::string AsciiOf(const WString& text) {
  std::string out;
  for (auto c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

class NavigationFilesTest : public ::testing::Test {
 protected:
  // The library is initialised and shut down around each test. An error here is fatal, so the test
  // body does not run on a library that failed to start.
  void SetUp() override { ASSERT_TRUE(Initialize(scratch_.Slash()).IsEmpty()); }
  void TearDown() override { EXPECT_TRUE(UnInitialize().IsEmpty()); }

  // A copy, in the scratch folder, of the fixture `name` of tests/data/navigationfiles
  // (made by tests/fixtures/make_navigationfiles.sh), for a test to rewrite.
  fs::path Fixture(const std::string& name) {
    const fs::path path = files_.Path() / name;
    // copy_file without options throws when the target exists, so a test can take a given fixture
    // only once. The folder belongs to the test object, and GoogleTest makes a new one for each
    // test.
    fs::copy_file(fs::path(QUARLIN_TEST_DATA_DIR) / "navigationfiles" / name, path);
    return path;
  }

  // Opens `path` for writing, lets `change` make objects writable, and saves.
  void Rewrite(const fs::path& path, const std::string& password,
               const std::function<void(Document&, SwapablePtr<Dictionary_Catalog>&)>& change) {
    std::unique_ptr<Document> doc = OpenStore(path, password, false);
    SwapablePtr<Dictionary_Catalog> catalog = CatalogOf(*doc);
    // The catalog is made writable before `change` runs, so even an empty `change` has the catalog
    // written anew. The viewer preferences test relies on that.
    catalog.MakeWritable();
    change(*doc, catalog);
    // Everything `change` marks must be marked before this save. The document is released on
    // return, so callers check the result by opening the file again.
    doc->Save();
  }

  // Working folder handed to the library at initialisation; the PDFs under test live apart from
  // it, in files_.
  QuarlinTest::ScratchFolder scratch_;
  QuarlinTest::ScratchFolder files_;
};

// ---- Page labels ----

const char* const kStyleNames[] = {"", "D", "R", "r", "A", "a"};

// "index:style:prefix:start" per label, as qpdf lists them; a style the class does not
// know lists as none.
std::vector<std::string> LabelsOfQpdf(const QpdfObjects& file) {
  std::vector<std::string> out;
  // Page labels are a top-level member of qpdf's JSON, beside the object map, already flattened
  // from the tree. A file without them gives an empty list.
  const Json* labels = file.json.Find("pagelabels");
  if (!labels) return out;
  for (const Json& item : labels->items) {
    const Json* label = item.Find("label");
    std::string style, prefix, start = "1";
    // Drops the slash of the name: "/D" becomes "D".
    if (const Json* s = label->Find("/S")) style = s->text.substr(1);
    bool known = false;
    // The empty first entry of the table lets a label without a style count as known; it stays
    // empty either way.
    for (const char* name : kStyleNames) known = known || style == name;
    if (!known) style.clear();
    // Drops the two-character "u:" marker, so "u:App-" becomes "App-". With index 4, style A and
    // no start, the entry reads "4:A:App-:1", since the start defaults to 1.
    if (const Json* p = label->Find("/P")) prefix = p->text.substr(2);
    if (const Json* st = label->Find("/St")) start = st->text;
    out.push_back(item.Find("index")->text + ":" + style + ":" + prefix + ":" + start);
  }
  return out;
}

void CollectLabels(const SwapablePtr<Dictionary_Catalog::PageLabelTree>& node, int depth,
                   std::set<std::int64_t>& visited, std::vector<std::string>& out) {
  // The depth limit bounds the recursion for direct nodes, which have no object number to
  // remember; the visited set stops an indirect node from being listed twice.
  if (node.IsNull() || depth > Limits::kMaxNestingDepth) return;
  if (node.IsIndirect() && !visited.insert(node.GetObjNum()).second) return;
  // Labels are listed in the order of the walk and are not sorted here. They match qpdf's list
  // only when the tree holds its keys in ascending order.
  for (const auto& kid : node->Kids) CollectLabels(kid, depth + 1, visited, out);
  for (const auto& [key, label] : node->Nums) {
    if (label.IsNull()) continue;
    const std::string prefix = label->P.IsNotNull() ? AsciiOf(label->P->Value) : "";
    // S serves as an index into kStyleNames, so 1 lists as "D" and 0 as no style. A value beyond
    // the table lists as "?", which LabelsOfQpdf never produces, so the comparison fails instead
    // of reading past the end.
    out.push_back(std::to_string(static_cast<std::int64_t>(key.ToDouble())) + ":" +
                  (label->S < 6 ? kStyleNames[label->S] : "?") + ":" + prefix + ":" +
                  std::to_string(label->St));
  }
}

std::vector<std::string> LabelsOf(const fs::path& path) {
  std::unique_ptr<Document> doc = OpenStore(path, "");
  std::set<std::int64_t> visited;
  std::vector<std::string> out;
  CollectLabels(CatalogOf(*doc)->PageLabels, 0, visited, out);
  return out;
}

// Makes the page-label tree and every label in it writable, so a save writes them anew.
void TouchLabels(SwapablePtr<Dictionary_Catalog::PageLabelTree> node, int depth,
                 std::set<std::int64_t>& visited) {
  if (node.IsNull() || depth > Limits::kMaxNestingDepth) return;
  // `visited` must start empty for each pass, as the test's lambda ensures; with a set left from
  // an earlier pass the indirect nodes would be skipped and not rewritten.
  if (node.IsIndirect() && !visited.insert(node.GetObjNum()).second) return;
  node.MakeWritable();
  for (auto& kid : node->Kids) TouchLabels(kid, depth + 1, visited);
  for (auto& [key, label] : node->Nums) {
    // A direct label is part of the node that holds it and is written with that node; only a label
    // that is an object of its own has to be marked.
    if (label.IsIndirect()) label.MakeWritable();
  }
}

// The page-label tree as qpdf reads it, references followed.
std::string LabelTreeText(const QpdfObjects& file) {
  const Json* catalog = file.Catalog();
  const Json* labels = catalog ? catalog->Find("/PageLabels") : nullptr;
  // Four references deep is enough to bring labels held as separate objects into the text, so the
  // searches in the test below see their entries. A file without page labels gives an empty
  // string.
  return labels ? Canonical(file, *labels, 4) : "";
}

TEST_F(NavigationFilesTest, PageLabelsReadAsQpdfReadsThemAndARewriteIsNormalisedAndStable) {
  if (!HaveTool("qpdf")) GTEST_SKIP() << "qpdf missing";
  // Put by Ghostscript: styles r, D and A, a prefix, a start of 5; a start of 1 and a style
  // no reader knows.
  const fs::path made = Fixture("labels.pdf");
  std::vector<fs::path> files = {made};
  const fs::path corpus = fs::path(QUARLIN_CORPUS_DIR) / "pdfium" / "page_labels.pdf";
  // The corpus file is optional; the fixture alone still runs the whole test.
  if (fs::exists(corpus)) {
    files.push_back(files_.Path() / "page_labels.pdf");
    fs::copy_file(corpus, files.back());
  }
  for (const fs::path& path : files) {
    SCOPED_TRACE(path.filename().string());
    const std::vector<std::string> qpdf = LabelsOfQpdf(ReadObjects(path));
    // Without this, two empty lists would compare equal and the test would prove nothing.
    ASSERT_FALSE(qpdf.empty());
    EXPECT_EQ(LabelsOf(path), qpdf);
    // Rewritten: the same labels, without starts of 1 or unknown styles, each with its Type.
    const auto touch = [](Document&, SwapablePtr<Dictionary_Catalog>& catalog) {
      std::set<std::int64_t> visited;
      TouchLabels(catalog->PageLabels, 0, visited);
    };
    Rewrite(path, "", touch);
    EXPECT_TRUE(CheckedClean(path));
    const QpdfObjects rewritten = ReadObjects(path);
    // The labels qpdf lists must survive although the dictionaries change: a missing start lists
    // as 1, and a removed unknown style lists as none, just as before the rewrite.
    EXPECT_EQ(LabelsOfQpdf(rewritten), qpdf);
    const std::string tree = LabelTreeText(rewritten);
    EXPECT_EQ(tree.find("/St:1,"), std::string::npos) << tree;
    EXPECT_EQ(tree.find("\"/X\""), std::string::npos) << tree;
    EXPECT_NE(tree.find("/Type:\"/PageLabel\""), std::string::npos) << tree;
    // A second rewrite changes nothing.
    Rewrite(path, "", touch);
    // Compares the whole tree text, not only the list of labels, so a change in any entry of a
    // label or node would show.
    EXPECT_EQ(LabelTreeText(ReadObjects(path)), tree);
  }
  // Checked after both rewrites, against fixed values and not against qpdf: "2:D::5" is index 2,
  // decimal style, no prefix, start 5.
  EXPECT_EQ(LabelsOf(made),
            (std::vector<std::string>{"0:r::1", "2:D::5", "4:A:App-:1", "5:D::1", "6::Z-:1"}));
}

// ---- Viewer preferences ----

TEST_F(NavigationFilesTest, ViewerPreferencesPutByGhostscriptAreWrittenNormalised) {
  if (!HaveTool("qpdf")) GTEST_SKIP() << "qpdf missing";
  // prefs-N.pdf holds the N-th input, put by Ghostscript's pdfmark.
  const Testing::TableCase cases[] = {
      {"<< /HideToolbar false /Direction /L2R /ViewArea /CropBox /PrintScaling /AppDefault /NumCopies 1 >>",
       "<< >>"},
      {"<< /FitWindow true /ViewArea /CropBox /PrintArea /ArtBox /NumCopies 9 /PrintPageRange [ 1 3 5 ]"
       " /Duplex /Simplex /PickTrayByPDFSize false >>",
       "<< /FitWindow true /PrintArea /ArtBox /Duplex /Simplex /PickTrayByPDFSize false /PrintPageRange [ 1 "
       "3 ] >>"},
      {"<< /NonFullScreenPageMode /UseOutlines /Direction /R2L /PrintScaling /None /NumCopies 3"
       " /PrintPageRange [ 1 -3 5 6 ] /Duplex /Quadruple >>",
       "<< /NonFullScreenPageMode /UseOutlines /Direction /R2L /PrintScaling /None /NumCopies 3 >>"},
  };
  // Counts the cases from 1, as the fixtures are numbered. In the second case the copies of 9 are
  // dropped and the odd last number of [ 1 3 5 ] goes, leaving [ 1 3 ]. In the third, a range with
  // -3 is dropped whole, as is the unknown Duplex name, while 3 copies stay.
  int n = 0;
  for (const Testing::TableCase& c : cases) {
    SCOPED_TRACE(c.input);
    const fs::path path = Fixture("prefs-" + std::to_string(++n) + ".pdf");
    {
      // This scope closes the document before Rewrite opens the same file for writing.
      std::unique_ptr<Document> doc = OpenStore(path, "");
      SwapablePtr<Dictionary_Catalog> catalog = CatalogOf(*doc);
      ASSERT_TRUE(catalog->ViewerPreferences.IsNotNull());
      // Compares values and key order as the class writes them; the check on the saved file below
      // compares only which keys are there.
      EXPECT_EQ(Show(catalog->ViewerPreferences->SaveSerialize()), c.expected);
    }
    // The rewritten catalog holds the normalised dictionary, as qpdf reads it.
    Rewrite(path, "", [](Document&, SwapablePtr<Dictionary_Catalog>&) {});
    EXPECT_TRUE(CheckedClean(path));
    const QpdfObjects file = ReadObjects(path);
    const Json* prefs = file.Resolve(file.Catalog()->Find("/ViewerPreferences"));
    ASSERT_NE(prefs, nullptr);
    std::vector<std::string> keys;
    for (const auto& [key, value] : prefs->members) keys.push_back(key.substr(1));
    std::vector<std::string> expected;
    const COS::ObjectPtr normalised = Parse(c.expected);
    for (const COS::Dictionary::Entry& entry : normalised->GetDictionary())
      expected.push_back(ToStdString(entry.GetKey()));
    // qpdf's member order need not be the order in which the class writes, so both key lists are
    // sorted first.
    std::sort(keys.begin(), keys.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(keys, expected);
  }
}

// ---- Threads ----

// Follows N from F through qpdf's objects: the beads' references, in order, until F comes
// back or a bead repeats.
std::vector<std::string> BeadsOfQpdf(const QpdfObjects& file, const std::string& first, bool& returned) {
  std::vector<std::string> beads;
  std::set<std::string> visited;
  returned = false;
  for (std::string at = first; !at.empty();) {
    // Ends the walk on any cycle. Beads A, B, C with C leading back to A give three beads and
    // returned true; with C leading back to B the same three are listed, but returned stays false.
    if (!visited.insert(at).second) {
      returned = at == first;
      break;
    }
    beads.push_back(at);
    const Json* bead = file.Value(at);
    const Json* next = bead ? bead->Find("/N") : nullptr;
    // A bead without N, or one that cannot be found, ends the loop with returned still false.
    at = next ? next->text : "";
  }
  return beads;
}

void ExpectThreadsAsQpdf(const fs::path& path, const QpdfObjects& file, std::size_t threadCount,
                         std::size_t beadCount) {
  // Threads may be an array in the catalog or an object of its own; Resolve handles both.
  const Json* qpdfThreads = file.Resolve(file.Catalog()->Find("/Threads"));
  ASSERT_NE(qpdfThreads, nullptr);
  std::unique_ptr<Document> doc = OpenStore(path, "");
  SwapablePtr<Dictionary_Catalog> catalog = CatalogOf(*doc);
  ASSERT_TRUE(catalog->Threads.IsNotNull());
  const auto& threads = *catalog->Threads;
  ASSERT_EQ(threads.size(), qpdfThreads->items.size());
  // A count of 0 stands for "not known beforehand": the file is then compared with qpdf alone.
  if (threadCount != 0) {
    EXPECT_EQ(threads.size(), threadCount);
  }
  for (std::size_t t = 0; t < threads.size(); ++t) {
    SCOPED_TRACE("thread " + std::to_string(t));
    const Json* qpdfThread = file.Resolve(&qpdfThreads->items[t]);
    const std::string first = qpdfThread->Find("/F")->text;
    bool returned = false;
    const std::vector<std::string> expected = BeadsOfQpdf(file, first, returned);
    EXPECT_TRUE(returned);
    if (beadCount != 0) {
      EXPECT_EQ(expected.size(), beadCount);
    }
    const std::vector<SwapablePtr<Dictionary_Bead>> beads = threads[t]->GetBeads();
    // This must be fatal: `expected` holds at least the first bead, so equal sizes make
    // beads.back() valid, and the loop below indexes both lists together.
    ASSERT_EQ(beads.size(), expected.size());
    // Following N from the last bead leads back to F.
    EXPECT_EQ(beads.back()->N.GetObjNum(), threads[t]->F.GetObjNum());
    for (std::size_t b = 0; b < beads.size(); ++b) {
      const Json* bead = file.Value(expected[b]);
      EXPECT_EQ(beads[b].GetObjNum(), NumberOf(expected[b]));
      EXPECT_EQ(beads[b]->P.GetObjNum(), NumberOf(bead->Find("/P")->text));
      const Json* rect = bead->Find("/R");
      ASSERT_TRUE(rect && rect->items.size() == 4);
      // Compared as numbers, since qpdf gives the source's text, where 10 and 10.0 are spelled
      // differently.
      for (std::size_t i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(beads[b]->R[i], std::stod(rect->items[i].text));
      // Written back with references to its neighbours, thread and page.
      const COS::ObjectPtr written = beads[b]->SaveSerialize();
      for (const char* key : {"T", "N", "V", "P"}) {
        const COS::ObjectPtr value = written->GetDictionary().Get(key);
        // PDF requires T only on the first bead of a thread, so it may be absent; when present it
        // must be a reference like the others. N, V and P must be there on every bead.
        if (key[0] != 'T' || value) {
          ASSERT_TRUE(value) << key;
          EXPECT_TRUE(value->IsReference()) << key;
        }
      }
    }
    const COS::ObjectPtr thread = threads[t]->SaveSerialize();
    EXPECT_TRUE(thread->GetDictionary().Get("F")->IsReference());
  }
}

TEST_F(NavigationFilesTest, ThreadsFollowTheirBeadsAsQpdfDoes) {
  if (!HaveTool("qpdf")) GTEST_SKIP() << "qpdf missing";
  // Two threads of three beads each over two pages, made by Ghostscript's pdfmarks.
  const fs::path made = Fixture("articles.pdf");
  {
    SCOPED_TRACE("ghostscript");
    // Fixed counts make sure the fixture itself still holds what the test is about, which
    // agreement with qpdf alone would not show.
    ExpectThreadsAsQpdf(made, ReadObjects(made), 2, 3);
  }
  const fs::path corpus = fs::path(QUARLIN_CORPUS_DIR) / "text" / "PDFBOX-3110-poems-beads-cropbox.pdf";
  if (fs::exists(corpus)) {
    SCOPED_TRACE("corpus");
    ExpectThreadsAsQpdf(corpus, {JsonReader::Parse(Testing::QpdfJson(corpus))}, 0, 0);
  }
}

// ---- Widgets of a Writer form ----

using FieldPtr = SwapablePtr<Dictionary_InteractiveForm_Field>;

void CollectFields(const FieldPtr& field, int depth, std::map<std::int64_t, FieldPtr>& out) {
  if (field.IsNull() || depth > Limits::kMaxNestingDepth) return;
  // The result map doubles as the visited set: a field already in it is not walked again. A direct
  // field is not listed, having no object number, but its kids are still visited.
  if (field.IsIndirect() && !out.emplace(field.GetObjNum(), field).second) return;
  for (const FieldPtr& kid : field->Kids) CollectFields(kid, depth + 1, out);
}

std::map<std::int64_t, FieldPtr> FieldsOf(Document& doc) {
  std::map<std::int64_t, FieldPtr> fields;
  // Needs a document with an AcroForm, as it is dereferenced without a check. All roots share one
  // map, so a field reachable from two of them is listed once.
  for (const FieldPtr& root : CatalogOf(doc)->AcroForm->Fields) CollectFields(root, 0, fields);
  return fields;
}

COS::ObjectPtr SourceOf(Document& doc, std::int64_t objNum) {
  COS::ObjectPtr source;
  // Fetches the object's untyped COS value, for comparison with what the typed class makes of it.
  // The generation is taken as 0.
  EXPECT_TRUE(doc.GetCOSObject(COS::Object::NewReference(objNum, 0), source).IsEmpty());
  return source;
}

TEST_F(NavigationFilesTest, WidgetsOfAWriterFormAreRewrittenNormalised) {
  if (!HaveTool("qpdf")) GTEST_SKIP() << "qpdf missing";
  // The office suite writes no border styles or icon fits: widgets.pdf is its form with
  // each field given one of the three border styles below in turn, and every MK an icon fit
  // holding the defaults.
  const char* const styles[][2] = {
      {"<< /S /S /W 2 >>", "<< /Type /Border /W 2 >>"},
      {"<< /W 1 /S /D /D [ 3 ] >>", "<< /Type /Border /W 1 /S /D /D [ 3 ] >>"},
      {"<< /Type /Border /S /B /X 1 >>", "<< /Type /Border /W 1 /S /B /X 1 >>"},
  };
  const fs::path path = Fixture("widgets.pdf");
  ASSERT_TRUE(CheckedClean(path));

  // The order in which the written action dictionary must list its triggers; rank() turns a key
  // into its place here, and any other key ranks last, at 20.
  static const char* const kTriggers[] = {"E", "X", "D", "U", "Fo", "Bl", "PO", "PC", "PV", "PI",
                                          "O", "C", "K", "F", "V",  "WC", "WS", "DS", "WP", "DP"};
  const auto rank = [](const std::string& key) {
    for (int i = 0; i < 20; ++i)
      if (key == kTriggers[i]) return i;
    return 20;
  };
  // Filled while the source styles are read and used again after the save, keyed by object number,
  // which must therefore stay the same through the save.
  std::map<std::int64_t, std::string> expectedStyles;
  int borders = 0, actions = 0, fits = 0;
  {
    std::unique_ptr<Document> doc = OpenStore(path, "", false);
    for (auto& [objNum, field] : FieldsOf(*doc)) {
      SCOPED_TRACE("field " + std::to_string(objNum));
      const COS::ObjectPtr source = SourceOf(*doc, objNum);
      // A field without a widget (a radio group) keeps BS unread.
      const COS::ObjectPtr style = source->GetDictionary().Get("BS");
      if (style && field->HasWidget != 0) {
        ASSERT_TRUE(field->BS.IsNotNull());
        for (const auto& [input, output] : styles) {
          // Parsing and showing both sides removes differences of spacing. A style that matches
          // none of the three leaves the expected text empty, so the comparison below fails. In
          // the first pair Type is added and the default solid S left out; W is written even where
          // the third source lacks it.
          if (Show(style) == Show(Parse(input))) expectedStyles[objNum] = output;
        }
        EXPECT_EQ(Show(field->BS->SaveSerialize()), expectedStyles[objNum]);
        ++borders;
      }
      if (field->AA.IsNotNull()) {
        const COS::ObjectPtr written = field->AA->SaveSerialize();
        // Starting at -1 lets the first trigger, of rank 0, pass. Each later key must rank
        // strictly higher than the one before it.
        int last = -1;
        for (const COS::Dictionary::Entry& entry : written->GetDictionary()) {
          const int at = rank(ToStdString(entry.GetKey()));
          EXPECT_GT(at, last) << Show(written);
          last = at;
        }
        // Order alone would not notice a lost action, so the number of entries is compared with
        // the source too.
        EXPECT_EQ(written->GetDictionary().GetCount(),
                  source->GetDictionary().Get("AA")->GetDictionary().GetCount());
        ++actions;
      }
      if (COS::ObjectPtr mk = source->GetDictionary().Get("MK")) {
        SwapablePtr<Dictionary_IconFit> fit =
            GetSwapablePtr<Dictionary_IconFit>(doc.get(), mk->GetDictionary().Get("IF"));
        ASSERT_TRUE(fit.IsNotNull());
        EXPECT_EQ(Show(fit->SaveSerialize()), "<< >>");
        ++fits;
      }
      // Marked only after the comparisons, so that they see the field as it was read.
      field.MakeWritable();
    }
    doc->Save();
  }
  // The checks above run only for fields that have the entry. These minimums keep the test from
  // passing when few or none were found.
  EXPECT_GE(borders, 5);
  EXPECT_GE(actions, 2);
  EXPECT_GE(fits, 3);
  EXPECT_TRUE(CheckedClean(path));
  // Opened again so that the styles are read from the saved file and not from objects still in
  // memory.
  std::unique_ptr<Document> doc = OpenStore(path, "");
  for (const auto& [objNum, expected] : expectedStyles)
    EXPECT_EQ(Show(SourceOf(*doc, objNum)->GetDictionary().Get("BS")), expected) << objNum;
}

// ---- A portfolio ----

TEST_F(NavigationFilesTest, APortfolioRoundTripsWithItsCollectionItems) {
  if (!HaveTool("qpdf")) GTEST_SKIP() << "qpdf missing";
  const char* const expected =
      "<< /Type /Collection /Schema << /Type /CollectionSchema /FileName << /Subtype /F /N (Name) /O 0 >>"
      " /Note << /Subtype /S /N (Note) /O 2 /E true >> /Size << /Subtype /Size /N (Size) /O 1 /V true >> >>"
      " /D (a.txt) /View /D /Sort << /Type /CollectionSort /S [ /Size /FileName ] /A [ false true ] >> >>";
  for (const auto& [name, password] : std::vector<std::pair<std::string, std::string>>{
           {"portfolio.pdf", ""}, {"portfolio-objstm.pdf", ""}, {"portfolio-aes.pdf", "u"}}) {
    SCOPED_TRACE(name);
    const fs::path source = fs::path(QUARLIN_TEST_DATA_DIR) / "typed" / name;
    const fs::path path = files_.Path() / name;
    fs::copy_file(source, path);
    // Collects the collection items (CI) of all objects as canonical text. A multiset ignores
    // which object number holds an item but still counts equal items separately.
    const auto items = [&](const QpdfObjects& file) {
      std::multiset<std::string> out;
      for (const auto& [key, object] : file.Objects()->members) {
        const Json* value = object.Find("value");
        const Json* item = value ? value->Find("/CI") : nullptr;
        if (item) out.insert(Canonical(file, *item, 2));
      }
      return out;
    };
    const std::multiset<std::string> before = items({JsonReader::Parse(Testing::QpdfJson(source, password))});
    // Requires both items before the rewrite; otherwise two empty sets would compare equal
    // afterwards.
    ASSERT_EQ(before.size(), 2u);
    std::int64_t collection = 0;
    Rewrite(path, password, [&](Document&, SwapablePtr<Dictionary_Catalog>& catalog) {
      ASSERT_TRUE(catalog->Collection.IsIndirect());
      // Carried out of the lambda so that the collection can be found under the same object number
      // once the file is saved.
      collection = catalog->Collection.GetObjNum();
      catalog->Collection.MakeWritable();
      EXPECT_EQ(Show(catalog->Collection->SaveSerialize()), expected);
    });
    EXPECT_TRUE(CheckedClean(path, password));
    EXPECT_EQ(items(ReadObjects(path, password)), before);
    std::unique_ptr<Document> doc = OpenStore(path, password);
    // The same text is expected three times over: from the typed object before the save and here
    // from the raw saved object, for each of the three files, including the one opened with a
    // password.
    EXPECT_EQ(Show(SourceOf(*doc, collection)), expected);
  }
  // The round-trip kit on every collection of the fixtures.
  Testing::CorpusOptions options;
  options.folders = {};
  options.classify = [](ObjectStore* document, const COS::ObjectPtr& value) {
    return value->IsDictionary() && CheckDictionaryType(document, value, "Collection", false, false);
  };
  // The exact count makes sure that the classifier did find the collections and that the kit did
  // not run on nothing.
  EXPECT_EQ(Testing::RunCorpus<Dictionary_Collection>(options).objects, 3);
}

}  // namespace
}  // namespace Velmora::Mosk::Sarn
