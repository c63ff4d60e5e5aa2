// Colour spaces and functions of real files: every one reachable from page resources (and
// from the spaces and functions they hold) builds, has the family or function type that
// qpdf shows, writes, rebuilds and writes again to the same value, and passes through its
// validator under the sanitizers; a sampled function's data equals qpdf's filtered data.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "pdf/cos/document.h"
#include "pdf/cos/security/standardsecurityhandler.h"
#include "pdf/io/file.h"
#include "pdf/typed/document.h"
#include "pdf/typed/loaders.h"
#include "pdf/typed/resources/validators.h"
#include "pdf/typed/startup.h"
#include "tests/common/toolrunner.h"
#include "tests/pdf/io/scratchfolder.h"
#include "tests/pdf/corpus/corpuscheck.h"
#include "tests/pdf/corpus/oraclecache.h"
#include "tests/pdf/corpus/pythonoracle.h"
#include "tests/pdf/typed/testsupport.h"
#include "tests/pdf/typed/typedoracles.h"

namespace Velmora::Mosk::Sarn {
namespace {

namespace fs = std::filesystem;
using Testing::Show;
using Velmora::Testing::HaveTool;
using Velmora::Testing::RunCommand;
using Velmora::Testing::ShellQuote;

const fs::path kFixtures = fs::path(QUARLIN_SOURCE_DIR) / "tests/data/typed/colorspaces";

constexpr const char* kFamilyNames[] = {"DeviceGray", "DeviceRGB",  "DeviceCMYK", "CalGray",
                                        "CalRGB",     "Lab",        "ICCBased",   "Indexed",
                                        "Pattern",    "Separation", "DeviceN"};

// Objects of the corpus that are malformed on purpose, and the refusal each gets: the
// description of the error, as qpdf shows the object.
const std::map<std::string, std::string> kMalformed = {
    // [ /Separation /All [ ] 17 0 R ]: an empty array as the alternate space.
    {"bug_452455.pdf", "empty colour space array"},
    // A stitching function of one sub-function with one bound.
    {"bug_551460.pdf", "Bounds length"},
    // [ /Lab 4< /WhitePoint ... >> ]: "4<" opens a hex string that never ends, so the
    // object does not read and the page's /CS1 names nothing usable.
    {"bug_481363.pdf", "a colour space is a name or an array"},
};

// Whether the refusal `e` of an object of `pdf` is the one expected.
bool ExpectedRefusal(const fs::path& pdf, const Error& e) {
  const auto it = kMalformed.find(pdf.filename().string());
  return it != kMalformed.end() && e.ToString().find(it->second) != std::string::npos;
}

// A colour-space family name as the writer spells it.
std::string Canonical(const std::string& name) {
  if (name == "G") return "DeviceGray";
  if (name == "RGB") return "DeviceRGB";
  if (name == "CMYK" || name == "CalCMYK") return "DeviceCMYK";
  if (name == "I") return "Indexed";
  return name;
}

// What qpdf shows of each indirect object: "cs <family>" for a name or an array that starts
// with a name, "fn <type>" for a dictionary or stream with a FunctionType.
std::map<std::int64_t, std::string> QpdfView(const std::string& qpdfJson) {
  static constexpr const char* kScript =
      "import json,sys\n"
      "d=json.load(sys.stdin)\n"
      "for k,v in d['qpdf'][1].items():\n"
      "  if not k.startswith('obj:'): continue\n"
      "  n=k.split()[0][4:]\n"
      "  val=v['value'] if 'value' in v else v.get('stream',{}).get('dict')\n"
      "  if isinstance(val,list) and val and isinstance(val[0],str) and val[0].startswith('/'):\n"
      "    print(n,'cs',val[0][1:])\n"
      "  elif isinstance(val,str) and val.startswith('/'):\n"
      "    print(n,'cs',val[1:])\n"
      "  elif isinstance(val,dict) and isinstance(val.get('/FunctionType'),int):\n"
      "    print(n,'fn',val['/FunctionType'])\n";
  std::map<std::int64_t, std::string> view;
  std::istringstream lines(Velmora::Testing::RunPython(kScript, qpdfJson));
  std::int64_t number;
  std::string kind, value;
  while (lines >> number >> kind >> value) view[number] = kind + " " + value;
  return view;
}

// The colour spaces and functions that page resources name, as stored (a reference or a
// direct value), found through the file's untyped objects without decoding any stream.
class ResourceWalker {
 public:
  explicit ResourceWalker(COS::Document& file) : file_(file) {}

  void Pages(const COS::ObjectPtr& node, int depth = 0) {
    COS::ObjectPtr dictionary = Resolve(node, true);
    if (!dictionary || !dictionary->IsDictionary() || depth > 64) return;
    Resources(dictionary->GetDictionary().Get("Resources"));
    if (COS::ObjectPtr kids = Resolve(dictionary->GetDictionary().Get("Kids"), false);
        kids && kids->IsArray())
      for (const COS::ObjectPtr& kid : kids->GetArray()) Pages(kid, depth + 1);
  }

  std::vector<COS::ObjectPtr> spaces;
  std::vector<COS::ObjectPtr> functions;

 private:
  // The value, or the object it refers to; null for a reference seen before when `once`.
  COS::ObjectPtr Resolve(const COS::ObjectPtr& value, bool once) {
    if (!value || !value->IsReference()) return value;
    if (once && !seen_.insert(value->GetObjectNumber()).second) return nullptr;
    try {
      return file_.ReadIndirectObject(value);
    } catch (const Error&) {
      return nullptr;
    }
  }
  const COS::ObjectPtr Entry(const COS::ObjectPtr& dictionary, const char* key) {
    return dictionary && (dictionary->IsDictionary() || dictionary->IsStream())
               ? dictionary->GetDictionary().Get(key)
               : nullptr;
  }
  void Space(const COS::ObjectPtr& value) {
    if (value) spaces.push_back(value);
  }
  void Functions(const COS::ObjectPtr& value) {
    if (!value) return;
    if (COS::ObjectPtr array = Resolve(value, false); array && array->IsArray()) {
      for (const COS::ObjectPtr& element : array->GetArray())
        if (!element->IsName()) functions.push_back(element);
    } else if (!value->IsName()) {
      functions.push_back(value);
    }
  }
  void Shading(const COS::ObjectPtr& value) {
    COS::ObjectPtr shading = Resolve(value, true);
    Space(Entry(shading, "ColorSpace"));
    Functions(Entry(shading, "Function"));
  }
  template <class Each>
  void ForEach(const COS::ObjectPtr& value, Each each) {
    COS::ObjectPtr dictionary = Resolve(value, false);
    if (dictionary && dictionary->IsDictionary())
      for (const auto& entry : dictionary->GetDictionary()) each(entry.GetValue());
  }
  void Resources(const COS::ObjectPtr& value) {
    COS::ObjectPtr resources = Resolve(value, true);
    if (!resources || !resources->IsDictionary()) return;
    ForEach(Entry(resources, "ColorSpace"), [&](const COS::ObjectPtr& v) { Space(v); });
    ForEach(Entry(resources, "Shading"), [&](const COS::ObjectPtr& v) { Shading(v); });
    ForEach(Entry(resources, "Pattern"), [&](const COS::ObjectPtr& v) {
      COS::ObjectPtr pattern = Resolve(v, true);
      Shading(Entry(pattern, "Shading"));
      Resources(Entry(pattern, "Resources"));
    });
    ForEach(Entry(resources, "XObject"), [&](const COS::ObjectPtr& v) {
      COS::ObjectPtr xobject = Resolve(v, true);
      COS::ObjectPtr subtype = Entry(xobject, "Subtype");
      if (subtype && subtype->IsName("Image")) Space(Entry(xobject, "ColorSpace"));
      if (subtype && subtype->IsName("Form")) Resources(Entry(xobject, "Resources"));
    });
    ForEach(Entry(resources, "ExtGState"), [&](const COS::ObjectPtr& v) {
      COS::ObjectPtr state = Resolve(v, true);
      for (const char* key : {"TR", "TR2", "BG", "BG2", "UCR", "UCR2"}) Functions(Entry(state, key));
    });
  }

  COS::Document& file_;
  std::set<std::int64_t> seen_;
};

// What the files of a folder held.
struct Seen {
  std::set<std::string> families;  // of the colour spaces
  std::set<std::int32_t> types;    // of the functions
  int sampledCompared = 0;         // sampled functions whose data was compared with qpdf's
  int profiles = 0;
  bool allValid = false;  // every object must pass its validator
};

// Checks one file, noting what it met in `seen`.
class FileChecker {
 public:
  // `qpdfOptions` go to every qpdf call (a password); `qpdfJson` answers qpdf's full JSON
  // view of the file, asked for when an indirect object is first compared.
  FileChecker(const fs::path& pdf, Document& doc, Seen& seen, std::string qpdfOptions,
              std::function<std::string()> qpdfJson)
      : pdf_(pdf), doc_(doc), met_(seen), qpdfOptions_(std::move(qpdfOptions)), qpdfJson_(std::move(qpdfJson)) {}

  void Space(const SwapablePtr<ColorSpace>& space, const COS::ObjectPtr& source, int depth) {
    if (space.IsNull() || depth > 8 || !seen_.insert(space.GetRep()).second) return;
    const ColorSpace* loaded = nullptr;
    try {
      loaded = &*space;
    } catch (const Error& e) {
      if (!ExpectedRefusal(pdf_, e))
        ADD_FAILURE() << pdf_ << ": colour space " << Describe(space, source) << " refused: " << e.ToString();
      return;
    }
    const std::string family = kFamilyNames[loaded->FamilyCode];
    met_.families.insert(family);
    const std::string expected = Expected(space, source, "cs");
    if (!expected.empty()) {
      EXPECT_EQ("cs " + family, "cs " + Canonical(expected.substr(3)))
          << pdf_ << " " << Describe(space, source);
    }
    try {
      const COS::ObjectPtr first = loaded->SaveSerialize();
      EXPECT_EQ(Show(ColorSpace(&doc_, first).SaveSerialize()), Show(first))
          << pdf_ << " " << Describe(space, source);
    } catch (const Error& e) {
      ADD_FAILURE() << pdf_ << ": colour space " << Describe(space, source)
                    << " does not round-trip: " << e.ToString();
    }
    // The validator must answer on every file; the fixtures are all valid.
    const ColorSpaceCheck check = ValidateColorSpace(space);
    if (met_.allValid) {
      EXPECT_TRUE(check.usable) << pdf_ << " " << Describe(space, source) << ": " << check.reason.ToString();
    }
    for (const SwapablePtr<ColorSpace>* under : {&loaded->IndexedBase, &loaded->PatternBase,
                                                 &loaded->SeparationAlternate, &loaded->DeviceNAlternate})
      Space(*under, nullptr, depth + 1);
    Function(loaded->SeparationTintTransform, nullptr, 0);
    Function(loaded->DeviceNTintTransform, nullptr, 0);
    if (loaded->ICCProfile.IsNotNull()) Profile(loaded->ICCProfile, depth);
  }

  void Function(const SwapablePtr<Sarn::Function>& function, const COS::ObjectPtr& source, int depth) {
    if (function.IsNull() || depth > 32 || !seen_.insert(function.GetRep()).second) return;
    const Sarn::Function* loaded = nullptr;
    try {
      loaded = &*function;
    } catch (const Error& e) {
      if (!ExpectedRefusal(pdf_, e))
        ADD_FAILURE() << pdf_ << ": function " << Describe(function, source) << " refused: " << e.ToString();
      return;
    }
    met_.types.insert(loaded->FunctionType);
    const std::string expected = Expected(function, source, "fn");
    if (!expected.empty()) {
      EXPECT_EQ("fn " + std::to_string(loaded->FunctionType), expected)
          << pdf_ << " " << Describe(function, source);
    }
    const COS::ObjectPtr first = loaded->SaveSerialize();
    EXPECT_EQ(Show(Sarn::Function(&doc_, first).SaveSerialize()), Show(first))
        << pdf_ << " " << Describe(function, source);
    EXPECT_EQ(MissingKeys(function, first, {"Order"}), "") << pdf_ << " " << Describe(function, source);
    if (loaded->FunctionType == Sarn::Function::kSampled && function.IsIndirect()) {
      ++met_.sampledCompared;
      EXPECT_EQ(Velmora::Testing::CachedOracle({"qpdf" + qpdfOptions_ + " --show-object=" +
                                                    std::to_string(function.GetObjNum()) +
                                                    " --filtered-stream-data " + ShellQuote(pdf_),
                                                {pdf_},
                                                {"qpdf"}}),
                ToStdString(loaded->Data))
          << pdf_ << " " << Describe(function, source);
    }
    const FunctionCheck check = ValidateFunction(function);
    if (met_.allValid) {
      EXPECT_TRUE(check.usable) << pdf_ << " " << Describe(function, source) << ": "
                                << check.reason.ToString();
    }
    for (const SwapablePtr<Sarn::Function>& sub : loaded->Functions) Function(sub, nullptr, depth + 1);
  }

  void Profile(const SwapablePtr<Stream_ICC_Profile>& profile, int depth) {
    if (!seen_.insert(profile.GetRep()).second) return;
    try {
      const COS::ObjectPtr first = profile->SaveSerialize();
      EXPECT_EQ(Show(Stream_ICC_Profile(&doc_, first).SaveSerialize()), Show(first)) << pdf_;
      EXPECT_EQ(MissingKeys(profile, first, {}), "") << pdf_ << " profile " << profile.GetObjNum();
      ++met_.profiles;
      Space(profile->Alternate, nullptr, depth + 1);
    } catch (const Error& e) {
      ADD_FAILURE() << pdf_ << ": ICC profile " << profile.GetObjNum() << " refused: " << e.ToString();
    }
  }

 private:
  // Keys of an indirect object's value in the file that `written` lacks, apart from
  // `defaults` (left out at their default) and a stream's encoding keys.
  std::string MissingKeys(const Memory::SwapablePtrBase& pointer, const COS::ObjectPtr& written,
                          std::initializer_list<std::string_view> defaults) {
    COS::ObjectPtr source;
    if (!pointer.IsIndirect() ||
        !doc_.GetCOSObject(COS::Object::NewReference(pointer.GetObjNum(), pointer.GetGenNum()), source)
             .IsEmpty() ||
        !source || !(source->IsDictionary() || source->IsStream()))
      return "";
    std::string missing;
    for (const COS::Dictionary::Entry& entry : source->GetDictionary()) {
      const std::string_view key = entry.GetKey();
      if (written->GetDictionary().Contains(key) || UnmodelledKeys::IsStreamEncodingKey(key)) continue;
      if (std::find(defaults.begin(), defaults.end(), key) != defaults.end()) continue;
      missing += " /" + std::string(key);
    }
    return missing;
  }

  // What qpdf shows for an indirect object; for a direct one, the family its own value names.
  std::string Expected(const Memory::SwapablePtrBase& pointer, const COS::ObjectPtr& source,
                       const char* kind) {
    if (pointer.IsIndirect()) {
      if (view_.empty()) view_ = QpdfView(qpdfJson_());
      const auto it = view_.find(pointer.GetObjNum());
      return it == view_.end() ? std::string(kind) + " (qpdf shows no such object)" : it->second;
    }
    if (source && source->IsName()) return "cs " + ToStdString(source->GetText());
    if (source && source->IsArray() && !source->GetArray().IsEmpty() && source->GetArray().Get(0)->IsName())
      return "cs " + ToStdString(source->GetArray().Get(0)->GetText());
    return "";
  }
  static std::string Describe(const Memory::SwapablePtrBase& pointer, const COS::ObjectPtr& source) {
    if (pointer.IsIndirect()) return "object " + std::to_string(pointer.GetObjNum());
    return source ? Show(source).substr(0, 200) : "(nested)";
  }

  fs::path pdf_;
  Document& doc_;
  Seen& met_;
  std::string qpdfOptions_;
  std::function<std::string()> qpdfJson_;
  std::set<const Memory::ObjRep*> seen_;
  std::map<std::int64_t, std::string> view_;
};

class ColorSpaceFilesTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(Initialize(Testing::LayerFolder()).IsEmpty()); }
  void TearDown() override { EXPECT_TRUE(UnInitialize().IsEmpty()); }

  // Checks every fixture of `folder` and a copy of each with its objects in object streams
  // and one encrypted with AES, noting what they held in `seen`.
  void CheckFixtures(const fs::path& folder, Seen& seen) {
    if (!fs::exists(folder)) GTEST_SKIP() << folder << " is absent";
    if (!HaveTool("qpdf")) GTEST_SKIP() << "qpdf is not installed";
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder))
      if (entry.path().extension() == ".pdf") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    std::set<fs::path> encrypted;
    {
      for (std::size_t i = 0, n = files.size(); i < n; ++i) {
        const fs::path packed = fs::path(scratch_.Slash()) / ("objstm-" + files[i].filename().string());
        RunCommand("qpdf --object-streams=generate " + ShellQuote(files[i]) + " " + ShellQuote(packed));
        const fs::path aes = fs::path(scratch_.Slash()) / ("aes-" + files[i].filename().string());
        RunCommand("qpdf --encrypt u o 128 --use-aes=y -- " + ShellQuote(files[i]) + " " + ShellQuote(aes));
        files.push_back(packed);
        files.push_back(aes);
        encrypted.insert(aes);
      }
    }
    for (const fs::path& pdf : files) {
      std::unique_ptr<Document> doc;
      try {
        std::shared_ptr<COS::SecurityHandler> handler;
        if (encrypted.count(pdf)) handler = std::make_shared<COS::StandardSecurityHandler>("u");
        doc = std::make_unique<Document>(std::make_shared<IO::File>(pdf.string(), false, true), handler,
                                         nullptr, 0);
      } catch (const Error& e) {
        // The fixtures and their copies must open.
        ADD_FAILURE() << pdf << " does not open: " << e.ToString();
        continue;
      }
      const std::string password = encrypted.count(pdf) ? "u" : "";
      CheckFile(pdf, *doc, seen, password.empty() ? "" : " --password=u",
                [&] { return Testing::QpdfJsonView(pdf, password, false); });
    }
  }

  // Checks one file of the corpus (encrypted or beyond repair: not this test's business).
  void CheckCorpusFile(const Velmora::Testing::CorpusFile& file) {
    if (!HaveTool("qpdf")) GTEST_SKIP() << "qpdf is not installed";
    Document* doc = Testing::SharedStore(file, "");
    if (!doc) return;
    Seen seen;
    CheckFile(file.Path(), *doc, seen, "", [&] { return Testing::QpdfJsonView(file, "", false); });
  }

  // Checks the colour spaces and functions of one opened file.
  void CheckFile(const fs::path& pdf, Document& opened, Seen& seen, const std::string& qpdfOptions,
                 std::function<std::string()> qpdfJson) {
    Document* doc = &opened;
    if (doc->GetCatalogPtr().IsNull() || !doc->GetFileStructure()) return;
    ResourceWalker walker(*doc->GetFileStructure());
    const COS::ObjectPtr root =
        COS::Object::NewReference(doc->GetCatalogPtr().GetObjNum(), doc->GetCatalogPtr().GetGenNum());
    COS::ObjectPtr catalog;
    try {
      catalog = doc->GetFileStructure()->ReadIndirectObject(root);
    } catch (const Error&) {
      return;
    }
    if (!catalog || !catalog->IsDictionary()) return;
    walker.Pages(catalog->GetDictionary().Get("Pages"));
    FileChecker checker(pdf, *doc, seen, qpdfOptions, std::move(qpdfJson));
    for (const COS::ObjectPtr& value : walker.spaces) {
      SwapablePtr<ColorSpace> space;
      try {
        space = GetSwapablePtr<ColorSpace>(doc, value, false);
      } catch (const Error& e) {
        if (!ExpectedRefusal(pdf, e))
          ADD_FAILURE() << pdf << ": colour space " << Show(value).substr(0, 200)
                        << " refused: " << e.ToString();
      }
      checker.Space(space, value, 0);
    }
    for (const COS::ObjectPtr& value : walker.functions) {
      SwapablePtr<Function> function;
      try {
        function = GetSwapablePtr<Function>(doc, value, false);
      } catch (const Error& e) {
        if (!ExpectedRefusal(pdf, e))
          ADD_FAILURE() << pdf << ": function " << Show(value).substr(0, 200)
                        << " refused: " << e.ToString();
      }
      checker.Function(function, value, 0);
    }
  }

  QuarlinTest::ScratchFolder scratch_;
};

TEST_F(ColorSpaceFilesTest, GeneratedFixtures) {
  Seen seen;
  seen.allValid = true;
  CheckFixtures(kFixtures, seen);
  if (HasFatalFailure() || IsSkipped()) return;
  // The fixtures were made to hold every family and function type.
  EXPECT_EQ(seen.families, (std::set<std::string>(std::begin(kFamilyNames), std::end(kFamilyNames))));
  EXPECT_EQ(seen.types, (std::set<std::int32_t>{0, 2, 3, 4}));
  EXPECT_GE(seen.sampledCompared, 2);
  EXPECT_GE(seen.profiles, 4);
}

QUARLIN_CORPUS_CHECK_F(ColorSpaceFilesTest, CorpusPdfminer, "pdfminer") { CheckCorpusFile(file); }

QUARLIN_CORPUS_CHECK_F(ColorSpaceFilesTest, CorpusPdfium, "pdfium") { CheckCorpusFile(file); }

}  // namespace
}  // namespace Velmora::Mosk::Sarn
