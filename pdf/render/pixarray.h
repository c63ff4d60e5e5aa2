#pragma once
// The caller's pixel memory that a renderer draws into: where the pixels are, the array's
// size and row step, the pixel format (20 gray, 30 RGB, 40 CMYK), the working-profile choice
// and the paper colour. The pixel array never owns or frees `Data`; copies share it.
//
// Rows: the renderer's device y axis points up. With a negative Stride device row y lies
// at byte offset (Height − 1 − y) × |Stride| (top row first in memory, the usual layout of
// screen images); with a positive one at y × Stride. Stride 0 at construction means tightly
// packed rows, top row first.
#include <cstdint>
#include <vector>

#include "pdf/memory.h"

namespace Velmora::Mosk::DAL::Rendering {

inline constexpr std::int32_t kFormatGray = 20;
inline constexpr std::int32_t kFormatRgb = 30;
inline constexpr std::int32_t kFormatCmyk = 40;

// Bytes per pixel of an output format, 0 for an unknown one.
constexpr std::int32_t BytesPerPixel(std::int32_t format) {
  return format == kFormatGray ? 1 : format == kFormatRgb ? 3 : format == kFormatCmyk ? 4 : 0;
}

class PixArray : public Memory::MemCountable {
 public:
  // Checks the record (ERR_WRONG_PARAM, nothing built): the format and profile must agree
  // (20 with 1 or 2, 30 with 3 to 5, 40 with 6); Data must not be null; Width and Height
  // must not be negative, and Width × Height must stay within the page pixel cap; the
  // reserved pointers must be null; a Stride other than 0 must be at least a row's bytes
  // in size. A background without one real per channel becomes the format's white.
  PixArray(std::uint8_t* data, std::int32_t width, std::int32_t height, std::int32_t format, std::int32_t profile,
           const std::vector<double>& background, void* reserved1, void* reserved2, std::int32_t stride);
  PixArray(const PixArray&) = default;
  PixArray& operator=(const PixArray&) = default;
  virtual ~PixArray() = default;

  std::uint8_t* Data = nullptr;
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::int32_t Format = kFormatRgb;
  std::int32_t Profile = 3;
  std::vector<double> Background;
  void* Reserved1 = nullptr;
  void* Reserved2 = nullptr;
  std::int32_t Stride = 0;
};

}  // namespace Velmora::Mosk::DAL::Rendering
