// Images with soft masks and colour-key masks, and constant alpha, from the fixtures of
// tests/fixtures/make_transparency.py: every page against pdftoppm and mutool through
// rendercompare (gray and RGB, 72 and 150 dpi) and against mutool in CMYK, exact blends
// at known pixels, the alpha converters on raw samples, the monitor's report, and hostile
// masks and alphas.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "pdf/render/imagealpha.h"
#include "tests/common/scratchfolder.h"
#include "tests/common/toolrunner.h"
#include "tests/pdf/dal/dal_testsupport.h"
#include "tests/pdf/render/renderfixture.h"
#include "tests/pdf/render/rendertestkit.h"

namespace Velmora::Mosk::DAL::Rendering {
namespace {

namespace fs = std::filesystem;
using Velmora::Testing::Psnr;
using Velmora::Testing::Raster;
using Velmora::Testing::RasterKind;
using Velmora::Testing::RenderDocument;

const fs::path kTransparency = fs::path(QUARLIN_TEST_DATA_DIR) / "render/transparency";

const char* const kTransparencyPages[] = {
    "smask-circle.pdf", "smask-matte.pdf",       "smask-smaller.pdf",
    "smask-larger.pdf", "colorkey-indexed1.pdf", "colorkey-rgb8.pdf",
    "alpha-paths.pdf",  "alpha-image.pdf",       "alpha-pattern.pdf",
    "writer-png-alpha.pdf"};

bool TransparencyPeers() {
  return Velmora::Testing::HaveTool("pdftoppm") && Velmora::Testing::HaveTool("mutool");
}

// The channels of pixel (x, y), as an integer per channel.
std::vector<int> TransparencyPixel(const Raster& r, int x, int y) {
  const std::uint8_t* p = r.Pixel(x, y);
  return std::vector<int>(p, p + r.Channels);
}

void ExpectNear(const std::vector<int>& got, const std::vector<int>& want, int tolerance) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], tolerance) << "channel " << i;
}

// Every page is ok by rendercompare's verdict in RGB at 72 and 150 dpi: none is skipped any
// more for what it uses. In gray, the pages whose images are in gray or whose colours the
// image conversion turns to gray as the peers do: the RGB photos of the others come out
// darker than the peers' (their luma) whether or not they are masked, which the opaque
// twins of these pages show as well.
TEST(RendererTransparencyTest, FixturesAgreeWithPeers) {
  if (!TransparencyPeers()) GTEST_SKIP() << "pdftoppm or mutool missing";
  const auto compare = [](const std::string& options, const std::vector<const char*>& names) {
    std::string files;
    for (const char* name : names) files += " " + Velmora::Testing::ShellQuote(kTransparency / name);
    int status = -1;
    const std::string compared = Velmora::Testing::RunCommand(
        "PDFRENDER=" + Velmora::Testing::ShellQuote(QUARLIN_PDFRENDER) + " " +
            Velmora::Testing::ShellQuote(std::string(QUARLIN_SOURCE_DIR) + "/tests/tools/rendercompare") +
            " " + options + files,
        &status);
    EXPECT_EQ(status, 0) << options << "\n" << compared;
    const std::string pages = "pages=" + std::to_string(names.size()) +
                              " ok=" + std::to_string(names.size()) + " low=0 skipped=0 errors=0";
    EXPECT_NE(compared.find(pages), std::string::npos) << options << "\n" << compared;
  };
  const std::vector<const char*> all(std::begin(kTransparencyPages), std::end(kTransparencyPages));
  compare("-r 72", all);
  compare("-r 150", all);
  const std::vector<const char*> grayPages = {"alpha-paths.pdf", "alpha-pattern.pdf", "colorkey-rgb8.pdf",
                                              "writer-png-alpha.pdf"};
  compare("-r 72 -gray", grayPages);
  compare("-r 150 -gray", grayPages);
}

// CMYK: mutool converts colours to CMYK otherwise than we do (a gray square is all K there,
// composite here, on opaque pages too), so the masks are checked against the page itself:
// where the image is transparent the checkerboard shows exactly, as on a square of the same
// colour outside the image; where it is opaque, it does not.
TEST(RendererTransparencyTest, CmykShowsTheBackgroundThroughTheMasks) {
  struct Case {
    const char* file;
    int x, y;              // a transparent pixel of the image, from the top left at 72 dpi
    int opaqueX, opaqueY;  // an opaque one
  };
  const Case cases[] = {{"smask-circle.pdf", 22, 22, 100, 100},
                        {"smask-larger.pdf", 178, 178, 100, 100},
                        {"colorkey-indexed1.pdf", 25, 25, 100, 38},
                        {"colorkey-rgb8.pdf", 25, 25, 100, 100}};
  for (const Case& c : cases) {
    for (double dpi : {72.0, 150.0}) {
      SCOPED_TRACE(std::string(c.file) + " at " + std::to_string(int(dpi)));
      RenderDocument document(kTransparency / c.file);
      ASSERT_TRUE(document.Opened()) << document.Problem();
      const Raster r = document.Render(1, dpi, RasterKind::Cmyk);
      ASSERT_FALSE(r.Empty()) << document.Problem();
      ASSERT_EQ(r.Channels, 4);
      const double scale = dpi / 72;
      // The grey square at (0, 180)-(20, 200) of the page lies outside every image.
      const std::vector<int> grey = TransparencyPixel(r, int(10 * scale), int(10 * scale));
      ExpectNear(TransparencyPixel(r, int(c.x * scale), int(c.y * scale)), grey, 1);
      EXPECT_NE(TransparencyPixel(r, int(c.opaqueX * scale), int(c.opaqueY * scale)), grey);
    }
  }
}

// Known blends at 72 dpi (one pixel a point, y down from the top of the 200-point pages).
TEST(RendererTransparencyTest, BlendsAtKnownPixels) {
  {
    RenderDocument document(kTransparency / "alpha-paths.pdf");
    ASSERT_TRUE(document.Opened()) << document.Problem();
    const Raster r = document.Render(1, 72, RasterKind::Rgb);
    ASSERT_FALSE(r.Empty()) << document.Problem();
    // (0, 0.2, 0.9) at ca 0.3 over white, inside the rectangle away from text and stroke.
    ExpectNear(TransparencyPixel(r, 150, 200 - 60), {178, 194, 247}, 2);
    // The stroke (0.9, 0, 0) at CA 0.5 over white, at the rectangle's bottom edge below the fill.
    ExpectNear(TransparencyPixel(r, 100, 200 - 37), {242, 127, 127}, 1);
    // The opaque green square after Q.
    ExpectNear(TransparencyPixel(r, 20, 200 - 20), {0, 153, 0}, 1);
  }
  {
    // A tiling pattern's cell (0, 0.5, 0.9) at ca 0.5 over a yellow square (1, 0.9, 0.2).
    RenderDocument document(kTransparency / "alpha-pattern.pdf");
    ASSERT_TRUE(document.Opened()) << document.Problem();
    const Raster r = document.Render(1, 72, RasterKind::Rgb);
    ASSERT_FALSE(r.Empty()) << document.Problem();
    ExpectNear(TransparencyPixel(r, 112, 88), {127, 179, 140}, 2);
  }
  {
    RenderDocument document(kTransparency / "smask-circle.pdf");
    ASSERT_TRUE(document.Opened()) << document.Problem();
    const Raster r = document.Render(1, 72, RasterKind::Gray);
    ASSERT_FALSE(r.Empty()) << document.Problem();
    // The image's corners are transparent: the checkerboard shows (grey 0.75 at (22, 22)
    // from the top left, a yellow square at (30, 30) - in gray about 223).
    ExpectNear(TransparencyPixel(r, 22, 22), {191}, 1);
    ExpectNear(TransparencyPixel(r, 178, 178), {191}, 1);
    // Its centre is opaque: no checkerboard through it (the centre pixel's gray is the
    // gradient's, the same on the yellow and grey squares either side).
    EXPECT_NEAR(TransparencyPixel(r, 95, 100)[0], TransparencyPixel(r, 105, 100)[0], 12);
  }
  {
    // The keyed-out index 0 shows the checkerboard; the ring is red.
    RenderDocument document(kTransparency / "colorkey-indexed1.pdf");
    ASSERT_TRUE(document.Opened()) << document.Problem();
    const Raster r = document.Render(1, 72, RasterKind::Rgb);
    ASSERT_FALSE(r.Empty()) << document.Problem();
    ExpectNear(TransparencyPixel(r, 25, 25), {191, 191, 191}, 1);
    ExpectNear(TransparencyPixel(r, 100, 38), {220, 0, 0}, 1);
  }
}

// Matte: a premultiplied image with its Matte looks like the plain one it was made from.
TEST(RendererTransparencyTest, MatteTakesTheBlendBackOut) {
  RenderDocument plain(kTransparency / "smask-circle.pdf");
  RenderDocument matte(kTransparency / "smask-matte.pdf");
  ASSERT_TRUE(plain.Opened() && matte.Opened());
  const Raster a = plain.Render(1, 150, RasterKind::Rgb);
  const Raster b = matte.Render(1, 150, RasterKind::Rgb);
  ASSERT_FALSE(a.Empty() || b.Empty());
  EXPECT_GE(Psnr(a, b), 38.0);
}

// A JPEG 2000 image whose code stream carries the opacity (SMaskInData 1), made from the
// colours and the soft mask of smask-circle.pdf, looks like that page. (pdftoppm and mutool
// take the opacity for a fourth colour there and disagree with each other.)
TEST(RendererTransparencyTest, OpacityInTheCodeStream) {
  RenderDocument plain(kTransparency / "smask-circle.pdf");
  RenderDocument jpx(kTransparency / "jpx-smaskindata.pdf");
  ASSERT_TRUE(plain.Opened() && jpx.Opened());
  for (RasterKind kind : {RasterKind::Gray, RasterKind::Rgb, RasterKind::Cmyk}) {
    const Raster a = plain.Render(1, 72, kind);
    const Raster b = jpx.Render(1, 72, kind);
    ASSERT_FALSE(a.Empty() || b.Empty()) << jpx.Problem();
    EXPECT_GE(Psnr(a, b), 40.0);
    EXPECT_EQ(TransparencyPixel(b, 22, 22), TransparencyPixel(b, 10, 10));
  }
}

// The monitor hears of each kind once; pdfrender -trace prints it.
TEST(RendererTransparencyTest, TraceReportsWhatThePageUsed) {
  struct Case {
    const char* file;
    std::vector<std::string> kinds;
  };
  const Case cases[] = {{"smask-circle.pdf", {"soft-mask"}},
                        {"colorkey-rgb8.pdf", {"color-key-mask"}},
                        {"alpha-image.pdf", {"constant-alpha"}},
                        {"alpha-paths.pdf", {"constant-alpha"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string out = Velmora::Testing::RunCommand(
        Velmora::Testing::ShellQuote(QUARLIN_PDFRENDER) + " -trace -r 36 " +
        Velmora::Testing::ShellQuote(kTransparency / c.file) + " " +
        Velmora::Testing::ShellQuote((fs::temp_directory_path() / "quarlin-transparency-trace").string()));
    std::vector<std::string> reported;
    for (std::size_t at = out.find("TRANSPARENCY "); at != std::string::npos;
         at = out.find("TRANSPARENCY ", at + 1)) {
      const std::size_t end = out.find('\n', at);
      reported.push_back(out.substr(at + 13, end - at - 13));
    }
    EXPECT_EQ(reported, c.kinds) << out;
  }
  // A page without transparency reports nothing.
  const std::string plain = Velmora::Testing::RunCommand(
      Velmora::Testing::ShellQuote(QUARLIN_PDFRENDER) + " -trace -r 36 " +
      Velmora::Testing::ShellQuote(fs::path(QUARLIN_TEST_DATA_DIR) / "render/images/img2pdf-gray8.pdf") +
      " " +
      Velmora::Testing::ShellQuote((fs::temp_directory_path() / "quarlin-transparency-trace").string()));
  EXPECT_EQ(plain.find("TRANSPARENCY"), std::string::npos);
}

// The converters read raw samples as the file gives them.
TEST(RendererTransparencyTest, AlphaFromRawSamples) {
  std::vector<unsigned char> out(4);
  {
    // 2-bit soft mask, Decode [1 0]: 0 1 2 3 -> 255 170 85 0.
    const unsigned char data[] = {0x1B};
    const ImagePixelFormat source(data, 1, 4, 1, 1, 2);
    SoftMaskConverter(source, {1, 0})(0, 4, 0, 1, out.data());
    EXPECT_EQ(out, (std::vector<unsigned char>{255, 170, 85, 0}));
  }
  {
    // 16-bit samples are read whole: 0x00FF is not 0.
    const unsigned char data[] = {0x00, 0xFF, 0xFF, 0xFF};
    const ImagePixelFormat source(data, 4, 2, 1, 1, 16);
    SoftMaskConverter(source, {})(0, 2, 0, 1, out.data());
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[1], 255);
    // A key of 0..255 on 16-bit samples holds the first pixel only.
    ColorKeyConverter(source, {0, 255})(0, 2, 0, 1, out.data());
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 255);
  }
  {
    // Two 4-bit components a pixel, key [1 2 0 15]: pixel 0 (1, 5) in, pixel 1 (3, 0) out;
    // pixels past the data read as zeros (0, 0): out too, since 0 is not within 1..2.
    const unsigned char data[] = {0x15, 0x30};
    const ImagePixelFormat source(data, 2, 4, 1, 2, 4);
    ColorKeyConverter(source, {1, 2, 0, 15})(0, 4, 0, 1, out.data());
    EXPECT_EQ(out, (std::vector<unsigned char>{0, 255, 255, 255}));
    // Reduced by 2 x 1: an average of one keyed pixel in two, then none.
    unsigned char reduced[2] = {};
    DownsampleColorKey(source, {1, 2, 0, 15}, 2, 1, reduced);
    EXPECT_EQ(reduced[0], 127);
    EXPECT_EQ(reduced[1], 255);
  }
  {
    // Opacity carried after the colour of each pixel, 8 bits: RGBA RGBA.
    const unsigned char data[] = {1, 2, 3, 4, 5, 6, 7, 8};
    const ImagePixelFormat source(data, 8, 2, 1, 4, 8);
    const SplitSamples split = SplitOpacity(source);
    EXPECT_EQ(split.colour, (std::vector<unsigned char>{1, 2, 3, 5, 6, 7}));
    EXPECT_EQ(split.opacity, (std::vector<unsigned char>{4, 8}));
  }
}

// Hostile masks and alphas: each page draws in bounded time, the bad entry left out and
// counted, the rest of the page drawn.
TEST(RendererTransparencyTest, HostileMasksAndAlphas) {
  RenderDocument document(kTransparency / "hostile.pdf");
  ASSERT_TRUE(document.Opened()) << document.Problem();
  ASSERT_EQ(document.PageCount(), 5);
  // 1. A soft mask of 2^28 pixels whose data is 64 bytes: reduced with the image, its
  // missing samples read as 0, so the image is not seen; the checkerboard is.
  {
    const Raster r = document.Render(1, 72, RasterKind::Gray);
    ASSERT_FALSE(r.Empty()) << document.Problem();
    ExpectNear(TransparencyPixel(r, 105, 105), {191}, 1);
  }
  // 2. An image that is its own soft mask, and one whose soft mask names it back, are
  // drawn opaque, each counted.
  {
    const Raster r = document.Render(2, 72, RasterKind::Rgb);
    ASSERT_FALSE(r.Empty()) << document.Problem();
    EXPECT_EQ(document.Skipped().Count, 2u);
    ExpectNear(TransparencyPixel(r, 11, 200 - 11), {0, 40, 255}, 1);  // the opaque image's corner
  }
  // 3. A key of the wrong length: the image is drawn opaque, the key counted.
  {
    const Raster r = document.Render(3, 72, RasterKind::Rgb);
    ASSERT_FALSE(r.Empty()) << document.Problem();
    EXPECT_EQ(document.Skipped().Count, 1u);
  }
  // 4. CA 1e30 is 1, ca -0.5 is 0: the stroke is opaque blue, the fill and the image (with
  // its soft mask of 3 bits, counted) paint nothing.
  {
    const Raster r = document.Render(4, 72, RasterKind::Rgb);
    ASSERT_FALSE(r.Empty()) << document.Problem();
    EXPECT_EQ(document.Skipped().Count, 1u);
    ExpectNear(TransparencyPixel(r, 20, 100), {0, 0, 255}, 0);
    ExpectNear(TransparencyPixel(r, 110, 110), {191, 191, 191}, 1);
  }
  // 5. A soft mask whose data does not decode: the image is drawn opaque, the mask counted.
  {
    const Raster r = document.Render(5, 72, RasterKind::Rgb);
    ASSERT_FALSE(r.Empty()) << document.Problem();
    EXPECT_EQ(document.Skipped().Count, 1u);
    ExpectNear(TransparencyPixel(r, 100, 100), {200, 0, 0}, 0);
  }
}


// A 240 × 60 page: two stripes of backdrop (orange over the lower half, blue over the upper),
// then, one 20-point column each, a source colour painted with the blend modes in order; the
// last two columns are transparency groups drawn under ca 0.35 (painting at ca 1 inside, two
// objects over each other) and under Multiply (painting at Normal inside).
std::string BlendModesPdf() {
  const char* const modes[] = {"Multiply", "Screen",   "Darken",     "Lighten",
                               "Overlay",  "HardLight", "Difference", "Exclusion",
                               "ColorDodge", "ColorBurn"};
  Mosk::DAL::Testing::MiniPdf pdf;
  pdf.Add("<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  const int page = pdf.Reserve();
  std::string states, content = "1 0.6 0.2 rg 0 0 240 30 re f 0.2 0.4 0.9 rg 0 30 240 30 re f\n";
  int column = 0;
  for (const char* mode : modes) {
    const std::string name = "/B" + std::to_string(column);
    states += name + " << /Type /ExtGState /BM /" + mode + " >> ";
    content += "q " + name + " gs 0.5 0.8 0.3 rg " + std::to_string(20 * column) + " 0 20 60 re f Q\n";
    ++column;
  }
  // A mode the renderer does not paint and an array whose first known entry counts.
  states += "/Arr << /BM [/NoSuchMode /Multiply] >> /Half << /ca 0.35 >> /Inner << /ca 1 >> ";
  const std::string group = "/Inner gs 0.8 0 0.6 rg 0 0 20 60 re f";
  const int form = pdf.Add("<< /Type /XObject /Subtype /Form /BBox [0 0 20 60] /Group << /S /Transparency >> "
                           "/Resources << /ExtGState << /Inner << /ca 1 >> >> >> /Length " +
                           std::to_string(group.size()) + " >>\nstream\n" + group + "\nendstream");
  // The group under ca 0.35 also paints green over its lower half: the two show as one.
  const std::string overlapping = group + " 0 0.5 0 rg 0 0 20 30 re f";
  const int twice = pdf.Add("<< /Type /XObject /Subtype /Form /BBox [0 0 20 60] /Group << /S /Transparency >> "
                            "/Resources << /ExtGState << /Inner << /ca 1 >> >> >> /Length " +
                            std::to_string(overlapping.size()) + " >>\nstream\n" + overlapping + "\nendstream");
  content += "q /Half gs 1 0 0 1 200 0 cm /G2 Do Q q /Arr gs 1 0 0 1 220 0 cm /G Do Q\n";
  pdf.Set(page, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 240 60] /Resources << /ExtGState << " + states +
                    ">> /XObject << /G " + Mosk::DAL::Testing::MiniPdf::Ref(form) +
                    " /G2 " + Mosk::DAL::Testing::MiniPdf::Ref(twice) + " >> >> /Contents " +
                    Mosk::DAL::Testing::MiniPdf::Ref(pdf.Add("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                                       "\nendstream")) +
                    " >>");
  return pdf.Bytes(1);
}

// The separable blend modes on page content, and transparency groups painted under a
// constant alpha and a blend mode, against pdftoppm at known pixels (a level or two apart
// for the rounding of the blends) and over the whole page, in RGB and in gray.
TEST(RendererTransparencyTest, BlendModesAndGroupsAgreeWithPoppler) {
  if (!TransparencyPeers()) GTEST_SKIP() << "pdftoppm or mutool missing";
  Velmora::Testing::ScratchFolder scratch;
  const fs::path path = scratch / "blendmodes.pdf";
  Velmora::Testing::WriteFile(path.string(), BlendModesPdf());
  RenderDocument document(path);
  ASSERT_TRUE(document.Opened()) << document.Problem();
  for (const RasterKind kind : {RasterKind::Rgb, RasterKind::Gray}) {
    SCOPED_TRACE(kind == RasterKind::Rgb ? "rgb" : "gray");
    const Raster ours = document.Render(1, 72, kind);
    const Raster peer = Velmora::Testing::RenderWithPoppler(path, 1, 72, kind);
    ASSERT_FALSE(ours.Empty() || peer.Empty()) << document.Problem();
    EXPECT_GE(Psnr(ours, peer), 40.0);
    for (int column = 0; column < 12; ++column) {
      for (const int y : {15, 45}) {
        SCOPED_TRACE(testing::Message() << "column " << column << " y " << y);
        ExpectNear(TransparencyPixel(ours, 20 * column + 10, y), TransparencyPixel(peer, 20 * column + 10, y), 4);
      }
    }
  }
  // Without the modes and groups every column would show the source colour itself.
  const Raster ours = document.Render(1, 72, RasterKind::Rgb);
  ExpectNear(TransparencyPixel(ours, 10, 45), {128, 122, 15}, 2);  // Multiply over the orange
  ExpectNear(TransparencyPixel(ours, 210, 15), {104, 66, 202}, 2);  // the group at 0.35
  ExpectNear(TransparencyPixel(ours, 210, 45), {166, 144, 33}, 2);  // its green over its magenta
}

}  // namespace
}  // namespace Velmora::Mosk::DAL::Rendering
