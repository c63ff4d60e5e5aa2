// Real files saved through the typed-object store, both ways a user saves an edit: every
// object loaded, made writable and the file rewritten, and an incremental update after
// setting the document's title. corpusrewrite (tests/tools) makes and checks the outputs
// with qpdf and poppler; this test runs it on the committed files, and a corpus check on
// each file of a fixed sample of the shared corpus. The whole corpus is a manual run:
//   build-tests/tests/corpusrewrite ../shared/corpus
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "tests/common/toolrunner.h"
#include "tests/pdf/corpus/corpuscheck.h"

namespace {

namespace fs = std::filesystem;
using Velmora::Testing::HaveTool;
using Velmora::Testing::RunCommand;
using Velmora::Testing::ShellQuote;

// Files of the shared corpus with the structures that saving has got wrong before: object
// streams numbered amid their members, cross-reference streams that leave themselves out of
// their /Index, updates, linearized and encrypted files, damaged tables, bytes before the
// header; and sources that poppler draws otherwise than other readers (its JBIG2 decoder,
// an update whose freed object it still draws, encryption it cannot decipher), which the
// tool must not take for faulty outputs. Files with images (JBIG2 with and without globals
// and one that poppler decodes otherwise than jbig2dec, JPEG alone and in filter arrays, fax,
// run-length, LZW) have every page of the rewrite drawn against the source's: the rewrite keeps
// lossless images, so none may differ.
const char* const kCorpusSample[] = {
    "jbig2/bitmap-p32-eof.pdf",
    "jbig2/bitmap-halftone-refine.pdf",
    "qpdf/image-streams-small.pdf",
    "qpdf/numeric-and-string-1.pdf",
    "samples/imagemagick-images.pdf",
    "samples/imagemagick-CCITTFaxDecode.pdf",
    "qpdf/obj0.pdf",
    "qpdf/minimal-linearized.pdf",
    "qpdf/xref-with-short-size.pdf",
    "qpdf/enc-R3,V2,U=view,O=master.pdf",
    "qpdf/bad-xref-entry.pdf",
    "pdfium/bug_451265.pdf",
    "pdfminer/contrib__issue-886-xref-stream-widths.pdf",
    "samples/minimal-document.pdf",
    "qpdf/leading-junk.pdf",
    "qpdf/incremental-3.pdf",
    "jbig2/bitmap-composite-and-xnor-halftone.pdf",
    "encrypted/bug1782186.pdf",
};

std::string RunTool(const std::vector<fs::path>& files, int* status) {
  std::string command = std::string("timeout 1200 ") + QUARLIN_CORPUSREWRITE;
  for (const fs::path& file : files) command += " " + ShellQuote(file);
  return RunCommand(command, status, Velmora::Testing::StdErr::Merge);
}

TEST(DocumentRewriteFilesTest, CommittedFilesRewriteAndUpdateSoundly) {
  if (!HaveTool("qpdf") || !HaveTool("pdftoppm")) GTEST_SKIP() << "qpdf or pdftoppm missing";
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(fs::path(QUARLIN_TEST_DATA_DIR) / "parser"))
    if (e.path().extension() == ".pdf") files.push_back(e.path());
  ASSERT_FALSE(files.empty());
  int status = -1;
  const std::string output = RunTool(files, &status);
  EXPECT_EQ(status, 0) << output;
}

// Files of one bad entry each: a save keeps every value that was read, the bad entry as it
// was read (a name-tree pair keyed by a name, an appearance state that is no form, a date that
// does not parse, a field without widget).
TEST(DocumentRewriteFilesTest, BadEntryFixturesRewriteAndUpdateSoundly) {
  if (!HaveTool("qpdf") || !HaveTool("pdftoppm")) GTEST_SKIP() << "qpdf or pdftoppm missing";
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(fs::path(QUARLIN_TEST_DATA_DIR) / "badentries"))
    if (e.path().extension() == ".pdf") files.push_back(e.path());
  ASSERT_GE(files.size(), 14u);
  int status = -1;
  const std::string output = RunTool(files, &status);
  EXPECT_EQ(status, 0) << output;
  EXPECT_EQ(output.find("REFUSED"), std::string::npos) << output;
}

QUARLIN_CORPUS_CHECK(DocumentRewriteFilesTest, CorpusSampleRewritesAndUpdatesSoundly, "qpdf", "pdfium", "pdfminer",
                     "samples", "jbig2", "encrypted") {
  const std::string name = file.Folder() + "/" + file.Name();
  if (std::find(std::begin(kCorpusSample), std::end(kCorpusSample), name) == std::end(kCorpusSample)) return;
  if (!HaveTool("qpdf") || !HaveTool("pdftoppm") || !HaveTool("gs")) GTEST_SKIP() << "qpdf, pdftoppm or gs missing";
  Velmora::Testing::CorpusTally("rewritten");
  int status = -1;
  const std::string output = RunTool({file.Path()}, &status);
  EXPECT_EQ(status, 0) << name << ": " << output;
  // "PAGES path: N compared, M differ" for a file with images.
  const std::size_t at = output.find("PAGES ");
  if (at == std::string::npos) return;
  long compared = 0, differ = 0;
  const std::size_t colon = output.find(": ", at);
  ASSERT_NE(colon, std::string::npos) << output;
  ASSERT_EQ(std::sscanf(output.c_str() + colon + 2, "%ld compared, %ld differ", &compared, &differ), 2) << output;
  Velmora::Testing::CorpusTally("pagesCompared", compared);
  Velmora::Testing::CorpusTally("pagesDiffering", differ);
}

QUARLIN_CORPUS_TOTALS(DocumentRewriteCorpusSample) {
  if (!Velmora::Testing::HaveCorpus()) GTEST_SKIP() << "no corpus";
  if (!HaveTool("qpdf") || !HaveTool("pdftoppm") || !HaveTool("gs")) GTEST_SKIP() << "qpdf, pdftoppm or gs missing";
  const char* const check = "DocumentRewriteFilesTest.CorpusSampleRewritesAndUpdatesSoundly";
  EXPECT_GT(totals.Get(check, "rewritten"), 0);
  const std::int64_t compared = totals.Get(check, "pagesCompared");
  const std::int64_t differ = totals.Get(check, "pagesDiffering");
  std::printf("rewritten files with images: %lld pages compared, %lld differ\n", static_cast<long long>(compared),
              static_cast<long long>(differ));
  EXPECT_GT(compared, 0);
  EXPECT_EQ(differ, 0);
}

}  // namespace
