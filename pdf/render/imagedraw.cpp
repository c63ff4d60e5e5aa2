// The parts of image drawing that do not need a renderer: reduction and mask expansion.
#include "pdf/render/imagedraw.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

namespace Velmora::Mosk::DAL::Rendering {

namespace {
// The `bits`-bit field at bit offset `bit` of the data, 0 where the data has ended.
inline std::uint32_t FieldAt(const unsigned char* data, std::uint64_t size, std::uint64_t bit, std::uint32_t bits) {
  const std::uint64_t byte = bit >> 3;
  if (bits == 16) return byte < size ? data[byte] : 0;  // the high byte
  if (byte >= size) return 0;
  if (bits == 8) return data[byte];
  const std::uint32_t shift = 8 - bits - static_cast<std::uint32_t>(bit & 7);
  return (data[byte] >> shift) & ((1u << bits) - 1);
}

}  // namespace

void DownsampleImage(const unsigned char* source, std::uint64_t sourceSize, unsigned char* target,
                     std::uint32_t width, std::uint32_t height, std::uint32_t components, std::uint32_t bitsPerComponent,
                     std::uint32_t factorX, std::uint32_t factorY, bool indexed) {
  if (!target || width == 0 || height == 0 || components == 0 || factorX == 0 || factorY == 0) return;
  if (!source) sourceSize = 0;
  const std::uint32_t bits = bitsPerComponent;
  const std::uint32_t scale = indexed || bits >= 8 ? 1 : 255 / ((1u << bits) - 1);
  const std::uint64_t rowBits = std::uint64_t{width} * components * bits;
  const std::uint64_t rowBytes = rowBits / 8 + (rowBits % 8 != 0);
  const std::uint32_t outWidth = width / factorX + (width % factorX != 0);
  const std::uint32_t outHeight = height / factorY + (height % factorY != 0);
  // Row by row: each source row adds its samples to the sums of its band's output pixels,
  // so that the data is read once in order.
  std::vector<std::uint64_t> sums(std::uint64_t{outWidth} * components);
  unsigned char* out = target;
  for (std::uint32_t by = 0; by < outHeight; ++by) {
    const std::uint32_t y0 = by * factorY, y1 = std::min(y0 + factorY, height);
    std::fill(sums.begin(), sums.end(), 0);
    for (std::uint32_t y = y0; y < y1; ++y) {
      const std::uint64_t rowStart = std::uint64_t{y} * rowBytes;
      if (rowStart >= sourceSize) break;  // rows past the data add zeros
      const unsigned char* row = source + rowStart;
      const std::uint64_t held = std::min(rowBytes, sourceSize - rowStart);  // bytes of this row in the data
      std::uint64_t* sum = sums.data();
      if (bits == 8 && held == rowBytes) {
        const unsigned char* sample = row;
        for (std::uint32_t x0 = 0; x0 < width; x0 += factorX, sum += components) {
          const std::uint32_t x1 = std::min(x0 + factorX, width);
          for (std::uint32_t x = x0; x < x1; ++x, sample += components)
            for (std::uint32_t j = 0; j < components; ++j) sum[j] += sample[j];
        }
      } else if (bits == 8) {
        std::uint64_t i = 0;
        for (std::uint32_t x0 = 0; x0 < width && i < held; x0 += factorX, sum += components) {
          const std::uint32_t x1 = std::min(x0 + factorX, width);
          for (std::uint32_t x = x0; x < x1 && i < held; ++x)
            for (std::uint32_t j = 0; j < components && i < held; ++j, ++i) sum[j] += row[i];
        }
      } else if (bits == 1 && components == 1) {
        // One sample a bit (fax and JBIG2 pages): each block's set bits counted by the byte.
        for (std::uint32_t x0 = 0; x0 < width; x0 += factorX, ++sum)
          *sum += scale * OnesBetween(row, held, x0, std::min(x0 + factorX, width));
      } else {
        for (std::uint32_t x0 = 0; x0 < width; x0 += factorX, sum += components) {
          const std::uint32_t x1 = std::min(x0 + factorX, width);
          for (std::uint32_t x = x0; x < x1; ++x)
            for (std::uint32_t j = 0; j < components; ++j)
              sum[j] += scale * FieldAt(row, held, (std::uint64_t{x} * components + j) * bits, bits);
        }
      }
    }
    for (std::uint32_t bx = 0; bx < outWidth; ++bx) {
      const std::uint32_t x0 = bx * factorX, x1 = std::min(x0 + factorX, width);
      const std::uint64_t count = std::uint64_t{y1 - y0} * (x1 - x0);
      for (std::uint32_t j = 0; j < components; ++j)
        *out++ = static_cast<unsigned char>(sums[std::uint64_t{bx} * components + j] / count);
    }
  }
}

BilevelRowReducer::BilevelRowReducer(std::uint32_t width, std::uint32_t height, std::uint32_t factorX,
                                     std::uint32_t factorY, unsigned char* target)
    : width_(width),
      height_(height),
      factorX_(std::max(factorX, 1u)),
      factorY_(std::max(factorY, 1u)),
      outWidth_(width / factorX_ + (width % factorX_ != 0)),
      target_(target),
      sums_(outWidth_) {}

void BilevelRowReducer::Add(const unsigned char* row) {
  if (y_ >= height_ || target_ == nullptr) return;
  const std::uint64_t rowBytes = (std::uint64_t{width_} + 7) / 8;
  std::uint64_t* sum = sums_.data();
  for (std::uint32_t x0 = 0; x0 < width_; x0 += factorX_, ++sum)
    *sum += 255 * OnesBetween(row, rowBytes, x0, std::min(x0 + factorX_, width_));
  ++y_;
  if (y_ % factorY_ != 0 && y_ != height_) return;
  // A band is complete: its means go out, as DownsampleImage writes them.
  const std::uint32_t rows = (y_ - 1) % factorY_ + 1;
  unsigned char* out = target_ + std::uint64_t{(y_ - 1) / factorY_} * outWidth_;
  for (std::uint32_t bx = 0; bx < outWidth_; ++bx) {
    const std::uint32_t x0 = bx * factorX_, x1 = std::min(x0 + factorX_, width_);
    out[bx] = static_cast<unsigned char>(sums_[bx] / (std::uint64_t{rows} * (x1 - x0)));
  }
  std::fill(sums_.begin(), sums_.end(), 0);
}

SampleRowReducer::SampleRowReducer(std::uint32_t width, std::uint32_t height, std::uint32_t components,
                                   std::uint32_t factorX, std::uint32_t factorY, unsigned char* target)
    : width_(width),
      height_(height),
      components_(std::max(components, 1u)),
      factorX_(std::max(factorX, 1u)),
      factorY_(std::max(factorY, 1u)),
      outWidth_(width / factorX_ + (width % factorX_ != 0)),
      target_(target),
      sums_(std::uint64_t{outWidth_} * components_) {}

void SampleRowReducer::Add(const unsigned char* rows, std::uint32_t count) {
  const std::uint32_t n = components_;
  const std::uint64_t rowBytes = std::uint64_t{width_} * n;
  for (std::uint32_t r = 0; r < count && y_ < height_ && target_ != nullptr; ++r) {
    const unsigned char* sample = rows + r * rowBytes;
    std::uint64_t* sum = sums_.data();
    for (std::uint32_t x0 = 0; x0 < width_; x0 += factorX_, sum += n) {
      const std::uint32_t x1 = std::min(x0 + factorX_, width_);
      for (std::uint32_t x = x0; x < x1; ++x, sample += n)
        for (std::uint32_t j = 0; j < n; ++j) sum[j] += sample[j];
    }
    ++y_;
    if (y_ % factorY_ != 0 && y_ != height_) continue;
    // A band is complete: its means go out, as DownsampleImage writes them.
    const std::uint32_t bandRows = (y_ - 1) % factorY_ + 1;
    unsigned char* out = target_ + std::uint64_t{(y_ - 1) / factorY_} * outWidth_ * n;
    for (std::uint32_t bx = 0; bx < outWidth_; ++bx) {
      const std::uint32_t x0 = bx * factorX_, x1 = std::min(x0 + factorX_, width_);
      const std::uint64_t blockSamples = std::uint64_t{bandRows} * (x1 - x0);
      for (std::uint32_t j = 0; j < n; ++j)
        *out++ = static_cast<unsigned char>(sums_[std::uint64_t{bx} * n + j] / blockSamples);
    }
    std::fill(sums_.begin(), sums_.end(), 0);
  }
}

namespace {
// Device extents below this much of a pixel count as none.
constexpr double kNegligibleShear = 1.0 / 256;
// Edges this far from the origin are left where they are.
constexpr double kLargestFittedCoordinate = 1073741824.0;

// The pixel boundaries that enclose the span from `start` to `start + length`, as the new
// start and length (the sign of the length kept). Ends within 1/1024 pixel of a boundary
// count as on it, so that rounding noise in the matrix never adds a pixel.
bool FitSpan(double start, double length, double& fittedStart, double& fittedLength) {
  const double end = start + length;
  const double low = std::min(start, end), high = std::max(start, end);
  if (!(std::fabs(low) < kLargestFittedCoordinate && std::fabs(high) < kLargestFittedCoordinate)) return false;
  constexpr double kSlack = 1.0 / 1024;
  const double first = std::floor(low + kSlack);
  double last = std::ceil(high - kSlack);
  if (last <= first) last = first + 1;
  fittedLength = length < 0 ? first - last : last - first;
  fittedStart = length < 0 ? last : first;
  return true;
}
}  // namespace

Matrix GridFittedImageMatrix(const Matrix& ctm) {
  if (!ctm.IsFinite()) return ctm;
  Matrix fitted = ctm;
  if (std::fabs(ctm.b) < kNegligibleShear && std::fabs(ctm.c) < kNegligibleShear && ctm.a != 0 && ctm.d != 0) {
    // Unit x along device x, unit y along device y.
    if (!FitSpan(ctm.e, ctm.a, fitted.e, fitted.a) || !FitSpan(ctm.f, ctm.d, fitted.f, fitted.d)) return ctm;
    fitted.b = fitted.c = 0;
    return fitted;
  }
  if (std::fabs(ctm.a) < kNegligibleShear && std::fabs(ctm.d) < kNegligibleShear && ctm.b != 0 && ctm.c != 0) {
    // A quarter turn: unit x along device y, unit y along device x.
    if (!FitSpan(ctm.e, ctm.c, fitted.e, fitted.c) || !FitSpan(ctm.f, ctm.b, fitted.f, fitted.b)) return ctm;
    fitted.a = fitted.d = 0;
    return fitted;
  }
  return ctm;
}

int MaskPolarity(const std::vector<double>& decode) {
  if (decode.empty()) return 0;
  if (decode.size() == 2 && decode[0] == 0 && decode[1] == 1) return 0;
  if (decode.size() == 2 && decode[0] == 1 && decode[1] == 0) return 255;
  return -1;
}

ImageBytes ExpandMask(const unsigned char* data, std::uint64_t size, std::uint32_t width,
                                      std::uint32_t height, int polarity) {
  ImageBytes mask(std::size_t{width} * height);
  if (!data) size = 0;
  const std::uint64_t rowBytes = (std::uint64_t{width} + 7) / 8;
  const unsigned char paintOne = polarity == 255 ? 255 : 0;
  const unsigned char paintZero = polarity == 255 ? 0 : 255;
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::uint64_t row = std::uint64_t{y} * rowBytes;
    unsigned char* out = mask.data() + std::size_t{y} * width;
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::uint64_t byte = row + x / 8;
      const bool one = byte < size && (data[byte] >> (7 - x % 8)) & 1;
      out[x] = one ? paintOne : paintZero;
    }
  }
  return mask;
}

}  // namespace Velmora::Mosk::DAL::Rendering
