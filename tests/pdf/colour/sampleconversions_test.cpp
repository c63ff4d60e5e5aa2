// Sample conversions: packing and unpacking at every depth, depth changes over rectangles
// with any strides, palette expansion that never reads past its table, and the checks.
#include "pdf/colour/sampleconversions.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <vector>

#include "pdf/error.h"
#include "tests/pdf/errorof.h"

namespace Velmora::Mosk::DAL {
namespace {

using QuarlinTest::CodeOf;

// Checks the sample converters through small buffers with known contents: packing doubles into
// rows of samples, unpacking them, changing depth over a rectangle and expanding palette indices.
// The round-trip test feeds the output of one converter to the next, so a disagreement about bit
// order, scaling or stride shows up as a changed sample. The remaining tests pin exact bytes at
// the edges and the error code given for arguments that don't fit. Tests share no state, so they
// can run in any order.
TEST(SampleConversionsTest, BytesPerLine) {
  // 3 components of 1 bit over 5 pixels make 15 bits, which round up to 2 bytes.
  EXPECT_EQ(GetBytesPerLine(3, 1, 5), 2u);
  EXPECT_EQ(GetBytesPerLine(1, 16, 3), 6u);
  // The bit count here, 8 times 4294967295, doesn't fit in 32 bits although the byte count does,
  // so the product must be formed in a wider type.
  EXPECT_EQ(GetBytesPerLine(1, 8, 0xFFFFFFFF), 0xFFFFFFFFu);
  EXPECT_EQ(GetBytesPerLine(3, 1, 0), 0u);
}

TEST(SampleConversionsTest, PackThenUnpackReturnsTheSamples) {
  // The fixed seed gives the same samples on each run, so a failure can be repeated.
  std::mt19937 random(7);
  for (const std::uint32_t bits : {1u, 2u, 4u, 8u, 16u}) {
    const std::uint32_t max = (1u << bits) - 1;
    for (std::uint32_t components = 1; components <= 4; ++components) {
      for (std::uint32_t width = 1; width <= 17; ++width) {
        const std::uint32_t rowBytes = GetBytesPerLine(components, bits, width);
        // Adds 0 to 2 padding bytes; width 5 adds 2. Code that confuses stride with row length
        // then reads the wrong bytes from the second row on.
        const std::uint32_t stride = rowBytes + (width % 3);  // strides larger than the row too
        const std::uint32_t height = 3;
        std::vector<std::uint32_t> samples(std::size_t{width} * components * height);
        for (auto& s : samples) s = random() % (max + 1);
        // Pack each row from doubles, then read it back as doubles and as 8- and 16-bit
        // integers through the rectangle converters.
        std::vector<unsigned char> packed(std::size_t{stride} * height, 0xAA);
        // Each call gets only rowBytes of capacity, so the padding after a row keeps its 0xAA
        // fill.
        for (std::uint32_t r = 0; r < height; ++r) {
          std::vector<double> values(std::size_t{width} * components);
          for (std::size_t v = 0; v < values.size(); ++v)
            values[v] = static_cast<double>(samples[r * values.size() + v]) / max;
          SamplesDoubleToInt(width, components, {}, values.data(), bits, rowBytes, packed.data() + r * stride,
                             rowBytes);
        }
        for (std::uint32_t r = 0; r < height; ++r) {
          std::vector<double> back(std::size_t{width} * components);
          SamplesIntToDouble(width, packed.data() + r * stride, 0, width, components, {}, {}, bits, rowBytes,
                             back.data(), back.size());
          // Adding 0.5 before the cast rounds to the nearest integer; without it, a product just
          // under a whole number would drop to the sample below.
          for (std::size_t v = 0; v < back.size(); ++v)
            ASSERT_EQ(static_cast<std::uint32_t>(back[v] * max + 0.5), samples[r * back.size() + v])
                << bits << " bits, " << components << " components, width " << width;
        }
        // A column range of every row, exact values at 8 bits, any strides.
        const std::uint32_t x0 = width / 3, w = width - x0;
        const std::uint32_t outStride = w * components + 5;
        std::vector<unsigned char> exact(std::size_t{outStride} * height);
        // This converter copies values without scaling, so 16-bit samples are left out: they need
        // not fit in a byte. Starting at width / 3 also makes the range begin inside a byte at low
        // depths: width 5 at 1 bit and one component starts at bit 1.
        if (bits <= 8) {
          SamplesIntExactlyToInt8(width, height, x0, w, 0, height, components, bits, stride, packed.data(), 8,
                                  outStride, exact.data(), exact.size());
          for (std::uint32_t r = 0; r < height; ++r)
            for (std::uint32_t v = 0; v < w * components; ++v)
              ASSERT_EQ(exact[r * outStride + v], samples[(r * width + x0) * components + v]);
        }
        // Depth change up to 16 bits and back down: the samples survive.
        const std::uint32_t wideStride = GetBytesPerLine(components, 16, width) + 1;
        std::vector<unsigned char> wide(std::size_t{wideStride} * height);
        // 65535 is a multiple of 1, 3, 15 and 255, so widening is exact: a 4-bit 1 becomes 4369,
        // and narrowing brings back 1.
        SamplesIntToInt(width, height, 0, width, 0, height, components, {}, bits, stride, packed.data(), 16,
                        wideStride, wide.data(), wide.size());
        std::vector<unsigned char> narrow(std::size_t{stride} * height, 0);
        SamplesIntToInt(width, height, 0, width, 0, height, components, {}, 16, wideStride, wide.data(), bits,
                        stride, narrow.data(), narrow.size());
        for (std::uint32_t r = 0; r < height; ++r) {
          // Only rowBytes are compared, since padding is 0xAA in one buffer and 0 in the other.
          // Whole bytes must match, so both converters have to leave the same value in the spare
          // bits of a row's last byte.
          for (std::uint32_t b = 0; b < rowBytes; ++b) {
            ASSERT_EQ(narrow[r * stride + b], packed[r * stride + b]) << bits << " bits row " << r;
          }
        }
      }
    }
  }
}

TEST(SampleConversionsTest, EdgeValuesAndDepthChanges) {
  // 0xA0 is 1010 0000 in binary; the first pixel sits in the highest bit, giving 1, 0, 1.
  const unsigned char oneBit[] = {0xA0};
  double values[3];
  SamplesIntToDouble(3, oneBit, 0, 3, 1, {}, {}, 1, 1, values, 3);
  EXPECT_EQ(std::vector<double>(values, values + 3), (std::vector<double>{1, 0, 1}));
  // Starting from 0xFF shows that packing clears the five unused low bits.
  unsigned char written = 0xFF;
  SamplesDoubleToInt(3, 1, {}, values, 1, 1, &written, 1);
  EXPECT_EQ(written, 0xA0);
  // The high byte comes first: 0x1234 is 4660. The row size of 0 is accepted here, unlike a
  // nonzero one that is too small.
  const unsigned char sixteen[] = {0x12, 0x34};
  SamplesIntToDouble(1, sixteen, 0, 1, 1, {}, {}, 16, 0, values, 1);
  EXPECT_DOUBLE_EQ(values[0] * 65535, 4660);
  // Values outside 0 to 1 are clamped before scaling, so they can't wrap around in a byte.
  const double clipped[2] = {1.2, -0.1};
  unsigned char bytes[2];
  SamplesDoubleToInt(2, 1, {}, clipped, 8, 0, bytes, 2);
  EXPECT_EQ(bytes[0], 255);
  EXPECT_EQ(bytes[1], 0);
  // 4 to 8 bits: 15 gives 255, 1 gives 17; 8 to 4 bits: 128 gives 8.
  const unsigned char nibbles[] = {0xF1};
  unsigned char up[2];
  SamplesIntToInt(2, 1, 0, 2, 0, 1, 1, {}, 4, 1, nibbles, 8, 2, up, 2);
  EXPECT_EQ(up[0], 255);
  EXPECT_EQ(up[1], 17);
  const unsigned char half[] = {128};
  unsigned char down = 0;
  // 128 * 15 / 255 is about 7.53, which rounds to 8. The single 4-bit sample lands in the high
  // half of the byte, hence the shift below.
  SamplesIntToInt(1, 1, 0, 1, 0, 1, 1, {}, 8, 1, half, 4, 1, &down, 1);
  EXPECT_EQ(down >> 4, 8);
  // A decode pair [1 0] inverts.
  unsigned char inverted = 0;
  // The pair maps 128 to 1 - 128 / 255, which is 127 / 255.
  SamplesIntToInt(1, 1, 0, 1, 0, 1, 1, {1.0, 0.0}, 8, 1, half, 8, 1, &inverted, 1);
  EXPECT_EQ(inverted, 127);
  // Decode and range.
  const unsigned char full[] = {255, 0};
  // Decoding comes first and the range limits its result: 255 decodes to 2.0 and is cut to 1.5.
  SamplesIntToDouble(2, full, 0, 2, 1, {0.0, 2.0}, {0.0, 1.5}, 8, 0, values, 2);
  EXPECT_EQ(values[0], 1.5);
  EXPECT_EQ(values[1], 0.0);
}

TEST(SampleConversionsTest, PaletteIndicesStayInsideTheTable) {
  // Two entries of three bytes; indices 0, 1 and 255 (past hival 1).
  const unsigned char table[] = {1, 2, 3, 4, 5, 6};
  const unsigned char indices[] = {0, 1, 255};
  unsigned char out[9];
  // Index 255 is held to the last entry, 1, so it yields 4, 5, 6 again and not bytes beyond the
  // table.
  SamplesIndexToInt(3, 1, 3, 0, 3, 0, 1, 8, indices, table, 1, 8, 3, 9, out, 9);
  EXPECT_EQ(std::vector<unsigned char>(out, out + 9), (std::vector<unsigned char>{1, 2, 3, 4, 5, 6, 4, 5, 6}));
}

TEST(SampleConversionsTest, Refusals) {
  const unsigned char source[16] = {};
  // The nonzero first byte is a marker: converting the zero source over it would change it.
  unsigned char destination[16] = {0x5A};
  double values[16];
  // The call is stored and run later inside CodeOf, which turns its failure into a code to
  // compare.
  struct Case {
    const char* what;
    std::function<void()> call;
    std::int32_t code;
  };
  // Most cases miss a limit narrowly: 2 by 2 bytes need 4 but get 3, and two pixels of three
  // components need a 6-byte row but get 5. The code depends on the function as well as the fault:
  // depth 12 gives ERR_WRONG_PARAM when packing but ERR_SMALL_BUFFER for a palette table.
  const Case cases[] = {
      {"capacity one byte short", [&] { SamplesIntToInt(2, 2, 0, 2, 0, 2, 1, {}, 8, 2, source, 8, 2, destination, 3); },
       ERR_SMALL_BUFFER},
      {"columns outside", [&] { SamplesIntToInt(2, 2, 1, 2, 0, 2, 1, {}, 8, 2, source, 8, 2, destination, 16); },
       ERR_SMALL_BUFFER},
      {"depth 3", [&] { SamplesIntToInt(2, 2, 0, 2, 0, 2, 1, {}, 3, 2, source, 8, 2, destination, 16); },
       ERR_SMALL_BUFFER},
      {"source stride", [&] { SamplesIntToInt(2, 2, 0, 2, 0, 2, 3, {}, 8, 5, source, 8, 6, destination, 16); },
       ERR_SMALL_BUFFER},
      {"no destination", [&] { SamplesIntToInt(2, 2, 0, 2, 0, 2, 1, {}, 8, 2, source, 8, 2, nullptr, 16); },
       ERR_WRONG_PARAM},
      {"decode size", [&] { SamplesIntToDouble(2, source, 0, 2, 1, {0, 1, 0}, {}, 8, 0, values, 16); },
       ERR_WRONG_PARAM},
      {"output capacity", [&] { SamplesIntToDouble(2, source, 0, 2, 3, {}, {}, 8, 0, values, 5); }, ERR_SMALL_BUFFER},
      {"row bytes", [&] { SamplesIntToDouble(2, source, 0, 2, 3, {}, {}, 8, 5, values, 16); }, ERR_SMALL_BUFFER},
      {"pack capacity", [&] { SamplesDoubleToInt(3, 1, {}, values, 8, 0, destination, 2); }, ERR_SMALL_BUFFER},
      {"pack depth", [&] { SamplesDoubleToInt(3, 1, {}, values, 12, 0, destination, 16); }, ERR_WRONG_PARAM},
      {"table depth", [&] { SamplesIndexToInt(2, 1, 2, 0, 2, 0, 1, 8, source, source, 1, 12, 1, 2, destination, 2); },
       ERR_SMALL_BUFFER},
      {"row of more than 2^32 - 1 bytes", [&] { GetBytesPerLine(32, 16, 0xFFFFFFFF); }, ERR_WRONG_PARAM},
  };
  for (const Case& c : cases) EXPECT_EQ(CodeOf(c.call), c.code) << c.what;
  // The cases share this buffer, so the marker is checked once, after the last of them has run.
  EXPECT_EQ(destination[0], 0x5A) << "a refused call writes nothing";
}

}  // namespace
}  // namespace Velmora::Mosk::DAL
