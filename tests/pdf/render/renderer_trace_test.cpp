// Golden traces of pdfrender -trace: the monitor sees the operators in content order, the
// switches hide what they skip, a Do on a page without resources is left out with error 19
// (the page still renders), the page files are written in the requested kind, a page listed
// twice in Kids is two pages, a turned page keeps its top-left corner on a pixel corner, and
// the PNG files hold the page's pixels row by row, whichever way they are compressed.
#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "tests/common/scratchfolder.h"
#include "tests/common/toolrunner.h"
#include "tests/pdf/cos/documenttestutil.h"

namespace render_renderer_trace_test {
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

// Kids lists page 3 twice, so the tool sees three pages, numbered as pdftoppm numbers them.
// Page 3 is 595.27 points wide and turned by 180 degrees: the box's left edge becomes the
// picture's right edge, so the leftover part of a pixel belongs on the box's left, and a
// 1-point bar at x = 300 covers most of column 294 (595.27 - 301 to 595.27 - 300).
TEST(PdfRenderTraceTest, RepeatedKidsAndTurnedPagePlacement) {
  ScratchFolder scratch;
  Velmora::Mosk::COS::Testing::PdfBuilder b;
  const std::string content = "0 g 300 0 1 200 re f";
  b.Add(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.Add(2, "<< /Type /Pages /Kids [3 0 R 3 0 R 5 0 R] /Count 3 >>");
  b.Add(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595.27 200] /Rotate 180 /Contents 4 0 R >>");
  b.Add(4, "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
  b.Add(5, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >>");
  const std::string file = scratch.Slash() + "kids.pdf";
  WriteFile(file, b.Build());
  const std::string root = scratch.Slash() + "t";
  int status = -1;
  const std::string out = RunTool("-cmyk -r 72 " + ShellQuote(file) + " " + ShellQuote(root), &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out, "PAGE " + file + " 1 596x200 ms=N\nPAGE " + file + " 2 596x200 ms=N\nPAGE " + file +
                     " 3 10x10 ms=N\n");
  const std::string pam = ReadFile(root + "-2.pam");
  const std::size_t pixels = pam.find("ENDHDR\n") + 7;
  ASSERT_EQ(pam.size(), pixels + 596u * 200u * 4u);
  auto black = [&](int column) { return static_cast<unsigned char>(pam[pixels + (100u * 596u + column) * 4u + 3]); };
  // Coverage 0.73 and 0.27 of the same ink.
  EXPECT_GT(black(295), 0);
  EXPECT_GT(black(294), 2 * black(295));
  EXPECT_EQ(black(293), 0);
  EXPECT_EQ(black(296), 0);
}

// The pixels of a 37 × 23 PNG file in the given libpng format (empty when it does not read
// or has another size), and whether the file itself holds colour.
std::vector<std::uint8_t> ReadPng(const std::string& path, std::uint32_t format, bool* colour) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  *colour = (image.format & PNG_FORMAT_FLAG_COLOR) != 0;
  image.format = format;
  std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
  if (image.width != 37 || image.height != 23 || !png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
    png_image_free(&image);
    return {};
  }
  return pixels;
}

// A 37 × 23 page (odd row sizes): the top 3 rows green, below them 10 red columns at the
// left and 10 blue ones at the right, white between. Both writers (the one-piece compressor
// and libpng's stream) give every pixel in its place, in colour and in gray.
TEST(PdfRenderTraceTest, PngFilesHoldThePagePixels) {
  ScratchFolder scratch;
  Velmora::Mosk::COS::Testing::PdfBuilder b;
  const std::string content = "1 0 0 rg 0 0 10 20 re f 0 0 1 rg 27 0 10 20 re f 0 1 0 rg 0 20 37 3 re f";
  b.Add(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.Add(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  b.Add(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 37 23] /Contents 4 0 R >>");
  b.Add(4, "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
  const std::string file = scratch.Slash() + "bars.pdf";
  WriteFile(file, b.Build());
  // The region of each pixel: 0 green, 1 red, 2 blue, 3 white.
  auto region = [](int x, int y) { return y < 3 ? 0 : x < 10 ? 1 : x >= 27 ? 2 : 3; };
  struct Case {
    const char* options;
    bool colour;
  };
  for (const Case& c : {Case{"", true}, Case{"-pngstream", true}, Case{"-gray", false}, Case{"-gray -pngstream", false}}) {
    SCOPED_TRACE(c.options);
    const std::string root = scratch.Slash() + "p";
    int status = -1;
    RunTool(std::string(c.options) + " -r 72 " + ShellQuote(file) + " " + ShellQuote(root), &status);
    ASSERT_EQ(status, 0);
    bool colour = !c.colour;
    const std::size_t channels = c.colour ? 3 : 1;
    const std::vector<std::uint8_t> pixels = ReadPng(root + "-1.png", c.colour ? PNG_FORMAT_RGB : PNG_FORMAT_GRAY, &colour);
    ASSERT_EQ(pixels.size(), 37u * 23u * channels);
    EXPECT_EQ(colour, c.colour);
    // Each region's value: in colour the pure colours, in gray whatever the renderer makes of
    // them, as long as the four differ.
    std::vector<std::vector<std::uint8_t>> want = {{0, 255, 0}, {255, 0, 0}, {0, 0, 255}, {255, 255, 255}};
    if (!c.colour) {
      want = {{pixels[0]}, {pixels[3 * 37]}, {pixels[3 * 37 + 36]}, {255}};
      EXPECT_TRUE(want[0] != want[1] && want[0] != want[2] && want[1] != want[2] && want[2] != want[3] &&
                  want[0] != want[3] && want[1] != want[3]);
    }
    int wrong = 0;
    for (int y = 0; y < 23; ++y) {
      for (int x = 0; x < 37; ++x) {
        const std::uint8_t* at = &pixels[(std::size_t(y) * 37 + std::size_t(x)) * channels];
        wrong += std::vector<std::uint8_t>(at, at + channels) != want[std::size_t(region(x, y))];
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

}  // namespace
}  // namespace render_renderer_trace_test
