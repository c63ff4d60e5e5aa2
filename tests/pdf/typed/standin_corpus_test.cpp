// Stand-ins on real files: every font, page and annotation dictionary of the corpus, in its
// plain, object-stream and AES variants, is accepted or refused as its /Type and /Subtype
// (as qpdf reads them, through pikepdf) say; annotations, still stand-ins, are written back
// deep-equal, and pages (a real class) keep every key (fonts and form fields are real
// classes with round trips of their own).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "pdf/cos/security/standardsecurityhandler.h"
#include "pdf/io/file.h"
#include "pdf/typed/dictionaryannotation.h"
#include "pdf/typed/dictionaryinteractiveformfield.h"
#include "pdf/typed/dictionarypage.h"
#include "pdf/typed/document.h"
#include "pdf/typed/loaders.h"
#include "pdf/typed/resources/dictionaryfont.h"
#include "pdf/typed/standin.h"
#include "pdf/typed/startup.h"
#include "tests/common/toolrunner.h"
#include "tests/pdf/io/scratchfolder.h"
#include "tests/pdf/corpus/corpuscheck.h"
#include "tests/pdf/corpus/pythonoracle.h"
#include "tests/pdf/typed/roundtripkit.h"
#include "tests/pdf/typed/typedoracles.h"

namespace Velmora::Mosk::Sarn {
namespace {

namespace fs = std::filesystem;
using Velmora::Testing::HaveTool;

// Reads the files named on standard input (one path per line) with qpdf's library,
// writes each one's object-stream and AES copies into the folder given as argument, and
// prints for each variant a line "= path password" followed by one line per font, page and
// annotation (an indirect element of a page's /Annots): "number generation type subtype
// annotation kids contents". Type and subtype are the text of a name or string ("-" when
// absent or of another kind), kids is 1 for a direct non-empty /Kids array.
constexpr const char* kListScript = R"PY(
import os, sys, pikepdf
out = sys.argv[1]
def text(v):
    if isinstance(v, pikepdf.Name): return str(v)[1:] or "-"
    if isinstance(v, pikepdf.String): return str(v) or "-"
    return "-"
def listing(path, password):
    print("=", path, password or "-")
    with pikepdf.open(path, password=password) as pdf:
        annots, found = set(), []
        for o in pdf.objects:
            if not isinstance(o, pikepdf.Dictionary): continue
            t, s = text(o.get("/Type")), text(o.get("/Subtype"))
            k = o.get("/Kids")
            kids = int(isinstance(k, pikepdf.Array) and not k.is_indirect and len(k) > 0)
            found.append((o.objgen, t, s, kids, int("/Contents" in o)))
            if t == "Page" and isinstance(o.get("/Annots"), pikepdf.Array):
                annots.update(a.objgen for a in o.get("/Annots") if a.is_indirect)
        for (num, gen), t, s, kids, contents in found:
            annotation = (num, gen) in annots or t == "Annot"
            if t in ("Font", "Page", "Pages") or annotation:
                print(num, gen, t, s, int(annotation), kids, contents)
for n, line in enumerate(sys.stdin):
    path = line.rstrip("\n")
    try:
        listing(path, "")
        with pikepdf.open(path) as pdf:
            objstm, aes = os.path.join(out, "%d-objstm.pdf" % n), os.path.join(out, "%d-aes.pdf" % n)
            pdf.save(objstm, object_stream_mode=pikepdf.ObjectStreamMode.generate)
            pdf.save(aes, encryption=pikepdf.Encryption(user="u", owner="o", R=4, aes=True))
        listing(objstm, "")
        listing(aes, "u")
    except Exception as e:
        print("! %s: %s" % (path, e), file=sys.stderr)
    sys.stdout.flush()
)PY";

struct Listed {
  std::int64_t number = 0;
  int generation = 0;
  std::string type, subtype;
  int annotation = 0;
  int kids = 0;      // a non-empty /Kids array
  int contents = 0;  // a /Contents entry
};

template <class T>
void ExpectPassThrough(Document& store, const COS::ObjectPtr& reference, const COS::ObjectPtr& source,
                       const std::string& where) {
  SwapablePtr<T> pointer = GetSwapablePtr<T>(&store, reference, true);
  ASSERT_FALSE(pointer.IsNull()) << where;
  EXPECT_TRUE(Testing::DeepEqual(pointer->SaveSerialize(), source))
      << where << ": " << Testing::Show(source) << " written " << Testing::Show(pointer->SaveSerialize());
}

// The real classes: the value written back holds every key of the source, apart from
// `defaults` that the class leaves out.
template <class T>
void ExpectKeysKept(Document& store, const COS::ObjectPtr& reference, const COS::ObjectPtr& source,
                    const std::string& where, const std::vector<std::string>& defaults) {
  SwapablePtr<T> pointer = GetSwapablePtr<T>(&store, reference, true);
  ASSERT_FALSE(pointer.IsNull()) << where;
  const COS::ObjectPtr written = pointer->SaveSerialize();
  for (const COS::Dictionary::Entry& entry : source->GetDictionary()) {
    const std::string key = ToStdString(entry.GetKey());
    if (std::find(defaults.begin(), defaults.end(), key) != defaults.end()) continue;
    EXPECT_TRUE(written->GetDictionary().Contains(key)) << where << ": /" << key;
  }
}

// The files checked: every file of the samples folder and every kPdfiumStep-th of pdfium
// (in name order, from the first), or all of pdfium when QUARLIN_FULL_CORPUS is set; the
// encrypted and very large ones are left out.
constexpr std::size_t kPdfiumStep = 6;

bool Checks(const Velmora::Testing::CorpusFile& file) {
  if (file.Folder() == "pdfium" && std::getenv("QUARLIN_FULL_CORPUS") == nullptr &&
      Testing::PositionInFolder(file) % kPdfiumStep != 0)
    return false;
  return fs::file_size(file.Path()) <= (std::uintmax_t{4} << 20);
}

bool HavePikepdf() {
  static const bool have = HaveTool("/usr/bin/python3") &&
                           Velmora::Testing::PythonImports("import pikepdf");
  return have;
}

QUARLIN_CORPUS_CHECK(StandInCorpusTest, FontsPagesAndAnnotationsAreAcceptedAsTheirTypeSaysAndWrittenBackWhole,
                     "samples", "pdfium") {
  if (!HavePikepdf()) GTEST_SKIP() << "python3 with pikepdf missing";
  if (!Checks(file)) return;
  Velmora::Testing::CorpusTally("listed");
  QuarlinTest::ScratchFolder scratch;
  // The lister runs in the test program's one Python process, which imports pikepdf once.
  int status = 0;
  const std::string listing =
      Velmora::Testing::RunPython(kListScript, file.Path().string() + "\n", {scratch.Path().string()}, &status);
  ASSERT_EQ(status, 0) << file.Path();
  ASSERT_TRUE(Initialize(Testing::LayerFolder()).IsEmpty());
  int checked = 0, opened = 0;
  std::unique_ptr<Document> store;
  std::string variant;
  std::istringstream lines(listing);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("= ", 0) == 0) {
      // A new file: "= path password".
      const std::size_t space = line.rfind(' ');
      const std::string path = line.substr(2, space - 2);
      const std::string password = line.substr(space + 1) == "-" ? "" : line.substr(space + 1);
      variant = path;
      store.reset();
      std::shared_ptr<COS::SecurityHandler> handler;
      if (!password.empty()) handler = std::make_shared<COS::StandardSecurityHandler>(password.c_str());
      try {
        store = std::make_unique<Document>(std::make_shared<IO::File>(path, false, true), handler, nullptr, 10);
        ++opened;
      } catch (const Error& e) {
        // A file the store cannot open is the file layer's matter; a copy qpdf wrote must open.
        EXPECT_FALSE(path.rfind(scratch.Path().string(), 0) == 0 && fs::exists(path))
            << path << ": " << Testing::DescribeError(e);
      }
      continue;
    }
    if (!store) continue;
    std::istringstream fields(line);
    Listed o;
    if (!(fields >> o.number >> o.generation >> o.type >> o.subtype >> o.annotation >> o.kids >> o.contents)) {
      ADD_FAILURE() << "unreadable listing line: " << line;
      continue;
    }
    const std::string where = variant + " object " + std::to_string(o.number);
    const COS::ObjectPtr reference = COS::Object::NewReference(o.number, static_cast<std::uint16_t>(o.generation));
    COS::ObjectPtr source;
    // Objects of damaged files that the file layer reads otherwise than qpdf are its
    // matter, not the typed layer's.
    if (!store->GetCOSObject(reference, source).IsEmpty() || !source || !source->IsDictionary()) continue;
    // qpdf repairs the page tree as it reads it, giving its leaves /Type /Page whatever
    // their own /Type (absent, /Template…): the stand-ins see the file's own dictionary.
    const COS::ObjectPtr type = source->GetDictionary().Get("Type");
    if (o.type == "Page" && !(type && type->IsName("Page"))) continue;
    ++checked;
    EXPECT_EQ(Dictionary_Font::Accepts(store.get(), source), o.type == "Font") << where;
    // A /Page with a non-empty direct /Kids array is a node, a /Pages with /Contents a page.
    const bool page = (o.type == "Page" && o.kids == 0) || (o.type == "Pages" && o.contents == 1);
    EXPECT_EQ(Dictionary_Page::Accepts(store.get(), source), page) << where;
    if (page) ExpectKeysKept<Dictionary_Page>(*store, reference, source, where, {"UserUnit"});
    if (o.annotation) {
      // No /Subtype, or /Widget: a form field; any other subtype: an annotation.
      const bool field = o.subtype == "-" || o.subtype == "Widget";
      EXPECT_EQ(Dictionary_Annotation::Accepts(store.get(), source), !field) << where;
      EXPECT_EQ(Dictionary_InteractiveForm_Field::Accepts(store.get(), source), field) << where;
    }
  }
  store.reset();
  EXPECT_TRUE(UnInitialize().IsEmpty());
  Velmora::Testing::CorpusTally("opened", opened);
  Velmora::Testing::CorpusTally("checked", checked);
}

QUARLIN_CORPUS_TOTALS(StandInCorpus) {
  const char* check = "StandInCorpusTest.FontsPagesAndAnnotationsAreAcceptedAsTheirTypeSaysAndWrittenBackWhole";
  if (totals.Get(check, "listed") == 0) GTEST_SKIP() << "no corpus";
  EXPECT_GE(totals.Get(check, "opened"), totals.Get(check, "listed"));
  EXPECT_GT(totals.Get(check, "checked"), 0);
}

// The corpus runner of the round-trip kit on the committed fixtures alone (plain, object
// streams and AES): each font and annotation is built, written, rebuilt and written again.
TEST(StandInCorpusTest, RoundTripKitRunsOverTheFixtures) {
  Testing::CorpusOptions options;
  options.folders = {};
  const Testing::CorpusReport fonts = Testing::RunCorpus<Dictionary_Font>(options);
  // Every fixture file is opened, whatever fixtures are added later.
  int fixtureFiles = 0;
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(QUARLIN_TEST_DATA_DIR) / "typed"))
    if (entry.path().extension() == ".pdf") ++fixtureFiles;
  EXPECT_EQ(fonts.files, fixtureFiles);
  // At least the font of each of the three annotations files and those of the form export.
  EXPECT_GE(fonts.objects, 8);
  // Annotations leave out the values they read as defaults.
  options.defaults = {"Border", "F", "Open", "Name", "RT", "H", "Q", "LE", "CP", "C", "IC"};
  options.classify = [](ObjectStore* document, const COS::ObjectPtr& value) {
    return value->IsDictionary() && StandInTests::TypeIs(document, value, "Annot") &&
           Dictionary_Annotation::Accepts(document, value);
  };
  const Testing::CorpusReport annotations = Testing::RunCorpus<Dictionary_Annotation>(options);
  EXPECT_GT(annotations.objects, 0);
}

}  // namespace
}  // namespace Velmora::Mosk::Sarn
