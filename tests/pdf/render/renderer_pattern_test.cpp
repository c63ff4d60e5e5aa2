// Tiling patterns drawn by the renderer from the fixtures of
// tests/fixtures/make_patterns_render.sh: ghostscript's makepattern pages (coloured,
// uncoloured, overlapping cells, a turned pattern, hatches) against pdftoppm with mutool as
// the yardstick, the hand-written cases (uncoloured colour across q ... Q, extra Q in the
// cell, a pattern inside a form, a pending clip, overlapping cells) at chosen pixels, and
// hostile patterns (steps of 0, 1e-6 and NaN, a pattern painting with itself, a pattern
// inside another's cells); the renderer's alpha mask, which has bytes only while a
// pattern's cells are drawn and otherwise reads as AGG's mask over bytes of 255; and image
// masks painted with a pattern fill (coloured and uncoloured tiling patterns, a shading
// pattern) against pdftoppm.
#include <agg_alpha_mask_u8.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "pdf/content/operators.h"
#include "pdf/core/core.h"
#include "pdf/core/pagetree.h"
#include "pdf/io/file.h"
#include "pdf/io/stringbuffer.h"
#include "pdf/library/startup.h"
#include "pdf/render/pixarray.h"
#include "pdf/render/renderer.h"
#include "pdf/typed/dictionarycatalog.h"
#include "pdf/typed/dictionarypage.h"
#include "pdf/typed/dictionarypagetreenode.h"
#include "pdf/typed/rectangle.h"
#include "pdf/typed/resources/dictionaryresource.h"
#include "pdf/typed/resources/streampatterntype1.h"
#include "pdf/typed/stream.h"
#include "tests/common/scratchfolder.h"
#include "tests/common/toolrunner.h"
#include "tests/pdf/cos/documenttestutil.h"
#include "tests/pdf/render/renderertestutil.h"
#include "tests/pdf/render/renderfixture.h"
#include "tests/pdf/render/rendertestkit.h"

namespace Velmora::Mosk::DAL::Rendering {
namespace {

namespace fs = std::filesystem;
using Velmora::Testing::Psnr;
using Velmora::Testing::Raster;
using Velmora::Testing::RasterKind;

const fs::path kPatterns = fs::path(QUARLIN_TEST_DATA_DIR) / "render/patterns";

// Mean absolute difference per channel of two rasters of one size over the pixel box
// [x1, x2) x [y1, y2) (top-left origin), both first averaged over windows of k x k pixels
// lying inside the box. With k a multiple of the pattern's period on the page the averages
// do not depend on where the cells start: renderers place pattern cells up to a pixel apart
// (pdftoppm and mutool differ by one as well), which on patterns of one-pixel detail would
// otherwise swamp every other difference.
double WindowedMeanAbsDifference(const Raster& a, const Raster& b, int x1, int y1, int x2, int y2, int k) {
  if (a.Channels != b.Channels || a.Width != b.Width || a.Height != b.Height || k < 1) return 255;
  const int channels = a.Channels;
  const int w = x2 - x1, h = y2 - y1;
  if (w < k || h < k) return 255;
  // Summed-area tables of both rasters over the box, one per channel.
  const auto table = [&](const Raster& r) {
    std::vector<double> sums(std::size_t(w + 1) * (h + 1) * channels, 0.0);
    const auto at = [&](int x, int y, int c) -> double& {
      return sums[(std::size_t(y) * (w + 1) + x) * channels + c];
    };
    for (int y = 1; y <= h; ++y)
      for (int x = 1; x <= w; ++x)
        for (int c = 0; c < channels; ++c)
          at(x, y, c) = r.Pixel(x1 + x - 1, y1 + y - 1)[c] + at(x - 1, y, c) + at(x, y - 1, c) - at(x - 1, y - 1, c);
    return sums;
  };
  const std::vector<double> sa = table(a), sb = table(b);
  const auto window = [&](const std::vector<double>& t, int x, int y, int c) {
    const auto v = [&](int xx, int yy) { return t[(std::size_t(yy) * (w + 1) + xx) * channels + c]; };
    return (v(x + k, y + k) - v(x, y + k) - v(x + k, y) + v(x, y)) / (double(k) * k);
  };
  double sum = 0;
  std::size_t count = 0;
  for (int y = 0; y + k <= h; ++y)
    for (int x = 0; x + k <= w; ++x)
      for (int c = 0; c < channels; ++c, ++count) sum += std::fabs(window(sa, x, y, c) - window(sb, x, y, c));
  return sum / double(count);
}

// The RGB of the pixel at (x, y) as one number 0xRRGGBB.
std::uint32_t PatternRgb(const Raster& r, int x, int y) {
  const std::uint8_t* p = r.Pixel(x, y);
  return std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2];
}

class RendererPatternTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(Initialize({QUARLIN_DATA_DIR}, Velmora::Testing::SharedScratch(), nullptr, 1, 3, 6, true).IsEmpty()); }
  void TearDown() override {
    pages_.clear();
    core_.reset();
    while (UnInitialize().IsEmpty()) {
    }
  }

  void Open(const std::string& file) {
    pages_.clear();
    core_.reset();
    auto stream = std::make_shared<IO::File>((kPatterns / file).string(), false, true);
    core_ = std::make_shared<Core>(stream, nullptr, DocumentOptions{});
    CollectPageObjs(core_->GetCatalog()->Pages, pages_);
  }

  // Page `index` (from 1) drawn at `dpi` over its media box; `skipped` receives the
  // renderer's count of skipped objects; `watch`, when given, is called with the renderer
  // as each operator (the page's and the cells') comes up.
  using Watch = std::function<void(const Renderer&, const Sarn::Content::Operator&)>;
  Raster Render(int index, double dpi, RasterKind kind, std::uint64_t* skipped = nullptr, const Watch& watch = {}) {
    const auto& page = pages_.at(static_cast<std::size_t>(index - 1));
    const Sarn::Rectangle& box = *page->MediaBox;
    const double x1 = box.LLx.ToDouble(), y1 = box.LLy.ToDouble(), x2 = box.URx.ToDouble(), y2 = box.URy.ToDouble();
    Raster raster;
    raster.Width = static_cast<int>(std::ceil((x2 - x1) * dpi / 72 - 1e-6));
    raster.Height = static_cast<int>(std::ceil((y2 - y1) * dpi / 72 - 1e-6));
    raster.Channels = kind == RasterKind::Gray ? 1 : kind == RasterKind::Rgb ? 3 : 4;
    raster.Pixels.assign(std::size_t(raster.Width) * raster.Height * raster.Channels, 0);
    String content;
    if (page->Contents_Stream.IsNotNull()) content = page->Contents_Stream->Data;
    Sarn::Content::Operators operators(COS::EncodingSettings{}, 7);
    operators.Load(std::make_shared<IO::ConstStringBuffer>(&content));
    Renderer renderer(&operators, {}, core_, page->Resources);
    const std::int32_t format = kind == RasterKind::Gray ? kFormatGray : kind == RasterKind::Rgb ? kFormatRgb
                                                                                              : kFormatCmyk;
    const std::int32_t profile = format == kFormatGray ? 1 : format == kFormatRgb ? 3 : 6;
    PixArray pix(raster.Pixels.data(), raster.Width, raster.Height, format, profile, {}, nullptr, nullptr,
                 -raster.Width * raster.Channels);
    const double area[4] = {x1, x2, y1, y2};
    if (watch) {
      Testing::RecordingMonitor monitor;
      monitor.onOperator = [&](const Sarn::Content::Operator& op) { watch(renderer, op); };
      renderer.RenderWithMonitor(pix, area, area, 0, 2, &monitor, 0);
    } else {
      renderer.Render(pix, area, area, 0, 2, {}, 0);
    }
    if (skipped) *skipped = renderer.SkippedObjects;
    return raster;
  }

  // The tiling pattern named `name` in page `index`'s resources.
  Sarn::SwapablePtr<Sarn::Stream_Pattern_Type1> Pattern(int index, const char* name) {
    const auto& resources = pages_.at(static_cast<std::size_t>(index - 1))->Resources;
    if (resources.IsNull()) return {};
    const auto found = resources->Pattern.First.find(std::string_view(name));
    return found == resources->Pattern.First.end() ? Sarn::SwapablePtr<Sarn::Stream_Pattern_Type1>{}
                                                   : found->second;
  }

  std::shared_ptr<Core> core_;
  std::vector<Sarn::SwapablePtr<Sarn::Dictionary_Page>> pages_;
};

// Whole pages in RGB against pdftoppm at rendercompare's bar, and inside the patterned
// shapes (boxes in pixels at 72 dpi, with a window of about one or two periods of the
// pattern) a mean difference below 6 levels a channel. (The pages are in RGB colours, whose
// conversion to gray is not what this test is about.)
TEST_F(RendererPatternTest, MakepatternPagesAgreeWithPoppler) {
  if (!Velmora::Testing::HaveTool("pdftoppm") || !Velmora::Testing::HaveTool("mutool"))
    GTEST_SKIP() << "pdftoppm or mutool not installed";
  struct Box {
    int x1, y1, x2, y2, window;
  };
  struct Case {
    const char* file;
    int page;
    std::vector<Box> areas;
  };
  const Case cases[] = {
      {"tiling.pdf", 1, {{20, 20, 140, 140, 20}, {160, 20, 280, 140, 12}, {45, 185, 115, 255, 24},
                         {160, 160, 280, 280, 10}}},
      {"hatch.pdf", 1, {{20, 30, 130, 140, 17}, {150, 30, 260, 140, 23}, {309, 54, 371, 116, 17},
                        {170, 160, 380, 280, 16}}},
      {"cases.pdf", 1, {{20, 20, 180, 180, 10}}},
      {"cases.pdf", 3, {{105, 35, 165, 95, 10}}},
      {"cases.pdf", 5, {{20, 20, 180, 180, 10}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " page " + std::to_string(c.page));
    Open(c.file);
    const Raster ours = Render(c.page, 72, RasterKind::Rgb);
    const Raster poppler = Velmora::Testing::RenderWithPoppler(kPatterns / c.file, c.page, 72, RasterKind::Rgb);
    const Raster mupdf = Velmora::Testing::RenderWithMupdf(kPatterns / c.file, c.page, 72, RasterKind::Rgb);
    ASSERT_FALSE(poppler.Empty());
    ASSERT_FALSE(mupdf.Empty());
    const double yardstick = Psnr(mupdf, poppler);
    EXPECT_GE(Psnr(ours, poppler), std::min(yardstick, 40.0) - 3) << "mutool " << yardstick;
    for (const Box& b : c.areas) {
      EXPECT_LT(WindowedMeanAbsDifference(ours, poppler, b.x1, b.y1, b.x2, b.y2, b.window), 6.0)
          << "box " << b.x1 << "," << b.y1 << " " << b.x2 << "," << b.y2;
    }
  }
}

TEST_F(RendererPatternTest, HandWrittenCases) {
  Open("cases.pdf");
  ASSERT_EQ(pages_.size(), 5u);
  // Device pixel (x, y) of the point (px, py) at 72 dpi on the 200-point pages.
  const auto at = [](const Raster& r, double px, double py) { return PatternRgb(r, int(px), int(200 - py)); };
  {
    // Uncoloured: the square drawn inside q ... Q (with its own, ignored, red) and the one
    // after it are both in the pattern's colour; the gaps stay white.
    const Raster r = Render(1, 72, RasterKind::Rgb);
    EXPECT_EQ(at(r, 22.5, 22.5), 0x0080FFu);
    EXPECT_EQ(at(r, 27.5, 27.5), 0x0080FFu);
    EXPECT_EQ(at(r, 27.5, 22.5), 0xFFFFFFu);
    EXPECT_EQ(at(r, 10, 10), 0xFFFFFFu);  // outside the filled rectangle
  }
  {
    // Extra Q in the cell neither move the cells nor undo the page's q: the red squares
    // tile the translated rectangle, and the blue square after the page's Q lands at x 0.
    const Raster r = Render(2, 72, RasterKind::Rgb);
    EXPECT_EQ(at(r, 102.5, 2.5), 0xFF0000u);
    EXPECT_EQ(at(r, 107.5, 7.5), 0xFFFFFFu);
    EXPECT_EQ(at(r, 2.5, 2.5), 0xFFFFFFu);
    EXPECT_EQ(at(r, 10, 120), 0x0000FFu);
    EXPECT_EQ(at(r, 110, 120), 0xFFFFFFu);
  }
  {
    // Inside a form placed at (105, 105) the cells start at the form's origin.
    const Raster r = Render(3, 72, RasterKind::Rgb);
    EXPECT_EQ(at(r, 107.5, 107.5), 0x000000u);
    EXPECT_EQ(at(r, 112.5, 112.5), 0xFFFFFFu);
  }
  {
    // A clip set with the pattern fill holds afterwards.
    const Raster r = Render(4, 72, RasterKind::Rgb);
    EXPECT_EQ(at(r, 50, 100), 0x0000FFu);
    EXPECT_EQ(at(r, 150, 100), 0xFFFFFFu);
  }
  {
    // Cells of 15 on steps of 10 overlap: no gap anywhere in the rectangle.
    const Raster r = Render(5, 72, RasterKind::Gray);
    int white = 0;
    for (int y = 21; y < 179; ++y)
      for (int x = 21; x < 179; ++x) white += *r.Pixel(x, y) > 200;
    EXPECT_EQ(white, 0);
  }
}

// The mask's bytes are made by the page's first pattern fill, read while its cells are
// drawn and lifted after them: page 2 of the cases paints `q 1 0 0 1 100 0 cm /Pattern cs
// /P scn 0 0 100 100 re f Q 0 0 1 rg 0 100 50 50 re f`.
TEST_F(RendererPatternTest, MaskHasBytesOnlyWhileCellsAreDrawn) {
  Open("cases.pdf");
  struct Seen {
    std::int32_t id;
    bool bytes;
    bool allocated;
  };
  std::vector<Seen> seen;
  const Raster r = Render(2, 72, RasterKind::Rgb, nullptr, [&](const Renderer& renderer, const auto& op) {
    seen.push_back({op.GetId(), renderer.AlphaMask.HasBytes(), !renderer.AlphaMaskData.empty()});
  });
  ASSERT_GT(seen.size(), 10u);
  // q cm cs scn re f: nothing allocated before the pattern fill runs.
  for (std::size_t i = 0; i < 6; ++i) EXPECT_FALSE(seen[i].allocated) << i;
  // The cells' operators, between the page's f and its Q, are drawn through the mask.
  for (std::size_t i = 6; i + 4 < seen.size(); ++i) EXPECT_TRUE(seen[i].bytes) << i;
  // Q rg re f: the mask is lifted, its bytes kept for another pattern.
  for (std::size_t i = seen.size() - 4; i < seen.size(); ++i) {
    EXPECT_FALSE(seen[i].bytes) << i;
    EXPECT_TRUE(seen[i].allocated) << i;
  }
  EXPECT_EQ(seen.back().id, Sarn::Content::kOperator_f);
  EXPECT_EQ(PatternRgb(r, 10, 200 - 120), 0x0000FFu);  // the blue square, unmasked
}

// Without bytes the mask reads as AGG's mask over bytes of 255, with bytes as AGG's mask
// over them, at every opacity and coverage: a page drawn without the mask's bytes has the
// pixels it had when every page filled them with 255.
TEST(PageAlphaMaskTest, ReadsAsAggMask) {
  using AggMask = agg::amask_no_clip_u8<1, 0, OpacityMaskFunction>;
  constexpr int kWidth = 256, kHeight = 3;
  std::vector<std::uint8_t> full(kWidth * kHeight, 255), varied(kWidth * kHeight);
  for (std::size_t i = 0; i < varied.size(); ++i) varied[i] = std::uint8_t(i * 37 % 256);
  agg::rendering_buffer fullRows(full.data(), kWidth, kHeight, kWidth);
  agg::rendering_buffer variedRows(varied.data(), kWidth, kHeight, kWidth);
  std::vector<std::uint8_t> covers(kWidth);
  for (int i = 0; i < kWidth; ++i) covers[i] = std::uint8_t(i);

  for (const unsigned opacity : {255u, 254u, 128u, 1u, 0u}) {
    for (const bool withBytes : {false, true}) {
      SCOPED_TRACE(testing::Message() << "opacity " << opacity << (withBytes ? " bytes" : " no bytes"));
      AggMask reference;
      reference.attach(withBytes ? variedRows : fullRows);
      reference.mask_function().Opacity = opacity;
      PageAlphaMask mask;
      mask.attach(withBytes ? &variedRows : nullptr);
      mask.mask_function().Opacity = opacity;
      EXPECT_EQ(mask.HasBytes(), withBytes);

      std::vector<std::uint8_t> expected(covers), actual(covers);
      reference.combine_hspan(0, 1, expected.data(), kWidth);
      mask.combine_hspan(0, 1, actual.data(), kWidth);
      EXPECT_EQ(actual, expected);
      reference.fill_hspan(0, 2, expected.data(), kWidth);
      mask.fill_hspan(0, 2, actual.data(), kWidth);
      EXPECT_EQ(actual, expected);
      for (int x = 0; x < kWidth; x += 5) {
        expected.assign(covers.begin(), covers.begin() + kHeight);
        actual = expected;
        reference.combine_vspan(x, 0, expected.data(), kHeight);
        mask.combine_vspan(x, 0, actual.data(), kHeight);
        EXPECT_EQ(actual, expected) << x;
        reference.fill_vspan(x, 0, expected.data(), kHeight);
        mask.fill_vspan(x, 0, actual.data(), kHeight);
        EXPECT_EQ(actual, expected) << x;
        EXPECT_EQ(mask.pixel(x, 1), reference.pixel(x, 1)) << x;
        EXPECT_EQ(mask.combine_pixel(x, 1, covers[x]), reference.combine_pixel(x, 1, covers[x])) << x;
      }
    }
  }
}

TEST_F(RendererPatternTest, HostilePatternsEndInAPartialPicture) {
  Open("hostile.pdf");
  ASSERT_EQ(pages_.size(), 4u);
  // White but for the black square of 10 x 10 at the lower right, painted after the pattern
  // fill with the mask lifted.
  const auto blank = [](const Raster& r) {
    for (int y = 0; y < r.Height; ++y)
      for (int x = 0; x < r.Width; ++x)
        if (*r.Pixel(x, y) != (x >= 190 && y >= 190 ? 0 : 255)) return false;
    return true;
  };
  // Steps of 0 and 1e-6 paint nothing and are counted.
  for (int page : {1, 2}) {
    SCOPED_TRACE(page);
    std::uint64_t skipped = 0;
    const Raster r = Render(page, 72, RasterKind::Gray, &skipped);
    EXPECT_TRUE(blank(r));
    EXPECT_EQ(skipped, 1u);
  }
  {
    // A NaN step (not writable in a file) set on the loaded pattern.
    auto pattern = Pattern(1, "P");
    ASSERT_TRUE(pattern.IsNotNull());
    pattern->XStep = 10;
    pattern->YStep = std::numeric_limits<double>::quiet_NaN();
    std::uint64_t skipped = 0;
    EXPECT_TRUE(blank(Render(1, 72, RasterKind::Gray, &skipped)));
    EXPECT_EQ(skipped, 1u);
  }
  {
    // A pattern filling with itself: its own squares are drawn, the inner use is skipped
    // once a cell.
    std::uint64_t skipped = 0;
    const Raster r = Render(3, 72, RasterKind::Rgb, &skipped);
    EXPECT_EQ(PatternRgb(r, 5, 195), 0x0000FFu);
    EXPECT_EQ(PatternRgb(r, 15, 195), 0xFFFFFFu);
    EXPECT_GT(skipped, 0u);
  }
  {
    // A tiling pattern inside another's cells paints nothing, and the outer cells stay in
    // the outer path (50..150 both ways).
    std::uint64_t skipped = 0;
    const Raster r = Render(4, 72, RasterKind::Rgb, &skipped);
    EXPECT_GT(skipped, 0u);
    int outside = 0;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 200; ++x)
        if ((x < 50 || x >= 150 || y < 50 || y >= 150) && PatternRgb(r, x, y) != 0xFFFFFFu) ++outside;
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(PatternRgb(r, 62, 137), 0x009900u);  // a green square of the outer cells
    EXPECT_EQ(PatternRgb(r, 72, 137), 0xFFFFFFu);
  }
}

// A stream object with raw bytes, as a producer writes it.
std::string StreamObject(const std::string& entries, const std::string& data) {
  return "<< " + entries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// Image masks painted while the fill colour is a pattern, in a file written the way other
// producers write them (black selected before the pattern space, masks placed by cm, an
// inline mask): the set samples show the pattern, never the black. Pages of 300 x 200
// points: 1 a coloured tiling pattern whose cells are green with a light gray image,
// through masks with Decode absent, [1 0] and (inline) [0 1], over a dark bar; 2 an
// uncoloured tiling pattern in blue; 3 an axial shading pattern; 4 a mask filled with a
// pattern inside another pattern's cells (left out and counted) and a mask under the
// pattern space with no pattern chosen (nothing painted). The masks' boxes end a quarter of
// a pixel inside whole pixels and the cell images' edges lie between the masks, so that
// the comparison measures the painting and not where each renderer rounds an image's edge
// or starts the cells (pdftoppm places cells a pixel lower than we and mutool do).
TEST(RendererPatternImageMaskTest, ImageMasksPaintWithTheFillPattern) {
  if (!Velmora::Testing::HaveTool("pdftoppm")) GTEST_SKIP() << "pdftoppm not installed";
  // 24 x 8 samples: strokes two samples wide every six, crossbars in rows 1 and 6.
  std::string mask;
  for (int row = 0; row < 8; ++row) {
    const bool bar = row == 1 || row == 6;
    for (const unsigned char byte : bar ? std::string("\xFF\xCF\xFC") : std::string("\x61\x86\x18")) mask += char(byte);
  }
  const std::string gray("\xFF\xEB\xFA\xF0\xF5\xFF\xE6\xFA\xFA\xF0\xFF\xEB\xEB\xFA\xF5\xFF", 16);
  const std::string background = "0.9 g 0 0 300 200 re f ";
  const std::string place = "239.5 0 0 47.5 30.25 ";
  const std::string page1 = background + "0.1 0.1 0.4 rg 20 5 260 190 re f 0 g /Pattern cs /P1 scn q " + place +
                            "140.25 cm /M Do Q q " + place + "60.25 cm /MD Do Q q " + place +
                            "12.25 cm BI /W 24 /H 8 /IM true /D [0 1] ID\n" + mask + "\nEI Q";
  const std::string page2 = background + "0 g /Cs1 cs 0 0 1 /P2 scn q " + place + "60.25 cm /M Do Q";
  const std::string page3 = background + "0 g /Pattern cs /Sh scn q " + place + "60.25 cm /M Do Q";
  const std::string page4 = background + "0 g /Pattern cs /P3 scn 0 0 300 100 re f 0 g /Pattern cs q " + place +
                            "140.25 cm /M Do Q";
  const std::string resources =
      "<< /Pattern << /P1 10 0 R /P2 11 0 R /Sh 12 0 R /P3 13 0 R >> /ColorSpace << /Cs1 [/Pattern /DeviceRGB] >> "
      "/XObject << /M 20 0 R /MD 21 0 R >> >>";
  Mosk::COS::Testing::PdfBuilder b;
  b.Add(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.Add(2, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R 6 0 R] /Count 4 >>");
  for (int page = 0; page < 4; ++page)
    b.Add(3 + page, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Resources 9 0 R /Contents " +
                        std::to_string(30 + page) + " 0 R >>");
  b.Add(9, resources);
  b.Add(10, StreamObject("/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 120 120] /XStep 120 "
                         "/YStep 120 /Resources << /XObject << /G 22 0 R >> >>",
                         "0 0.5 0 rg 0 0 120 120 re f q 100 0 0 100 10.5 10.5 cm /G Do Q"));
  b.Add(11, StreamObject("/PatternType 1 /PaintType 2 /TilingType 1 /BBox [0 0 120 120] /XStep 120 /YStep 120 "
                         "/Resources << >>",
                         "10.5 10.5 100 100 re f"));
  b.Add(12, "<< /PatternType 2 /Shading << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [30 0 270 0] /Function "
            "<< /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> /Extend [true true] >> >>");
  b.Add(13, StreamObject("/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 100 100] /XStep 100 /YStep 100 "
                         "/Resources 9 0 R",
                         "0 0 1 rg 0 0 50 50 re f 0 g /Pattern cs /P1 scn q 50 0 0 50 50 0 cm /M Do Q"));
  b.Add(20,
        StreamObject("/Type /XObject /Subtype /Image /Width 24 /Height 8 /ImageMask true /BitsPerComponent 1", mask));
  b.Add(21, StreamObject("/Type /XObject /Subtype /Image /Width 24 /Height 8 /ImageMask true /Decode [1 0] "
                         "/BitsPerComponent 1",
                         mask));
  b.Add(22, StreamObject("/Type /XObject /Subtype /Image /Width 4 /Height 4 /ColorSpace /DeviceGray "
                         "/BitsPerComponent 8",
                         gray));
  int number = 30;
  for (const std::string* content : {&page1, &page2, &page3, &page4}) b.Add(number++, StreamObject("", *content));
  Velmora::Testing::ScratchFolder scratch;
  const fs::path file = scratch / "masks.pdf";
  Velmora::Testing::WriteFile(file, b.Build());

  Velmora::Testing::RenderDocument document(file);
  ASSERT_TRUE(document.Opened()) << document.Problem();
  // The darkest channel a pixel has at its brightest: the page holds no black anywhere.
  const auto darkest = [](const Raster& r) {
    int least = 255;
    for (int y = 0; y < r.Height; ++y)
      for (int x = 0; x < r.Width; ++x) {
        const std::uint8_t* p = r.Pixel(x, y);
        least = std::min(least, int(*std::max_element(p, p + r.Channels)));
      }
    return least;
  };
  for (const RasterKind kind : {RasterKind::Rgb, RasterKind::Gray}) {
    for (int page = 1; page <= 3; ++page) {
      SCOPED_TRACE(testing::Message() << "page " << page << (kind == RasterKind::Rgb ? " RGB" : " gray"));
      const Raster ours = document.Render(page, 72, kind);
      ASSERT_FALSE(ours.Empty()) << document.Problem();
      EXPECT_EQ(document.Skipped().Count, 0u);
      const Raster poppler = Velmora::Testing::RenderWithPoppler(file, page, 72, kind);
      ASSERT_FALSE(poppler.Empty());
      EXPECT_GE(Psnr(ours, poppler), 30.0);
      EXPECT_GT(darkest(ours), 20);
      // Where pdftoppm shows the pattern's light gray, so do we.
      int dark = 0;
      for (int y = 0; y < ours.Height; ++y)
        for (int x = 0; x < ours.Width; ++x) {
          const std::uint8_t* theirs = poppler.Pixel(x, y);
          const std::uint8_t* mine = ours.Pixel(x, y);
          if (*std::min_element(theirs, theirs + poppler.Channels) >= 235 &&
              *std::min_element(mine, mine + ours.Channels) < 200)
            ++dark;
        }
      EXPECT_EQ(dark, 0);
    }
  }
  {
    // The blue squares of the outer cells are drawn, the mask inside them is left out and
    // counted, and the mask without a pattern paints nothing.
    const Raster r = document.Render(4, 72, RasterKind::Rgb);
    ASSERT_FALSE(r.Empty()) << document.Problem();
    EXPECT_GT(document.Skipped().Count, 0u);
    EXPECT_EQ(PatternRgb(r, 25, 175), 0x0000FFu);
    EXPECT_GT(darkest(r), 20);
  }
}

}  // namespace
}  // namespace Velmora::Mosk::DAL::Rendering
