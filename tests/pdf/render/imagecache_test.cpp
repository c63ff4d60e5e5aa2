// The image row cache: bands of rows and of columns in every direction, far jumps,
// shortened last bands, short sample data, the whole-image mode of pattern cells, the
// buffer cap and the literal failure texts of At.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pdf/colour/colors.h"
#include "pdf/functions/functions.h"
#include "pdf/library/startup.h"
#include "pdf/limits.h"
#include "pdf/memory.h"
#include "pdf/render/imagecache.h"
#include "pdf/typed/resources/colorspace.h"
#include "tests/common/scratchfolder.h"
#include "tests/pdf/errorof.h"

namespace Velmora::Mosk::DAL::Rendering {
namespace {

using QuarlinTest::ErrorOf;
using Sarn::ColorSpace;

// A gray image of 8-bit samples whose value tells its place: (3 x column + 7 x row) mod 256.
std::uint8_t Value(std::uint32_t column, std::uint32_t row) {
  return static_cast<std::uint8_t>((3 * column + 7 * row) & 0xFF);
}
std::vector<unsigned char> GrayImage(std::uint32_t width, std::uint32_t height) {
  std::vector<unsigned char> data(std::size_t{width} * height);
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) data[std::size_t{y} * width + x] = Value(x, y);
  return data;
}

class ImageCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Initialize({QUARLIN_DATA_DIR}, Velmora::Testing::SharedScratch(), nullptr, 1, 3, 6, true).IsEmpty());
    colors_ = std::make_unique<Colors>(nullptr, &functions_);
  }
  void TearDown() override {
    colors_.reset();
    while (UnInitialize().IsEmpty()) {
    }
  }

  // Gray output under the working gray's own choice copies the samples as they are, so
  // every converted pixel can be checked against the value of its place.
  ImageBandCache::Params Gray(const std::vector<unsigned char>& data, std::uint32_t width, std::uint32_t height,
                              bool axisAligned, std::uint8_t bits = 8) {
    ImageBandCache::Params p;
    p.source = ImagePixelFormat(data.data(), data.size(), width, height, 1, bits);
    p.bitsPerComponent = bits;
    p.outputFormat = kFormatGray;
    p.outputProfile = colors_->GetGrayChoice();
    p.colors = colors_.get();
    p.colorSpace = Colors::SpacePtr(new ColorSpace(ColorSpace::kDeviceGray));
    p.axisAligned = axisAligned;
    return p;
  }

  using Bands = std::vector<std::pair<std::int32_t, std::int32_t>>;
  static Bands BandsOf(const ImageBandCache& cache) {
    Bands bands;
    for (const auto& b : cache.Conversions()) bands.emplace_back(b.start, b.count);
    return bands;
  }

  Functions functions_;
  std::unique_ptr<Colors> colors_;
};

TEST_F(ImageCacheTest, RowBandsInBothDirections) {
  struct Case {
    std::uint32_t height;
    std::int32_t firstRow;  // the first request, then the sweep goes on away from it
    Bands bands;
  };
  const Case cases[] = {
      {2999, 0, {{0, 2999}}},
      {3001, 0, {{0, 3000}, {3000, 1}}},
      {2999, 2998, {{0, 2999}}},
      {7000, 6500, {{4000, 3000}, {1000, 3000}, {0, 1000}}},
      {7000, 0, {{0, 3000}, {3000, 3000}, {6000, 1000}}},
  };
  const std::uint32_t width = 5;
  for (const Case& c : cases) {
    SCOPED_TRACE("height " + std::to_string(c.height) + " from row " + std::to_string(c.firstRow));
    const auto data = GrayImage(width, c.height);
    ImageCacheGray cache(Gray(data, width, c.height, true));
    ImageCacheAccessor<ImageCacheGray> source(cache);
    const bool down = c.firstRow == 0;
    for (std::int64_t i = 0; i < c.height; ++i) {
      const std::int64_t row = down ? i : c.firstRow - i;
      if (row < 0 || row >= c.height) continue;
      for (std::uint32_t x = 0; x < width; ++x)
        ASSERT_EQ(*source.Pixel(x, row), Value(x, static_cast<std::uint32_t>(row))) << x << "," << row;
    }
    EXPECT_EQ(BandsOf(cache), c.bands);
  }

  // After the second band of the upward sweep, row 2500 is index 1500 of BandA.
  const auto data = GrayImage(width, 7000);
  ImageCacheGray cache(Gray(data, width, 7000, true));
  cache.At(6500, 0);
  EXPECT_EQ(cache.Direction, 1);
  const unsigned char* p = cache.At(2500, 2);
  EXPECT_EQ(p, cache.BandA.get() + 1500 * width + 2);
  EXPECT_EQ(*p, Value(2, 2500));
  // Row 4000 is still in BandB: no conversion.
  EXPECT_EQ(*cache.At(4000, 1), Value(1, 4000));
  EXPECT_EQ(BandsOf(cache), (Bands{{4000, 3000}, {1000, 3000}}));
}

TEST_F(ImageCacheTest, ColumnBandsAddressTheColumnWithinAShortenedBand) {
  // Width 5001 rightward: bands 0-2999 and 3000-5000; column 3500 is index 500 of the
  // second band.
  const std::uint32_t height = 3;
  for (const std::uint32_t width : {2999u, 3001u, 5001u}) {
    SCOPED_TRACE("width " + std::to_string(width));
    const auto data = GrayImage(width, height);
    ImageCacheGray right(Gray(data, width, height, false));
    for (std::uint32_t x = 0; x < width; ++x)
      for (std::uint32_t y = 0; y < height; ++y) ASSERT_EQ(*right.At(y, x), Value(x, y)) << x << "," << y;
    EXPECT_EQ(right.Direction, 2);
    ImageCacheGray left(Gray(data, width, height, false));
    ImageCacheAccessor<ImageCacheGray> leftward(left);
    for (std::int64_t x = width - 1; x >= 0; --x)
      for (std::uint32_t y = 0; y < height; ++y)
        ASSERT_EQ(*leftward.Pixel(x, y), Value(static_cast<std::uint32_t>(x), y)) << x << "," << y;
    EXPECT_EQ(left.Direction, 3);
    EXPECT_EQ(left.Conversions().size(), width > 3000 ? 2u : 1u);
  }
  const auto data = GrayImage(5001, height);
  ImageCacheGray cache(Gray(data, 5001, height, false));
  cache.At(0, 0);
  EXPECT_EQ(*cache.At(2, 3500), Value(3500, 2));
  EXPECT_EQ(cache.CurrentWidth, 2001);
  EXPECT_EQ(BandsOf(cache), (Bands{{0, 3000}, {3000, 2001}}));
}

TEST_F(ImageCacheTest, OneBitColumnBandsStartInsideAByte) {
  // A 1-bit image 5001 wide swept leftward converts columns 2001-5000, then 0-2000.
  const std::uint32_t width = 5001, height = 2;
  const std::uint32_t rowBytes = (width + 7) / 8;
  std::vector<unsigned char> data(std::size_t{rowBytes} * height);
  auto bit = [](std::uint32_t x, std::uint32_t y) { return ((x * 7 + y) % 5) < 2; };
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x)
      if (bit(x, y)) data[std::size_t{y} * rowBytes + x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
  ImageCacheGray cache(Gray(data, width, height, false, 1));
  ImageCacheAccessor<ImageCacheGray> source(cache);
  for (std::int64_t x = width - 1; x >= 0; --x)
    for (std::uint32_t y = 0; y < height; ++y)
      ASSERT_EQ(*source.Pixel(x, y), bit(static_cast<std::uint32_t>(x), y) ? 255 : 0) << x;
  EXPECT_EQ(BandsOf(cache), (Bands{{2001, 3000}, {0, 2001}}));
}

TEST_F(ImageCacheTest, FarRequestsConvertTheBandHoldingThem) {
  // A scanline of a rotated image under a clip may jump over several bands; the band
  // holding the row is converted directly, whatever the direction.
  const std::uint32_t width = 4, height = 10000;
  const auto data = GrayImage(width, height);
  ImageCacheGray down(Gray(data, width, height, true));
  EXPECT_EQ(*down.At(0, 1), Value(1, 0));
  EXPECT_EQ(*down.At(9500, 3), Value(3, 9500));
  EXPECT_EQ(*down.At(10, 2), Value(2, 10));     // still in BandB
  EXPECT_EQ(*down.At(4000, 0), Value(0, 4000));  // behind the sweep, in neither band
  EXPECT_EQ(BandsOf(down), (Bands{{0, 3000}, {9000, 1000}, {3000, 3000}}));

  const auto wide = GrayImage(10000, 2);
  ImageCacheGray left(Gray(wide, 10000, 2, false));
  ImageCacheAccessor<ImageCacheGray> leftward(left);
  EXPECT_EQ(*leftward.Pixel(9999, 0), Value(9999, 0));
  EXPECT_EQ(*leftward.Pixel(100, 1), Value(100, 1));
  EXPECT_EQ(*leftward.Pixel(5000, 1), Value(5000, 1));
  EXPECT_EQ(BandsOf(left), (Bands{{7000, 3000}, {0, 1000}, {4000, 3000}}));
  // Requests outside the image read the nearest edge pixel and move nothing.
  EXPECT_EQ(*leftward.Pixel(-5, 7), Value(0, 1));
  EXPECT_EQ(left.Conversions().size(), 3u);
}

TEST_F(ImageCacheTest, ShortDataReadsAsZeroSamples) {
  // 10 rows of 5 samples with 23 bytes: rows 0-3 whole, row 4 holds 3 samples, the rest
  // are zero samples, taken through Decode like any sample ([1 0] makes them white).
  const std::uint32_t width = 5, height = 10;
  auto full = GrayImage(width, height);
  const std::vector<unsigned char> data(full.begin(), full.begin() + 23);
  for (const bool inverted : {false, true}) {
    for (const bool axisAligned : {true, false}) {
      SCOPED_TRACE(std::string(inverted ? "Decode [1 0]" : "no Decode") + (axisAligned ? ", rows" : ", columns"));
      auto params = Gray(data, width, height, axisAligned);
      if (inverted) params.decode = {1, 0};
      ImageCacheGray cache(std::move(params));
      for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
          const bool there = y * width + x < 23;
          const int sample = there ? Value(x, y) : 0;
          ASSERT_EQ(*cache.At(y, x), inverted ? 255 - sample : sample) << x << "," << y;
        }
    }
  }
  // No data at all.
  ImageCacheGray none(Gray({}, width, height, true));
  EXPECT_EQ(*none.At(9, 4), 0);
}

TEST_F(ImageCacheTest, RgbPixelsInColumnBands) {
  const std::uint32_t width = 3100, height = 2;
  std::vector<unsigned char> data(std::size_t{width} * height * 3);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>(i * 13);
  ImageBandCache::Params p;
  p.source = ImagePixelFormat(data.data(), data.size(), width, height, 3, 8);
  p.bitsPerComponent = 8;
  p.outputFormat = kFormatRGB;
  p.outputProfile = colors_->GetRGBChoice();
  p.colors = colors_.get();
  p.colorSpace = Colors::SpacePtr(new ColorSpace(ColorSpace::kDeviceRGB));
  p.axisAligned = false;
  ImageCacheRGB cache(std::move(p));
  for (const std::uint32_t x : {3099u, 3000u, 2999u, 0u, 3050u}) {
    const unsigned char* pixel = cache.At(1, static_cast<std::int32_t>(x));
    const std::size_t at = (std::size_t{width} + x) * 3;
    EXPECT_EQ(std::vector<unsigned char>(pixel, pixel + 3),
              std::vector<unsigned char>(data.begin() + at, data.begin() + at + 3))
        << x;
  }
}

TEST_F(ImageCacheTest, WholeModeConvertsOncePerImage) {
  const std::uint32_t width = 6, height = 4;
  const auto data = GrayImage(width, height);
  const auto other = GrayImage(height, width);
  KeptImage kept;
  int a = 0, b = 0;  // two image identities
  for (int cell = 0; cell < 50; ++cell) {
    auto p = Gray(data, width, height, true);
    p.keepWhole = true;
    p.keptPixels = &kept;
    p.identity = &a;
    ImageCacheGray cache(std::move(p));
    ASSERT_EQ(*cache.At(3, 5), Value(5, 3));
  }
  EXPECT_EQ(kept.conversions, 1u);
  EXPECT_EQ(kept.bytes, std::uint64_t{width} * height);
  // Another image drawn inside the same cells is converted anew.
  auto p = Gray(other, height, width, true);
  p.keepWhole = true;
  p.keptPixels = &kept;
  p.identity = &b;
  ImageCacheGray cache(std::move(p));
  EXPECT_EQ(*cache.At(5, 3), Value(3, 5));
  EXPECT_EQ(kept.conversions, 2u);
  EXPECT_TRUE(cache.Conversions().size() == 1u);
  kept.Clear();
}

TEST_F(ImageCacheTest, BuffersStayWithinThePixelCap) {
  // Nothing is allocated for an image whose buffers would pass the cap.
  const std::uint32_t big = 100000;
  const std::uint64_t before = Memory::GetAllocatedSize();
  const std::vector<unsigned char> tiny(10, 0);
  ImageBandCache::Params p = Gray(tiny, big, big, true);
  const Error e = ErrorOf([&] { ImageCacheGray cache(std::move(p)); });
  EXPECT_EQ(e.GetCode(), ERR_NOT_ENOUGH_RESOURCES);
  EXPECT_NE(e.GetDescription().find("Limits::kMaxPixels"), std::string::npos);
  EXPECT_EQ(Memory::GetAllocatedSize(), before);
  // A tall image within the cap holds at most min(3000, height) rows a band.
  EXPECT_EQ(ImageBandCache::BufferPixels(10, 2999, true, 3000, false), 29990u);
  EXPECT_EQ(ImageBandCache::BufferPixels(10, 1u << 20, true, 3000, false), 30000u);
  EXPECT_EQ(ImageBandCache::BufferPixels(1u << 20, 10, false, 3000, false), 30000u);
  EXPECT_EQ(ImageBandCache::BufferPixels(1u << 31, 1u << 31, true, 3000, true), std::uint64_t{1} << 62);
}

TEST_F(ImageCacheTest, AtFailsWithItsLiteralTextOnABadDirection) {
  const auto data = GrayImage(2, 2);
  const std::string tail =
      ",class Velmora::Mosk::DAL::Rendering::ImagePixelFormat<struct agg::blender_gray<struct agg::gray8>,class "
      "agg::row_accessor<unsigned char> > >::At";
  {
    ImageCacheGray cache(Gray(data, 2, 2, true));
    cache.At(0, 0);
    cache.Direction = 7;
    const Error e = ErrorOf([&] { cache.At(1, 1); });
    EXPECT_EQ(e.GetCode(), ERR_INCONSISTENCY);
    EXPECT_EQ(e.GetSecondaryCode(), 7);
    EXPECT_EQ(std::string(e.GetFunction()),
              "Velmora::Mosk::DAL::Rendering::ImageCache<class agg::pixfmt_alpha_blend_gray<struct "
              "agg::blender_gray<struct agg::gray8>,class agg::row_accessor<unsigned char>,1,0>" +
                  tail);
  }
  EXPECT_EQ(std::string(ImageCacheRGB::kAtFunction),
            "Velmora::Mosk::DAL::Rendering::ImageCache<class agg::pixfmt_alpha_blend_rgb<struct "
            "agg::blender_rgb<struct agg::rgba8,struct agg::order_rgb>,class agg::row_accessor<unsigned char> >" +
                tail);
  EXPECT_EQ(std::string(ImageCacheCMYK::kAtFunction),
            "Velmora::Mosk::DAL::Rendering::ImageCache<class agg::pixfmt_alpha_blend_cmyk<struct "
            "agg::blender_cmyk<struct agg::cmyka8,struct agg::order_cmyk>,class agg::row_accessor<unsigned char> "
            ">" +
                tail);
}

}  // namespace
}  // namespace Velmora::Mosk::DAL::Rendering
