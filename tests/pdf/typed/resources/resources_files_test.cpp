// Resource dictionaries of real pages, with qpdf as the oracle: for every page of the
// fixtures (shadings of all seven types, tiling patterns, graphics states with transfer
// functions, halftones and blend modes, a Type 3 font with resources of its own, a
// LibreOffice export with gradients and transparency) and of the corpus, the page's
// resources (inherited through Parent where the page has none) are read, every name the
// page's content uses is found in the map of its category and dereferences, and the
// written-back dictionary holds the names and references qpdf shows.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "pdf/cos/operators.h"
#include "pdf/cos/security/standardsecurityhandler.h"
#include "pdf/io/file.h"
#include "pdf/io/stringbuffer.h"
#include "pdf/typed/document.h"
#include "pdf/typed/loaders.h"
#include "pdf/typed/resources/colorspace.h"
#include "pdf/typed/resources/dictionaryfont.h"
#include "pdf/typed/resources/dictionarygraphicsstateparameter.h"
#include "pdf/typed/resources/dictionarypatterntype2.h"
#include "pdf/typed/resources/dictionaryresource.h"
#include "pdf/typed/resources/halftone.h"
#include "pdf/typed/resources/shading.h"
#include "pdf/typed/resources/streampatterntype1.h"
#include "pdf/typed/resources/streamxobjectform.h"
#include "pdf/typed/resources/streamxobjectimage.h"
#include "pdf/typed/resources/streamxobjectpostscript.h"
#include "pdf/typed/resources/validators.h"
#include "pdf/typed/startup.h"
#include "tests/common/toolrunner.h"
#include "tests/pdf/corpus/corpuscheck.h"
#include "tests/pdf/corpus/oraclecache.h"
#include "tests/pdf/corpus/pythonoracle.h"
#include "tests/pdf/typed/storefiles.h"
#include "tests/pdf/typed/typedoracles.h"

namespace Velmora::Mosk::Sarn {
namespace {

using Testing::OpenStore;

namespace fs = std::filesystem;
using Velmora::Testing::HaveTool;
using Velmora::Testing::ShellQuote;

const fs::path kFixtures = fs::path(QUARLIN_TEST_DATA_DIR) / "typed/patterns";

// For every page qpdf lists: "P <number> <generation>", then one line per entry of each
// category of the page's resources (inherited through Parent, with a visited set):
// "E <category> <name> <reference or direct>", and "S <names>" for ProcSet.
std::string QpdfResources(const std::string& qpdfJson) {
  static constexpr const char* kScript =
      "import json,sys\n"
      "d=json.load(sys.stdin)\n"
      "objs=d['qpdf'][1]\n"
      "def get(v):\n"
      "  seen=set()\n"
      "  while isinstance(v,str) and v.endswith(' R') and v not in seen:\n"
      "    seen.add(v)\n"
      "    o=objs.get('obj:'+v,{})\n"
      "    v=o['value'] if 'value' in o else o.get('stream',{}).get('dict')\n"
      "  return v\n"
      "for p in d.get('pages',[]):\n"
      "  ref=p['object']\n"
      "  print('P',ref.split()[0],ref.split()[1])\n"
      "  node=get(ref); seen=set(); res=None\n"
      "  while isinstance(node,dict):\n"
      "    if '/Resources' in node: res=get(node['/Resources']); break\n"
      "    par=node.get('/Parent')\n"
      "    if not isinstance(par,str) or par in seen: break\n"
      "    seen.add(par); node=get(par)\n"
      "  if not isinstance(res,dict): continue\n"
      "  for cat in ('/ExtGState','/ColorSpace','/Pattern','/Shading','/XObject','/Font','/Properties'):\n"
      "    c=get(res.get(cat))\n"
      "    if not isinstance(c,dict): continue\n"
      "    for k,v in c.items():\n"
      "      if any(ch.isspace() for ch in k): continue\n"
      "      print('E',cat[1:],k[1:],v if isinstance(v,str) and v.endswith(' R') else 'direct')\n"
      "  s=get(res.get('/ProcSet'))\n"
      "  if isinstance(s,list): print('S',' '.join(x[1:] for x in s if isinstance(x,str) and x.startswith('/')))\n";
  return Velmora::Testing::RunPython(kScript, qpdfJson);
}

// The page's Resources, or the nearest ancestor's, walking Parent with a visited set.
COS::ObjectPtr InheritedResources(Document& doc, COS::ObjectPtr node) {
  std::set<std::int64_t> seen;
  for (int depth = 0; node && depth < 256; ++depth) {
    if (node->IsReference()) {
      if (!seen.insert(node->GetObjectNumber()).second) return nullptr;
      COS::ObjectPtr value;
      if (!doc.GetCOSObject(node, value).IsEmpty() || !value) return nullptr;
      node = value;
    }
    if (!node->IsDictionary()) return nullptr;
    if (COS::ObjectPtr resources = node->GetDictionary().Get("Resources")) return resources;
    node = node->GetDictionary().Get("Parent");
  }
  return nullptr;
}

// The decoded bytes of a page's Contents (one stream or an array of them), joined by
// newlines.
std::string PageContent(Document& doc, const COS::ObjectPtr& page) {
  std::string content;
  auto append = [&](COS::ObjectPtr value) {
    if (value && value->IsReference()) {
      COS::ObjectPtr target;
      if (!doc.GetCOSObject(value, target).IsEmpty()) return;
      value = target;
    }
    if (value && value->IsStream()) content += ToStdString(value->GetStreamData()) + "\n";
  };
  COS::ObjectPtr contents = page->GetDictionary().Get("Contents");
  if (contents && contents->IsReference()) {
    COS::ObjectPtr target;
    if (doc.GetCOSObject(contents, target).IsEmpty() && target && target->IsArray()) contents = target;
  }
  if (contents && contents->IsArray()) {
    for (const COS::ObjectPtr& element : contents->GetArray()) append(element);
  } else {
    append(contents);
  }
  return content;
}

// The resource names a content stream uses, as "<category> <name>".
std::set<std::string> UsedNames(const std::string& content) {
  std::set<std::string> used;
  Mosk::String bytes(content.begin(), content.end());
  COS::Content::Operators list;
  try {
    list.Load(std::make_shared<IO::StringBuffer>(&bytes));
  } catch (const Error&) {
    // What was read before a parse error is still checked.
  }
  static const std::set<std::string> kFamilies = {"DeviceGray", "DeviceRGB", "DeviceCMYK", "Pattern",
                                                  "G",          "RGB",       "CMYK"};
  for (const COS::Content::Operator& op : list.GetOperators()) {
    const std::string name = ToStdString(op.GetName());
    const auto& operands = op.GetOperands();
    auto nameAt = [&](std::size_t i) -> std::string {
      return i < operands.size() && operands[i]->IsName() ? ToStdString(operands[i]->GetName()) : "";
    };
    std::string category, resource;
    if (name == "gs") {
      category = "ExtGState", resource = nameAt(0);
    } else if (name == "cs" || name == "CS") {
      resource = nameAt(0);
      if (kFamilies.count(resource) == 0) category = "ColorSpace";
    } else if ((name == "scn" || name == "SCN") && !operands.empty()) {
      category = "Pattern", resource = nameAt(operands.size() - 1);
    } else if (name == "sh") {
      category = "Shading", resource = nameAt(0);
    } else if (name == "Do") {
      category = "XObject", resource = nameAt(0);
    } else if (name == "Tf") {
      category = "Font", resource = nameAt(0);
    }
    if (!category.empty() && !resource.empty()) used.insert(category + " " + resource);
  }
  return used;
}

// Looks `name` up in the map of `category` and dereferences the object; "" when found and
// built, else what went wrong.
std::string Use(const Dictionary_Resource& resources, const std::string& category, const std::string& name) {
  const Mosk::String key(name.begin(), name.end());
  try {
    if (category == "ExtGState") {
      if (!resources.ExtGState.count(key)) return "missing";
      (void)resources.ExtGState.at(key)->LW;
    } else if (category == "ColorSpace") {
      if (!resources.ColorSpace.count(key)) return "missing";
      (void)resources.ColorSpace.at(key)->FamilyCode;
    } else if (category == "Pattern") {
      if (resources.Pattern.First.count(key)) {
        (void)resources.Pattern.First.at(key)->XStep;
      } else if (resources.Pattern.Second.count(key)) {
        (void)resources.Pattern.Second.at(key)->Matrix;
      } else {
        return "missing";
      }
    } else if (category == "Shading") {
      if (!resources.Shading.count(key)) return "missing";
      const ShadingCheck check = ValidateShading(resources.Shading.at(key));
      if (!check.usable) return "unusable: " + check.reason.ToString();
    } else if (category == "XObject") {
      if (resources.XObject.First.count(key)) {
        (void)resources.XObject.First.at(key)->Width;
      } else if (resources.XObject.Second.count(key)) {
        (void)resources.XObject.Second.at(key)->Level1;
      } else if (resources.XObject.Third.count(key)) {
        (void)resources.XObject.Third.at(key)->BBox;
      } else {
        return "missing";
      }
    } else if (category == "Font") {
      if (!resources.Font.count(key)) return "missing";
      (void)resources.Font.at(key)->FontType;
    }
  } catch (const Error& e) {
    return e.ToString();
  }
  return "";
}

// The entries of a written-back resource dictionary in the form of QpdfResources.
std::set<std::string> WrittenEntries(const COS::ObjectPtr& written, std::string& procSet) {
  std::set<std::string> entries;
  for (const char* category : {"ExtGState", "ColorSpace", "Pattern", "Shading", "XObject", "Font", "Properties"}) {
    const COS::ObjectPtr map = written->GetDictionary().Get(category);
    if (!map || !map->IsDictionary()) continue;
    for (const COS::Dictionary::Entry& entry : map->GetDictionary()) {
      const COS::ObjectPtr& v = entry.GetValue();
      entries.insert(std::string(category) + " " + ToStdString(entry.GetKey()) + " " +
                     (v->IsReference() ? std::to_string(v->GetObjectNumber()) + " " +
                                             std::to_string(v->GetGeneration()) + " R"
                                       : "direct"));
    }
  }
  procSet.clear();
  if (const COS::ObjectPtr names = written->GetDictionary().Get("ProcSet"); names && names->IsArray()) {
    for (const COS::ObjectPtr& n : names->GetArray()) procSet += (procSet.empty() ? "" : " ") + ToStdString(n->GetName());
  }
  return entries;
}

// Corpus files whose resources are damaged on purpose in a way qpdf's check does not see:
// the named object cannot be built (undecodable image data, a function or colour space
// that breaks its rules).
const std::map<std::string, std::string> kBrokenResources = {
    {"bug_603518.pdf", "an image whose DCTDecode data is damaged"},
};

struct Totals {
  int compared = 0;  // pages of undamaged files
  int pages = 0;
  int names = 0;
  std::set<std::string> categories;
};

// Checks every page of one file, opened as `doc`, against qpdf's JSON view of it; `repaired`
// when qpdf finds the file damaged (it then shows a repaired view: pages it made up, objects
// it dropped), in which case the pages are read without being compared.
void CheckFile(const std::string& name, Document* doc, const std::string& qpdfJson, bool repaired, Totals& totals) {
  const bool compare = kBrokenResources.count(name) == 0 && !repaired;
  std::istringstream lines(QpdfResources(qpdfJson));
  struct Page {
    std::int64_t number = 0;
    int generation = 0;
    std::set<std::string> entries;
    std::string procSet;
    bool hasProcSet = false;
  };
  std::vector<Page> pages;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream in(line);
    std::string tag;
    in >> tag;
    if (tag == "P") {
      pages.emplace_back();
      in >> pages.back().number >> pages.back().generation;
    } else if (tag == "E" && !pages.empty()) {
      std::string category, name, value;
      in >> category >> name;
      std::getline(in >> std::ws, value);
      pages.back().entries.insert(category + " " + name + " " + value);
    } else if (tag == "S" && !pages.empty()) {
      std::getline(in >> std::ws, pages.back().procSet);
      pages.back().hasProcSet = true;
    }
  }
  for (const Page& page : pages) {
    SCOPED_TRACE(name + " page object " + std::to_string(page.number));
    COS::ObjectPtr pageValue;
    const COS::ObjectPtr reference = COS::Object::NewReference(page.number, static_cast<std::uint16_t>(page.generation));
    if (!doc->GetCOSObject(reference, pageValue).IsEmpty() || !pageValue || !pageValue->IsDictionary()) {
      if (compare) ADD_FAILURE() << "page not read";
      continue;
    }
    ++totals.pages;
    if (compare) ++totals.compared;
    const COS::ObjectPtr source = InheritedResources(*doc, reference);
    SwapablePtr<Dictionary_Resource> resources = GetSwapablePtr<Dictionary_Resource>(doc, source);
    if (resources.IsNull()) {
      if (compare) {
        EXPECT_TRUE(page.entries.empty()) << "no resources read";
      }
      continue;
    }
    // Damaged files are read and written all the same, without comparing.
    std::string procSet;
    const std::set<std::string> written = WrittenEntries(resources->SaveSerialize(), procSet);
    if (compare) {
      EXPECT_EQ(written, page.entries);
      if (page.hasProcSet) {
        EXPECT_EQ(procSet, page.procSet);
      }
    }
    for (const std::string& used : UsedNames(PageContent(*doc, pageValue))) {
      const std::size_t space = used.find(' ');
      const std::string category = used.substr(0, space);
      const std::string outcome = Use(*resources, category, used.substr(space + 1));
      if (!compare) continue;
      EXPECT_EQ(outcome, "") << used;
      ++totals.names;
      totals.categories.insert(category);
    }
  }
}

class ResourcesFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveTool("qpdf")) GTEST_SKIP() << "qpdf missing";
    ASSERT_TRUE(Initialize(Testing::LayerFolder()).IsEmpty());
  }
  void TearDown() override { EXPECT_TRUE(UnInitialize().IsEmpty()); }
};

TEST_F(ResourcesFilesTest, FixturesUseEveryCategory) {
  Totals totals;
  for (const char* name : {"ps2pdf-patterns.pdf", "libreoffice-gradients.pdf"}) {
    const fs::path pdf = kFixtures / name;
    std::unique_ptr<Document> doc;
    ASSERT_NO_THROW(doc = OpenStore(pdf, "")) << name;
    int check = -1;
    Velmora::Testing::CachedOracle({"qpdf --check " + ShellQuote(pdf), {pdf}, {"qpdf"}}, &check);
    CheckFile(name, doc.get(), Testing::QpdfJsonView(pdf, "", true), check != 0, totals);
  }
  EXPECT_EQ(totals.categories, (std::set<std::string>{"ColorSpace", "ExtGState", "Font", "Pattern", "Shading", "XObject"}));

  // The ps2pdf file holds shadings of all seven types, both paint types of tiling
  // patterns, graphics states with TR, HT and BM, and a Type 3 font with resources.
  std::unique_ptr<Document> doc = OpenStore(kFixtures / "ps2pdf-patterns.pdf", "");
  COS::ObjectPtr page;
  ASSERT_TRUE(doc->GetCOSObject(COS::Object::NewReference(4, 0), page).IsEmpty());
  SwapablePtr<Dictionary_Resource> resources =
      GetSwapablePtr<Dictionary_Resource>(doc.get(), page->GetDictionary().Get("Resources"));
  std::set<std::int32_t> types;
  for (const auto& [name, shading] : resources->Shading) {
    types.insert(shading->ShadingType);
    const ShadingCheck check = ValidateShading(shading);
    EXPECT_TRUE(check.usable) << ToStdString(name) << ": " << check.reason.ToString();
    if (shading->IsMesh()) {
      EXPECT_GT(check.vertices + check.patches, 0u) << ToStdString(name);
    }
  }
  EXPECT_EQ(types, (std::set<std::int32_t>{1, 2, 3, 4, 5, 6, 7}));
  std::set<std::int32_t> paints;
  for (const auto& [name, pattern] : resources->Pattern.First) {
    paints.insert(pattern->PaintCode);
    EXPECT_TRUE(ValidateTilingPattern(pattern).usable) << ToStdString(name);
  }
  EXPECT_EQ(paints, (std::set<std::int32_t>{Stream_Pattern_Type1::kColoured, Stream_Pattern_Type1::kUncoloured}));
  EXPECT_EQ(resources->Pattern.Second.size(), 7u);
  bool transfer = false, halftone = false, blend = false;
  for (const auto& [name, state] : resources->ExtGState) {
    transfer = transfer || state->TRFunction.IsNotNull();
    halftone = halftone || (state->HT.IsNotNull() && state->HT->HalftoneType == 5);
    blend = blend || (state->BM.IsNotNull() && state->BM->Value == "Multiply");
  }
  EXPECT_TRUE(transfer && halftone && blend);
  bool type3 = false;
  for (const auto& [name, font] : resources->Font) {
    if (font->Resources.IsNull()) continue;
    type3 = true;
    EXPECT_EQ(font->Resources->Pattern.First.size(), 1u);
  }
  EXPECT_TRUE(type3);
}

// Every page of the corpus and of the typed fixtures (the kit's files, AES variants read
// with their password).
QUARLIN_CORPUS_CHECK_F(ResourcesFilesTest, CorpusPagesFindEveryNameTheyUse, "samples", "pdfium", "data:typed") {
  const std::string password = Testing::FixturePassword(file.Path());
  Document* doc = Testing::SharedStore(file, password);
  if (!doc) return;
  Velmora::Testing::CorpusTally("opened");
  Totals totals;
  int viewStatus = -1;
  const std::string view = Testing::QpdfJsonView(file, password, true, &viewStatus);
  // A file whose view qpdf warns about is one its check finds damaged too (the check reads all
  // the view reads, and more: it parses every content stream, 20 seconds of the decompression
  // bomb pdfium/bug_555784.pdf), so the check runs on the files the view reads cleanly.
  const bool repaired = viewStatus != 0 || Testing::QpdfCheck(file, password) != 0;
  CheckFile(file.Name(), doc, view, repaired, totals);
  Velmora::Testing::CorpusTally("compared", totals.compared);
  Velmora::Testing::CorpusTally("names", totals.names);
}

QUARLIN_CORPUS_TOTALS(ResourcesFiles) {
  if (totals.Get("ResourcesFilesTest.CorpusPagesFindEveryNameTheyUse", "opened") == 0) GTEST_SKIP() << "no corpus";
  EXPECT_GT(totals.Get("ResourcesFilesTest.CorpusPagesFindEveryNameTheyUse", "compared"), 0);
  EXPECT_GT(totals.Get("ResourcesFilesTest.CorpusPagesFindEveryNameTheyUse", "names"), 0);
}

}  // namespace
}  // namespace Velmora::Mosk::Sarn
