#pragma once
// A picture of a page as the conversion holds it: its size and sample depth, and the pixels of
// its visible part on request. Object tokens carry one.
#include <cstdint>
#include <memory>

namespace Velmora::Tolk {

class ImageConverter;

class Image {
 public:
  Image() = default;
  virtual ~Image() = default;
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;

  // The visible part as 24-bit RGB (at fewer pixels when it would pass Limits::kMaxPixels), or
  // empty when nothing of it is visible. `maskColour`
  // (0x00RRGGBB) paints the marked samples of a stencil mask; `crop` (left, first row, width,
  // height as fractions of the picture) or null for the whole picture; `flip` and `rotation`
  // go to ImageConverter::Load.
  virtual std::shared_ptr<ImageConverter> CreateConverter(std::uint32_t maskColour, const double* crop, bool flip,
                                                          std::int32_t rotation) = 0;

  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::int32_t bitsPerComponent = 8;
};

}  // namespace Velmora::Tolk
