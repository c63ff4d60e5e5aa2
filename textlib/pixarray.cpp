/*
 * Checks the description of a caller's pixel buffer once, at construction, and settles the
 * defaults for paper and stride. Drawing code can then count on a known format and on rows that do
 * not overlap.
 */
#include "textlib/pixarray.h"

#include <cstdlib>

#include "textlib/error.h"

namespace Velmora::Fenn {

int PixArray::BytesPerPixel(std::int32_t format) {
  switch (format) {
    case kGray:
      return 1;
    case kRgb:
      return 3;
    case kCmyk:
      return 4;
    default:
      return 0;
  }
}

PixArray::PixArray(std::uint8_t* data, std::int32_t width, std::int32_t height, std::int32_t format,
                   std::vector<double> paper, void* extra1, void* extra2, std::int32_t stride)
    : data_(data),
      width_(width),
      height_(height),
      format_(format),
      paper_(std::move(paper)),
      stride_(stride) {
  static constexpr const char* kFunction = "Velmora::Fenn::PixArray::PixArray";
  if (!data || width == 1 || height == 1 || width < 0 || height < 0)
    throw Error(ERR_WRONG_PARAM, kFunction, __LINE__);
  const int bytes = BytesPerPixel(format);
  if (bytes == 0) throw Error(ERR_WRONG_PARAM, kFunction, __LINE__);
  if (paper_.size() != static_cast<std::size_t>(bytes))
    paper_ = format == kCmyk ? std::vector<double>(4, 0.0) : std::vector<double>(bytes, 1.0);
  if (extra1 || extra2) throw Error(ERR_WRONG_PARAM, kFunction, __LINE__);
  // A row that does not fit in its stride would make rows overlap, and a row size beyond
  // 32 bits cannot be described at all.
  const std::int64_t rowBytes = static_cast<std::int64_t>(width) * bytes;
  if (rowBytes > INT32_MAX) throw Error(ERR_WRONG_PARAM, kFunction, __LINE__);
  // The cast cannot overflow, since rowBytes was held to INT32_MAX just above. An RGB row of 100
  // pixels gets a stride of -300.
  if (stride_ == 0) stride_ = -static_cast<std::int32_t>(rowBytes);
  // Widened before taking the magnitude, because that of INT32_MIN does not fit in 32 bits.
  if (std::llabs(static_cast<long long>(stride_)) < rowBytes)
    throw Error(ERR_WRONG_PARAM, kFunction, __LINE__);
}

}  // namespace Velmora::Fenn
