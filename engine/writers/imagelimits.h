#pragma once
// The size checks every raster operation of the engine makes before it allocates, and the one
// allocation they all use. Sizes are computed in 64 bits.
#include <cstdint>
#include <memory>

#include "engine/base/error.h"

namespace Velmora::Tolk {

// `code`, naming Limits::kMaxPixels, when `width` × `height` is above it.
void CheckPixelCount(std::uint64_t width, std::uint64_t height, const char* function, int line,
                     std::int32_t code = ERR_NOT_ENOUGH_MEMORY);

// ERR_WRONG_PARAM when rows of `rowBytes` bytes cannot hold `width` pixels of
// `bytesPerPixel` bytes.
void CheckRowBytes(std::uint64_t rowBytes, std::uint64_t width, unsigned bytesPerPixel, const char* function,
                   int line);

// The lowest resolution of a page picture (the background picture option's own lowest).
inline constexpr double kMinPageResolution = 18;

// The resolution, in dots per inch, of the picture of a page of `widthPoints` × `heightPoints`:
// `requested` rounded down, lowered to the highest whole resolution at which the picture fits
// Limits::kMaxPixels; 0 when not even kMinPageResolution fits. A page without area keeps
// `requested`.
double FitPageResolution(double requested, double widthPoints, double heightPoints);

// `size` bytes from array new, not initialised; ERR_NOT_ENOUGH_MEMORY with `size` as secondary
// code when they cannot be had.
std::unique_ptr<std::uint8_t[]> NewBytes(std::uint64_t size, const char* function, int line);

}  // namespace Velmora::Tolk
