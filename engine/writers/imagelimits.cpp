/*
 * Refuses oversized or malformed images by throwing, while the resolution search reports failure
 * as 0 instead. The functions share no state and do not call one another, so allocating checks no
 * pixel limit. The passed `function` and `line` go into the Error unchanged.
 */
#include "engine/writers/imagelimits.h"

#include <cmath>
#include <limits>
#include <new>
#include <string>

#include "engine/base/error.h"
#include "engine/limits.h"

namespace Velmora::Tolk {

void CheckPixelCount(std::uint64_t width, std::uint64_t height, const char* function, int line,
                     std::int32_t code) {
  // Each factor is at most 2^32, so the product cannot wrap.
  if (width > std::numeric_limits<std::uint32_t>::max() ||
      height > std::numeric_limits<std::uint32_t>::max() || width * height > Limits::kMaxPixels) {
    throw Error(function, code, line, 0,
                "image of " + std::to_string(width) + " x " + std::to_string(height) +
                    " pixels, more than Limits::kMaxPixels (" + std::to_string(Limits::kMaxPixels) + ")");
  }
}

void CheckRowBytes(std::uint64_t rowBytes, std::uint64_t width, unsigned bytesPerPixel, const char* function,
                   int line) {
  // The width bound keeps the 64-bit product from wrapping. Padding is accepted: 5 pixels of 3
  // bytes need 15, so 16 passes and 14 throws.
  if (width > std::numeric_limits<std::uint32_t>::max() || rowBytes < width * bytesPerPixel) {
    throw Error(function, ERR_WRONG_PARAM, line);
  }
}

double FitPageResolution(double requested, double widthPoints, double heightPoints) {
  const auto fits = [&](double resolution) {
    const double wide = std::ceil(widthPoints * resolution / 72.0);
    const double high = std::ceil(heightPoints * resolution / 72.0);
    return wide * high <= static_cast<double>(Limits::kMaxPixels);
  };
  // Written negated so that NaN sizes also leave here, before the division by the area.
  if (!(widthPoints > 0 && heightPoints > 0)) return requested;
  double resolution = std::floor(requested);
  if (!fits(resolution)) {
    // The root ignores rounding up to whole pixels, which can still exceed the limit, hence the
    // stepping down.
    resolution = std::floor(72.0 * std::sqrt(static_cast<double>(Limits::kMaxPixels) / (widthPoints * heightPoints)));
    while (resolution >= kMinPageResolution && !fits(resolution)) --resolution;
  }
  // A request of 17.9 was floored to 17, so it gives 0 even if it fits.
  return resolution >= kMinPageResolution ? resolution : 0;
}

std::unique_ptr<std::uint8_t[]> NewBytes(std::uint64_t size, const char* function, int line) {
  std::uint8_t* bytes = nullptr;
  // A size beyond size_t would be cut short; it leaves the pointer null and throws below.
  if (size <= std::numeric_limits<std::size_t>::max()) bytes = new (std::nothrow) std::uint8_t[size];
  if (!bytes) throw Error(function, ERR_NOT_ENOUGH_MEMORY, line, static_cast<std::int64_t>(size));
  return std::unique_ptr<std::uint8_t[]>(bytes);
}

}  // namespace Velmora::Tolk
