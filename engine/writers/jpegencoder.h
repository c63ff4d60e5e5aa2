#pragma once
// JPEG output through libjpeg-turbo: rows of 8-bit grey or RGB samples, top row first, become
// baseline JPEG data in memory, in a shared buffer or in a new file.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/writers/bufferptr.h"

namespace Velmora::Tolk {

// The longest side, in pixels, a JPEG can have.
inline constexpr std::int32_t kJPEGLargestSide = 65500;

// Encodes `height` rows of `width` pixels, row n at `samples` + n × `rowBytes`: one grey
// byte per pixel with `grey`, else red, green and blue bytes. `quality` runs from 1 to 100.
// `bytes` and `size` receive the data once the arguments have passed their checks.
// ERR_WRONG_PARAM for a missing argument, a zero size, rows shorter than their pixels or a
// quality outside 1 to 100 (above 100 with the quality as secondary code);
// ERR_NOT_ENOUGH_MEMORY beyond Limits::kMaxPixels or when memory runs out;
// ERR_CORRUPTED_RESOURCE with the library's message when libjpeg fails.
void ToJPEG(bool grey, std::uint32_t width, const std::uint8_t* samples, std::uint32_t rowBytes,
            std::uint32_t height, int quality, std::unique_ptr<std::uint8_t[]>& bytes, std::uint64_t& size);

// ToJPEG of RGB or grey samples into `buffer`, whose bytes the data replaces.
void RGBToJPEG(int quality, const std::uint8_t* samples, std::uint32_t width, std::uint32_t rowBytes,
               std::uint32_t height, BufferPtr& buffer);
void GrayToJPEG(int quality, const std::uint8_t* samples, std::uint32_t width, std::uint32_t rowBytes,
                std::uint32_t height, BufferPtr& buffer);

// ToJPEG into a new file at `path` (ERR_WRONG_PARAM when empty; ERR_FILE_CREATE when
// anything is there). A file that cannot be written whole is removed.
void ToJPEGFile(const std::u16string& path, const std::uint8_t* samples, std::uint32_t width, bool grey,
                std::uint32_t rowBytes, std::uint32_t height, int quality);

}  // namespace Velmora::Tolk
