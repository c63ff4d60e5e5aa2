// The renderer's pixel rules: pixel-array checks, the blending rule of the three pixel
// formats, the coverage of the alpha-mask adaptor, colour channels from reals and the
// line-width floor.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <agg_alpha_mask_u8.h>
#include <agg_pixfmt_amask_adaptor.h>

#include "pdf/limits.h"
#include "pdf/render/pixarray.h"
#include "pdf/render/pixelformats.h"
#include "tests/pdf/errorof.h"

namespace Velmora::Mosk::DAL::Rendering {
namespace {

using QuarlinTest::CodeOf;
using QuarlinTest::ErrorOf;

struct PixArrayCase {
  const char* what;
  std::int32_t width, height, format, profile;
  bool nullData;
  bool reserved;
  std::int32_t stride;
  std::int32_t code;  // 0: accepted
};

TEST(PixArrayTest, Checks) {
  const PixArrayCase cases[] = {
      {"gray 1", 4, 4, 20, 1, false, false, 0, 0},
      {"gray 2", 4, 4, 20, 2, false, false, 0, 0},
      {"gray with an RGB profile", 4, 4, 20, 3, false, false, 0, 8},
      {"RGB 3 to 5", 4, 4, 30, 5, false, false, 0, 0},
      {"RGB with the CMYK profile", 4, 4, 30, 6, false, false, 0, 8},
      {"CMYK with an RGB profile", 4, 4, 40, 5, false, false, 0, 8},
      {"unknown format", 4, 4, 50, 6, false, false, 0, 8},
      {"null data", 4, 4, 30, 3, true, false, 0, 8},
      {"width 1", 1, 4, 30, 3, false, false, 0, 0},
      {"height 1", 4, 1, 30, 3, false, false, 0, 0},
      {"width 0", 0, 4, 30, 3, false, false, 0, 0},
      {"negative width", -4, 4, 30, 3, false, false, 0, 8},
      {"negative height", 4, -1, 30, 3, false, false, 0, 8},
      {"reserved pointer set", 4, 4, 30, 3, false, true, 0, 8},
      {"stride of a row", 4, 4, 30, 3, false, false, 12, 0},
      {"negative stride of a row", 4, 4, 30, 3, false, false, -12, 0},
      {"stride below a row", 4, 4, 30, 3, false, false, 11, 8},
      {"negative stride below a row", 4, 4, 30, 3, false, false, -11, 8},
      {"at the pixel cap", 1 << 14, 1 << 14, 20, 1, false, false, 0, 0},
      {"above the pixel cap", (1 << 14) + 1, 1 << 14, 20, 1, false, false, 0, 8},
      {"huge row, no rows", std::numeric_limits<std::int32_t>::max(), 0, 40, 6, false, false, 0, 8},
  };
  std::uint8_t byte = 0;
  int marker = 0;
  for (const PixArrayCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(CodeOf([&] {
                PixArray(c.nullData ? nullptr : &byte, c.width, c.height, c.format, c.profile, {},
                         c.reserved ? &marker : nullptr, nullptr, c.stride);
              }),
              c.code);
  }
  // The size error names the limit.
  const Error e = ErrorOf([&] { PixArray(&byte, 1 << 15, 1 << 14, 20, 1, {}, nullptr, nullptr, 0); });
  EXPECT_NE(e.GetDescription().find("kMaxPixels"), std::string::npos) << e.ToString();
  EXPECT_STREQ(e.GetFunction(), "Velmora::Mosk::DAL::Rendering::PixArray::PixArray");
  EXPECT_EQ(CodeOf([&] { PixArray(&byte, 4, 4, 30, 3, {}, nullptr, &marker, 0); }), 8);
}

TEST(PixArrayTest, StrideAndBackground) {
  std::uint8_t byte = 0;
  EXPECT_EQ(PixArray(&byte, 10, 4, 30, 3, {}, nullptr, nullptr, 0).Stride, -30);
  EXPECT_EQ(PixArray(&byte, 10, 4, 40, 6, {}, nullptr, nullptr, 0).Stride, -40);
  EXPECT_EQ(PixArray(&byte, 10, 4, 20, 1, {}, nullptr, nullptr, 64).Stride, 64);
  EXPECT_EQ(PixArray(&byte, 4, 4, 30, 3, {0.5, 0.5}, nullptr, nullptr, 0).Background,
            (std::vector<double>{1, 1, 1}));
  EXPECT_EQ(PixArray(&byte, 4, 4, 40, 6, {}, nullptr, nullptr, 0).Background, (std::vector<double>{0, 0, 0, 0}));
  EXPECT_EQ(PixArray(&byte, 4, 4, 20, 2, {0.25}, nullptr, nullptr, 0).Background, (std::vector<double>{0.25}));
  // Copies share the caller's memory.
  const PixArray original(&byte, 4, 4, 20, 2, {}, nullptr, nullptr, 0);
  const PixArray copy = original;
  EXPECT_EQ(copy.Data, &byte);
}

// One pixel of each format painted with one colour at one coverage through the pixel
// format's solid span, from `start` to `value` in every channel.
template <class PixFmt, class Color>
std::vector<std::uint8_t> Paint(int channels, std::uint8_t start, Color color, std::uint8_t cover) {
  std::vector<std::uint8_t> bytes(std::size_t(channels), start);
  agg::rendering_buffer buffer(bytes.data(), 1, 1, channels);
  PixFmt pixels(buffer);
  pixels.blend_solid_hspan(0, 0, 1, color, &cover);
  return bytes;
}

TEST(PixelFormatTest, BlendRule) {
  struct Case {
    std::uint8_t start, value, alpha, cover, expected;
  };
  // Upward from 0 to 255 at the coverages and alphas, and one step downward where
  // the signed difference must shift arithmetically.
  const Case cases[] = {
      {0, 255, 255, 0, 0},   {0, 255, 255, 1, 0},   {0, 255, 255, 128, 127}, {0, 255, 255, 254, 253},
      {0, 255, 255, 255, 255}, {0, 255, 128, 0, 0}, {0, 255, 128, 1, 0},     {0, 255, 128, 128, 63},
      {0, 255, 128, 254, 126}, {0, 255, 128, 255, 127}, {0, 255, 0, 0, 0},   {0, 255, 0, 128, 0},
      {0, 255, 0, 255, 0},   {255, 0, 255, 128, 127}, {255, 0, 128, 255, 127}, {200, 100, 255, 64, 175},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "start " << int(c.start) << " value " << int(c.value) << " alpha "
                                    << int(c.alpha) << " cover " << int(c.cover));
    EXPECT_EQ(Paint<PixFmtGray>(1, c.start, agg::gray8(c.value, c.alpha), c.cover),
              std::vector<std::uint8_t>(1, c.expected));
    EXPECT_EQ(Paint<PixFmtRgb>(3, c.start, agg::rgba8(c.value, c.value, c.value, c.alpha), c.cover),
              std::vector<std::uint8_t>(3, c.expected));
    EXPECT_EQ(Paint<PixFmtCmyk>(4, c.start, agg::cmyka8(c.value, c.value, c.value, c.value, c.alpha), c.cover),
              std::vector<std::uint8_t>(4, c.expected));
  }
  // The CMYK example: cyan at coverage 128 over white paper.
  EXPECT_EQ(Paint<PixFmtCmyk>(4, 0, agg::cmyka8(255, 0, 0, 0, 255), 128), (std::vector<std::uint8_t>{127, 0, 0, 0}));
  // RGB channels are blended each in its place.
  EXPECT_EQ(Paint<PixFmtRgb>(3, 0, agg::rgba8(255, 0, 100, 255), 255), (std::vector<std::uint8_t>{255, 0, 100}));
}

// The other members AGG's renderers call on the CMYK format blend by the same rule.
TEST(PixelFormatTest, CmykMembers) {
  std::vector<std::uint8_t> bytes(4 * 4 * 2, 0);
  agg::rendering_buffer buffer(bytes.data(), 4, 2, 16);
  PixFmtCmyk pixels(buffer);
  EXPECT_EQ(pixels.width(), 4u);
  pixels.copy_hline(0, 0, 4, agg::cmyka8(1, 2, 3, 4));
  EXPECT_EQ(pixels.pixel(3, 0).k, 4);
  pixels.blend_hline(0, 1, 2, agg::cmyka8(0, 0, 0, 255, 255), 128);
  EXPECT_EQ(pixels.pixel(1, 1).k, 127);
  EXPECT_EQ(pixels.pixel(2, 1).k, 0);
  const agg::cmyka8 colors[2] = {agg::cmyka8(255, 0, 0, 0), agg::cmyka8(0, 255, 0, 0)};
  const std::uint8_t covers[2] = {255, 128};
  pixels.blend_color_hspan(2, 1, 2, colors, covers, 255);
  EXPECT_EQ(pixels.pixel(2, 1).c, 255);
  EXPECT_EQ(pixels.pixel(3, 1).m, 127);
  pixels.blend_vline(0, 0, 2, agg::cmyka8(0, 0, 255, 0, 128), 255);
  EXPECT_EQ(pixels.pixel(0, 0).y, 3 + ((128 * (255 - 3)) >> 8));
  pixels.blend_pixel(1, 0, agg::cmyka8(0, 0, 0, 0, 0), 255);  // alpha 0 leaves the pixel
  EXPECT_EQ(pixels.pixel(1, 0).c, 1);
}

// The mask adaptor turns coverage c under mask m into (m × c + 255) / 256.
TEST(PixelFormatTest, MaskAdaptorCoverage) {
  struct Case {
    std::uint8_t mask, cover, expected;
  };
  const Case cases[] = {{255, 255, 255}, {128, 255, 128}, {0, 255, 0}, {1, 255, 1}, {255, 128, 128}, {100, 100, 40}};
  for (const Case& c : cases) {
    std::uint8_t maskByte = c.mask;
    agg::rendering_buffer maskBuffer(&maskByte, 1, 1, 1);
    agg::amask_no_clip_gray8 mask(maskBuffer);
    std::uint8_t cover = c.cover;
    mask.combine_hspan(0, 0, &cover, 1);
    EXPECT_EQ(cover, c.expected) << int(c.mask) << " " << int(c.cover);
    EXPECT_EQ(cover, (c.mask * c.cover + 255) / 256);
  }
}

TEST(PixelFormatTest, ChannelsFromReals) {
  EXPECT_EQ(MakeGray8FromGray(0.5).v, 127);
  EXPECT_EQ(MakeGray8FromGray(0.5).a, 255);
  EXPECT_EQ(MakeRgba8(0.5, 0.5, 0.5).r, 128);
  EXPECT_EQ(MakeRgba8(0.5, 0.5, 0.5).a, 255);
  EXPECT_EQ(MakeCmyka8(0.5, 0, 0, 1).c, 128);
  EXPECT_EQ(MakeCmyka8(0.5, 0, 0, 1).k, 255);
  // Gray from RGB uses 0.299, 0.587, 0.114, rounded (AGG 2.6's luminance would give 54).
  EXPECT_EQ(MakeGray8FromRgb(1, 0, 0).v, 76);
  EXPECT_EQ(MakeGray8FromRgb(0, 1, 0).v, 150);
  EXPECT_EQ(MakeGray8FromRgb(0, 0, 1).v, 29);
  EXPECT_EQ(MakeGray8FromRgb(1, 1, 1, 0.5).a, 128);
  EXPECT_EQ(MakeGray8FromRgb(0.5, 0.5, 0.5).v, 128);  // equal components keep their gray
  // Values outside 0..1 and non-finite ones never reach an integer conversion unlimited.
  EXPECT_EQ(ChannelRounded(std::nan("")), 0);
  EXPECT_EQ(ChannelRounded(1e300), 255);
  EXPECT_EQ(ChannelRounded(-1e300), 0);
  EXPECT_EQ(ChannelTruncated(std::numeric_limits<double>::infinity()), 0);
  EXPECT_EQ(ChannelTruncated(0.999), 254);
}

TEST(PixelFormatTest, MinimumLineWidth) {
  struct Case {
    double width, scaleX, scaleY, expected;
  };
  const Case cases[] = {
      {0.1, 1.0, 4.0, 0.6},     // e = 1: 1.8 − 1.2
      {0.1, 10, 10, 0.1},       // f = −0.04 becomes 0
      {0.1, 0.1, 5, 0.6},       // e ≤ 0.2
      {0.1, 0.3, 1, 0.8},       // 2e + 0.2
      {0.1, 2, 1.5, 0.47},      // 0.86 − 0.26e
      {0.1, 9, 2.5, 0.29},      // 0.54 − 0.1e
      {0.1, 5, 5, 0.16},        // 0.36 − 0.04e
      {5, 1, 1, 5},             // a wide line keeps its width
      {0, 1, 1, 0.6},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(MinimumLineWidth(c.width, c.scaleX, c.scaleY), c.expected, 1e-12)
        << c.width << " " << c.scaleX << " " << c.scaleY;
  }
}

}  // namespace
}  // namespace Velmora::Mosk::DAL::Rendering
