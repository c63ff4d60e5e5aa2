#include "pdf/render/renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "pdf/content/operators.h"
#include "pdf/core/core.h"
#include "pdf/io/file.h"
#include "pdf/io/stringbuffer.h"
#include "pdf/library/startup.h"
#include "pdf/render/textdrawing.h"
#include "pdf/typed/dictionarycatalog.h"
#include "pdf/typed/dictionarypage.h"
#include "pdf/typed/dictionarypagetreenode.h"
#include "pdf/typed/resources/dictionaryresource.h"
#include "pdf/typed/stream.h"
#include "tests/common/scratchfolder.h"
#include "tests/common/toolrunner.h"
#include "tests/pdf/render/renderfixture.h"

namespace Velmora::Mosk::DAL::Rendering {
namespace {

const std::string kText = std::string(QUARLIN_TEST_DATA_DIR) + "/render/text/";

// Counts the Type 3 glyphs the renderer enters and leaves, and the deepest nesting.
class GlyphMonitor : public Monitor {
 public:
  bool ProcessOperator(const Sarn::Content::Operator&) override { return true; }
  void EnteringXObjectForm(const std::string&) override {}
  void ExitingXObjectForm(const std::string&) override {}
  void EnteringType3Glyph() override {
    ++Entered;
    ++Depth;
    Deepest = std::max(Deepest, Depth);
  }
  void ExitingType3Glyph() override {
    ++Exited;
    --Depth;
  }
  bool IsAborted() override { return false; }

  int Entered = 0;
  int Exited = 0;
  int Depth = 0;
  int Deepest = 0;
};

// One page of a fixture, opened for drawing: its resources and its content (or other
// content over the same resources).
class TextRenderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    scratch_ = new Velmora::Testing::ScratchFolder();
    const Error e = Initialize({QUARLIN_DATA_DIR}, scratch_->Slash(), nullptr, 1, 3, 6, false);
    ASSERT_TRUE(e.IsEmpty()) << e.ToString();
  }
  static void TearDownTestSuite() {
    UnInitialize();
    delete scratch_;
    scratch_ = nullptr;
  }

  // Opens the first page of `fixture`; `content` replaces the page's own content when given.
  void Open(const std::string& fixture, const std::string& content = std::string(),
            const RenderOptions& options = RenderOptions{}) {
    auto stream = std::make_shared<IO::File>(kText + fixture, false, true);
    core_ = std::make_shared<Core>(stream, nullptr, DocumentOptions{});
    const auto& kids = core_->GetCatalog()->Pages->Kids;
    ASSERT_FALSE(kids.empty());
    page_ = kids.front().second;
    ASSERT_TRUE(page_.IsNotNull());
    String data;
    if (content.empty()) {
      if (page_->Contents_Stream.IsNotNull()) data = page_->Contents_Stream->Data;
    } else {
      data = String(content.data(), content.size());
    }
    COS::EncodingSettings inlineImages;
    inlineImages.imageCompressionMode = 1;
    inlineImages.imageQuality = 100;
    operators_ = std::make_unique<Sarn::Content::Operators>(inlineImages, 7);
    operators_->Load(std::make_shared<IO::ConstStringBuffer>(&data));
    renderer_ = std::make_unique<Renderer>(operators_.get(), options, core_, page_->Resources);
  }

  // Draws the page (612 x 792 points) at `dpi` into RGB pixels, rows bottom first.
  void Draw(double dpi, Monitor* monitor = nullptr) {
    width_ = static_cast<int>(std::ceil(612 * dpi / 72));
    height_ = static_cast<int>(std::ceil(792 * dpi / 72));
    pixels_.assign(static_cast<std::size_t>(width_) * height_ * 3, 0);
    PixArray array(pixels_.data(), width_, height_, kFormatRgb, 3, {}, nullptr, nullptr, 0);
    const double area[4] = {0, 612, 0, 792};
    try {
      if (monitor != nullptr) {
        renderer_->RenderWithMonitor(array, area, area, 0, 2, monitor, 0);
      } else {
        renderer_->Render(array, area, area, 0, 2, nullptr, 0);
      }
    } catch (const Error& error) {
      ADD_FAILURE() << error.ToString();
      throw;
    }
  }

  static Velmora::Testing::ScratchFolder* scratch_;
  std::shared_ptr<Core> core_;
  Sarn::SwapablePtr<Sarn::Dictionary_Page> page_;
  std::unique_ptr<Sarn::Content::Operators> operators_;
  std::unique_ptr<Renderer> renderer_;
  std::vector<std::uint8_t> pixels_;
  int width_ = 0;
  int height_ = 0;
};

Velmora::Testing::ScratchFolder* TextRenderTest::scratch_ = nullptr;

// Where the text position ends: textstate.pdf's F1 is Liberation Sans under WinAnsi (A 667,
// space 278 thousandths), F2 the same font as Type 0 Identity-H (code 0x0020 is glyph 32,
// 584 wide); vertical.pdf's V writes vertically (DW2 -1000).
TEST_F(TextRenderTest, TextPositionFollowsTheTextState) {
  struct Case {
    const char* fixture;
    const char* content;
    double e;
    double f;
  };
  const Case cases[] = {
      {"textstate.pdf", "BT /F1 10 Tf (A) Tj ET", 6.67, 0},
      // Outside a text object nothing moves.
      {"textstate.pdf", "/F1 10 Tf (A) Tj (A) ' 1 2 (A) \"", 0, 0},
      {"textstate.pdf", "BT /F1 10 Tf 50 Tz (A) Tj ET", 3.335, 0},
      {"textstate.pdf", "BT /F1 10 Tf 2 Tc (AA) Tj ET", 17.34, 0},
      // Word spacing on code 32 only, and not on a two-byte 0x0020.
      {"textstate.pdf", "BT /F1 10 Tf 10 Tw (A A) Tj ET", 26.12, 0},
      {"textstate.pdf", "BT /F2 10 Tf 10 Tw <0020> Tj ET", 5.84, 0},
      // TJ numbers move against the writing direction, scaled by Tz.
      {"textstate.pdf", "BT /F1 10 Tf [(A) -1000] TJ ET", 16.67, 0},
      {"textstate.pdf", "BT /F1 10 Tf 50 Tz [(A) -1000] TJ ET", 8.335, 0},
      // TJ leaves the line matrix: T* starts from the line start.
      {"textstate.pdf", "BT /F1 10 Tf 12 TL 5 5 Td [(A) 500 (A)] TJ T* ET", 5, -7},
      {"textstate.pdf", "BT /F1 10 Tf 12 TL (A) ' ET", 6.67, -12},
      {"textstate.pdf", "BT /F1 10 Tf 12 TL 3 1 (A A) \" ET", 6.67 * 2 + 2.78 + 3 + 3, -12},
      // Sizes that draw nothing still advance by what is finite.
      {"textstate.pdf", "BT /F1 0 Tf (AAA) Tj ET", 0, 0},
      {"textstate.pdf", "BT /F1 0 Tf 1 Tc (AAA) Tj ET", 3, 0},
      {"textstate.pdf", "BT /F1 10 Tf 0 Tz (AAA) Tj ET", 0, 0},
      {"textstate.pdf", "BT /F1 10 Tf 0 0 0 0 5 5 Tm (AAA) Tj ET", 5, 5},
      // Vertical writing moves down, and Tz does not change it.
      {"vertical.pdf", "BT /V 10 Tf <0001> Tj ET", 0, -10},
      {"vertical.pdf", "BT /V 10 Tf 50 Tz 1 Tc <0001> Tj ET", 0, -9},
  };
  RenderOptions outlines;
  outlines.GlyphBitmaps = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    Open(c.fixture, c.content, outlines);
    Draw(36);
    const Matrix& m = renderer_->TextMatrix;
    EXPECT_NEAR(m.e, c.e, 0.02);
    EXPECT_NEAR(m.f, c.f, 0.02);
    EXPECT_TRUE(m.IsFinite());
  }
}

// Type 3 glyphs are entered and left in pairs, also the ones the nesting guard refuses (a
// glyph that shows its own font, a chain of 100 fonts each showing the next).
TEST_F(TextRenderTest, Type3GlyphsStayBalancedAndBounded) {
  for (const char* fixture : {"type3-features.pdf", "type3-hostile.pdf", "ps-type3.pdf"}) {
    SCOPED_TRACE(fixture);
    Open(fixture);
    GlyphMonitor monitor;
    Draw(72, &monitor);
    EXPECT_GT(monitor.Entered, 0);
    EXPECT_EQ(monitor.Entered, monitor.Exited);
    EXPECT_EQ(monitor.Depth, 0);
    EXPECT_LE(monitor.Deepest, 33);
    // The renderer's state is as before the glyphs.
    EXPECT_EQ(renderer_->StateStack.size(), 0u);
    EXPECT_FALSE(renderer_->InTextObject);
  }
}

// Unbalanced q inside a glyph does not leak: the state after the string equals the state
// before it.
TEST_F(TextRenderTest, Type3GlyphLeavesTheStateAsBefore) {
  Open("type3-features.pdf", "1 0 0 1 7 9 cm BT /T 40 Tf (C) Tj ET");
  Draw(72);
  const Matrix& ctm = renderer_->State.CTM;
  EXPECT_DOUBLE_EQ(ctm.e, 7.0);
  EXPECT_DOUBLE_EQ(ctm.f, 9.0);
  EXPECT_EQ(renderer_->StateStack.size(), 0u);
}

// Strings in a font no helper can be made for are skipped and counted; the page renders.
TEST_F(TextRenderTest, UnusableFontsAreSkippedAndCounted) {
  RenderOptions outlines;
  outlines.GlyphBitmaps = false;
  Open("broken-fontfile2.pdf", std::string(), outlines);
  EXPECT_NO_THROW(Draw(72));
  // The Type 0 font without a descendant: one Tj string and the TJ's two strings.
  EXPECT_GE(TextDrawingOf(*renderer_).SkippedStrings, 3u);
}

// ---- pixels ----

using Velmora::Testing::Psnr;
using Velmora::Testing::Raster;
using Velmora::Testing::RasterKind;
using Velmora::Testing::RenderDocument;

bool HavePeers() { return Velmora::Testing::HaveTool("pdftoppm") && Velmora::Testing::HaveTool("mutool"); }

RenderOptions WithGlyphBitmaps(bool on) {
  RenderOptions options;
  options.GlyphBitmaps = on;
  return options;
}

// The number of pixels in the rectangle [x0, x1) × [y0, y1) (rows from the top) whose RGB is
// within 60 of `rgb` in every channel.
int CountNear(const Raster& raster, int x0, int y0, int x1, int y1, const int (&rgb)[3]) {
  int count = 0;
  for (int y = std::max(y0, 0); y < std::min(y1, raster.Height); ++y) {
    for (int x = std::max(x0, 0); x < std::min(x1, raster.Width); ++x) {
      const std::uint8_t* p = raster.Pixel(x, y);
      bool near = true;
      for (int c = 0; c < 3; ++c) near = near && std::abs(int(p[c]) - rgb[c]) <= 60;
      count += near;
    }
  }
  return count;
}

const int kWhite[3] = {255, 255, 255};
const int kBlack[3] = {0, 0, 0};
const int kRed[3] = {255, 0, 0};
const int kGreen[3] = {0, 255, 0};
const int kBlue[3] = {0, 0, 255};

// The text fixtures drawn RGB at 72 and 150 dpi, with glyph bitmaps on and off, against
// pdftoppm: no further from it than mutool is, less an allowance by the kind of font (the
// stand-ins for the non-embedded standard fonts have the peers' metrics but other shapes).
// QUARLIN_RENDER_REPORT=1 prints the figures.
TEST(TextPixelsTest, FixturesAreAsCloseToPopplerAsMupdfIs) {
  if (!HavePeers()) GTEST_SKIP() << "pdftoppm or mutool missing";
  struct Case {
    const char* fixture;
    double allowance;
    // A rectangle of the page (points, x1 y1 x2 y2) left out of the comparison, where the
    // peers knowingly differ; empty when x2 <= x1.
    double skip[4];
  };
  const Case cases[] = {
      // Embedded fonts: TrueType subsets (simple and Identity-H/V), Type 1, CFF, Type 3.
      {"writer-dense.pdf", 3, {}},
      {"writer-cjk.pdf", 3, {}},
      {"writer-cjk-noto.pdf", 3, {}},
      {"ps-type1.pdf", 3, {}},
      {"ps-cff.pdf", 3, {}},
      {"ps-type3.pdf", 3, {}},
      {"cjk-identity-h.pdf", 3, {}},
      {"vertical.pdf", 3, {}},
      {"subsets-gid3.pdf", 3, {}},
      // Its "none" is shown in Tr 7 but the mode is 0 again at ET, so we do not clip the
      // square filled after it; the peers clip to whatever was shown in modes 4 to 7.
      {"textstate.pdf", 3, {355, 515, 385, 545}},
      // Non-embedded: Helvetica, Times and Courier by stand-ins; Symbol and ZapfDingbats.
      {"standard.pdf", 6, {}},
      {"symbol.pdf", 3, {}},
  };
  // Copies the pixels of `from` in the page rectangle `skip` into `to`.
  const auto same = [](Raster& to, const Raster& from, const double (&skip)[4], double dpi) {
    if (!(skip[2] > skip[0])) return;
    const double scale = dpi / 72;
    const int pageHeight = static_cast<int>(std::ceil(792 * scale));
    for (int y = static_cast<int>(pageHeight - skip[3] * scale); y < pageHeight - skip[1] * scale; ++y) {
      for (int x = static_cast<int>(skip[0] * scale); x < skip[2] * scale; ++x) {
        if (x >= to.Width || y >= to.Height || x >= from.Width || y >= from.Height) continue;
        std::copy_n(from.Pixel(x, y), to.Channels,
                    to.Pixels.data() + (static_cast<std::size_t>(y) * to.Width + x) * to.Channels);
      }
    }
  };
  const bool report = std::getenv("QUARLIN_RENDER_REPORT") != nullptr;
  for (const Case& c : cases) {
    const std::string path = kText + c.fixture;
    RenderDocument document(path);
    ASSERT_TRUE(document.Opened()) << c.fixture << ": " << document.Problem();
    for (const double dpi : {72.0, 150.0}) {
      const Raster poppler = Velmora::Testing::RenderWithPoppler(path, 1, dpi, RasterKind::Rgb);
      Raster mupdf = Velmora::Testing::RenderWithMupdf(path, 1, dpi, RasterKind::Rgb);
      ASSERT_FALSE(poppler.Empty() || mupdf.Empty()) << c.fixture;
      same(mupdf, poppler, c.skip, dpi);
      const double yardstick = Psnr(mupdf, poppler);
      for (const bool bitmaps : {true, false}) {
        Raster ours = document.Render(1, dpi, RasterKind::Rgb, 0, WithGlyphBitmaps(bitmaps));
        ASSERT_FALSE(ours.Empty()) << c.fixture << ": " << document.Problem();
        same(ours, poppler, c.skip, dpi);
        const double psnr = Psnr(ours, poppler);
        std::ostringstream where;
        where << c.fixture << " " << dpi << " dpi, glyph bitmaps " << (bitmaps ? "on" : "off") << ": ours "
              << psnr << " dB, mutool " << yardstick << " dB";
        EXPECT_GE(psnr, yardstick - c.allowance) << where.str();
        if (report) std::printf("%s\n", where.str().c_str());
      }
    }
  }
}

// Small glyphs drawn as bitmaps sit on the pixel grid as in pdftoppm: the baseline on the row
// at or above it, the origin on the quarter pixel at or left of it, or on the whole pixel for
// faces whose box is more than 49 rows high (Liberation Sans from 37.8 px). gridplaced.pdf
// has lines at every quarter of a pixel across and at baselines between rows; glyphs of
// whole-pixel sizes come out identical to pdftoppm's, and the others differ only where
// FreeType scales them a little differently. Placed exactly, the page stays near 22 dB.
TEST(TextPixelsTest, BitmapGlyphsSitOnThePixelGrid) {
  if (!Velmora::Testing::HaveTool("pdftoppm")) GTEST_SKIP() << "pdftoppm missing";
  const std::string path = kText + "gridplaced.pdf";
  RenderDocument document(path);
  ASSERT_TRUE(document.Opened()) << document.Problem();
  const Raster poppler = Velmora::Testing::RenderWithPoppler(path, 1, 72, RasterKind::Rgb);
  const Raster ours = document.Render(1, 72, RasterKind::Rgb, 0, WithGlyphBitmaps(true));
  ASSERT_FALSE(poppler.Empty() || ours.Empty()) << document.Problem();
  EXPECT_GE(Psnr(ours, poppler), 50.0);
}

// Outlines placed by translation and outlines keyed on their position give the same page.
TEST_F(TextRenderTest, PlacingOutlinesByTranslationKeepsThePixels) {
  for (const char* fixture : {"writer-dense.pdf", "cjk-identity-h.pdf"}) {
    SCOPED_TRACE(fixture);
    Raster pages[2];
    for (const bool place : {true, false}) {
      Open(fixture, std::string(), WithGlyphBitmaps(false));
      TextDrawingOf(*renderer_).PlaceByTranslation = place;
      Draw(150);
      Raster& page = pages[place ? 0 : 1];
      page.Width = width_;
      page.Height = height_;
      page.Channels = 3;
      page.Pixels = pixels_;
    }
    EXPECT_GE(Psnr(pages[0], pages[1]), 45.0);
    EXPECT_LT(CountNear(pages[0], 0, 0, pages[0].Width, pages[0].Height, kWhite), pages[0].Width * pages[0].Height);
  }
}

// Content drawn on a 612 × 792 point page at 72 dpi over the resources of a fixture's page.
Raster DrawOver(RenderDocument& document, const std::string& content, bool bitmaps = false) {
  return Velmora::Testing::RenderContent(document.GetCore(), content, 612, 792, RasterKind::Rgb, document.PageResources(1), 0,
                                WithGlyphBitmaps(bitmaps));
}

// Tr 7 adds the glyphs to the clip at ET: a later fill paints only inside them, as if the
// text had been filled in that colour, also when a later Tr of the same text object chose a
// mode that does not clip.
TEST(TextPixelsTest, InvisibleTextClipsALaterFill) {
  RenderDocument document(kText + "textstate.pdf");
  ASSERT_TRUE(document.Opened()) << document.Problem();
  const Raster clipped = DrawOver(document, "BT /F1 60 Tf 7 Tr 40 400 Td (CLIP) Tj ET 1 0 0 rg 0 0 612 792 re f");
  const Raster filled = DrawOver(document, "1 0 0 rg BT /F1 60 Tf 40 400 Td (CLIP) Tj ET");
  ASSERT_FALSE(clipped.Empty() || filled.Empty()) << document.Problem();
  const int red = CountNear(filled, 0, 0, 612, 792, kRed);
  EXPECT_GT(red, 1000);
  EXPECT_NEAR(CountNear(clipped, 0, 0, 612, 792, kRed), red, red / 20);
  EXPECT_GE(Psnr(clipped, filled), 30.0);
  const Raster later =
      DrawOver(document, "BT /F1 60 Tf 7 Tr 40 400 Td (CLIP) Tj 0 Tr ET 1 0 0 rg 0 0 612 792 re f");
  EXPECT_NEAR(CountNear(later, 0, 0, 612, 792, kRed), red, red / 20);
  // No glyph shown under a clipping mode: no clip, the fill covers the page.
  const Raster unclipped =
      DrawOver(document, "BT /F1 60 Tf 40 400 Td (CLIP) Tj ET 1 0 0 rg 0 0 612 792 re f");
  EXPECT_EQ(CountNear(unclipped, 0, 0, 612, 792, kRed), 612 * 792);
}

// Glyphs under one clip and then another, as bitmaps and as outlines: each half of the page
// is what that clip alone gives, so that what is kept of the first clip never serves the second.
TEST(TextPixelsTest, GlyphsUnderSuccessiveClipsTakeTheClipInForce) {
  RenderDocument document(kText + "textstate.pdf");
  ASSERT_TRUE(document.Opened()) << document.Problem();
  const std::string text = "BT /F1 12 Tf 150 400 Td (CLIP CLIP CLIP CLIP) Tj ET";
  const std::string left = "q 0 0 200 792 re W n " + text + " Q ";
  const std::string right = "q 200 0 412 792 re W n " + text + " Q ";
  for (const bool bitmaps : {true, false}) {
    SCOPED_TRACE(bitmaps ? "bitmaps" : "outlines");
    const Raster both = DrawOver(document, left + right, bitmaps);
    const Raster leftOnly = DrawOver(document, left, bitmaps);
    const Raster rightOnly = DrawOver(document, right, bitmaps);
    ASSERT_FALSE(both.Empty() || leftOnly.Empty() || rightOnly.Empty()) << document.Problem();
    EXPECT_GT(CountNear(leftOnly, 0, 0, 200, 792, kBlack), 20);
    EXPECT_GT(CountNear(rightOnly, 200, 0, 612, 792, kBlack), 20);
    int differing = 0;
    for (int y = 0; y < both.Height; ++y)
      for (int x = 0; x < both.Width; ++x) {
        const Raster& alone = x < 200 ? leftOnly : rightOnly;
        differing += std::memcmp(both.Pixel(x, y), alone.Pixel(x, y), 3) != 0;
      }
    EXPECT_EQ(differing, 0);
  }
}

// Glyph bitmaps above, across, between and below the bands of a clip whose edges lie on
// pixel edges: each pixel is the unclipped glyphs' inside a band and white outside, wherever
// the glyph starts relative to the clip's rows. (Outlines are clipped as paths, whose cut
// edges are not pixel-exact.)
TEST(TextPixelsTest, GlyphsUnderABandedClipKeepTheirRowsInsideTheBands) {
  RenderDocument document(kText + "textstate.pdf");
  ASSERT_TRUE(document.Opened()) << document.Problem();
  std::string text = "BT /F1 14 Tf";
  for (const int y : {100, 296, 366, 374, 430, 496, 600, 780}) text += " 1 0 0 1 40 " + std::to_string(y) + " Tm (Clip CLIP gyp) Tj";
  text += " ET";
  const std::string bands = "0 0 612 300 re 0 360 612 20 re 0 500 612 292 re W n ";
  const auto inside = [](int row) {  // device rows from the top
    const int y = 792 - row;        // the pixel spans y - 1 .. y in user space
    return (y >= 1 && y <= 300) || (y >= 361 && y <= 380) || (y >= 501 && y <= 792);
  };
  const Raster clipped = DrawOver(document, "q " + bands + text + " Q", true);
  const Raster plain = DrawOver(document, text, true);
  ASSERT_FALSE(clipped.Empty() || plain.Empty()) << document.Problem();
  int inked = 0, differing = 0;
  for (int y = 0; y < plain.Height; ++y)
    for (int x = 0; x < plain.Width; ++x) {
      static const std::uint8_t kWhite[3] = {255, 255, 255};
      const std::uint8_t* want = inside(y) ? plain.Pixel(x, y) : kWhite;
      differing += std::memcmp(clipped.Pixel(x, y), want, 3) != 0;
      inked += inside(y) && plain.Pixel(x, y)[0] < 128;
    }
  EXPECT_GT(inked, 500);
  EXPECT_EQ(differing, 0);
}

// type3-features.pdf's font T: A starts with d0 and paints red itself; B starts with d1 and
// its green is ignored; C pushes two states it never pops, scales by half and paints red.
TEST(TextPixelsTest, Type3GlyphColoursAndState) {
  RenderDocument document(kText + "type3-features.pdf");
  ASSERT_TRUE(document.Opened()) << document.Problem();
  // A d1 glyph paints in the colour in force at the Tj; a d0 glyph in its own.
  const Raster shown = DrawOver(document, "0 0 1 rg BT /T 100 Tf 100 400 Td (AB) Tj ET");
  ASSERT_FALSE(shown.Empty()) << document.Problem();
  // Glyph A covers x 110..170, y (from the top) 322..392; B's triangle is in 210..280.
  EXPECT_GT(CountNear(shown, 110, 322, 170, 392, kRed), 3000);
  EXPECT_GT(CountNear(shown, 210, 340, 280, 392, kBlue), 1000);
  EXPECT_EQ(CountNear(shown, 0, 0, 612, 792, kGreen), 0);
  // After a glyph that leaves states pushed, a fill has the colour and the matrix of before
  // the string: black, full size, where it was asked for.
  const Raster after = DrawOver(document, "BT /T 100 Tf 100 400 Td (C) Tj ET 300 100 100 100 re f");
  ASSERT_FALSE(after.Empty()) << document.Problem();
  EXPECT_GE(CountNear(after, 300, 592, 400, 692, kBlack), 99 * 99);
  EXPECT_EQ(CountNear(after, 0, 592, 300, 792, kBlack), 0);
  // C's square at half size: x 105..140, y (from the top) 357..392.
  EXPECT_GT(CountNear(after, 105, 357, 140, 392, kRed), 1000);
}

// pdfrender's trace shows every Type 3 glyph entered and left in turn.
TEST(TextPixelsTest, TraceShowsBalancedType3Glyphs) {
  Velmora::Testing::ScratchFolder scratch;
  int status = -1;
  const std::string out = Velmora::Testing::RunCommand(Velmora::Testing::ShellQuote(QUARLIN_PDFRENDER) + " -trace -r 36 -f 1 -l 1 " +
                                                  Velmora::Testing::ShellQuote(kText + "ps-type3.pdf") + " " +
                                                  Velmora::Testing::ShellQuote(scratch.Slash() + "p"),
                                              &status);
  EXPECT_EQ(status, 0);
  std::istringstream lines(out);
  std::string line;
  int depth = 0;
  int entered = 0;
  while (std::getline(lines, line)) {
    if (line == "ENTER_T3") {
      ++entered;
      EXPECT_EQ(++depth, 1);
    } else if (line == "EXIT_T3") {
      EXPECT_EQ(--depth, 0);
    }
  }
  EXPECT_EQ(depth, 0);
  // ABCCBA, fifteen glyphs and CAB.
  EXPECT_EQ(entered, 24);
}

// subsets-gid3.pdf shows glyph 3 of two subsets at the same size and place (moved only by
// the CTM): each band matches pdftoppm's, and the two fonts' bands differ.
TEST(TextPixelsTest, SubsetsWithTheSameGlyphIndexDrawTheirOwnGlyphs) {
  if (!HavePeers()) GTEST_SKIP() << "pdftoppm or mutool missing";
  const std::string path = kText + "subsets-gid3.pdf";
  RenderDocument document(path);
  ASSERT_TRUE(document.Opened()) << document.Problem();
  const Raster poppler = Velmora::Testing::RenderWithPoppler(path, 1, 72, RasterKind::Rgb);
  ASSERT_FALSE(poppler.Empty());
  // The bands (rows from the top) of the three lines, the text's baseline at 192, 392, 592.
  auto band = [](const Raster& page, int top) {
    Raster out;
    out.Width = page.Width;
    out.Height = 80;
    out.Channels = 3;
    out.Pixels.assign(page.Pixels.begin() + std::ptrdiff_t(top) * page.Width * 3,
                      page.Pixels.begin() + std::ptrdiff_t(top + 80) * page.Width * 3);
    return out;
  };
  for (const bool bitmaps : {true, false}) {
    const Raster ours = document.Render(1, 72, RasterKind::Rgb, 0, WithGlyphBitmaps(bitmaps));
    ASSERT_FALSE(ours.Empty()) << document.Problem();
    for (const int top : {130, 330, 530}) EXPECT_GE(Psnr(band(ours, top), band(poppler, top)), 25.0) << top;
    EXPECT_LT(Psnr(band(ours, 130), band(ours, 330)), 20.0);
    EXPECT_GE(Psnr(band(ours, 130), band(ours, 530)), 40.0);
  }
}

// Size 0, a singular Tm and Tz 0 draw nothing; the text after each lands where the advances
// put it, as pdftoppm draws it.
TEST(TextPixelsTest, DegenerateSizesDrawNothingAndTheNextTextLandsRight) {
  RenderDocument document(kText + "degenerate.pdf");
  ASSERT_TRUE(document.Opened()) << document.Problem();
  struct Case {
    const char* content;
    const char* expected;
  };
  const Case cases[] = {
      {"BT /F1 0 Tf 40 400 Td (size zero) Tj /F1 20 Tf (after) Tj ET", "BT /F1 20 Tf 40 400 Td (after) Tj ET"},
      {"BT /F1 20 Tf 0 0 0 0 40 400 Tm (singular) Tj 1 0 0 1 40 400 Tm (after) Tj ET",
       "BT /F1 20 Tf 40 400 Td (after) Tj ET"},
      {"BT /F1 20 Tf 40 400 Td 0 Tz (zero Tz) Tj 100 Tz (after) Tj ET", "BT /F1 20 Tf 40 400 Td (after) Tj ET"},
      // Size 0 with character spacing still moves by the spacing: 3 points a code.
      {"BT /F1 0 Tf 3 Tc 40 400 Td (abcdefghij) Tj /F1 20 Tf 0 Tc (after) Tj ET",
       "BT /F1 20 Tf 70 400 Td (after) Tj ET"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    const Raster ours = DrawOver(document, c.content);
    const Raster expected = DrawOver(document, c.expected);
    ASSERT_FALSE(ours.Empty() || expected.Empty()) << document.Problem();
    EXPECT_GT(CountNear(expected, 0, 0, 612, 792, kBlack), 100);
    EXPECT_EQ(Psnr(ours, expected), std::numeric_limits<double>::infinity());
  }
}

// A page whose one font has a damaged program and names no installed font, and another
// font no helper can be made for: the good text renders as pdftoppm draws it, and the
// renderer counts the strings it left out.
TEST_F(TextRenderTest, BrokenFontLeavesTheRestOfThePage) {
  Open("broken-fontfile2.pdf", std::string(), WithGlyphBitmaps(false));
  Draw(72);
  EXPECT_GE(renderer_->SkippedObjects, 3u);
  EXPECT_EQ(renderer_->SkippedObjects, TextDrawingOf(*renderer_).SkippedStrings);
  // The good lines (baselines 700 and 580: rows 92 and 212 from the top) have ink.
  Raster page;
  page.Width = width_;
  page.Height = height_;
  page.Channels = 3;
  page.Pixels = pixels_;
  EXPECT_GT(CountNear(page, 0, 72, width_, 97, kBlack), 200);
  EXPECT_GT(CountNear(page, 0, 192, width_, 217, kBlack), 200);
  // Rendering again starts the count again.
  Draw(72);
  EXPECT_EQ(renderer_->SkippedObjects, TextDrawingOf(*renderer_).SkippedStrings / 2);
}

const std::string kBadEntries = std::string(QUARLIN_TEST_DATA_DIR) + "/badentries/";

// The fixtures of one bad entry each (tests/fixtures/make_badentries.py) draw as pdftoppm
// draws them, by rendercompare's verdict: the entry costs itself alone, never the page.
TEST(BadEntryPixelsTest, FixturesDrawAsPopplerDoes) {
  if (!HavePeers()) GTEST_SKIP() << "pdftoppm or mutool missing";
  std::string files;
  for (const char* name :
       {"ref-comment.pdf", "nametree-badpairs.pdf", "appearance-states.pdf", "dates-bad.pdf",
        "title-lang.pdf", "form-nowidget.pdf", "pagetree-selfkid.pdf", "contents-missing.pdf",
        "inlineimage-bad.pdf", "sc-count.pdf", "truetype-uni.pdf", "symbolname.pdf", "encrypt-number.pdf"})
    files += " " + Velmora::Testing::ShellQuote(kBadEntries + name);
  int status = -1;
  const std::string compared = Velmora::Testing::RunCommand(
      "PDFRENDER=" + Velmora::Testing::ShellQuote(QUARLIN_PDFRENDER) + " " +
          Velmora::Testing::ShellQuote(std::string(QUARLIN_SOURCE_DIR) + "/tests/tools/rendercompare") +
          " -r 72" + files + " 2>&1",
      &status);
  EXPECT_EQ(status, 0) << compared;
  EXPECT_NE(compared.find("pages=14 "), std::string::npos) << compared;
}

// type3-modes.pdf, 200 x 100: two d1 glyphs (red squares in their procedure) shown in blue at
// (10, 55), the same two under Tr 3 after them, then "CLIP" under Tr 7 with 0 Tr before its
// ET and a red fill of the lower half.
TEST(BadEntryPixelsTest, Type3ModesAndALaterNonClippingTr) {
  RenderDocument document(kBadEntries + "type3-modes.pdf");
  ASSERT_TRUE(document.Opened()) << document.Problem();
  const Raster r = document.Render(1, 72, RasterKind::Rgb);
  ASSERT_FALSE(r.Empty()) << document.Problem();
  // A d1 glyph paints in the text's colour; invisible glyphs paint nothing.
  EXPECT_GT(CountNear(r, 10, 21, 64, 45, kBlue), 2 * 20 * 20);
  EXPECT_EQ(CountNear(r, 0, 0, 200, 50, kRed), 0);
  EXPECT_EQ(CountNear(r, 66, 0, 200, 50, kBlue), 0);
  // The fill shows only inside the glyphs of "CLIP".
  const int red = CountNear(r, 0, 50, 200, 100, kRed);
  EXPECT_GT(red, 300);
  EXPECT_LT(red, 200 * 50 / 3);
}

}  // namespace
}  // namespace Velmora::Mosk::DAL::Rendering
