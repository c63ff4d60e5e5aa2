// Real PDF files, checked against qpdf: the objects in use and every stream qpdf decodes,
// over the committed fixtures and their object-stream, linearized and incrementally updated
// variants; damaged copies that must open through the rebuild with the same objects; and
// the shared corpus walked as the pdfwalk tool walks it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "pdf/cos/document.h"
#include "pdf/io/file.h"
#include "tests/common/toolrunner.h"
#include "tests/pdf/cos/corpusdocument.h"
#include "tests/pdf/cos/documenttestutil.h"
#include "tests/pdf/corpus/corpuscheck.h"
#include "tests/pdf/corpus/oraclecache.h"
#include "tests/pdf/cos/filters/minijson.h"
#include "tests/pdf/cos/filters/qpdfjson.h"
#include "tests/tools/pdfwalkobjects.h"

namespace cos_document_files_test {
using namespace Velmora::Mosk;
using namespace Velmora::Mosk::COS;
namespace fs = std::filesystem;
using Velmora::Mosk::COS::Filter::Testing::FromBase64;
using Velmora::Mosk::COS::Filter::Testing::Json;
using Velmora::Mosk::COS::Filter::Testing::JsonReader;
using Velmora::Mosk::COS::Testing::Bytes;
using Velmora::Mosk::COS::Testing::CorpusDocument;
using Velmora::Mosk::COS::Testing::OpenCorpusDocument;
using Velmora::Mosk::COS::Testing::Describe;
using Velmora::Mosk::COS::Testing::DocumentTest;

namespace {

using Velmora::Testing::HaveTool;
using Velmora::Testing::ReadFile;
using Velmora::Testing::RunCommand;
using Velmora::Testing::ShellQuote;
using Velmora::Testing::WriteFile;

// qpdf run on `file` with `options` before it and `after` after it, through the oracle cache:
// the file is named through the environment, so that the command's text is the same for
// every copy made in a test's own folder and the file's contents make the key.
std::string QpdfOn(const fs::path& file, const std::string& options, const std::string& after = "",
                   int* status = nullptr) {
  ::setenv("QUARLIN_QPDF_INPUT", file.c_str(), 1);
  return Velmora::Testing::CachedOracle(
      {"qpdf " + options + " \"$QUARLIN_QPDF_INPUT\"" + (after.empty() ? "" : " " + after), {file}, {"qpdf"}}, status);
}

// "n/g" of every entry qpdf's cross-reference listing has in use.
std::set<std::string> QpdfInUse(const fs::path& file) {
  std::set<std::string> ids;
  std::istringstream lines(QpdfOn(file, "--show-xref"));
  std::string line;
  while (std::getline(lines, line)) {
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos || line.find("free entry") != std::string::npos) continue;
    if (line.find("uncompressed") == std::string::npos && line.find("compressed") == std::string::npos)
      continue;
    ids.insert(line.substr(0, colon));
  }
  return ids;
}

std::unique_ptr<Document> OpenFile(const fs::path& file) {
  auto stream = std::make_shared<IO::File>(file.string(), false, true);
  return std::make_unique<Document>(DocumentOptions{}, stream, false, nullptr, 0);
}

// Every in-use object of `d` by "n/g", streams decoded where they can be.
std::map<std::string, std::string> AllObjects(Document& d) {
  std::map<std::string, std::string> out;
  for (const XRefEntry& e : d.GetTable()) {
    if (!e.IsInUse() || d.IsContainer(e.objectNumber)) continue;
    if (e.objectNumber == d.GetInfoNumber() && !d.HasInfo()) continue;  // reserved, not in the file
    const std::string id = std::to_string(e.objectNumber) + "/" + std::to_string(e.generation);
    try {
      ObjectPtr o = d.ReadIndirectObjectInternal(e.objectNumber, e.generation, false, false, true);
      if (o->IsStream()) {
        try {
          d.DecodeIndirectObject(*o);
        } catch (const Error&) {
        }
      }
      out[id] = Describe(*o, true);
    } catch (const Error& error) {
      out[id] = "error " + std::to_string(error.GetCode());
    }
  }
  return out;
}

// Compares `file` with qpdf: in-use entries, and each stream qpdf decodes completely.
void CompareWithQpdf(const fs::path& file, std::vector<std::string>& failures) {
  auto d = OpenFile(file);
  std::set<std::string> ours;
  for (const XRefEntry& e : d->GetTable()) {
    if (e.IsInUse() && !(e.objectNumber == d->GetInfoNumber() && !d->HasInfo())) {
      ours.insert(std::to_string(e.objectNumber) + "/" + std::to_string(e.generation));
    }
  }
  if (ours != QpdfInUse(file)) failures.push_back(file.string() + ": in-use objects differ from qpdf's");

  int status = -1;
  const std::string out = QpdfOn(file, "--json=2 --json-key=qpdf --json-stream-data=inline --decode-level=generalized",
                                 "", &status);
  if (status != 0 && status != 3) return;
  const Json json = JsonReader::Parse(out);
  const Json& objects = json.Find("qpdf")->items.at(1);
  for (const auto& [key, entry] : objects.members) {
    const Json* stream = entry.Find("stream");
    if (!stream || !stream->Find("data") || stream->Find("dict")->Find("/Filter")) continue;
    unsigned long long n = 0;
    unsigned g = 0;
    if (std::sscanf(key.c_str(), "obj:%llu %u R", &n, &g) != 2) continue;
    try {
      ObjectPtr o = d->ReadIndirectObjectInternal(n, static_cast<std::uint16_t>(g), true, false, true);
      d->DecodeIndirectObject(*o);
      if (ToStdString(o->GetStreamData()) != FromBase64(stream->Find("data")->text)) {
        failures.push_back(file.string() + " " + key + ": decoded data differs from qpdf's");
      }
    } catch (const Error& e) {
      failures.push_back(file.string() + " " + key + ": " + e.ToString());
    }
  }
}

// The file with one more section: object 1 changed (a /Changed entry), a classic table for
// it and a trailer with /Prev.
std::string IncrementalUpdate(Document& d, const std::string& bytes) {
  ObjectPtr root =
      d.ReadIndirectObjectOrDefault(static_cast<std::int64_t>(d.GetRootNumber()), d.GetRootGeneration());
  std::string text = bytes;
  if (text.back() != '\n') text += '\n';
  const std::size_t at = text.size();
  String serialized;
  {
    auto buffer = std::make_shared<IO::StringBuffer>(&serialized);
    ReaderWriter writer(buffer, nullptr, 7, false);
    root->GetDictionary().Set("Changed", Object::NewBoolean(true));
    writer.WriteObject(*root);
  }
  text += std::to_string(d.GetRootNumber()) + " " + std::to_string(d.GetRootGeneration()) + " obj\n" +
          ToStdString(serialized) + "\nendobj\n";
  const std::size_t xref = text.size();
  char line[32];
  std::snprintf(line, sizeof line, "%010zu %05u n \n", at, static_cast<unsigned>(d.GetRootGeneration()));
  std::uint64_t size = 0;
  for (const XRefEntry& e : d.GetTable()) size = std::max(size, e.objectNumber + 1);
  text += "xref\n" + std::to_string(d.GetRootNumber()) + " 1\n" + line + "trailer\n<< /Size " +
          std::to_string(size) + " /Root " + std::to_string(d.GetRootNumber()) + " " +
          std::to_string(d.GetRootGeneration()) + " R /Prev " + std::to_string(d.GetLastXRefPosition()) +
          " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return text;
}

std::vector<fs::path> Fixtures() {
  std::vector<fs::path> out;
  for (const char* folder : {"parser", "filters"}) {
    for (const auto& e : fs::directory_iterator(fs::path(QUARLIN_TEST_DATA_DIR) / folder)) {
      if (e.path().extension() == ".pdf" && e.path().filename() != "encrypted.pdf") out.push_back(e.path());
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

class DocumentFilesTest : public DocumentTest {
 protected:
  void SetUp() override {
    if (!HaveTool("qpdf")) GTEST_SKIP() << "qpdf is not installed";
    DocumentTest::SetUp();
    work_ = fs::temp_directory_path() / ("quarlin-document-files-" + std::to_string(::getpid()));
    fs::create_directories(work_);
  }
  void TearDown() override {
    fs::remove_all(work_);
    DocumentTest::TearDown();
  }
  fs::path work_;
};

TEST_F(DocumentFilesTest, VariantsAgreeWithQpdf) {
  std::vector<std::string> failures;
  int files = 0;
  for (const fs::path& fixture : Fixtures()) {
    const std::string stem = fixture.parent_path().filename().string() + "-" + fixture.stem().string();
    std::vector<fs::path> variants = {fixture};
    for (const auto& [name, options] : std::vector<std::pair<std::string, std::string>>{
             {"objstm", "--object-streams=generate"}, {"linear", "--linearize"}}) {
      const fs::path out = work_ / (stem + "-" + name + ".pdf");
      int status = -1;
      const std::string bytes = QpdfOn(fixture, options, "-", &status);
      if (status == 0 || status == 3) {
        WriteFile(out, bytes);
        variants.push_back(out);
      }
    }
    const std::size_t generated = variants.size();
    for (std::size_t i = 0; i < generated; ++i) {
      auto d = OpenFile(variants[i]);
      const fs::path out = work_ / (stem + "-update" + std::to_string(i) + ".pdf");
      WriteFile(out, IncrementalUpdate(*d, ReadFile(variants[i])));
      variants.push_back(out);
    }
    for (const fs::path& variant : variants) {
      SCOPED_TRACE(variant.string());
      CompareWithQpdf(variant, failures);
      auto d = OpenFile(variant);
      EXPECT_FALSE(d->WasRebuilt());
      ++files;
    }
  }
  EXPECT_GE(files, 8 * 5);
  for (const std::string& f : failures) ADD_FAILURE() << f;
}

TEST_F(DocumentFilesTest, DamagedCopiesOpenThroughTheRebuild) {
  for (const fs::path& fixture : Fixtures()) {
    SCOPED_TRACE(fixture.string());
    const std::string bytes = ReadFile(fixture);
    auto intact = OpenFile(fixture);
    const auto expected = AllObjects(*intact);

    std::vector<std::pair<std::string, std::string>> damaged;
    // Cross-reference data zeroed: a classic table's lines, or a cross-reference stream's data.
    std::string zeroed = bytes;
    const std::size_t xref = static_cast<std::size_t>(intact->GetLastXRefPosition());
    const std::size_t end = zeroed.find(zeroed.compare(xref, 4, "xref") == 0 ? "trailer" : "endstream", xref);
    ASSERT_NE(end, std::string::npos);
    std::size_t from = xref;
    if (zeroed.compare(xref, 4, "xref") != 0) from = zeroed.find("stream", xref) + 7;
    for (std::size_t i = from; i < end; ++i) zeroed[i] = '\0';
    damaged.emplace_back("zeroed", zeroed);
    damaged.emplace_back("no startxref", bytes.substr(0, bytes.rfind("startxref")));

    for (const auto& [name, copy] : damaged) {
      const fs::path out = work_ / (fixture.stem().string() + "-" + name + ".pdf");
      WriteFile(out, copy);
      std::unique_ptr<Document> d;
      const Error error = Testing::ErrorOf([&] { d = OpenFile(out); });
      ASSERT_TRUE(d) << name << ": " << error.ToString();
      EXPECT_TRUE(d->WasRebuilt()) << name;
      const auto objects = AllObjects(*d);
      for (const auto& [id, text] : expected) {
        const auto found = objects.find(id);
        EXPECT_TRUE(found != objects.end() && found->second == text)
            << name << ": object " << id << " differs";
      }
      EXPECT_EQ(objects.size(), expected.size()) << name;
    }
  }
}

// The walk of the pdfwalk tool, in this process: every in-use object read leniently and
// every stream decoded through its filter chain. Damaged objects and streams do not fail
// the file; anything thrown from the walk does, as the error answered.
std::optional<Error> Walk(const Velmora::Testing::CorpusFile& file) {
  CorpusDocument& opened = OpenCorpusDocument(file);
  if (opened.error) return opened.error;
  try {
    const Velmora::Testing::PdfWalk::WalkCounts counts =
        Velmora::Testing::PdfWalk::WalkObjects(*opened.document);
    Velmora::Testing::CorpusTally("objects", static_cast<std::int64_t>(counts.objects));
    Velmora::Testing::CorpusTally("streams", static_cast<std::int64_t>(counts.streams));
    Velmora::Testing::CorpusTally("damaged", static_cast<std::int64_t>(counts.damaged));
  } catch (...) {
    return CurrentExceptionAsError("Walk", __LINE__);
  }
  return std::nullopt;
}

// The pdfwalk walk over the shared corpus, under the sanitizers: nothing crashes or hangs,
// and every file that fails says why. Files qpdf reads must open, except for the reasons
// listed here.
QUARLIN_CORPUS_CHECK_F(DocumentFilesTest, CorpusOpensWithPdfwalk, "samples", "pdfium", "text", "pdfminer", "qpdf",
                       "jbig2", "encrypted") {
  const std::optional<Error> failed = Walk(file);
  if (!failed) return;
  Velmora::Testing::CorpusTally("failed");
  // The reasons below are written against the error's one-line form.
  const std::string error = Velmora::Testing::PdfWalk::ErrorLine(*failed);

  // Reasons a file qpdf reads may still fail here: qpdf repairs more than the file layer
  // is meant to, and encryption has limits of its own.
  const std::vector<std::string> accepted = {
      "AES-256 encryption",                        // not supported
      "encrypted object data cannot be read yet",  // deciphering object data comes later
      "ERR_PDF_WRONG_PASSWORD",                    // passwords stand in the file names
      "in the header",                             // PDF 1.8 and 2.0 headers are refused
      "no \\\"%PDF-\\\" header",                   // a file without a header is refused
      "names no document catalog",                 // no trailer names the catalog
      "Document::CRTLoad Line",                    // "startxref" followed by a non-number
      "Velmora::Mosk::COS::ReaderWriter::",        // a trailer dictionary that does not parse
      "Velmora::Mosk::Str2Int",                    // (a bad hexadecimal string in the trailer)
  };
  for (const std::string& reason : accepted) {
    if (error.find(reason) != std::string::npos) return;
  }
  int qpdfStatus = -1;
  Velmora::Testing::CachedOracle(file, "timeout 60 qpdf --check " + ShellQuote(file.Path()), {"qpdf"}, &qpdfStatus);
  if (qpdfStatus == 0 || qpdfStatus == 3) ADD_FAILURE() << file.Path() << " opens in qpdf but here fails: " << error;
}

QUARLIN_CORPUS_TOTALS(DocumentFilesCorpus) {
  if (!Velmora::Testing::HaveCorpus()) GTEST_SKIP() << "no corpus";
  EXPECT_GT(totals.Files("DocumentFilesTest.CorpusOpensWithPdfwalk"), 0);
}

}  // namespace
}  // namespace cos_document_files_test
