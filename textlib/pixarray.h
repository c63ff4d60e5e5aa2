#pragma once
// A caller's pixel memory described for page drawing. The memory is never owned, copied or
// freed here; copying a PixArray shares it.
#include <cstdint>
#include <vector>

namespace Velmora::Fenn {

class PixArray {
 public:
  static constexpr std::int32_t kGray = 20;  // 1 byte per pixel
  static constexpr std::int32_t kRgb = 30;   // red, green, blue
  static constexpr std::int32_t kCmyk = 40;  // cyan, magenta, yellow, black

  // Refused with ERR_WRONG_PARAM: null data; a width or height of exactly 1 (0 is allowed)
  // or below 0; another format; a non-null extra buffer (not supported); a stride whose size
  // is smaller than a row of pixels. A paper colour of the wrong length becomes the format's
  // white; a stride of 0 becomes minus the row size (top row first in memory).
  PixArray(std::uint8_t* data, std::int32_t width, std::int32_t height, std::int32_t format,
           std::vector<double> paper = {}, void* extra1 = nullptr, void* extra2 = nullptr,
           std::int32_t stride = 0);
  virtual ~PixArray() = default;
  PixArray(const PixArray&) = default;
  PixArray& operator=(const PixArray&) = default;

  // 1, 3 or 4; 0 for an unknown format.
  static int BytesPerPixel(std::int32_t format);

  std::uint8_t* GetData() const { return data_; }
  std::int32_t GetWidth() const { return width_; }
  std::int32_t GetHeight() const { return height_; }
  std::int32_t GetFormat() const { return format_; }
  std::int32_t GetStride() const { return stride_; }
  const std::vector<double>& GetPaper() const { return paper_; }

 private:
  std::uint8_t* data_;
  std::int32_t width_;
  std::int32_t height_;
  std::int32_t format_;
  std::vector<double> paper_;
  std::int32_t stride_;
};

}  // namespace Velmora::Fenn
