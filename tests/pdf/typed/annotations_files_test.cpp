// Annotations of real files, with qpdf as the oracle: every annotation a page lists has the
// subtype and the normalised rectangle qpdf shows, and its link action's /S and URI; it
// writes back and reads again to the same dictionary; a full save that changes every
// annotation's Contents keeps every other key; and every annotation the pages of the
// corpus reach builds or fails alone with an error of its own. The files of the shared
// corpus and the typed fixtures are corpus checks, one file at a time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "pdf/cos/security/standardsecurityhandler.h"
#include "pdf/io/file.h"
#include "pdf/limits.h"
#include "pdf/typed/dictionaryannotation.h"
#include "pdf/typed/dictionarycatalog.h"
#include "pdf/typed/dictionarypagetreenode.h"
#include "pdf/typed/document.h"
#include "pdf/typed/readers.h"
#include "pdf/typed/startup.h"
#include "tests/common/toolrunner.h"
#include "tests/pdf/corpus/corpuscheck.h"
#include "tests/pdf/corpus/pythonoracle.h"
#include "tests/pdf/io/scratchfolder.h"
#include "tests/pdf/typed/corpuslayer.h"
#include "tests/pdf/typed/roundtripkit.h"
#include "tests/pdf/typed/storefiles.h"
#include "tests/pdf/typed/typedoracles.h"

namespace Velmora::Mosk::Sarn {
namespace {

using Testing::OpenStore;
using Testing::PasswordOption;

namespace fs = std::filesystem;
using Velmora::Testing::CorpusTally;
using Velmora::Testing::HaveTool;
using Velmora::Testing::RunCommand;
using Velmora::Testing::RunPython;
using Velmora::Testing::ShellQuote;

const fs::path kTyped = fs::path(QUARLIN_TEST_DATA_DIR) / "typed";

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

// Numbers as qpdf's JSON and the typed side both print them.
std::string NumberText(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// The annotations the pages of a file list, in page order (widgets and elements that are no
// dictionary left out), one line each: "Subtype llx lly urx ury" with the rectangle put in
// order (all 0 when it is absent or no four numbers), then " S=/Name" and " URI=u:text"
// for a link's direct action.
constexpr const char* kListScript = R"PY(
import json, sys
doc = json.load(sys.stdin)
objects = doc["qpdf"][1]
def value(ref):
    entry = objects.get("obj:" + ref) if isinstance(ref, str) else None
    if entry is None: return None
    return entry["stream"]["dict"] if "stream" in entry else entry.get("value")
def resolve(v):
    return value(v) if isinstance(v, str) and v.endswith(" R") else v
for page in doc["pages"]:
    annots = resolve((value(page["object"]) or {}).get("/Annots"))
    if not isinstance(annots, list): continue
    for element in annots:
        d = resolve(element)
        if not isinstance(d, dict): continue
        subtype = d.get("/Subtype")
        if not isinstance(subtype, str) or not subtype.startswith("/") or subtype == "/Widget": continue
        r = resolve(d.get("/Rect"))
        rect = "0 0 0 0"
        if isinstance(r, list) and len(r) == 4 and all(isinstance(x, (int, float)) and not isinstance(x, bool) for x in r):
            rect = " ".join("%g" % x for x in (min(r[0], r[2]), min(r[1], r[3]), max(r[0], r[2]), max(r[1], r[3])))
        line = subtype[1:] + " " + rect
        a = d.get("/A")
        if subtype == "/Link" and isinstance(a, dict):
            line += " S=" + str(a.get("/S"))
            if isinstance(a.get("/URI"), str): line += " URI=" + a["/URI"]
        print(line)
)PY";

std::vector<std::string> ListAnnotations(const Velmora::Testing::CorpusFile& file, const std::string& password) {
  return Lines(RunPython(kListScript, Testing::QpdfJsonView(file, password, true)));
}

SwapablePtr<Dictionary_Annotation> Indirect(Document& doc, std::int64_t number, int generation) {
  return GetSwapablePtr<Dictionary_Annotation>(
      &doc, COS::Object::NewReference(number, static_cast<std::uint16_t>(generation)), false);
}

// The line of kListScript for a typed annotation.
std::string Describe(const Dictionary_Annotation& annotation) {
  std::string line = Dictionary_Annotation::SubtypeName(annotation.Subtype);
  for (double v : annotation.Rect) line += " " + NumberText(v);
  if (annotation.Subtype == Dictionary_Annotation::Kind::Link && annotation.LinkPart().A.IsNotNull() &&
      !annotation.LinkPart().A.IsIndirect()) {
    const COS::ObjectPtr action = annotation.LinkPart().A->SaveSerialize();
    const COS::ObjectPtr s = action->GetDictionary().Get("S");
    line += " S=" + (s && s->IsName() ? "/" + ToStdString(s->GetName()) : std::string("None"));
    const COS::ObjectPtr uri = action->GetDictionary().Get("URI");
    if (uri && uri->IsString()) line += " URI=u:" + ToStdString(uri->GetString());
  }
  return line;
}

// Every element of the Annots arrays of the pages the page tree reaches, in page order,
// walked with a visited set and a depth limit.
void CollectAnnotations(Document& doc, const SwapablePtr<Dictionary_PageTreeNode>& node, int depth,
                        std::set<std::int64_t>& visited, std::vector<COS::ObjectPtr>& out) {
  if (depth > Limits::kMaxNestingDepth) return;
  if (node.IsIndirect() && !visited.insert(node.GetObjNum()).second) return;
  for (const auto& [child, page] : node->Kids) {
    if (child.IsNotNull()) CollectAnnotations(doc, child, depth + 1, visited, out);
    if (page.IsNull()) continue;
    if (page.IsIndirect() && !visited.insert(page.GetObjNum()).second) continue;
    COS::ObjectPtr annots = page->SaveSerialize()->GetDictionary().Get("Annots");
    if (annots) annots = ResolveReference(&doc, false, annots);
    if (!annots || !annots->IsArray()) continue;
    for (const COS::ObjectPtr& element : annots->GetArray()) out.push_back(element);
  }
}

std::vector<COS::ObjectPtr> AnnotationsOf(Document& doc) {
  std::vector<COS::ObjectPtr> elements;
  SwapablePtr<Dictionary_Catalog> catalog = doc.GetCatalogPtr().Cast<Dictionary_Catalog>();
  if (catalog->Pages.IsNull()) return elements;
  std::set<std::int64_t> visited;
  CollectAnnotations(doc, catalog->Pages, 0, visited, elements);
  return elements;
}

class AnnotationFilesTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(Initialize(Testing::LastingLayerFolder()).IsEmpty()); }
  void TearDown() override { EXPECT_TRUE(UnInitialize().IsEmpty()); }

  QuarlinTest::ScratchFolder files_;
};

// The kind fixture (plain, object streams, AES), a LibreOffice export and two files of the
// corpus.
QUARLIN_CORPUS_CHECK_F(AnnotationFilesTest, AnnotationsReadAsQpdfShowsThemAndWriteBackToThemselves, "data:typed",
                       "samples") {
  static const std::set<std::string> kFiles = {
      "data:typed/annotkinds.pdf",  "data:typed/annotkinds-objstm.pdf",        "data:typed/annotkinds-aes.pdf",
      "data:typed/libreoffice-annotations.pdf", "samples/annotated_pdf.pdf", "samples/libre-office-link.pdf"};
  if (kFiles.count(file.Folder() + "/" + file.Name()) == 0) return;
  if (!HaveTool("qpdf")) GTEST_SKIP() << "qpdf missing";
  const std::string password = Testing::FixturePassword(file.Path());
  SCOPED_TRACE(file.Name());
  const std::vector<std::string> expected = ListAnnotations(file, password);
  EXPECT_FALSE(expected.empty());
  Document* doc = Testing::SharedStore(file, password);
  ASSERT_NE(doc, nullptr);
  std::vector<std::string> got;
  for (const COS::ObjectPtr& element : AnnotationsOf(*doc)) {
    COS::ObjectPtr value;
    ASSERT_TRUE(doc->GetCOSObject(element, value).IsEmpty() || !element->IsReference());
    if (!element->IsReference()) value = element;
    if (!Dictionary_Annotation::Accepts(doc, value)) continue;
    try {
      SwapablePtr<Dictionary_Annotation> annotation = GetSwapablePtr<Dictionary_Annotation>(doc, element);
      got.push_back(Describe(*annotation));
      // Every kind read counts, for the totals' count of kinds.
      CorpusTally(std::string("kind:") + Dictionary_Annotation::SubtypeName(annotation->Subtype));
      // Written back and read again: the same dictionary.
      const COS::ObjectPtr first = annotation->SaveSerialize();
      const COS::ObjectPtr second = Dictionary_Annotation(doc, first).SaveSerialize();
      EXPECT_TRUE(Testing::DeepEqual(first, second))
          << Testing::Show(first) << "\nthen " << Testing::Show(second);
    } catch (const Error& e) {
      ADD_FAILURE() << Testing::DescribeError(e) << " on " << Testing::Show(value);
    }
  }
  EXPECT_EQ(got, expected);
}

QUARLIN_CORPUS_TOTALS(AnnotationKinds) {
  if (!HaveTool("qpdf")) GTEST_SKIP() << "qpdf missing";
  // The kind fixture holds every kind.
  std::size_t kinds = 0;
  const auto found = totals.counters.find("AnnotationFilesTest.AnnotationsReadAsQpdfShowsThemAndWriteBackToThemselves");
  if (found != totals.counters.end()) {
    for (const auto& [counter, count] : found->second) kinds += counter.rfind("kind:", 0) == 0 && count > 0;
  }
  EXPECT_EQ(kinds, static_cast<std::size_t>(Dictionary_Annotation::kKindCount));
}

// ---- A full save ----

// Every annotation the pages list, as qpdf shows it: "number generation" then one line per
// key, "/Key value" in qpdf's JSON, direct dictionaries (actions, border styles ...) in
// full. Numbers compare by value, Rect in order; a markup annotation's absent CA is its
// default 1, which the typed class writes.
constexpr const char* kObjectScript = R"PY(
import json, sys, base64
doc = json.load(sys.stdin)
objects = doc["qpdf"][1]
def value(ref):
    entry = objects.get("obj:" + ref) if isinstance(ref, str) else None
    if entry is None: return None
    return entry["stream"]["dict"] if "stream" in entry else entry.get("value")
def same(v):
    if isinstance(v, bool): return v
    if isinstance(v, (int, float)): return "%.6g" % v
    if isinstance(v, list): return [same(x) for x in v]
    if isinstance(v, dict): return {k: same(x) for k, x in v.items()}
    return v
markup = {"/Text", "/FreeText", "/Line", "/Square", "/Circle", "/Polygon", "/PolyLine", "/Highlight",
          "/Underline", "/Squiggly", "/StrikeOut", "/Stamp", "/Caret", "/Ink", "/FileAttachment", "/Sound"}
for page in doc["pages"]:
    annots = (value(page["object"]) or {}).get("/Annots")
    for ref in annots if isinstance(annots, list) else []:
        d = value(ref)
        if not isinstance(d, dict): continue
        print(ref[:-2])
        d = dict(d)
        if "/Rect" in d:
            r = d["/Rect"]
            d["/Rect"] = [min(r[0], r[2]), min(r[1], r[3]), max(r[0], r[2]), max(r[1], r[3])]
        if d.get("/Subtype") in markup and "/CA" not in d: d["/CA"] = 1
        for k in sorted(d):
            print("  ", k, json.dumps(same(d[k]), sort_keys=True))
)PY";

// kObjectScript over qpdf's JSON of a file.
std::string ObjectsOf(const std::string& json) { return RunPython(kObjectScript, json); }

TEST_F(AnnotationFilesTest, ChangedContentsComeThroughAnIncrementalSaveWithEveryOtherKey) {
  if (!HaveTool("qpdf")) GTEST_SKIP() << "qpdf missing";
  for (const char* name : {"annotkinds.pdf", "annotkinds-objstm.pdf", "annotkinds-aes.pdf"}) {
    SCOPED_TRACE(name);
    const std::string password = std::string(name).find("-aes") != std::string::npos ? "u" : "";
    const fs::path path = files_.Path() / name;
    fs::copy_file(kTyped / name, path);
    // The copy reads as the fixture does, whose JSON is kept.
    const std::string before = ObjectsOf(Testing::QpdfJsonView(kTyped / name, password, true));
    // What the save must keep: a string F and FS, a Named action, an empty ink stroke.
    ASSERT_NE(before.find("/FS \"u:readme.txt\""), std::string::npos) << before;
    ASSERT_NE(before.find("\"/N\": \"/Print\""), std::string::npos);
    ASSERT_NE(before.find("\"/F\": \"u:viewer.sh\""), std::string::npos);
    ASSERT_NE(before.find("[\"20\", \"100\", \"60\", \"140\", \"120\", \"100\"], []"), std::string::npos);
    std::string expected;
    {
      std::unique_ptr<Document> doc = OpenStore(path, password, false);
      int changed = 0;
      for (const std::string& line : Lines(before)) {
        if (line[0] == ' ') {
          if (line.rfind("   /Contents ", 0) != 0) expected += line + "\n";
          continue;
        }
        std::istringstream in(line);
        std::int64_t number = 0;
        int generation = 0;
        in >> number >> generation;
        SwapablePtr<Dictionary_Annotation> annotation = Indirect(*doc, number, generation);
        annotation.MakeWritable();
        const std::u16string text = u"changed " + std::u16string(line.begin(), line.end());
        annotation->Contents = SwapablePtr<TextString>(new TextString(text));
        expected += line + "\n   /Contents \"u:changed " + line + "\"\n";
        ++changed;
      }
      EXPECT_EQ(changed, 28);
      doc->Save();
    }
    int status = -1;
    RunCommand("qpdf --check" + PasswordOption(password) + " " + ShellQuote(path), &status);
    EXPECT_EQ(status, 0);
    // The new Contents sorts among the other keys: compare as sorted lines per object.
    // Actions are written with their /Type /Action, which the fixture leaves out.
    auto sortedLines = [](const std::string& text) {
      std::vector<std::string> lines = Lines(text);
      for (std::string& line : lines) {
        for (const std::string type : {", \"/Type\": \"/Action\"", "\"/Type\": \"/Action\", "}) {
          for (std::size_t at = line.find(type); at != std::string::npos; at = line.find(type))
            line.erase(at, type.size());
        }
      }
      std::vector<std::string> out;
      std::vector<std::string> block;
      auto flush = [&] {
        std::sort(block.begin(), block.end());
        out.insert(out.end(), block.begin(), block.end());
        block.clear();
      };
      for (const std::string& line : lines) {
        if (line[0] != ' ') {
          flush();
          out.push_back(line);
        } else {
          block.push_back(line);
        }
      }
      flush();
      return out;
    };
    const std::vector<std::string> after =
        sortedLines(ObjectsOf(RunCommand(Testing::QpdfJsonViewCommand(path, password, true))));
    const std::vector<std::string> wanted = sortedLines(expected);
    std::string differences;
    for (const std::string& line : after)
      if (std::find(wanted.begin(), wanted.end(), line) == wanted.end()) differences += "+" + line + "\n";
    for (const std::string& line : wanted)
      if (std::find(after.begin(), after.end(), line) == after.end()) differences += "-" + line + "\n";
    EXPECT_EQ(after, wanted) << differences;
  }
}

// ---- The corpus ----

QUARLIN_CORPUS_CHECK_F(AnnotationFilesTest, EveryAnnotationOfTheCorpusBuildsOrFailsAlone, "samples", "pdfium", "qpdf",
                       "pdfminer", "text", "encrypted", "jbig2", "data:typed") {
  Document* doc = Testing::SharedStore(file, Testing::FixturePassword(file.Path()));
  if (!doc) return;
  std::vector<COS::ObjectPtr> elements;
  try {
    if (doc->GetCatalogPtr().IsNull()) return;
    elements = AnnotationsOf(*doc);
  } catch (const Error&) {
    return;  // the file, its catalog or its page tree is unreadable: not this class's matter
  }
  CorpusTally("opened");
  const std::string name = file.Name();
  for (const COS::ObjectPtr& element : elements) {
    COS::ObjectPtr value = element;
    if (element->IsReference() && !doc->GetCOSObject(element, value).IsEmpty()) continue;
    if (!value || !Dictionary_Annotation::Accepts(doc, value)) continue;
    const std::string where =
        name + (element->IsReference() ? " object " + Testing::Show(element) : " direct");
    try {
      const COS::ObjectPtr first = Dictionary_Annotation(doc, value).SaveSerialize();
      const COS::ObjectPtr second = Dictionary_Annotation(doc, first).SaveSerialize();
      EXPECT_TRUE(Testing::DeepEqual(first, second)) << where << ": " << Testing::Show(first);
      CorpusTally("built");
    } catch (const Error& e) {
      // Only the refusals of the class: a subtype outside the table or a bad one (20), no
      // Rect (21), an ink annotation without InkList (19), and the strict readers of L,
      // Vertices and InkList (20).
      const int code = e.GetCode();
      EXPECT_TRUE(code == ERR_PDF_SYNTAX || code == ERR_PDF_OBJECT_DAMAGED || code == ERR_PDF_STRUCTURE)
          << where << ": " << Testing::DescribeError(e) << " on " << Testing::Show(value);
    }
  }
}

QUARLIN_CORPUS_TOTALS(EveryAnnotationOfTheCorpus) {
  EXPECT_GT(totals.Get("AnnotationFilesTest.EveryAnnotationOfTheCorpusBuildsOrFailsAlone", "built"), 0);
}

}  // namespace
}  // namespace Velmora::Mosk::Sarn
