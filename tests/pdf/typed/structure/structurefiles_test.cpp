// Output intents, metadata, the structure tree, optional content and signatures in real
// files, with qpdf, pdfinfo and pdfsig as oracles: what the catalog reads, and that a
// catalog rewritten by an incremental save leaves all of them as they were.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "pdf/cos/security/standardsecurityhandler.h"
#include "pdf/io/file.h"
#include "pdf/typed/dictionarycatalog.h"
#include "pdf/typed/document.h"
#include "pdf/typed/startup.h"
#include "tests/common/toolrunner.h"
#include "tests/pdf/corpus/pythonoracle.h"
#include "tests/pdf/io/scratchfolder.h"
#include "tests/pdf/typed/qpdfjsonoracle.h"
#include "tests/pdf/typed/roundtripkit.h"
#include "tests/pdf/typed/storefiles.h"

namespace Velmora::Mosk::Sarn {
namespace {

using Testing::PasswordOption;

namespace fs = std::filesystem;
using Velmora::Testing::HaveTool;
using Velmora::Testing::RunCommand;
using Velmora::Testing::RunPython;
using Velmora::Testing::ShellQuote;

const fs::path kData = fs::path(QUARLIN_TEST_DATA_DIR) / "typed";
const fs::path kCorpus(QUARLIN_CORPUS_DIR);

// Prints the value of the catalog entry named as argument from qpdf's JSON on standard
// input, every reference replaced, the first time it is met, by the object it names (a
// stream by its dictionary), so that two files compare by content.
constexpr const char* kResolveScript = R"PY(
import json, sys
doc = json.load(sys.stdin)["qpdf"][1]
def get(ref):
    o = doc.get("obj:" + ref)
    if o is None: return None
    return o["value"] if "value" in o else o["stream"]["dict"]
seen = set()
def resolve(v):
    if isinstance(v, str) and v.endswith(" R") and ("obj:" + v) in doc:
        if v in seen: return v
        seen.add(v)
        return {"ref": v, "is": resolve(get(v))}
    if isinstance(v, list): return [resolve(e) for e in v]
    if isinstance(v, dict): return {k: resolve(e) for k, e in sorted(v.items())}
    return v
root = doc["trailer"]["value"]["/Root"]
seen.add(root)
print(json.dumps(resolve(get(root).get(sys.argv[1])), sort_keys=True))
)PY";

// The catalog entry `key` from qpdf's JSON of a file, resolved (see kResolveScript).
std::string CatalogEntry(const std::string& qpdfJson, const std::string& key) {
  return RunPython(kResolveScript, qpdfJson, {key});
}

// Prints the catalog's own entry named as argument from qpdf's JSON on standard input,
// unresolved, as Python shows it.
constexpr const char* kValueScript = R"PY(
import json, sys
d = json.load(sys.stdin)["qpdf"][1]
r = d["trailer"]["value"]["/Root"]
print(d["obj:" + r]["value"].get(sys.argv[1]))
)PY";

std::string CatalogValue(const std::string& qpdfJson, const std::string& key) {
  return RunPython(kValueScript, qpdfJson, {key});
}

bool CheckedClean(const fs::path& path, const std::string& password = "") {
  int status = -1;
  RunCommand("qpdf --check" + PasswordOption(password) + " " + ShellQuote(path), &status);
  return status == 0;
}

// Encrypted files, with an empty user password too, open through the standard handler.
std::unique_ptr<Document> OpenPossiblyEncrypted(const fs::path& path, const std::string& password, bool readOnly) {
  int status = -1;
  if (password.empty()) RunCommand("qpdf --is-encrypted " + ShellQuote(path), &status);
  std::shared_ptr<COS::SecurityHandler> handler;
  if (!password.empty() || status == 0) handler = std::make_shared<COS::StandardSecurityHandler>(password.c_str());
  return std::make_unique<Document>(std::make_shared<IO::File>(path.string(), false, readOnly), handler, nullptr,
                                    10);
}

class StructureFilesTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(Initialize(scratch_.Slash()).IsEmpty()); }
  void TearDown() override { EXPECT_TRUE(UnInitialize().IsEmpty()); }

  // A copy of `source` in the scratch folder.
  fs::path CopyOf(const fs::path& source) {
    const fs::path copy = files_.Path() / source.filename();
    fs::copy_file(source, copy, fs::copy_options::overwrite_existing);
    return copy;
  }

  // Marks the catalog modified and saves the file incrementally; false (with a failure
  // added) when the library throws.
  static bool RewriteCatalog(const fs::path& path, const std::string& password = "") {
    try {
      std::unique_ptr<Document> doc = OpenPossiblyEncrypted(path, password, false);
      SwapablePtr<Dictionary_Catalog> catalog = doc->GetCatalogPtr().Cast<Dictionary_Catalog>();
      catalog.MakeWritable();
      doc->Save();
      return true;
    } catch (const Error& e) {
      ADD_FAILURE() << path << ": " << Testing::DescribeError(e);
      return false;
    }
  }

  QuarlinTest::ScratchFolder scratch_;
  QuarlinTest::ScratchFolder files_;
};

TEST_F(StructureFilesTest, PdfAFilesReadTheirOutputIntentAndMetadataAsPopplerDoes) {
  if (!HaveTool("pdfinfo")) GTEST_SKIP() << "pdfinfo missing";
  std::vector<fs::path> sources = {kData / "lo-pdfa2b.pdf", kData / "gs-pdfa2.pdf"};
  if (fs::exists(kCorpus / "samples/crazyones-pdfa.pdf")) sources.push_back(kCorpus / "samples/crazyones-pdfa.pdf");
  for (const fs::path& source : sources) {
    SCOPED_TRACE(source.filename().string());
    std::unique_ptr<Document> doc = OpenPossiblyEncrypted(source, "", true);
    SwapablePtr<Dictionary_Catalog> catalog = doc->GetCatalogPtr().Cast<Dictionary_Catalog>();
    ASSERT_TRUE(catalog->OutputIntents.IsNotNull());
    ASSERT_FALSE(catalog->OutputIntents->empty());
    const SwapablePtr<Dictionary_PDF_X_OutputIntent>& intent = catalog->OutputIntents->front();
    ASSERT_TRUE(intent.IsNotNull());
    ASSERT_TRUE(intent->S.IsNotNull());
    EXPECT_EQ(ToStdString(intent->S->Value), "GTS_PDFA1");
    ASSERT_TRUE(intent->DestOutputProfile.IsNotNull());
    EXPECT_TRUE(intent->DestOutputProfile.IsIndirect());
    // The profile is kept whole: its data (an ICC header names "acsp" at 36) and its entries.
    const Stream& profile = *intent->DestOutputProfile;
    ASSERT_GT(profile.Data.size(), 40u);
    EXPECT_EQ(ToStdString(profile.Data.substr(36, 4)), "acsp");
    EXPECT_TRUE(profile.GetUnmodelledKeys().GetEntries().Contains("N"));

    ASSERT_TRUE(catalog->Metadata.IsNotNull());
    EXPECT_FALSE(catalog->Metadata.IsLoaded());
    // pdfinfo ends the packet it prints with a line end of its own.
    EXPECT_EQ(ToStdString(catalog->Metadata->Data) + "\n",
              Testing::CachedTool("pdfinfo -meta " + ShellQuote(source), source, "pdfinfo"));
  }
}

TEST_F(StructureFilesTest, ATaggedExportKeepsItsStructureTreeUnreadThroughACatalogRewrite) {
  if (!HaveTool("qpdf")) GTEST_SKIP() << "qpdf missing";
  const fs::path path = CopyOf(kData / "lo-tagged.pdf");
  const std::string root = CatalogValue(Testing::QpdfJson(kData / "lo-tagged.pdf"), "/StructTreeRoot");
  ASSERT_NE(root.find(" R"), std::string::npos) << root;
  {
    std::unique_ptr<Document> doc = OpenPossiblyEncrypted(path, "", true);
    SwapablePtr<Dictionary_Catalog> catalog = doc->GetCatalogPtr().Cast<Dictionary_Catalog>();
    ASSERT_TRUE(catalog->MarkInfo.IsNotNull());
    ASSERT_TRUE(catalog->MarkInfo->Marked.IsNotNull());
    EXPECT_TRUE(catalog->MarkInfo->Marked->Value);
    ASSERT_TRUE(catalog->StructTreeRoot.IsNotNull());
    EXPECT_TRUE(catalog->StructTreeRoot.IsIndirect());
    EXPECT_FALSE(catalog->StructTreeRoot.IsLoaded());
  }
  ASSERT_TRUE(RewriteCatalog(path));
  EXPECT_TRUE(CheckedClean(path));
  const std::string after = Testing::FreshQpdfJson(path);
  EXPECT_EQ(CatalogValue(after, "/StructTreeRoot"), root);
  EXPECT_EQ(CatalogValue(after, "/MarkInfo"), "{'/Marked': True}\n");
}

// The catalog keys these classes hold come out of a catalog rewrite as qpdf read them:
// hand-written direct structure and layers (in their plain, object-stream and AES forms),
// exports and corpus files.
TEST_F(StructureFilesTest, ACatalogRewriteLeavesStructureLayersAndIntentsAsTheyWere) {
  if (!HaveTool("qpdf")) GTEST_SKIP() << "qpdf missing";
  const char* const keys[] = {"/StructTreeRoot", "/MarkInfo", "/OCProperties", "/OutputIntents", "/Metadata"};
  std::vector<std::pair<fs::path, std::string>> sources;
  for (const char* name : {"structure", "layers"}) {
    sources.emplace_back(kData / (std::string(name) + ".pdf"), "");
    sources.emplace_back(kData / (std::string(name) + "-objstm.pdf"), "");
    sources.emplace_back(kData / (std::string(name) + "-aes.pdf"), "u");
  }
  for (const char* name : {"lo-tagged.pdf", "lo-pdfa2b.pdf", "gs-pdfa2.pdf"}) sources.emplace_back(kData / name, "");
  for (const char* name : {"samples/base64image.pdf", "pdfminer/contrib__issue-625-identity-cmap.pdf",
                           "samples/crazyones-pdfa.pdf"}) {
    if (fs::exists(kCorpus / name)) sources.emplace_back(kCorpus / name, "");
  }
  for (const auto& [source, password] : sources) {
    SCOPED_TRACE(source.filename().string());
    const fs::path path = CopyOf(source);
    const std::string json = Testing::QpdfJson(source, password);
    std::vector<std::string> before;
    bool held = false;
    for (const char* key : keys) {
      before.push_back(CatalogEntry(json, key));
      ASSERT_FALSE(before.back().empty()) << key;
      held = held || before.back() != "null\n";
    }
    EXPECT_TRUE(held);
    ASSERT_TRUE(RewriteCatalog(path, password));
    EXPECT_TRUE(CheckedClean(path, password));
    const std::string after = Testing::FreshQpdfJson(path, password);
    for (std::size_t i = 0; i < std::size(keys); ++i)
      EXPECT_EQ(CatalogEntry(after, keys[i]), before[i]) << keys[i];
  }
}

TEST_F(StructureFilesTest, HandWrittenStructureAndLayersReadAsWritten) {
  std::unique_ptr<Document> doc = OpenPossiblyEncrypted(kData / "structure.pdf", "", true);
  SwapablePtr<Dictionary_Catalog> catalog = doc->GetCatalogPtr().Cast<Dictionary_Catalog>();
  ASSERT_TRUE(catalog->StructTreeRoot.IsNotNull());
  EXPECT_FALSE(catalog->StructTreeRoot.IsIndirect());
  const Dictionary_StructureTreeRoot& root = *catalog->StructTreeRoot;
  ASSERT_TRUE(root.K_Array.IsNotNull());
  ASSERT_EQ(root.K_Array->size(), 2u);
  EXPECT_TRUE((*root.K_Array)[0].IsIndirect());
  const Dictionary_StructureElement& para = *(*root.K_Array)[1];
  EXPECT_EQ(ToStdString(para.S->Value), "Para");
  EXPECT_TRUE(para.K_Element.IsNull() && para.K_MCID.IsNull() && para.A.IsNull() && para.C.IsNull());
  EXPECT_TRUE(root.GetUnmodelledKeys().GetEntries().Contains("RoleMap"));

  std::unique_ptr<Document> layers = OpenPossiblyEncrypted(kData / "layers.pdf", "", true);
  SwapablePtr<Dictionary_Catalog> layered = layers->GetCatalogPtr().Cast<Dictionary_Catalog>();
  ASSERT_TRUE(layered->OCProperties.IsNotNull());
  const Dictionary_OC_Configuration& config = *layered->OCProperties->D;
  ASSERT_TRUE(config.Order.IsNotNull());
  ASSERT_EQ(config.Order->size(), 2u);
  const Array_OC_Order& second = *(*config.Order)[1].Nested;
  ASSERT_EQ(second.size(), 3u);
  EXPECT_EQ(second[0].Label->Value, u"Details");
  const Array_OC_Order& third = *second[2].Nested;
  ASSERT_EQ(third.size(), 2u);
  EXPECT_TRUE(third[0].Group.IsNotNull());
  EXPECT_EQ((*third[1].Nested)[0].Label->Value, u"Deepest");
  ASSERT_TRUE(config.AS.IsNotNull());
  EXPECT_TRUE((*config.AS)[0]->GetUnmodelledKeys().GetEntries().Contains("Category"));
}

TEST_F(StructureFilesTest, SignaturesValidateAlikeAfterACatalogRewrite) {
  if (!HaveTool("pdfsig") || !HaveTool("qpdf")) GTEST_SKIP() << "pdfsig or qpdf missing";
  // Every line of pdfsig's report but the one that says whether the whole file is signed,
  // which an appended update changes by design.
  // Run afresh each time: certificate checks depend on the day.
  auto report = [](const fs::path& path) {
    std::string out;
    const std::string text = RunCommand("pdfsig " + ShellQuote(path));
    std::size_t start = 0;
    while (start < text.size()) {
      std::size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      const std::string line = text.substr(start, end - start);
      if (line.find("document signed") == std::string::npos && line.rfind("Digital Signature Info", 0) != 0)
        out += line + "\n";
      start = end + 1;
    }
    return out;
  };
  int done = 0;
  for (const char* name : {"qpdf/digitally-signed.pdf", "pdfium/two_signatures.pdf"}) {
    if (!fs::exists(kCorpus / name)) continue;
    SCOPED_TRACE(name);
    const fs::path path = CopyOf(kCorpus / name);
    const std::string before = report(path);
    ASSERT_NE(before.find("Signature Validation"), std::string::npos) << before;
    const std::string perms = CatalogEntry(Testing::QpdfJson(kCorpus / name), "/Perms");
    ASSERT_TRUE(RewriteCatalog(path));
    EXPECT_EQ(report(path), before);
    EXPECT_EQ(CatalogEntry(Testing::FreshQpdfJson(path), "/Perms"), perms);
    ++done;
  }
  if (done == 0) GTEST_SKIP() << "corpus missing";
}

}  // namespace
}  // namespace Velmora::Mosk::Sarn
