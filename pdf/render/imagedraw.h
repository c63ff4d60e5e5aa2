#pragma once
// Image drawing of the renderer: sampled images (image XObjects and inline images), their
// explicit masks, stencil image masks, and the reduction of strongly minified images.
//
// Every image is first checked (Width and Height at least 1, at most Limits::kMaxPixels
// pixels, usable colour space, row sizes in 64 bits): an image that fails, or whose
// buffers would pass Limits::kMaxPixels, is not drawn and counts as a skipped object; the
// page goes on. Sample data shorter than its rows need is never read past: the samples it
// lacks read as 0, for images, explicit masks and stencil masks alike.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <vector>

#include "pdf/colour/colors.h"
#include "pdf/geometry/matrix.h"
#include "pdf/memory.h"
#include "pdf/render/imagecache.h"
#include "pdf/typed/refptr.h"
#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk::Sarn {
class Stream_XObject_Image;
}

namespace Velmora::Mosk::DAL::Rendering {

class Renderer;

// Image buffers take their memory from the library's counting allocator.
using ImageBytes = std::vector<unsigned char, Memory::Allocator<unsigned char>>;

// The set bits of each byte value. Without a population-count instruction in the target's
// baseline, std::popcount is a library call, several times slower than this table.
inline constexpr std::array<std::uint8_t, 256> kOnesInByte = [] {
  std::array<std::uint8_t, 256> ones{};
  for (unsigned v = 0; v < 256; ++v) ones[v] = static_cast<std::uint8_t>(std::popcount(v));
  return ones;
}();

// The set bits among bits [begin, end) of `data` (most significant first), a byte at a
// time; bytes past `size` hold none.
inline std::uint32_t OnesBetween(const unsigned char* data, std::uint64_t size, std::uint64_t begin,
                                 std::uint64_t end) {
  std::uint32_t ones = 0;
  while (begin < end) {
    const std::uint64_t byte = begin >> 3;
    if (byte >= size) break;
    const std::uint32_t first = static_cast<std::uint32_t>(begin & 7);
    const std::uint32_t last = static_cast<std::uint32_t>(std::min<std::uint64_t>(8, first + (end - begin)));
    const unsigned mask = (0xFFu >> first) & (0xFFu << (8 - last));
    ones += kOnesInByte[data[byte] & mask];
    begin += last - first;
  }
  return ones;
}

// Box-average reduction of packed samples into `target`, which holds ceil(width / factorX)
// x ceil(height / factorY) x components bytes. Samples of 1 to 8 bits are scaled to 8 bits
// (255 / (2^bits - 1)); 16-bit samples are taken by their high byte; palette indices
// (`indexed`) are averaged as they are. Samples beyond `sourceSize` read as 0.
void DownsampleImage(const unsigned char* source, std::uint64_t sourceSize, unsigned char* target,
                     std::uint32_t width, std::uint32_t height, std::uint32_t components, std::uint32_t bitsPerComponent,
                     std::uint32_t factorX, std::uint32_t factorY, bool indexed);

// DownsampleImage of a one-component 1-bit image, fed a row at a time as a decoder gives
// them: each completed band of `factorY` rows becomes a row of the target at once, so the
// whole bitmap is never held. The target is ceil(width / factorX) x ceil(height / factorY)
// bytes, the same bytes DownsampleImage makes of the whole image. Rows past `height` are
// ignored; rows never given leave their part of the target unwritten.
class BilevelRowReducer {
 public:
  BilevelRowReducer(std::uint32_t width, std::uint32_t height, std::uint32_t factorX, std::uint32_t factorY,
                    unsigned char* target);
  // The next row: ceil(width / 8) bytes, most significant bit first.
  void Add(const unsigned char* row);

 private:
  std::uint32_t width_, height_, factorX_, factorY_;
  std::uint32_t outWidth_;
  unsigned char* target_;
  std::uint32_t y_ = 0;
  std::vector<std::uint64_t> sums_;
};

// DownsampleImage of 8-bit samples, `components` to a pixel, fed as a decoder gives its
// rows (any number at a time, rows of width x components bytes one after another): each
// completed band of `factorY` rows becomes a row of the target at once, so the whole image
// is never held. The target is ceil(width / factorX) x ceil(height / factorY) x components
// bytes, the same bytes DownsampleImage makes of the whole image. Rows past `height` are
// ignored; rows never given leave their part of the target unwritten.
class SampleRowReducer {
 public:
  SampleRowReducer(std::uint32_t width, std::uint32_t height, std::uint32_t components, std::uint32_t factorX,
                   std::uint32_t factorY, unsigned char* target);
  void Add(const unsigned char* rows, std::uint32_t count);

 private:
  std::uint32_t width_, height_, components_, factorX_, factorY_;
  std::uint32_t outWidth_;
  unsigned char* target_;
  std::uint32_t y_ = 0;
  std::vector<std::uint64_t> sums_;
};

// Polarity of a mask's Decode: 0 (empty or [0 1]: a 0 sample paints), 255 ([1 0]: a 1
// sample paints), -1 for any other Decode.
int MaskPolarity(const std::vector<double>& decode);

// The 1-bit rows of a mask (ceil(width / 8) bytes each, `size` bytes of data) as `height`
// rows of `width` bytes: 255 where the mask paints, 0 where it masks out. Rows the data
// does not hold read as 0 samples.
ImageBytes ExpandMask(const unsigned char* data, std::uint64_t size, std::uint32_t width,
                                      std::uint32_t height, int polarity);

// The matrix an image's (or a mask's) unit square is drawn with. When `ctm` maps the unit
// square to an upright device rectangle (no rotation other than by quarter turns, and a
// shear of less than 1/256 pixel across the image), the rectangle grows to the pixel
// boundaries that enclose it (ends within 1/1024 pixel of a boundary stay on it), so that
// every pixel the image touches is covered whole: images that meet leave no light seam of
// half-covered pixels between them, and an image that ends inside the last pixel of the
// page fills it. Other matrices, and rectangles beyond 2^30 pixels, come back as given.
Matrix GridFittedImageMatrix(const Matrix& ctm);

// An image ready to draw, as the drawing functions take it.
struct ImageToDraw {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint8_t bitsPerComponent = 8;
  const unsigned char* samples = nullptr;
  std::uint64_t size = 0;  // bytes the samples really hold
  std::vector<double> decode;
  Colors::SpacePtr colorSpace;
  // Identity of the image object for the whole-image cache of pattern cells.
  const void* identity = nullptr;
  Sarn::Memory::RefPtr holder;
  // An 8-bit mask of maskHeight rows of maskWidth bytes, or none.
  const unsigned char* mask = nullptr;
  std::uint32_t maskWidth = 0;
  std::uint32_t maskHeight = 0;
  // Or the per-pixel alpha of a soft mask or colour-key mask: raw samples of its own size
  // (mapped to the image's unit square like the image), made into alpha bytes band by band
  // by `alphaConvert`.
  ImagePixelFormat alpha;
  ImageBandCache::RegionConverter alphaConvert;
  // The soft mask's Matte, converted to the output format (0..255 a component): the
  // colours were blended with it and are taken back out of it. Empty when none.
  std::vector<double> matte;
};

// Paints the image's unit square through the CTM, the clip and the alpha mask.
void RenderImage(Renderer& renderer, const ImageToDraw& image);
// Reduces a strongly minified image XObject (and its explicit mask) first, then paints it.
void PrepareAndRenderImage(Renderer& renderer, const Sarn::SwapablePtr<Sarn::Stream_XObject_Image>& image);
// Paints a stencil mask with the fill colour.
void DrawImageMask(Renderer& renderer, const std::vector<double>& decode, std::uint32_t width, std::uint32_t height,
                   const unsigned char* data, std::uint64_t size);

// Counts one skipped object on the renderer.
void CountSkippedImage(Renderer& renderer);

// What image drawing did, for tests: reductions made (with the last factors), images and
// masks painted, images skipped.
struct ImageDrawStatistics {
  std::uint64_t reductions = 0;
  std::uint32_t lastFactorX = 0;
  std::uint32_t lastFactorY = 0;
  std::uint64_t imagesPainted = 0;
  std::uint64_t masksPainted = 0;
  std::uint64_t skipped = 0;
  // Images painted through a soft mask or a colour-key mask.
  std::uint64_t softMasked = 0;
  std::uint64_t colorKeyed = 0;
  // JPEG and JPEG 2000 images decoded at a reduced size instead of whole.
  std::uint64_t reducedDecodes = 0;
  // Fax and JBIG2 images reduced row by row while they were decoded.
  std::uint64_t reducedWhileDecoding = 0;
  // One-component images drawn in RGB on one channel, their colours all neutral.
  std::uint64_t neutralImages = 0;
};
ImageDrawStatistics& GetImageDrawStatistics();

}  // namespace Velmora::Mosk::DAL::Rendering
