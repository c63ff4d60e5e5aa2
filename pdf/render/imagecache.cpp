/*
 * Serves converted pixels of a sampled image on demand, without converting the whole image unless
 * asked to. AtImpl clamps the coordinates and, on its first call, lets Begin choose a direction of
 * travel. After that, a miss in both bands goes through LoadBandHolding and Refill to
 * ConvertRegion, which writes output pixels and fills in for data that ends early. In whole-image
 * mode the pixels live in a KeptImage supplied by the caller, which RefillWhole reuses when it
 * already holds the same image in the same output format and profile.
 */
#include "pdf/render/imagecache.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "pdf/colour/sampleconversions.h"
#include "pdf/error.h"
#include "pdf/limits.h"
#include "pdf/memory.h"

namespace Velmora::Mosk::DAL::Rendering {

template <>
const char* const ImageCache<20>::kAtFunction =
    "Velmora::Mosk::DAL::Rendering::ImageCache<class agg::pixfmt_alpha_blend_gray<struct agg::blender_gray<struct "
    "agg::gray8>,class agg::row_accessor<unsigned char>,1,0>,class "
    "Velmora::Mosk::DAL::Rendering::ImagePixelFormat<struct agg::blender_gray<struct agg::gray8>,class "
    "agg::row_accessor<unsigned char> > >::At";
template <>
const char* const ImageCache<30>::kAtFunction =
    "Velmora::Mosk::DAL::Rendering::ImageCache<class agg::pixfmt_alpha_blend_rgb<struct agg::blender_rgb<struct "
    "agg::rgba8,struct agg::order_rgb>,class agg::row_accessor<unsigned char> >,class "
    "Velmora::Mosk::DAL::Rendering::ImagePixelFormat<struct agg::blender_gray<struct agg::gray8>,class "
    "agg::row_accessor<unsigned char> > >::At";
template <>
const char* const ImageCache<40>::kAtFunction =
    "Velmora::Mosk::DAL::Rendering::ImageCache<class agg::pixfmt_alpha_blend_cmyk<struct agg::blender_cmyk<struct "
    "agg::cmyka8,struct agg::order_cmyk>,class agg::row_accessor<unsigned char> >,class "
    "Velmora::Mosk::DAL::Rendering::ImagePixelFormat<struct agg::blender_gray<struct agg::gray8>,class "
    "agg::row_accessor<unsigned char> > >::At";

namespace {
constexpr const char* kImagecacheConstructor = "Velmora::Mosk::DAL::Rendering::ImageCache::ImageCache";
// ConvertRegion reports its errors under this name too, so it also appears for whole-image
// conversions.
constexpr const char* kRefill = "Velmora::Mosk::DAL::Rendering::ImageCache::Refill";

std::uint64_t RowBytesOf(std::uint32_t width, std::uint32_t components, std::uint32_t bits) {
  // width < 2^32, components x bits < 2^32: the product stays below 2^64.
  const std::uint64_t rowBits = std::uint64_t{width} * (std::uint64_t{components} * bits);
  // Rounds up to full bytes: 3 pixels of 3 components at 4 bits are 36 bits, so 5 bytes.
  return rowBits / 8 + (rowBits % 8 != 0);
}
}  // namespace

ImagePixelFormat::ImagePixelFormat(const unsigned char* data, std::uint64_t dataSize, std::uint32_t w,
                                   std::uint32_t h, std::uint32_t components, std::uint8_t bits)
    : start(data), width(w), height(h), size(dataSize), Components(components), BitsPerComponent(bits) {
  // Assumes rows without padding. The stride is a separate field from RowBytes because the cache
  // also accepts a larger one.
  stride = RowBytes();
}

std::uint64_t ImagePixelFormat::RowBytes() const { return RowBytesOf(width, Components, BitsPerComponent); }

// For samples smaller than a byte this is the byte in which the pixel begins, not its bit
// position: x = 5 with one 1-bit component gives offset 0 in the row. Neither coordinate is
// checked.
const unsigned char* ImagePixelFormat::PixelPointer(std::uint32_t x, std::uint32_t y) const {
  return start + std::uint64_t{y} * stride + std::uint64_t{x} * Components * BitsPerComponent / 8;
}

// Leaves the conversions counter alone, since it counts over the life of the object and not for
// one image.
void KeptImage::Clear() {
  identity = nullptr;
  holder = Sarn::Memory::RefPtr();
  width = height = 0;
  format = profile = 0;
  pixels.reset();
  bytes = 0;
}

// Counts the pixels of one buffer, while a banded cache can hold two. For a 1000 x 800 image and a
// band of 64, row bands need 64 x 1000 pixels and column bands 64 x 800. An overflow returns the
// largest value, so that the caller's limit check rejects it.
std::uint64_t ImageBandCache::BufferPixels(std::uint32_t width, std::uint32_t height, bool axisAligned,
                                           std::int32_t bandSize, bool keepWhole) {
  std::uint64_t pixels = 0;
  if (keepWhole || bandSize <= 0) {
    if (__builtin_mul_overflow(std::uint64_t{width}, std::uint64_t{height}, &pixels)) return UINT64_MAX;
    return pixels;
  }
  const std::uint64_t band = static_cast<std::uint64_t>(bandSize);
  const std::uint64_t across = axisAligned ? std::min<std::uint64_t>(band, height) : std::min<std::uint64_t>(band, width);
  const std::uint64_t along = axisAligned ? width : height;
  if (__builtin_mul_overflow(across, along, &pixels)) return UINT64_MAX;
  return pixels;
}

ImageBandCache::ImageBandCache(Params params, std::uint32_t bytesPerPixel, const char* atFunction)
    : atFunction_(atFunction), bytesPerPixel_(bytesPerPixel) {
  // A byte converter replaces the colour manager completely: it writes one byte per pixel, so it
  // is accepted only when a pixel is one byte, and neither colours nor a colour space are then
  // required.
  const bool converted = static_cast<bool>(params.convert);
  if (converted && bytesPerPixel != 1)
    throw Error(ERR_WRONG_PARAM, kImagecacheConstructor, __LINE__, bytesPerPixel,
                "a byte converter in a colour cache");
  if (!converted && (!params.colors || params.colorSpace.IsNull()))
    throw Error(ERR_WRONG_PARAM, kImagecacheConstructor, __LINE__, 0, "no colour manager or no colour space");
  const std::uint32_t w = params.source.width, h = params.source.height;
  if (w == 0 || h == 0) throw Error(ERR_WRONG_PARAM, kImagecacheConstructor, __LINE__, 0, "empty image");
  const std::uint32_t bits = params.bitsPerComponent;
  if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16)
    throw Error(ERR_WRONG_PARAM, kImagecacheConstructor, __LINE__, bits, "bits per component");
  if (params.bandSize <= 0)
    throw Error(ERR_WRONG_PARAM, kImagecacheConstructor, __LINE__, params.bandSize, "band size");
  if (Colors::GetNumberOfComponents(params.outputFormat) != bytesPerPixel)
    throw Error(ERR_WRONG_PARAM, kImagecacheConstructor, __LINE__, params.outputFormat,
                "output format of another cache");
  // With a converter the count comes from the source itself, so the next check can only reject
  // zero components or differing bits. Otherwise the colour space decides, and the source must
  // agree with it.
  components_ =
      converted ? params.source.Components : params.colors->GetNumberOfComponents(params.colorSpace);
  if (components_ == 0 || params.source.Components != components_ || params.source.BitsPerComponent != bits)
    throw Error(ERR_WRONG_PARAM, kImagecacheConstructor, __LINE__, params.source.Components,
                "samples described with another layout than the colour space's");
  const std::uint64_t rowBytes = RowBytesOf(w, components_, bits);
  // Width, components and bits are all nonzero by now, so a row has at least one byte. Requiring
  // the stride to be no smaller keeps rows from overlapping and keeps ConvertRegion from dividing
  // by zero.
  if (rowBytes > Limits::kMaxBytesPerLine || params.source.stride < rowBytes ||
      params.source.stride > Limits::kMaxBytesPerLine)
    throw Error(ERR_NOT_ENOUGH_RESOURCES, kImagecacheConstructor, __LINE__, 0,
                "image row above Limits::kMaxBytesPerLine (" + std::to_string(Limits::kMaxBytesPerLine) +
                    " bytes) or a stride below its row");
  // A request to keep the whole image without a place to keep it falls back to bands, and the size
  // limit is then applied to a band.
  const bool whole = params.keepWhole && params.keptPixels != nullptr;
  const std::uint64_t pixels = BufferPixels(w, h, params.axisAligned, params.bandSize, whole);
  if (pixels > Limits::kMaxPixels)
    throw Error(ERR_NOT_ENOUGH_RESOURCES, kImagecacheConstructor, __LINE__, 0,
                "image buffer of " + std::to_string(pixels) + " pixels, more than Limits::kMaxPixels (" +
                    std::to_string(Limits::kMaxPixels) + ")");

  Source = params.source;
  BitsPerComponent = params.bitsPerComponent;
  ColorSpace = std::move(params.colorSpace);
  OutputFormat = params.outputFormat;
  OutputProfile = params.outputProfile;
  Decode = std::move(params.decode);
  ColorsPtr = params.colors;
  Width = w;
  Height = h;
  AxisAligned = params.axisAligned;
  BandSize = params.bandSize;
  KeepWhole = whole;
  KeptPixels = whole ? params.keptPixels : nullptr;
  identity_ = params.identity;
  holder_ = std::move(params.holder);
  convert_ = std::move(params.convert);
}

// The custom deleter is needed because the block comes from Memory::Allocate and must go back
// through Memory::Free, not delete[]. A request for 0 bytes allocates one.
std::shared_ptr<unsigned char[]> ImageBandCache::NewBuffer(std::uint64_t bytes) {
  auto* block = static_cast<unsigned char*>(Memory::Allocate(static_cast<std::size_t>(bytes == 0 ? 1 : bytes)));
  return std::shared_ptr<unsigned char[]>(block, [](unsigned char* p) { Memory::Free(p); });
}

void ImageBandCache::Begin(std::int64_t column, std::int64_t row) {
  if (started_) return;
  started_ = true;
  if (KeepWhole) {
    RefillWhole();
    return;
  }
  std::int64_t index;
  if (AxisAligned) {
    // Directions 0 and 1 are row bands starting from the top and the bottom, 2 and 3 column bands
    // from the left and the right. The edge nearer to the first access wins: with height 100, row
    // 10 gives 90 > 10 and so 0, while row 50 is a tie and gives 1.
    Direction = std::llabs(row - static_cast<std::int64_t>(Height)) > std::llabs(row) ? 0 : 1;
    index = std::clamp<std::int64_t>(row, 0, Height - 1);
  } else {
    Direction = std::llabs(column - static_cast<std::int64_t>(Width)) > std::llabs(column) ? 2 : 3;
    index = std::clamp<std::int64_t>(column, 0, Width - 1);
  }
  LoadBandHolding(static_cast<std::int32_t>(index));
}

const unsigned char* ImageBandCache::AtImpl(std::int32_t row, std::int32_t column) {
  // Begin must see the coordinates before they are clamped, as the distance to each edge decides
  // the direction. Clamping afterwards makes accesses outside the image repeat its edge pixels.
  if (!started_) Begin(column, row);
  row = std::clamp<std::int32_t>(row, 0, static_cast<std::int32_t>(Height - 1));
  column = std::clamp<std::int32_t>(column, 0, static_cast<std::int32_t>(Width - 1));
  if (KeepWhole) {
    // Reads directly from the caller's KeptImage, which must go on holding this image while the
    // cache is used.
    return KeptPixels->pixels.get() + (std::uint64_t{static_cast<std::uint32_t>(row)} * Width +
                                       static_cast<std::uint32_t>(column)) * bytesPerPixel_;
  }
  if (Direction < 0 || Direction > 3) throw Error(ERR_INCONSISTENCY, atFunction_, __LINE__, Direction);
  const bool rows = Direction <= 1;
  const std::int32_t index = rows ? row : column;
  bool inA = index >= BandStart && index <= BandEnd;
  if (!inA && !(index >= BandBStart && index <= BandBEnd)) {
    LoadBandHolding(index);
    inA = true;
  }
  // Current holds a reference, so the buffer behind the latest returned pointer is not freed when
  // Refill replaces it with a larger one.
  Current = inA ? BandA : BandB;
  const std::int32_t start = inA ? BandStart : BandBStart;
  if (rows) {
    CurrentWidth = static_cast<std::int32_t>(Width);
    return Current.get() +
           (std::uint64_t(row - start) * Width + static_cast<std::uint32_t>(column)) * bytesPerPixel_;
  }
  // A column band is only as wide as its own columns, so its row step is the band's width and not
  // the image's. With width 100 and bands of 32, the last band from the left holds columns 96 to
  // 99; row 2, column 97 is pixel 2 x 4 + 1 = 9.
  CurrentWidth = inA ? BandAWidth : BandBWidth;
  return Current.get() + (std::uint64_t(static_cast<std::uint32_t>(row)) * static_cast<std::uint32_t>(CurrentWidth) +
                          static_cast<std::uint32_t>(column - start)) * bytesPerPixel_;
}

void ImageBandCache::LoadBandHolding(std::int32_t index) {
  const bool rows = Direction <= 1;
  const std::int64_t extent = rows ? Height : Width;
  const std::int64_t band = BandSize;
  std::int64_t first = 0, last = 0;
  // Bands are aligned to the edge where travel starts, so that the first one is full. With extent
  // 100 and band 32, index 50 lies in 32..63 counted from the start; from the end, k = 49 / 32 = 1
  // gives 36..67.
  if (Direction == 0 || Direction == 2) {
    first = index / band * band;
    last = std::min(first + band, extent) - 1;
  } else {
    const std::int64_t k = (extent - 1 - index) / band;
    last = extent - 1 - k * band;
    first = std::max<std::int64_t>(0, last - band + 1);
  }
  // The band loaded last moves to B and the older one is overwritten, so sampling that goes back
  // and forth across one boundary does not convert again. Buffer, range, width and capacity must
  // move together. A pointer into B is no longer good after the next load, one into A after the
  // second.
  std::swap(BandA, BandB);
  std::swap(BandStart, BandBStart);
  std::swap(BandEnd, BandBEnd);
  std::swap(BandAWidth, BandBWidth);
  std::swap(BandACapacity, BandBCapacity);
  Refill(first, last);
}

void ImageBandCache::Refill(std::int64_t first, std::int64_t last) {
  const bool rows = Direction <= 1;
  const std::int64_t extent = rows ? Height : Width;
  const std::int64_t band = BandSize;
  // BandA reads as empty until its conversion has finished.
  BandStart = static_cast<std::int32_t>(first);
  // If the conversion throws, this empty range remains, and the next access loads the band again
  // instead of reading half-written pixels.
  BandEnd = static_cast<std::int32_t>(first - 1);
  const std::uint64_t count = static_cast<std::uint64_t>(last - first + 1);
  const std::uint64_t along = rows ? Width : Height;
  // count <= min(band, extent), so this stays within what BufferPixels allowed.
  const std::uint64_t bandBytes = std::min<std::uint64_t>(count, std::min<std::uint64_t>(band, extent)) * along *
                                  bytesPerPixel_;
  // A buffer that is large enough is reused, so a shorter band at the far edge needs no
  // allocation.
  if (!BandA || BandACapacity < bandBytes) {
    BandA.reset();  // the old buffer goes before the new one comes
    BandACapacity = 0;
    BandA = NewBuffer(bandBytes);
    BandACapacity = bandBytes;
  }
  if (rows) {
    ConvertRegion(0, Width, static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(count), BandA.get(),
                  bandBytes);
  } else {
    ConvertRegion(static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(count), 0, Height, BandA.get(),
                  bandBytes);
    // Set only for column bands, because AtImpl uses the image width for row bands.
    BandAWidth = static_cast<std::int32_t>(count);
  }
  BandEnd = static_cast<std::int32_t>(last);
  conversions_.push_back({static_cast<std::int32_t>(first), static_cast<std::int32_t>(count)});
}

void ImageBandCache::RefillWhole() {
  KeptImage& kept = *KeptPixels;
  // Without an identity there is nothing to match, so the image is converted each time.
  if (identity_ && kept.Holds(identity_, Width, Height, OutputFormat, OutputProfile)) return;
  const std::uint32_t conversions = kept.conversions;
  // Drops the old pixels before the new buffer is allocated, so that both need not exist together.
  // The new ones are stored only after ConvertRegion succeeds; if it throws, the KeptImage stays
  // empty.
  kept.Clear();
  const std::uint64_t bytes = std::uint64_t{Width} * Height * bytesPerPixel_;
  std::shared_ptr<unsigned char[]> pixels = NewBuffer(bytes);
  ConvertRegion(0, Width, 0, Height, pixels.get(), bytes);
  kept.pixels = std::move(pixels);
  kept.bytes = bytes;
  kept.identity = identity_;
  kept.holder = holder_;
  kept.width = Width;
  kept.height = Height;
  kept.format = OutputFormat;
  kept.profile = OutputProfile;
  kept.conversions = conversions + 1;
  conversions_.push_back({0, static_cast<std::int32_t>(Height)});
}

// Missing samples count as 0 before Decode and colour conversion, so their colour depends on the
// colour space and is not simply zero bytes. It is converted once, on first need, then reused.
const unsigned char* ImageBandCache::ZeroPixel() {
  if (!zeroPixelReady_) {
    const std::uint64_t bytes = RowBytesOf(1, components_, BitsPerComponent);
    std::vector<unsigned char> zeros(bytes, 0);
    ColorsPtr->ConvertImage(1, 1, 0, 1, 0, 1, ColorSpace, Decode, BitsPerComponent,
                            static_cast<std::uint32_t>(bytes), zeros.data(), bytes, OutputFormat, OutputProfile,
                            OutputBits, bytesPerPixel_, zeroPixel_, sizeof zeroPixel_, {}, {}, &ConverterState);
    zeroPixelReady_ = true;
  }
  return zeroPixel_;
}

// Fills the rectangle in up to three steps: rows complete in the data, the row in which the data
// stops, and rows with no data at all. `r` is the next image row to write and carries the progress
// from step to step.
void ImageBandCache::ConvertRegion(std::uint32_t x0, std::uint32_t columns, std::uint32_t y0, std::uint32_t rows,
                                   unsigned char* out, std::uint64_t outSize) {
  const std::uint64_t outStride = std::uint64_t{columns} * bytesPerPixel_;
  if (outStride * rows > outSize) throw Error(ERR_SMALL_BUFFER, kRefill, __LINE__, static_cast<std::int64_t>(outSize));
  const std::uint64_t rowBytes = Source.RowBytes();
  const std::uint64_t stride = Source.stride;
  const std::uint64_t size = Source.start ? Source.size : 0;
  // Rows the data holds whole, and the row it ends in.
  std::uint64_t wholeRows = size >= rowBytes ? (size - rowBytes) / stride + 1 : 0;
  // The last row needs no padding after it: with 8-byte rows, stride 10 and 28 bytes, (28 - 8) /
  // 10 + 1 = 3 rows are whole, but only 2 with 27 bytes. Data longer than the image is cut off at
  // Height.
  wholeRows = std::min<std::uint64_t>(wholeRows, Height);
  // A byte converter receives the whole rectangle, including rows past the end of the data, and
  // has to deal with those itself.
  if (convert_) {
    convert_(x0, columns, y0, rows, out);
    return;
  }
  const std::uint64_t end = std::uint64_t{y0} + rows;
  std::uint64_t r = y0;
  if (r < std::min(end, wholeRows)) {
    const auto count = static_cast<std::uint32_t>(std::min(end, wholeRows) - r);
    ColorsPtr->ConvertImage(Width, Height, x0, columns, static_cast<std::uint32_t>(r), count, ColorSpace, Decode,
                            BitsPerComponent, static_cast<std::uint32_t>(stride), Source.start, size, OutputFormat,
                            OutputProfile, OutputBits, static_cast<std::uint32_t>(outStride), out, outSize, {}, {},
                            &ConverterState);
    r += count;
  }
  if (r >= end) return;
  const unsigned char* zero = ZeroPixel();
  auto fill = [&](unsigned char* target, std::uint64_t pixels) {
    for (std::uint64_t i = 0; i < pixels; ++i) std::memcpy(target + i * bytesPerPixel_, zero, bytesPerPixel_);
  };
  // Data that ends in the padding after a whole row fails the second test, and the next row is
  // then treated as having no data.
  if (r == wholeRows && r * stride < size) {
    // The row the data ends in: its whole pixels convert, the rest are zero samples.
    const std::uint64_t available = size - r * stride;
    // Rounds down, so a pixel with only some of its samples counts as missing: 7 bytes of 8-bit
    // RGB give 56 / 24 = 2 pixels, and the seventh byte is dropped.
    const std::uint64_t pixelsThere = available * 8 / (std::uint64_t{components_} * BitsPerComponent);
    unsigned char* target = out + (r - y0) * outStride;
    std::uint64_t done = 0;
    // If the data stops at or left of the region's first column, nothing is converted and the row
    // is filled from its start.
    if (pixelsThere > x0) {
      const auto count = static_cast<std::uint32_t>(std::min<std::uint64_t>(columns, pixelsThere - x0));
      const auto partWidth = static_cast<std::uint32_t>(pixelsThere);
      // The remainder is described as an image one row high and only as wide as its complete
      // pixels, so the row size passed on matches bytes that are present.
      ColorsPtr->ConvertImage(partWidth, 1, x0, count, 0, 1, ColorSpace, Decode, BitsPerComponent,
                              static_cast<std::uint32_t>(RowBytesOf(partWidth, components_, BitsPerComponent)),
                              Source.start + r * stride, available, OutputFormat, OutputProfile, OutputBits,
                              static_cast<std::uint32_t>(outStride), target, outStride, {}, {}, &ConverterState);
      done = count;
    }
    fill(target + done * bytesPerPixel_, columns - done);
    ++r;
  }
  if (r >= end) return;
  // Rows without data: one row of zero samples, copied.
  unsigned char* firstMissing = out + (r - y0) * outStride;
  fill(firstMissing, columns);
  for (std::uint64_t k = r + 1; k < end; ++k) std::memcpy(out + (k - y0) * outStride, firstMissing, outStride);
}

}  // namespace Velmora::Mosk::DAL::Rendering
