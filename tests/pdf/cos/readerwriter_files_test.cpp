// Every object of real PDF files: parsed, written and parsed again. Offsets come from
// qpdf's cross-reference listing, stream data is compared with qpdf's raw stream data,
// and qpdf makes the uncompressed copies that hold every object at the top level.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "pdf/cos/readerwriter.h"
#include "pdf/io/file.h"
#include "tests/common/toolrunner.h"
#include "tests/pdf/corpus/corpuscheck.h"
#include "tests/pdf/corpus/oraclecache.h"
#include "tests/pdf/cos/readerwriter_testutil.h"

namespace cos_readerwriter_files_test {
using namespace Velmora::Mosk;
using namespace Velmora::Mosk::COS;
using namespace Velmora::Mosk::COS::Testing;
namespace fs = std::filesystem;

namespace {

using Velmora::Testing::HaveTool;
using Velmora::Testing::RunCommand;
using Velmora::Testing::ShellQuote;

// The fixtures' one encrypted file opens with this password; others ignore it.
constexpr const char* kQpdf = "qpdf --password=user ";

struct XrefEntry {
  std::uint16_t generation;
  std::int64_t offset;
};

// The objects stored at the top level of the file, by number; objects in object streams
// are left out.
std::map<std::int64_t, XrefEntry> TopLevelObjects(const fs::path& file) {
  std::map<std::int64_t, XrefEntry> objects;
  std::istringstream lines(
      Velmora::Testing::CachedOracle({kQpdf + std::string("--show-xref ") + ShellQuote(file), {file}, {"qpdf"}}));
  std::string line;
  while (std::getline(lines, line)) {
    long long number = 0, offset = 0;
    unsigned generation = 0;
    if (std::sscanf(line.c_str(), "%lld/%u: uncompressed; offset = %lld", &number, &generation, &offset) ==
        3) {
      objects[number] = {static_cast<std::uint16_t>(generation), offset};
    }
  }
  return objects;
}

// Reads "n g obj" at `offset` and the value after it; the caller reads on from `rw`.
ObjectPtr ReadIndirect(ReaderWriter& rw, std::int64_t offset, std::int64_t number) {
  rw.SetReadPos(offset);
  EXPECT_EQ(Describe(*rw.ReadObject(false, false)), "num:" + std::to_string(number));
  EXPECT_TRUE(rw.ReadObject(false, false)->IsNumber());
  EXPECT_EQ(Describe(*rw.ReadObject(false, false)), "tok:obj");
  return rw.ReadObject(false, true);
}

// Resolves stream lengths given by reference through the file's own offsets.
class FileDocument : public ObjectResolver {
 public:
  FileDocument(IO::InputStreamPtr stream, std::map<std::int64_t, XrefEntry> objects, bool strict)
      : stream_(std::move(stream)), objects_(std::move(objects)), strict_(strict) {}

 protected:
  ObjectPtr DoReadIndirectObject(std::int64_t number, std::uint16_t) override {
    auto found = objects_.find(number);
    if (found == objects_.end()) return nullptr;
    ReaderWriter rw(stream_, this, 7, strict_);
    return ReadIndirect(rw, found->second.offset, number);
  }

 private:
  IO::InputStreamPtr stream_;
  std::map<std::int64_t, XrefEntry> objects_;
  bool strict_;
};

// Parses every top-level object of `file` strictly and checks it survives a write and a
// second read; with `compareData`, stream data must equal qpdf's raw stream data.
void CheckFile(const fs::path& file, bool compareData) {
  SCOPED_TRACE(file.string());
  const auto objects = TopLevelObjects(file);
  ASSERT_FALSE(objects.empty());
  auto stream = std::make_shared<IO::File>(file.string(), false, true);
  FileDocument document(stream, objects, true);

  int streams = 0;
  for (const auto& [number, entry] : objects) {
    SCOPED_TRACE("object " + std::to_string(number));
    ReaderWriter rw(stream, &document, 7, true);
    ObjectPtr value;
    try {
      value = ReadIndirect(rw, entry.offset, number);
      EXPECT_EQ(Describe(*rw.ReadObject(false, false)), "tok:endobj");
    } catch (const Error& e) {
      ADD_FAILURE() << e.ToString();
      continue;
    }

    Reader copy("");
    copy.rw.WriteObject(*value);
    ObjectPtr back = copy.rw.ReadObject(false, true);
    ASSERT_EQ(Describe(*back, true), Describe(*value, true));

    if (value->IsStream() && compareData && streams++ < 40) {
      const std::string raw = Velmora::Testing::CachedOracle({kQpdf + std::string("--show-object=") +
                                                                   std::to_string(number) + " --raw-stream-data " +
                                                                   ShellQuote(file),
                                                               {file},
                                                               {"qpdf"}});
      EXPECT_TRUE(raw == std::string(value->GetStreamData().data(), value->GetStreamData().size()));
    }
  }
}

std::vector<fs::path> Fixtures() {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(fs::path(QUARLIN_TEST_DATA_DIR) / "parser")) {
    if (entry.path().extension() == ".pdf") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

bool IsEncrypted(const fs::path& file) {
  int status = -1;
  Velmora::Testing::CachedOracle({"qpdf --is-encrypted " + ShellQuote(file), {file}, {"qpdf"}}, &status);
  return status == 0;
}

}  // namespace

TEST(ReaderWriterFiles, EveryObjectOfMadeFilesRoundTrips) {
  if (!HaveTool("qpdf")) GTEST_SKIP() << "qpdf is not installed";
  const std::vector<fs::path> files = Fixtures();
  ASSERT_FALSE(files.empty());

  const fs::path temp = fs::path(::testing::TempDir()) / ("quarlin-parser-" + std::to_string(::getpid()));
  fs::create_directories(temp);
  for (const fs::path& file : files) {
    CheckFile(file, !IsEncrypted(file));
    // The uncompressed copy holds every object at the top level, and decrypted.
    const fs::path plain = temp / ("qdf-" + file.filename().string());
    int status = -1;
    RunCommand(
        kQpdf + std::string("--qdf --object-streams=disable ") + ShellQuote(file) + " " + ShellQuote(plain),
        &status);
    ASSERT_EQ(status, 0) << file;
    CheckFile(plain, true);
  }
  fs::remove_all(temp);
}

// Names with bytes outside "!" to "~" (a font's /Differences), read from their escapes and
// written again: qpdf reads the written names as it reads the escaped source, where a raw
// control byte would end the name for it.
TEST(ReaderWriterFiles, WrittenNamesReadTheSameInQpdf) {
  if (!HaveTool("qpdf")) GTEST_SKIP() << "qpdf is not installed";
  const std::string source = "<< /Differences [ 1 /#0b /A#20B /#e9t /x#23y /Plain ] >>";
  Reader reader(source, 7, true);
  const ObjectPtr value = reader.rw.ReadObject(false, true);
  Reader writer("", 7);
  writer.rw.WriteObject(*value);
  const auto pdfWith = [](const std::string& object) {
    const std::string objects[] = {"<< /Type /Catalog /Pages 2 0 R >>",
                                   "<< /Type /Pages /Kids [] /Count 0 >>", object};
    std::string pdf = "%PDF-1.7\n", xref = "xref\n0 4\n0000000000 65535 f \n";
    for (std::size_t i = 0; i < 3; ++i) {
      char line[24];
      std::snprintf(line, sizeof line, "%010zu 00000 n \n", pdf.size());
      xref += line;
      pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    return pdf + xref + "trailer\n<< /Size 4 /Root 1 0 R >>\nstartxref\n" + std::to_string(pdf.size()) +
           "\n%%EOF\n";
  };
  const fs::path temp = fs::path(::testing::TempDir()) / ("quarlin-names-" + std::to_string(::getpid()));
  fs::create_directories(temp);
  Velmora::Testing::WriteFile(temp / "source.pdf", pdfWith(source));
  Velmora::Testing::WriteFile(temp / "written.pdf", pdfWith(writer.Bytes()));
  const std::string expected = RunCommand("qpdf --show-object=3 " + ShellQuote(temp / "source.pdf"));
  EXPECT_NE(expected.find("/#0b /A#20B"), std::string::npos) << expected;
  EXPECT_EQ(RunCommand("qpdf --show-object=3 " + ShellQuote(temp / "written.pdf")), expected);
  fs::remove_all(temp);
}

// Real and deliberately broken files: each "n g obj" found by a plain scan is parsed in
// lenient mode; a value that parses must survive a write and a second read.
QUARLIN_CORPUS_CHECK(ReaderWriterFiles, CorpusObjectsParseLenientlyOrFailCleanly, "samples", "pdfium", "pdfminer") {
  if (fs::file_size(file.Path()) >= 2'000'000) return;
  Velmora::Testing::CorpusTally("scanned");
  SCOPED_TRACE(file.Path().string());
  auto stream = std::make_shared<IO::File>(file.Path().string(), false, true);
  String bytes;
  stream->GetChars(0, static_cast<std::uint64_t>(stream->GetSize()), bytes);
  for (std::size_t at = bytes.find(" obj"); at != String::npos; at = bytes.find(" obj", at + 4)) {
    // Back over "g" and "n" to the start of the line.
    std::size_t start = at;
    while (start > 0 && (std::isdigit(static_cast<unsigned char>(bytes[start - 1])) || bytes[start - 1] == ' ')) {
      --start;
    }
    if (start == at || (start > 0 && bytes[start - 1] != '\n' && bytes[start - 1] != '\r')) continue;
    ReaderWriter rw(stream, nullptr, 7, false);
    rw.SetReadPos(static_cast<std::int64_t>(at + 4));
    ObjectPtr value;
    try {
      value = rw.ReadObject(false, true);
    } catch (const Error&) {
      continue;
    }
    Reader copy("");
    try {
      copy.rw.WriteObject(*value);
    } catch (const Error& e) {
      // A name needing an escape cannot fail at version 7; nothing else can fail here.
      ADD_FAILURE() << e.ToString();
      continue;
    }
    ObjectPtr back = copy.rw.ReadObject(false, true);
    ASSERT_EQ(Describe(*back, true), Describe(*value, true)) << "at " << at;
  }
}
}  // namespace cos_readerwriter_files_test
