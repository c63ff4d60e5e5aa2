#pragma once
// The per-pixel alpha of sampled images: a soft mask's gray samples through its Decode, or
// a colour-key mask (the pixels whose samples all lie within the key's ranges are
// transparent). Both are made from raw samples, band by band, by the image row cache.
#include <cstdint>
#include <vector>

#include "pdf/render/imagecache.h"

namespace Velmora::Mosk::DAL::Rendering {

// The `bits`-bit sample (1, 2, 4, 8 or 16, a 16-bit sample whole and big-endian) starting
// at bit `bit` of the data, 0 where the data's `size` bytes have ended.
std::uint32_t RawSample(const unsigned char* data, std::uint64_t size, std::uint64_t bit, std::uint32_t bits);

// A soft mask's alpha: its one sample per pixel taken through `decode` (two values; empty
// for [0 1]) to 0..1, then to a byte, rounded.
ImageBandCache::RegionConverter SoftMaskConverter(const ImagePixelFormat& source,
                                                  const std::vector<double>& decode);

// A colour-key mask's alpha: 0 where each component's sample, as read, lies within its
// pair of `ranges` (minimum and maximum, both included), 255 elsewhere. `ranges` holds two
// values per component of `source`.
ImageBandCache::RegionConverter ColorKeyConverter(const ImagePixelFormat& source,
                                                  const std::vector<std::int64_t>& ranges);

// The colour-key alpha averaged over blocks of factorX x factorY pixels (the reduction of
// DownsampleImage), into `target`, which holds ceil(width / factorX) x ceil(height /
// factorY) bytes.
void DownsampleColorKey(const ImagePixelFormat& source, const std::vector<std::int64_t>& ranges,
                        std::uint32_t factorX, std::uint32_t factorY, unsigned char* target);

// The samples of an image that carries its opacity as one more component after the colour
// of each pixel (a JPEG 2000 image with SMaskInData), split into colour rows and opacity
// rows of the same bits per sample. `source` describes the interleaved samples (colour
// components + 1).
struct SplitSamples {
  std::vector<unsigned char> colour;
  std::vector<unsigned char> opacity;
};
SplitSamples SplitOpacity(const ImagePixelFormat& source);

}  // namespace Velmora::Mosk::DAL::Rendering
