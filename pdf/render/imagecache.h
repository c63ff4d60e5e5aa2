#pragma once
// The image row cache of the renderer: the span generators of image drawing ask for
// single source pixels already converted to the pixel array's model at 8 bits per
// component; the cache converts the image in bands of up to 3000 rows (or 3000 columns
// when the image stands on its side on the device), keeps the newest band and the one
// before it, and hands out the address of any converted pixel. While a tiling pattern's
// cells are drawn it converts the image once, whole, into a buffer the renderer keeps
// (`KeptImage`) until the pattern is finished.
//
// Every size is computed in 64 bits and every buffer stays within Limits::kMaxPixels
// pixels. Sample data shorter than the rows need is never read past: the samples the data
// does not hold read as zero samples (through Decode and the colour space like any other).
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "pdf/colour/colors.h"
#include "pdf/typed/refptr.h"

namespace Velmora::Mosk::DAL::Rendering {

// A view of raw image samples; it owns nothing. Rows begin on a byte and hold `width`
// pixels of `Components` samples of `BitsPerComponent` bits, most significant bit first.
// `size` is how many bytes the data really holds, which may be fewer than the rows need.
struct ImagePixelFormat {
  const unsigned char* start = nullptr;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint64_t stride = 0;
  std::uint64_t size = 0;
  std::uint32_t Components = 1;
  std::uint8_t BitsPerComponent = 8;

  ImagePixelFormat() = default;
  // Rows of ceil(width x components x bits / 8) bytes one after another.
  ImagePixelFormat(const unsigned char* data, std::uint64_t dataSize, std::uint32_t w, std::uint32_t h,
                   std::uint32_t components, std::uint8_t bits);

  // ceil(width x components x bits / 8).
  std::uint64_t RowBytes() const;
  // The byte holding the first bit of pixel x of row y (it may lie past `size`).
  const unsigned char* PixelPointer(std::uint32_t x, std::uint32_t y) const;
};

// The whole converted image kept across the cells of a tiling pattern, and what it was
// converted from. The identity is the image object's (its representation in the typed
// store, or the inline-image operator); `holder` keeps a typed object's representation
// alive so that its address cannot come back for another image.
struct KeptImage {
  const void* identity = nullptr;
  Sarn::Memory::RefPtr holder;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::int32_t format = 0;
  std::int32_t profile = 0;
  std::shared_ptr<unsigned char[]> pixels;
  std::uint64_t bytes = 0;
  // How many times the image was converted whole (for tests).
  std::uint32_t conversions = 0;

  void Clear();
  bool Holds(const void* id, std::uint32_t w, std::uint32_t h, std::int32_t f, std::int32_t p) const {
    return pixels && identity == id && width == w && height == h && format == f && profile == p;
  }
};

// One image draw's cache, for the output formats 20 (gray, 1 byte a pixel), 30 (RGB, 3)
// and 40 (CMYK, 4). Non-template part; `ImageCache<Format>` below adds the format.
class ImageBandCache {
 public:
  // Turns the rectangle (x0, columns, y0, rows) of the raw samples into one byte per
  // pixel, rows of `columns` bytes at `out`, in place of the colour conversion: the alpha
  // of a soft mask or a colour-key mask. It reads no sample past the data's size.
  using RegionConverter = std::function<void(std::uint32_t x0, std::uint32_t columns, std::uint32_t y0,
                                             std::uint32_t rows, unsigned char* out)>;

  struct Params {
    ImagePixelFormat source;
    std::uint8_t bitsPerComponent = 8;
    std::int32_t outputFormat = 30;
    std::int32_t outputProfile = 3;
    std::vector<double> decode;
    const Colors* colors = nullptr;
    Colors::SpacePtr colorSpace;
    bool axisAligned = true;
    std::int32_t bandSize = 3000;
    bool keepWhole = false;
    KeptImage* keptPixels = nullptr;
    // The image's identity for the kept image (see KeptImage), and the handle to keep.
    const void* identity = nullptr;
    Sarn::Memory::RefPtr holder;
    // When set, the cache (of one byte a pixel) converts through it: no colour manager or
    // colour space is needed, and the samples may have any number of components.
    RegionConverter convert;
  };

  // Pixels the buffers of a cache of this shape need at most: two bands of
  // min(bandSize, height) rows (or min(bandSize, width) columns), or the whole image in
  // whole mode; UINT64_MAX when the count overflows.
  static std::uint64_t BufferPixels(std::uint32_t width, std::uint32_t height, bool axisAligned,
                                    std::int32_t bandSize, bool keepWhole);

  std::uint32_t BytesPerPixel() const { return bytesPerPixel_; }

  // Chooses the direction from the first request (before clamping) and converts the first
  // band: the "first access" of the span generators' accessor.
  void Begin(std::int64_t column, std::int64_t row);
  bool Started() const { return started_; }

  // The bands converted so far: (first row or column, count), oldest first (for tests).
  struct BandRecord {
    std::int32_t start;
    std::int32_t count;
  };
  const std::vector<BandRecord>& Conversions() const { return conversions_; }

  // Members by their roles (see the description at the top).
  std::shared_ptr<unsigned char[]> BandA;
  std::shared_ptr<unsigned char[]> BandB;
  std::shared_ptr<unsigned char[]> Current;
  ImagePixelFormat Source;
  std::uint8_t BitsPerComponent = 8;
  std::int32_t OutputBits = 8;
  Colors::SpacePtr ColorSpace;
  std::int32_t OutputFormat = 30;
  std::int32_t OutputProfile = 3;
  std::vector<double> Decode;
  const Colors* ColorsPtr = nullptr;
  std::uint32_t Width = 0;
  std::uint32_t Height = 0;
  // 0 rows downward, 1 rows upward, 2 columns rightward, 3 columns leftward.
  std::int32_t Direction = 0;
  bool AxisAligned = true;
  // First and last row (or column) of BandA and of BandB, both inclusive; an empty band
  // has BandEnd < BandStart.
  std::int32_t BandStart = 0;
  std::int32_t BandEnd = -1;
  std::int32_t BandBStart = 0;
  std::int32_t BandBEnd = -1;
  std::int32_t BandSize = 3000;
  std::int32_t CurrentWidth = 0;
  std::int32_t BandAWidth = 0;
  std::int32_t BandBWidth = 0;
  // Bytes BandA and BandB can hold: a band is given what its rows (or columns) need, so
  // the short last band of an image does not take a whole band's memory.
  std::uint64_t BandACapacity = 0;
  std::uint64_t BandBCapacity = 0;
  SampleTable ConverterState;
  bool KeepWhole = false;
  KeptImage* KeptPixels = nullptr;

 protected:
  // Fails (error 8, or ERR_NOT_ENOUGH_RESOURCES naming Limits::kMaxPixels) before anything
  // is allocated when the figures cannot make a cache.
  ImageBandCache(Params params, std::uint32_t bytesPerPixel, const char* atFunction);

  // The address of the converted pixel; row and column within the image.
  const unsigned char* AtImpl(std::int32_t row, std::int32_t column);

 private:
  // Converts rows (or columns) first..last into BandA.
  void Refill(std::int64_t first, std::int64_t last);
  void RefillWhole();
  // Moves BandA to the aligned band of the direction that holds `index`, keeping the old
  // BandA as BandB, and converts it.
  void LoadBandHolding(std::int32_t index);
  // Converts the rectangle (x0, columns, y0, rows) of the image into `out`, rows of
  // `columns` pixels; rows the data does not hold come out as converted zero samples.
  void ConvertRegion(std::uint32_t x0, std::uint32_t columns, std::uint32_t y0, std::uint32_t rows,
                     unsigned char* out, std::uint64_t outSize);
  const unsigned char* ZeroPixel();
  std::shared_ptr<unsigned char[]> NewBuffer(std::uint64_t bytes);

  const char* atFunction_;
  RegionConverter convert_;
  std::uint32_t bytesPerPixel_;
  std::uint32_t components_ = 1;
  bool started_ = false;
  const void* identity_ = nullptr;
  Sarn::Memory::RefPtr holder_;
  unsigned char zeroPixel_[4] = {0, 0, 0, 0};
  bool zeroPixelReady_ = false;
  std::vector<BandRecord> conversions_;
};

template <std::int32_t Format>
class ImageCache : public ImageBandCache {
 public:
  static constexpr std::uint32_t kBytesPerPixel = Format == 20 ? 1 : Format == 30 ? 3 : 4;
  static const char* const kAtFunction;

  explicit ImageCache(Params params) : ImageBandCache(std::move(params), kBytesPerPixel, kAtFunction) {}
  // The first byte of the converted pixel (row, column), both within the image; converts
  // the band that holds it first when neither held band does.
  const unsigned char* At(std::int32_t row, std::int32_t column) { return AtImpl(row, column); }
};

using ImageCacheGray = ImageCache<20>;
using ImageCacheRGB = ImageCache<30>;
using ImageCacheCMYK = ImageCache<40>;

// The span generators' source for one image draw: owns the cache and answers one request,
// the converted pixel at a column and row, the first request choosing the band direction.
// Requests outside the image read the nearest edge pixel.
//
// The generators ask for every pixel of their filter windows, so a request that falls in
// a band the cache already holds is answered here from the band's address and extent,
// which only change when the cache converts a band; any other request goes to the cache.
template <class Cache>
class ImageCacheAccessor {
 public:
  explicit ImageCacheAccessor(Cache& cache) : cache_(cache) {}
  const unsigned char* Pixel(std::int64_t column, std::int64_t row) {
    if (!cache_.Started()) cache_.Begin(column, row);
    if (column < 0) column = 0;
    if (row < 0) row = 0;
    if (column >= cache_.Width) column = cache_.Width - 1;
    if (row >= cache_.Height) row = cache_.Height - 1;
    if (known_) {
      const std::int64_t index = rows_ ? row : column;
      for (const Held& band : held_) {
        if (index < band.first || index > band.last) continue;
        if (rows_) return band.base + (std::uint64_t(row - band.first) * width_ + std::uint64_t(column)) * kBytes;
        return band.base + (std::uint64_t(row) * band.width + std::uint64_t(column - band.first)) * kBytes;
      }
    }
    const unsigned char* p = cache_.At(static_cast<std::int32_t>(row), static_cast<std::int32_t>(column));
    Learn();
    return p;
  }
  Cache& GetCache() { return cache_; }

  // Pixel (column, row) when it and the `count` - 1 pixels right of it lie inside the image
  // one after another in a held band of rows (each kBytes on from the one before); null
  // otherwise, or before the first request.
  const unsigned char* Run(std::int64_t column, std::int64_t row, std::int64_t count) const {
    if (!known_ || !rows_ || column < 0 || row < 0 || row >= cache_.Height ||
        column + count > std::int64_t{cache_.Width})
      return nullptr;
    for (const Held& band : held_)
      if (row >= band.first && row <= band.last)
        return band.base + (std::uint64_t(row - band.first) * width_ + std::uint64_t(column)) * kBytes;
    return nullptr;
  }

 private:
  static constexpr std::uint32_t kBytes = Cache::kBytesPerPixel;
  // A held band: its first and last row (or column), its buffer, its width in pixels.
  struct Held {
    std::int64_t first = 0;
    std::int64_t last = -1;
    const unsigned char* base = nullptr;
    std::uint64_t width = 0;
  };

  // Takes the cache's bands as they are after a request it answered.
  void Learn() {
    width_ = cache_.Width;
    if (cache_.KeepWhole) {
      // The whole image, as rows.
      rows_ = true;
      held_[0] = {0, std::int64_t{cache_.Height} - 1, cache_.KeptPixels->pixels.get(), cache_.Width};
      held_[1] = Held{};
    } else {
      rows_ = cache_.Direction <= 1;
      held_[0] = {cache_.BandStart, cache_.BandEnd, cache_.BandA.get(),
                  rows_ ? std::uint64_t{cache_.Width} : std::uint64_t(cache_.BandAWidth)};
      held_[1] = {cache_.BandBStart, cache_.BandBEnd, cache_.BandB.get(),
                  rows_ ? std::uint64_t{cache_.Width} : std::uint64_t(cache_.BandBWidth)};
    }
    for (Held& band : held_)
      if (!band.base) band = Held{};
    known_ = true;
  }

  Cache& cache_;
  bool known_ = false;
  bool rows_ = true;
  std::uint64_t width_ = 0;
  Held held_[2];
};

}  // namespace Velmora::Mosk::DAL::Rendering

namespace Velmora::Mosk::DAL::Rendering {
// The function texts of At's failures, one per output format.
template <>
const char* const ImageCache<20>::kAtFunction;
template <>
const char* const ImageCache<30>::kAtFunction;
template <>
const char* const ImageCache<40>::kAtFunction;
}  // namespace Velmora::Mosk::DAL::Rendering
