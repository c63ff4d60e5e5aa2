#pragma once
// A picture just above the engine's pixel cap, small on disk: 16,400 x 16,400 one-bit grey
// samples (268,960,000 pixels, 2^28 is 268,435,456), flate-compressed to some 40 kB. Its top
// quarter is black; below it the left half is black and the right half white, every edge on a
// multiple of 4,100 samples, so that blocks of 2 x 2 samples average to pure black or white.
#include <cstdint>
#include <string>

#include "pdf/cos/filters/flate.h"
#include "pdf/string.h"

namespace Velmora::Tolk::Testing {

inline constexpr std::uint32_t kBigPictureSide = 16400;

// The image XObject (stream text), with its first `rows` rows of samples (all of them by
// default); `dictionary` comes after the size entries (colour space or ImageMask).
inline std::string BigPictureStream(
    const std::string& dictionary = "/ColorSpace /DeviceGray /BitsPerComponent 1",
    std::uint32_t rows = kBigPictureSide) {
  const std::uint32_t rowBytes = kBigPictureSide / 8;
  Mosk::String data;
  data.reserve(std::uint64_t{rowBytes} * rows);
  const Mosk::String black(rowBytes, '\0');
  Mosk::String split(rowBytes / 2, '\0');
  split.append(rowBytes / 2, '\xFF');
  for (std::uint32_t y = 0; y < rows; ++y) data += y < kBigPictureSide / 4 ? black : split;
  Mosk::COS::Filter::FlateEncode(data);
  return "<< /Type /XObject /Subtype /Image /Width " + std::to_string(kBigPictureSide) + " /Height " +
         std::to_string(kBigPictureSide) + " " + dictionary + " /Filter /FlateDecode /Length " +
         std::to_string(data.size()) + " >>\nstream\n" + std::string(data.data(), data.size()) +
         "\nendstream";
}

}  // namespace Velmora::Tolk::Testing
