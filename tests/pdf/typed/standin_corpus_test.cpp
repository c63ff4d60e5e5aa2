// Stand-ins on real files: every font, page and annotation dictionary of the corpus, in its
// plain, object-stream and AES variants, is accepted or refused as its /Type and /Subtype
// (as qpdf shows them) say, and pages and annotations are written back deep-equal (fonts,
// no longer stand-ins, go through the round-trip kit in their own tests).
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "pdf/cos/security/standardsecurityhandler.h"
#include "pdf/io/file.h"
#include "pdf/typed/dictionaryannotation.h"
#include "pdf/typed/dictionaryinteractiveformfield.h"
#include "pdf/typed/dictionarypage.h"
#include "pdf/typed/document.h"
#include "pdf/typed/loaders.h"
#include "pdf/typed/resources/dictionaryfont.h"
#include "pdf/typed/startup.h"
#include "tests/common/toolrunner.h"
#include "tests/pdf/io/scratchfolder.h"
#include "tests/pdf/typed/roundtripkit.h"

namespace Velmora::Mosk::Sarn {
namespace {

namespace fs = std::filesystem;
using Velmora::Testing::HaveTool;
using Velmora::Testing::RunCommand;
using Velmora::Testing::ShellQuote;

// For each font, page and annotation (an element of a page's /Annots) of the file: "number
// generation type subtype annotation", with "-" for an absent or indirect name.
constexpr const char* kListScript = R"PY(
import json, sys
objects = json.load(sys.stdin)["qpdf"][1]
def follow(v):
    if isinstance(v, str) and v.endswith(" R"):
        o = objects.get("obj:" + v)
        return o.get("value") if o else None
    return v
found, annots = {}, set()
for key, o in objects.items():
    v = o.get("value") if key.startswith("obj:") else None
    if not isinstance(v, dict):
        continue
    num, gen = key[4:].split()[:2]
    t, s = v.get("/Type"), v.get("/Subtype")
    name = lambda x: x if isinstance(x, str) and x.startswith("/") else "-"
    found[(int(num), int(gen))] = (name(t), name(s))
    if t == "/Page":
        for e in follow(v.get("/Annots")) or []:
            if isinstance(e, str) and e.endswith(" R"):
                annots.add((int(e.split()[0]), int(e.split()[1])))
for (num, gen), (t, s) in sorted(found.items()):
    kids = follow(v.get("/Kids"))
    found[(int(num), int(gen))] += (int(isinstance(kids, list) and len(kids) > 0), int("/Contents" in v))
for (num, gen), (t, s, kids, contents) in sorted(found.items()):
    if t in ("/Font", "/Page", "/Annot") or (num, gen) in annots:
        print(num, gen, t, s, int((num, gen) in annots or t == "/Annot"), kids, contents)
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

// Disabled for now: it runs qpdf three times per corpus file and takes minutes under the
// sanitizers; run it with --gtest_also_run_disabled_tests.
TEST(StandInCorpusTest, DISABLED_FontsPagesAndAnnotationsAreAcceptedAsTheirTypeSaysAndWrittenBackWhole) {
  if (!HaveTool("qpdf") || !HaveTool("/usr/bin/python3")) GTEST_SKIP() << "qpdf or python3 missing";
  const auto files = Testing::CorpusFiles({"samples", "pdfium"});
  QuarlinTest::ScratchFolder scratch;
  ASSERT_TRUE(Initialize(scratch.Slash()).IsEmpty());
  int checked = 0;
  for (const auto& [original, password] : files) {
    if (!password.empty() || fs::file_size(original) > (std::uintmax_t{4} << 20)) continue;
    struct Variant {
      const char* name;
      std::string options;
      const char* password;
    };
    const Variant variants[] = {{"plain", "", ""},
                                {"objstm", "--object-streams=generate", ""},
                                {"aes", "--encrypt u o 128 --use-aes=y --", "u"}};
    for (const Variant& variant : variants) {
      fs::path file = original;
      if (*variant.options.c_str() != '\0') {
        file = scratch.Path() / (std::string(variant.name) + ".pdf");
        int status = 0;
        RunCommand("qpdf " + variant.options + " " + ShellQuote(original) + " " + ShellQuote(file), &status);
        if (status != 0 && status != 3) continue;  // 3: written with warnings
      }
      int status = 0;
      const std::string listing =
          RunCommand("qpdf --json=2 --password=" + std::string(variant.password) + " " + ShellQuote(file) +
                         " | /usr/bin/python3 -c " + ShellQuote(kListScript),
                     &status);
      if (status != 0) continue;
      std::shared_ptr<COS::SecurityHandler> handler;
      if (*variant.password != '\0') handler = std::make_shared<COS::StandardSecurityHandler>(variant.password);
      std::unique_ptr<Document> store;
      try {
        store = std::make_unique<Document>(std::make_shared<IO::File>(file.string(), false, true), handler,
                                           nullptr, 10);
      } catch (const Error&) {
        continue;  // a file the store cannot open is the file layer's matter
      }
      std::istringstream lines(listing);
      Listed o;
      while (lines >> o.number >> o.generation >> o.type >> o.subtype >> o.annotation >> o.kids >> o.contents) {
        const std::string where = original.filename().string() + " (" + variant.name + ") object " +
                                  std::to_string(o.number);
        const COS::ObjectPtr reference =
            COS::Object::NewReference(o.number, static_cast<std::uint16_t>(o.generation));
        COS::ObjectPtr source;
        // Objects of damaged files that the file layer reads otherwise than qpdf are its
        // matter, not the typed layer's.
        if (!store->GetCOSObject(reference, source).IsEmpty() || !source || !source->IsDictionary()) continue;
        ++checked;
        EXPECT_EQ(Dictionary_Font::Accepts(store.get(), source), o.type == "/Font") << where;
        if (o.type == "/Page") {
          // A /Page with kids is taken for a node.
          const bool page = o.kids == 0;
          EXPECT_EQ(Dictionary_Page::Accepts(store.get(), source), page) << where;
          if (page) ExpectPassThrough<Dictionary_Page>(*store, reference, source, where);
        }
        if (o.annotation) {
          const bool field = o.subtype == "-" || o.subtype == "/Widget";
          EXPECT_EQ(Dictionary_Annotation::Accepts(store.get(), source), !field) << where;
          EXPECT_EQ(Dictionary_InteractiveForm_Field::Accepts(store.get(), source), field) << where;
          if (field) {
            ExpectPassThrough<Dictionary_InteractiveForm_Field>(*store, reference, source, where);
          } else {
            ExpectPassThrough<Dictionary_Annotation>(*store, reference, source, where);
          }
        }
      }
    }
  }
  EXPECT_TRUE(UnInitialize().IsEmpty());
  if (files.empty()) GTEST_SKIP() << "no corpus";
  EXPECT_GT(checked, 0);
}

}  // namespace
}  // namespace Velmora::Mosk::Sarn
