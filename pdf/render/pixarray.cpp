/*
 * Validates the description of a caller's pixel buffer and fills in the background and row step
 * when they are left open. Later checks build on earlier ones: the format test guarantees a known
 * channel count, from which the background size and the row length follow.
 */
#include "pdf/render/pixarray.h"

#include <cstdlib>
#include <limits>

#include "pdf/error.h"
#include "pdf/limits.h"

namespace Velmora::Mosk::DAL::Rendering {

namespace {

constexpr const char* kPixarrayFunction = "Velmora::Mosk::DAL::Rendering::PixArray::PixArray";

bool FormatAndProfileAgree(std::int32_t format, std::int32_t profile) {
  switch (format) {
    case kFormatGray:
      return profile == 1 || profile == 2;
    case kFormatRgb:
      return profile >= 3 && profile <= 5;
    case kFormatCmyk:
      return profile == 6;
    default:
      return false;
  }
}

}  // namespace

PixArray::PixArray(std::uint8_t* data, std::int32_t width, std::int32_t height, std::int32_t format,
                   std::int32_t profile, const std::vector<double>& background, void* reserved1, void* reserved2,
                   std::int32_t stride)
    : Data(data), Width(width), Height(height), Format(format), Profile(profile), Background(background),
      Reserved1(reserved1), Reserved2(reserved2), Stride(stride) {
  if (!FormatAndProfileAgree(format, profile)) throw Error(ERR_WRONG_PARAM, kPixarrayFunction, __LINE__);
  if (data == nullptr) throw Error(ERR_WRONG_PARAM, kPixarrayFunction, __LINE__);
  if (width < 0 || height < 0) throw Error(ERR_WRONG_PARAM, kPixarrayFunction, __LINE__);
  // Negative sizes are already refused, so the unsigned casts keep the values, and 64 bits hold
  // the product.
  if (std::uint64_t(width) * std::uint64_t(height) > Limits::kMaxPixels) {
    throw Error(ERR_WRONG_PARAM, kPixarrayFunction, __LINE__, 0, "the array exceeds Limits::kMaxPixels");
  }
  const std::int32_t channels = BytesPerPixel(format);
  if (Background.size() != std::size_t(channels)) {
    Background.assign(std::size_t(channels), format == kFormatCmyk ? 0.0 : 1.0);
  }
  if (reserved1 != nullptr || reserved2 != nullptr) throw Error(ERR_WRONG_PARAM, kPixarrayFunction, __LINE__);
  const std::int64_t rowBytes = std::int64_t(width) * channels;
  // A height of 0 passes the pixel cap at any width, so the row needs its own limit: 600,000,000
  // CMYK pixels take 2.4 billion bytes.
  if (rowBytes > std::numeric_limits<std::int32_t>::max()) {
    throw Error(ERR_WRONG_PARAM, kPixarrayFunction, __LINE__, 0, "a row exceeds a 32-bit stride");
  }
  if (stride == 0) {
    // An RGB width of 100 gives -300, top row first.
    Stride = -std::int32_t(rowBytes);
  } else if (std::llabs(std::int64_t(stride)) < rowBytes) {
    throw Error(ERR_WRONG_PARAM, kPixarrayFunction, __LINE__, 0, "the stride is smaller than a row");
  }
}

}  // namespace Velmora::Mosk::DAL::Rendering
