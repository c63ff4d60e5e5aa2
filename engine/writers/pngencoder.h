#pragma once
// PNG output through libpng: rows of 8-bit grey or RGB samples, top row first, with an optional
// alpha plane of one byte per pixel, become a PNG file.
#include <cstdint>
#include <memory>
#include <string>

namespace Velmora::Tolk {

class File;

// PNG colour types before the alpha bit.
inline constexpr int kPNGColourGrey = 0;
inline constexpr int kPNGColourRGB = 2;

// Writes `height` rows of `width` pixels into `file`, a file created for writing, row n at
// `pixels` + n × `rowBytes`. `colourType` is kPNGColourGrey or kPNGColourRGB; with `alpha`
// (width × height bytes, top row first) it becomes grey with alpha (4) or RGB with alpha (6).
// ERR_WRONG_PARAM for a missing argument, a zero size, another colour type or rows shorter
// than their pixels; ERR_NOT_ENOUGH_MEMORY beyond Limits::kMaxPixels or when memory runs out;
// ERR_FILE_IO (errno) when the file cannot be written; ERR_CORRUPTED_RESOURCE with the
// library's message for any other libpng failure.
void ToPNG(std::uint32_t rowBytes, int colourType, const std::uint8_t* pixels, const std::uint8_t* alpha,
           std::uint32_t height, std::uint32_t width, const std::shared_ptr<File>& file);

// ToPNG into a new file at `path` (ERR_WRONG_PARAM when empty, ERR_FILE_CREATE when anything is
// there). A file that cannot be written whole is removed.
void ToPNGFile(const std::u16string& path, int colourType, const std::uint8_t* pixels,
               const std::uint8_t* alpha, std::uint32_t height, std::uint32_t width, std::uint32_t rowBytes);

}  // namespace Velmora::Tolk
