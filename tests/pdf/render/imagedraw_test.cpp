// Reduction of minified images, expansion of explicit masks and the fitting of upright
// images to whole pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "pdf/render/imagedraw.h"

namespace Velmora::Mosk::DAL::Rendering {
namespace {

std::vector<unsigned char> Reduce(const std::vector<unsigned char>& data, std::uint32_t width, std::uint32_t height,
                                  std::uint32_t components, std::uint32_t bits, std::uint32_t fx, std::uint32_t fy,
                                  bool indexed = false) {
  std::vector<unsigned char> out(std::size_t{(width + fx - 1) / fx} * ((height + fy - 1) / fy) * components, 0xEE);
  DownsampleImage(data.data(), data.size(), out.data(), width, height, components, bits, fx, fy, indexed);
  return out;
}

TEST(DownsampleImage, AveragesBlocksAtEightBits) {
  // 1 bit, 2 x 2 blocks holding 0 to 4 set samples: 0, 63, 127, 191, 255. Ten columns:
  // rows 00 00 01 11 11 and 00 01 01 01 11, padded.
  const std::vector<unsigned char> oneBit = {0b00000111, 0b11000000, 0b00010101, 0b11000000};
  EXPECT_EQ(Reduce(oneBit, 10, 2, 1, 1, 2, 2), (std::vector<unsigned char>{0, 63, 127, 191, 255}));
  // Palette indices are averaged as they are (rounded down), 8-bit samples likewise.
  EXPECT_EQ(Reduce({1, 2, 3, 5}, 2, 2, 1, 8, 2, 2, true), (std::vector<unsigned char>{2}));
  EXPECT_EQ(Reduce({0x10, 0x31}, 1, 2, 1, 4, 1, 2), (std::vector<unsigned char>{(17 + 51) / 2}));
  // 16-bit samples by their high byte.
  EXPECT_EQ(Reduce({0x12, 0xFF, 0x14, 0x01}, 2, 1, 1, 16, 2, 1), (std::vector<unsigned char>{0x13}));
  // Edge blocks are smaller; RGB components stay apart.
  EXPECT_EQ(Reduce({10, 20, 30, 50, 60, 70, 90, 100, 110}, 3, 1, 3, 8, 2, 1),
            (std::vector<unsigned char>{30, 40, 50, 90, 100, 110}));
}

TEST(DownsampleImage, ShortDataReadsAsZero) {
  // 4 x 2 samples of 8 bits with only the first row there.
  EXPECT_EQ(Reduce({200, 200, 100, 100}, 4, 2, 1, 8, 2, 2), (std::vector<unsigned char>{100, 50}));
  EXPECT_EQ(Reduce({}, 4, 2, 1, 8, 2, 2), (std::vector<unsigned char>{0, 0}));
}

// Block averages computed pixel by pixel, each sample read on its own.
std::vector<unsigned char> ReduceByPixels(const std::vector<unsigned char>& data, std::uint32_t width,
                                          std::uint32_t height, std::uint32_t components, std::uint32_t bits,
                                          std::uint32_t fx, std::uint32_t fy) {
  const std::uint64_t rowBytes = (std::uint64_t{width} * components * bits + 7) / 8;
  const std::uint32_t scale = bits >= 8 ? 1 : 255 / ((1u << bits) - 1);
  const auto sample = [&](std::uint32_t x, std::uint32_t y, std::uint32_t j) -> std::uint32_t {
    const std::uint64_t bit = y * rowBytes * 8 + (std::uint64_t{x} * components + j) * bits;
    if (bit / 8 >= data.size()) return 0;
    if (bits >= 8) return data[bit / 8];
    return (data[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
  };
  std::vector<unsigned char> out;
  for (std::uint32_t y0 = 0; y0 < height; y0 += fy)
    for (std::uint32_t x0 = 0; x0 < width; x0 += fx)
      for (std::uint32_t j = 0; j < components; ++j) {
        std::uint64_t sum = 0, count = 0;
        for (std::uint32_t y = y0; y < std::min(y0 + fy, height); ++y)
          for (std::uint32_t x = x0; x < std::min(x0 + fx, width); ++x, ++count) sum += scale * sample(x, y, j);
        out.push_back(static_cast<unsigned char>(sum / count));
      }
  return out;
}

TEST(DownsampleImage, RowByRowSumsEqualPixelByPixelAverages) {
  struct Case {
    std::uint32_t width, height, components, bits, fx, fy;
    double kept;  // share of the data given
  };
  const Case cases[] = {{37, 21, 3, 8, 4, 3, 1.0}, {37, 21, 4, 8, 8, 8, 0.6}, {50, 9, 1, 1, 3, 2, 1.0},
                        {50, 9, 1, 1, 7, 5, 0.5}, {13, 11, 2, 4, 2, 4, 1.0}, {13, 11, 3, 16, 5, 2, 0.7},
                        {9, 6, 3, 2, 9, 6, 1.0},  {2550, 7, 1, 1, 4, 4, 1.0}, {61, 5, 1, 1, 8, 2, 1.0},
                        {61, 5, 1, 1, 13, 3, 0.37}, {61, 5, 1, 1, 2, 2, 0.9},  {70, 3, 1, 1, 70, 3, 1.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.components) + " x " + std::to_string(c.bits) + " bits, factors " +
                 std::to_string(c.fx) + " " + std::to_string(c.fy));
    const std::uint64_t bytes = (std::uint64_t{c.width} * c.components * c.bits + 7) / 8 * c.height;
    std::vector<unsigned char> data(static_cast<std::size_t>(bytes * c.kept));
    std::uint32_t state = 7;
    for (unsigned char& b : data) b = static_cast<unsigned char>((state = state * 1103515245u + 12345u) >> 16);
    EXPECT_EQ(Reduce(data, c.width, c.height, c.components, c.bits, c.fx, c.fy),
              ReduceByPixels(data, c.width, c.height, c.components, c.bits, c.fx, c.fy));
  }
}

// One-bit rows reduced as a decoder gives them make the bytes of the whole image reduced:
// full and partial blocks each way, one block the whole image, a factor of 1 on one side.
TEST(BilevelRowReducer, EqualsReducingTheWholeImage) {
  struct Case {
    std::uint32_t width, height, fx, fy;
  };
  const Case cases[] = {{50, 9, 3, 2}, {61, 13, 2, 2}, {61, 5, 8, 2}, {70, 3, 70, 3}, {2550, 7, 4, 4}, {17, 10, 1, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + ", factors " + std::to_string(c.fx) +
                 " " + std::to_string(c.fy));
    const std::uint64_t rowBytes = (std::uint64_t{c.width} + 7) / 8;
    std::vector<unsigned char> data(static_cast<std::size_t>(rowBytes * c.height));
    std::uint32_t state = 11;
    for (unsigned char& b : data) b = static_cast<unsigned char>((state = state * 1103515245u + 12345u) >> 16);
    std::vector<unsigned char> rows(std::size_t{(c.width + c.fx - 1) / c.fx} * ((c.height + c.fy - 1) / c.fy), 0xEE);
    BilevelRowReducer reducer(c.width, c.height, c.fx, c.fy, rows.data());
    for (std::uint32_t y = 0; y < c.height + 2; ++y)  // rows past the height are ignored
      reducer.Add(data.data() + std::min<std::uint64_t>(y, c.height - 1) * rowBytes);
    EXPECT_EQ(rows, Reduce(data, c.width, c.height, 1, 1, c.fx, c.fy));
  }
}

// 8-bit rows of 1, 3 and 4 components reduced as a JPEG decoder gives them (a few rows a
// call, a band's end falling inside a call or on its edge) make the bytes of the whole
// image reduced: odd widths, partial blocks each way, one block the whole image.
TEST(SampleRowReducer, EqualsReducingTheWholeImage) {
  struct Case {
    std::uint32_t width, height, components, fx, fy, rowsPerCall;
  };
  const Case cases[] = {{83, 41, 3, 7, 7, 8}, {625, 625, 4, 9, 9, 8}, {61, 13, 1, 2, 3, 1},
                        {5, 17, 4, 5, 17, 3},  {97, 11, 3, 4, 2, 5},   {1, 9, 4, 2, 4, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " x " + std::to_string(c.components) +
                 ", factors " + std::to_string(c.fx) + " " + std::to_string(c.fy));
    const std::uint64_t rowBytes = std::uint64_t{c.width} * c.components;
    std::vector<unsigned char> data(static_cast<std::size_t>(rowBytes * c.height));
    std::uint32_t state = 7;
    for (unsigned char& b : data) b = static_cast<unsigned char>((state = state * 1103515245u + 12345u) >> 16);
    std::vector<unsigned char> rows(
        std::size_t{(c.width + c.fx - 1) / c.fx} * ((c.height + c.fy - 1) / c.fy) * c.components, 0xEE);
    SampleRowReducer reducer(c.width, c.height, c.components, c.fx, c.fy, rows.data());
    for (std::uint32_t y = 0; y < c.height; y += c.rowsPerCall)
      reducer.Add(data.data() + y * rowBytes, std::min(c.rowsPerCall, c.height - y));
    reducer.Add(data.data(), 2);  // rows past the height are ignored
    EXPECT_EQ(rows, Reduce(data, c.width, c.height, c.components, 8, c.fx, c.fy));
  }
}

TEST(ExpandMask, PolarityPaddingAndShortRows) {
  EXPECT_EQ(MaskPolarity({}), 0);
  EXPECT_EQ(MaskPolarity({0, 1}), 0);
  EXPECT_EQ(MaskPolarity({1, 0}), 255);
  EXPECT_EQ(MaskPolarity({0, 0.5}), -1);
  EXPECT_EQ(MaskPolarity({0, 1, 0, 1}), -1);
  const unsigned char row[] = {0xA0};
  // The row 0xA0: columns 1 and 3 paint under [0 1], columns 0 and 2 under [1 0].
  EXPECT_EQ(ExpandMask(row, 1, 4, 1, 0), (ImageBytes{0, 255, 0, 255}));
  EXPECT_EQ(ExpandMask(row, 1, 4, 1, 255), (ImageBytes{255, 0, 255, 0}));
  // Width 10: two bytes a row, six padding bits dropped.
  const unsigned char wide[] = {0xFF, 0x40, 0x00, 0xFF};
  const ImageBytes w = ExpandMask(wide, 4, 10, 2, 255);
  EXPECT_EQ(w, (ImageBytes{255, 255, 255, 255, 255, 255, 255, 255, 0, 255, 0, 0, 0, 0, 0, 0, 0, 0, 255, 255}));
  // Rows the data lacks are zero samples: painted with polarity 0.
  EXPECT_EQ(ExpandMask(row, 1, 4, 2, 0), (ImageBytes{0, 255, 0, 255, 255, 255, 255, 255}));
}

TEST(GridFittedImageMatrix, UprightRectanglesGrowToWholePixels) {
  struct Case {
    const char* what;
    Matrix given;
    Matrix fitted;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {"half pixel right edge", {10.5, 0, 0, 10, 0, 0}, {11, 0, 0, 10, 0, 0}},
      {"both edges inside pixels", {3.5, 0, 0, 2, 0.25, 0.5}, {4, 0, 0, 3, 0, 0}},
      {"flipped (image rows downward)", {3.84, 0, 0, -3.84, 0, 3.84}, {4, 0, 0, -4, 0, 4}},
      {"mirrored", {-10.5, 0, 0, 10, 10.5, 0}, {-11, 0, 0, 10, 11, 0}},
      {"rounding noise stays on the boundary", {4.0000001, 0, 0, 4, 1e-7, -1e-7}, {4, 0, 0, 4, 0, 0}},
      {"thinner than a pixel", {0.3, 0, 0, 10, 5.2, 0}, {1, 0, 0, 10, 5, 0}},
      {"thin across a boundary", {0.2, 0, 0, 10, 4.9, 0}, {2, 0, 0, 10, 4, 0}},
      {"quarter turn", {0, 5.25, -10.5, 0, 10.5, 0}, {0, 6, -11, 0, 11, 0}},
      {"shear below 1/256 pixel", {10, 0.001, 0, 10, 0.5, 0.5}, {11, 0, 0, 11, 0, 0}},
      {"sheared: as given", {10, 0, 2, 10, 4, 0}, {10, 0, 2, 10, 4, 0}},
      {"turned by 30 degrees: as given", {8.66, 5, -5, 8.66, 3.3, 1.1}, {8.66, 5, -5, 8.66, 3.3, 1.1}},
      {"far away: as given", {10.5, 0, 0, 10, 3e9, 0}, {10.5, 0, 0, 10, 3e9, 0}},
  };
  for (const Case& c : cases) {
    const Matrix m = GridFittedImageMatrix(c.given);
    EXPECT_TRUE(m == c.fitted) << c.what << ": " << m.a << " " << m.b << " " << m.c << " " << m.d << " " << m.e << " "
                               << m.f;
  }
  // Tiles that meet at a half pixel share the boundary they grow to: the left tile's right
  // edge is the right tile's left edge.
  const Matrix left = GridFittedImageMatrix({306 * 150 / 72.0, 0, 0, 10, 0, 0});
  const Matrix right = GridFittedImageMatrix({306 * 150 / 72.0, 0, 0, 10, 306 * 150 / 72.0, 0});
  EXPECT_EQ(left.a + left.e, 638);
  EXPECT_EQ(right.e, 637);
  // A matrix that is not finite comes back unchanged.
  EXPECT_TRUE(std::isnan(GridFittedImageMatrix({nan, 0, 0, 1, 0, 0}).a));
}

}  // namespace
}  // namespace Velmora::Mosk::DAL::Rendering
