/*
 * Turns raw image samples into alpha bytes, one per pixel, and splits interleaved opacity off an
 * image. The two converter factories return closures that fill a requested rectangle of pixels;
 * both find a row by its stride, work out bit offsets from there and read through RawSample, so
 * data that ends early counts as zero samples. DownsampleColorKey makes the same key test as the
 * colour-key closure, but averages the result over blocks.
 */
#include "pdf/render/imagealpha.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace Velmora::Mosk::DAL::Rendering {

namespace {

// Counterpart of RawSample for writing. It checks no bounds, so the caller must size the buffer
// for the last sample, and `bit` must be a multiple of `bits` so that a small sample never crosses
// a byte.
void PutRawSample(unsigned char* data, std::uint64_t bit, std::uint32_t bits, std::uint32_t value) {
  const std::uint64_t byte = bit >> 3;
  if (bits == 16) {
    data[byte] = static_cast<unsigned char>(value >> 8);
    data[byte + 1] = static_cast<unsigned char>(value);
    return;
  }
  if (bits == 8) {
    data[byte] = static_cast<unsigned char>(value);
    return;
  }
  // Samples fill a byte from its high end: for bits = 2 and bit = 4 the shift is 2 and the mask
  // 0x0C. The other bits of the byte are kept, because neighbouring samples share it.
  const std::uint32_t shift = 8 - bits - static_cast<std::uint32_t>(bit & 7);
  const std::uint32_t mask = ((1u << bits) - 1) << shift;
  data[byte] = static_cast<unsigned char>((data[byte] & ~mask) | ((value << shift) & mask));
}

// Stops at the first component outside its range, so one such component makes the pixel opaque.
// `ranges` must hold two values for each component; its length is not checked here.
bool InKey(const ImagePixelFormat& source, const std::int64_t* ranges, std::uint64_t rowStart,
           std::uint32_t x, std::uint64_t size) {
  const std::uint32_t n = source.Components, bits = source.BitsPerComponent;
  for (std::uint32_t j = 0; j < n; ++j) {
    const std::int64_t v = RawSample(source.start, size, rowStart + (std::uint64_t{x} * n + j) * bits, bits);
    if (v < ranges[2 * j] || v > ranges[2 * j + 1]) return false;
  }
  return true;
}

}  // namespace

std::uint32_t RawSample(const unsigned char* data, std::uint64_t size, std::uint64_t bit,
                        std::uint32_t bits) {
  const std::uint64_t byte = bit >> 3;
  if (data == nullptr || byte >= size) return 0;
  // If the data ends between the two bytes of a sample, the missing low byte counts as 0 and the
  // high byte is still used.
  if (bits == 16) return (std::uint32_t{data[byte]} << 8) | (byte + 1 < size ? data[byte + 1] : 0);
  if (bits == 8) return data[byte];
  const std::uint32_t shift = 8 - bits - static_cast<std::uint32_t>(bit & 7);
  return (data[byte] >> shift) & ((1u << bits) - 1);
}

ImageBandCache::RegionConverter SoftMaskConverter(const ImagePixelFormat& source,
                                                  const std::vector<double>& decode) {
  const std::uint32_t bits = source.BitsPerComponent;
  // A decode array without exactly two values gives 0 to 1, and a bound that is not finite is
  // replaced on its own while the other is kept.
  const double low = decode.size() == 2 && std::isfinite(decode[0]) ? decode[0] : 0.0;
  const double high = decode.size() == 2 && std::isfinite(decode[1]) ? decode[1] : 1.0;
  const double largest = double((std::uint32_t{1} << bits) - 1);
  auto toByte = [low, high, largest](std::uint32_t sample) {
    // With decode [1 0] and 8 bits, sample 64 gives 1 - 64/255 = 0.749, which becomes byte 191.
    // Clamping comes before the cast because decode bounds may lie outside 0..1.
    const double v = std::clamp(low + double(sample) * (high - low) / largest, 0.0, 1.0);
    return static_cast<unsigned char>(v * 255 + 0.5);
  };
  // Samples of up to 8 bits go through a table.
  auto table = std::make_shared<std::vector<unsigned char>>();
  if (bits <= 8) {
    table->resize(std::size_t{1} << bits);
    for (std::uint32_t s = 0; s < table->size(); ++s) (*table)[s] = toByte(s);
  }
  // The closure copies the format but not the samples it points to, so they must stay alive while
  // the converter is in use. Copies of the closure share one table.
  return [source, table, toByte](std::uint32_t x0, std::uint32_t columns, std::uint32_t y0,
                                 std::uint32_t rows, unsigned char* out) {
    const std::uint32_t bits = source.BitsPerComponent;
    const std::uint64_t size = source.start ? source.size : 0;
    for (std::uint32_t r = 0; r < rows; ++r) {
      const std::uint64_t rowStart = (std::uint64_t{y0} + r) * source.stride * 8;
      unsigned char* target = out + std::uint64_t{r} * columns;
      for (std::uint32_t c = 0; c < columns; ++c) {
        const std::uint32_t s =
            RawSample(source.start, size, rowStart + (std::uint64_t{x0} + c) * bits, bits);
        target[c] = bits <= 8 ? (*table)[s] : toByte(s);
      }
    }
  };
}

ImageBandCache::RegionConverter ColorKeyConverter(const ImagePixelFormat& source,
                                                  const std::vector<std::int64_t>& ranges) {
  return [source, ranges](std::uint32_t x0, std::uint32_t columns, std::uint32_t y0, std::uint32_t rows,
                          unsigned char* out) {
    const std::uint64_t size = source.start ? source.size : 0;
    for (std::uint32_t r = 0; r < rows; ++r) {
      const std::uint64_t rowStart = (std::uint64_t{y0} + r) * source.stride * 8;
      unsigned char* target = out + std::uint64_t{r} * columns;
      for (std::uint32_t c = 0; c < columns; ++c)
        target[c] = InKey(source, ranges.data(), rowStart, x0 + c, size) ? 0 : 255;
    }
  };
}

void DownsampleColorKey(const ImagePixelFormat& source, const std::vector<std::int64_t>& ranges,
                        std::uint32_t factorX, std::uint32_t factorY, unsigned char* target) {
  const std::uint32_t width = source.width, height = source.height;
  if (!target || width == 0 || height == 0 || factorX == 0 || factorY == 0) return;
  const std::uint64_t size = source.start ? source.size : 0;
  // Rounds up so that a partial block at the edge gets its own output byte: width 10 with factor 4
  // gives 3 columns, the last covering pixels 8 and 9. Its average divides by the pixels really
  // there.
  const std::uint32_t outWidth = width / factorX + (width % factorX != 0);
  const std::uint32_t outHeight = height / factorY + (height % factorY != 0);
  for (std::uint32_t by = 0; by < outHeight; ++by) {
    const std::uint32_t y0 = by * factorY, y1 = std::min(y0 + factorY, height);
    for (std::uint32_t bx = 0; bx < outWidth; ++bx) {
      const std::uint32_t x0 = bx * factorX, x1 = std::min(x0 + factorX, width);
      std::uint64_t sum = 0;
      for (std::uint32_t y = y0; y < y1; ++y) {
        const std::uint64_t rowStart = std::uint64_t{y} * source.stride * 8;
        for (std::uint32_t x = x0; x < x1; ++x)
          sum += InKey(source, ranges.data(), rowStart, x, size) ? 0 : 255;
      }
      *target++ = static_cast<unsigned char>(sum / (std::uint64_t{y1 - y0} * (x1 - x0)));
    }
  }
}

SplitSamples SplitOpacity(const ImagePixelFormat& source) {
  SplitSamples split;
  const std::uint32_t n = source.Components, bits = source.BitsPerComponent;
  // With fewer than two components there is no colour left beside the opacity, and both vectors
  // come back empty.
  if (n < 2) return split;
  // These two formats carry no data; they only supply the row size and stride of the outputs. Each
  // output row starts on a byte: three 1-bit opacity samples take one byte, and its unused bits
  // stay 0 from the initial fill.
  const ImagePixelFormat colour(nullptr, 0, source.width, source.height, n - 1, source.BitsPerComponent);
  const ImagePixelFormat opacity(nullptr, 0, source.width, source.height, 1, source.BitsPerComponent);
  split.colour.assign(colour.RowBytes() * source.height, 0);
  split.opacity.assign(opacity.RowBytes() * source.height, 0);
  const std::uint64_t size = source.start ? source.size : 0;
  for (std::uint32_t y = 0; y < source.height; ++y) {
    const std::uint64_t in = std::uint64_t{y} * source.stride * 8;
    const std::uint64_t outColour = std::uint64_t{y} * colour.stride * 8;
    const std::uint64_t outOpacity = std::uint64_t{y} * opacity.stride * 8;
    for (std::uint32_t x = 0; x < source.width; ++x) {
      for (std::uint32_t j = 0; j + 1 < n; ++j) {
        PutRawSample(split.colour.data(), outColour + (std::uint64_t{x} * (n - 1) + j) * bits, bits,
                     RawSample(source.start, size, in + (std::uint64_t{x} * n + j) * bits, bits));
      }
      PutRawSample(split.opacity.data(), outOpacity + std::uint64_t{x} * bits, bits,
                   RawSample(source.start, size, in + (std::uint64_t{x} * n + n - 1) * bits, bits));
    }
  }
  return split;
}

}  // namespace Velmora::Mosk::DAL::Rendering
