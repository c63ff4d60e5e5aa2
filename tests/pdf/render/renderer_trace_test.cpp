// Golden traces of pdfrender -trace: the monitor sees the operators in content order, the
// switches hide what they skip, a Do on a page without resources is left out with error 19
// (the page still renders), and the page files are written in the requested kind.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "tests/common/scratchfolder.h"
#include "tests/common/toolrunner.h"

namespace {

namespace fs = std::filesystem;
using namespace Velmora::Testing;

const std::string kFixture = std::string(QUARLIN_TEST_DATA_DIR) + "/render/frame/trace.pdf";

// The tool's output with the timings blanked.
std::string RunTool(const std::string& arguments, int* status) {
  const std::string out = RunCommand(ShellQuote(QUARLIN_PDFRENDER) + " " + arguments, status);
  return std::regex_replace(out, std::regex("ms=[0-9]+"), "ms=N");
}

const char* const kTraced =
    "OP 10 q\nOP 12 cm\nOP 20 gs\nOP 13 w\n"
    "OP 60 BT\nOP 74 Tf\nOP 80 Td\nOP 90 Tj\nOP 61 ET\n"
    "OP 30 m\nOP 31 l\nOP 40 S\nOP 36 re\nOP 50 W\nOP 49 n\nOP 119 rg\nOP 36 re\nOP 42 f\nOP 11 Q\n";

const char* const kTracedWithoutText =
    "OP 10 q\nOP 12 cm\nOP 20 gs\nOP 13 w\n"
    "OP 30 m\nOP 31 l\nOP 40 S\nOP 36 re\nOP 50 W\nOP 49 n\nOP 119 rg\nOP 36 re\nOP 42 f\nOP 11 Q\n";

TEST(PdfRenderTraceTest, OperatorsInContentOrder) {
  ScratchFolder scratch;
  const std::string root = scratch.Slash() + "page";
  int status = -1;
  const std::string out = RunTool("-trace -r 72 -f 1 -l 2 " + ShellQuote(kFixture) + " " + ShellQuote(root), &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out, std::string(kTraced) + "PAGE " + kFixture + " 1 200x100 ms=N\n" + kTraced + "PAGE " + kFixture +
                     " 2 100x200 ms=N\n");
  EXPECT_TRUE(fs::exists(root + "-1.png"));
  EXPECT_EQ(ReadFile(root + "-2.png").substr(1, 3), "PNG");
}

TEST(PdfRenderTraceTest, TextSwitchedOff) {
  ScratchFolder scratch;
  int status = -1;
  const std::string out =
      RunTool("-trace -notext -r 72 -f 1 -l 1 " + ShellQuote(kFixture) + " " + ShellQuote(scratch.Slash() + "p"), &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out, std::string(kTracedWithoutText) + "PAGE " + kFixture + " 1 200x100 ms=N\n");
}

TEST(PdfRenderTraceTest, DoWithoutResources) {
  ScratchFolder scratch;
  int status = -1;
  const std::string out = RunTool("-trace -r 36 -f 3 " + ShellQuote(kFixture) + " " + ShellQuote(scratch.Slash() + "p"), &status);
  EXPECT_EQ(status, 0);
  const std::string prefix = "OP 10 q\nOP 11 Q\nPAGE " + kFixture + " 3 100x50 ms=N\n" +
                             "skipped=1 first=\"[Mosk Error:  Code: ERR_PDF_STRUCTURE";
  EXPECT_EQ(out.substr(0, prefix.size()), prefix) << out;
  EXPECT_EQ(out.find("OP 150"), std::string::npos);
  EXPECT_TRUE(fs::exists(scratch.Slash() + "p-3.png"));
}

TEST(PdfRenderTraceTest, OutputKinds) {
  ScratchFolder scratch;
  const std::string root = scratch.Slash() + "k";
  int status = -1;
  // 200 × 100 points at 100 dpi: ceil(277.7) × ceil(138.8).
  std::string out = RunTool("-cmyk -r 100 -l 1 " + ShellQuote(kFixture) + " " + ShellQuote(root), &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out, "PAGE " + kFixture + " 1 278x139 ms=N\n");
  const std::string pam = ReadFile(root + "-1.pam");
  EXPECT_EQ(pam.substr(0, pam.find("ENDHDR\n") + 7),
            "P7\nWIDTH 278\nHEIGHT 139\nDEPTH 4\nMAXVAL 255\nTUPLTYPE CMYK\nENDHDR\n");
  EXPECT_EQ(pam.size(), pam.find("ENDHDR\n") + 7 + 278u * 139u * 4u);
  out = RunTool("-gray -r 72 -f 2 -l 2 " + ShellQuote(kFixture) + " " + ShellQuote(root), &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out, "PAGE " + kFixture + " 2 100x200 ms=N\n");
  EXPECT_TRUE(fs::exists(root + "-2.png"));
}

}  // namespace
