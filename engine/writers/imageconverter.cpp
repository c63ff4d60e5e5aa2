/*
 * Holds one decoded picture in memory and writes it out as BMP, TIFF, PNG, GIF or JPEG. Loading
 * turns the caller's samples into packed, top-down rows of 8-bit grey or 24-bit red, green, blue,
 * with the opacity of 32-bit input split off into a separate plane. Beside the pixels, Load and
 * Adopt build a Windows bitmap information block, from which the BMP, TIFF and GIF paths take
 * their palette; PNG and JPEG work from the pixels alone. Cropping and shrinking replace the
 * pixels and opacity together and then update the block's sizes. A picture must be loaded before
 * it is edited or saved, and the list forms check their whole list before creating a file.
 */
#include "engine/writers/imageconverter.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "engine/base/error.h"
#include "engine/base/file.h"
#include "engine/writers/gifencoder.h"
#include "engine/writers/imagelimits.h"
#include "engine/writers/jpegencoder.h"
#include "engine/writers/pngencoder.h"
#include "engine/writers/tiffencoder.h"
#include "pdf/render/imagedraw.h"

namespace Velmora::Tolk {

namespace {

// The Windows bitmap information header and what follows it in the holder's block.
constexpr std::int32_t kInfoHeaderSize = 40;
constexpr std::int32_t kPaletteEntries = 256;
// 40 + 4 × 256 = 1064 bytes; a colour picture's block stops after the first 40.
constexpr std::int32_t kGreyBlockLength = kInfoHeaderSize + 4 * kPaletteEntries;
// Offsets of the header's fields.
constexpr std::size_t kInfoWidth = 4;
constexpr std::size_t kInfoHeight = 8;
constexpr std::size_t kInfoPlanes = 12;
constexpr std::size_t kInfoBitCount = 14;
constexpr std::size_t kInfoImageSize = 20;
constexpr std::size_t kInfoColoursUsed = 32;
constexpr std::size_t kInfoColoursImportant = 36;
// The BMP file header before the information header.
constexpr std::uint64_t kBMPFileHeaderSize = 14;

// Low byte first, as BMP fields are stored, whatever the machine's byte order; bits above the low
// 16 are dropped. 0x0128 becomes 28 01.
void Put16(std::uint8_t* at, std::uint32_t value) {
  at[0] = static_cast<std::uint8_t>(value);
  at[1] = static_cast<std::uint8_t>(value >> 8);
}

void Put32(std::uint8_t* at, std::uint32_t value) {
  Put16(at, value & 0xFFFF);
  Put16(at + 2, value >> 16);
}

std::uint32_t Get32(const std::uint8_t* at) {
  // The upper bytes are widened to unsigned before the shift; as plain int, a top byte of 0x80 or
  // more would be shifted into the sign bit.
  return at[0] | std::uint32_t{at[1]} << 8 | std::uint32_t{at[2]} << 16 | std::uint32_t{at[3]} << 24;
}

// A 32-bit header field holding a size that may not fit it.
std::uint32_t Clamp32(std::uint64_t value) {
  return static_cast<std::uint32_t>(
      std::min<std::uint64_t>(value, std::numeric_limits<std::uint32_t>::max()));
}

// The checks Load and LoadFromArray share, all made before anything is allocated.
void CheckSamples(const std::uint8_t* samples, std::int32_t width, std::int32_t height, std::int32_t bits,
                  std::int32_t rowBytes, std::int32_t rotation, const char* function) {
  // The remainder test accepts negative and large turns, so -90 and 450 pass while 45 does not. A
  // depth of 0 counts as a bad parameter, while other unsupported depths are reported below with
  // the depth as secondary code.
  if (!samples || width <= 0 || height <= 0 || bits == 0 || rowBytes <= 0 || rotation % 90 != 0) {
    throw Error(function, ERR_WRONG_PARAM, __LINE__);
  }
  if (bits != 8 && bits != 24 && bits != 32) throw Error(function, ERR_NOT_IMPLEMENTED, __LINE__, bits);
  // The casts to unsigned cannot wrap, because zero and negative values were refused above.
  CheckRowBytes(static_cast<std::uint64_t>(rowBytes), static_cast<std::uint64_t>(width),
                static_cast<unsigned>(bits / 8), function, __LINE__);
  CheckPixelCount(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height), function, __LINE__);
}

// GIF frame delays are 16-bit.
std::uint16_t GIFDelay(std::int32_t delay) { return static_cast<std::uint16_t>(std::clamp(delay, 0, 65535)); }

}  // namespace

// Returns the object to its unloaded state. The frame delay goes too, and every way of loading
// sets it to 0, so a delay has to be assigned after the picture is loaded.
void ImageConverter::Clear() {
  loaded_ = false;
  width_ = 0;
  height_ = 0;
  bitsPerPixel_ = 0;
  rowBytes_ = 0;
  frameDelay_ = 0;
  pixels_.reset();
  alpha_.reset();
  bitmapInfo_.reset();
  bitmapInfoLength_ = 0;
}

// Builds the block in a local buffer and stores it in the member last, so a failed allocation
// leaves the former block in place. The sizes are those passed in, before any rotation.
void ImageConverter::PutInfoBlock(std::int32_t width, std::int32_t height, std::int32_t bits,
                                  std::int32_t rowBytes) {
  static const char* const kFunction = "Velmora::Tolk::ImageConverter::Load";
  const std::int32_t length = bits == 8 ? kGreyBlockLength : kInfoHeaderSize;
  std::shared_ptr<std::uint8_t[]> block = NewBytes(static_cast<std::uint64_t>(length), kFunction, __LINE__);
  std::uint8_t* info = block.get();
  // Zeroing also sets the fields not written below, among them the compression field, where 0
  // means uncompressed, and the spare byte of each palette entry.
  std::memset(info, 0, static_cast<std::size_t>(length));
  Put32(info, kInfoHeaderSize);
  Put32(info + kInfoWidth, static_cast<std::uint32_t>(width));
  Put32(info + kInfoHeight, static_cast<std::uint32_t>(height));
  Put16(info + kInfoPlanes, 1);
  Put16(info + kInfoBitCount, static_cast<std::uint32_t>(bits));
  Put32(info + kInfoImageSize, Clamp32(std::uint64_t(height) * std::uint64_t(rowBytes)));
  // The palette is a straight grey ramp: entry 200 is 200, 200, 200, 0. A grey sample is thus its
  // own palette index, and the pixels can be written to indexed formats unchanged. For colour the
  // count stays 0.
  if (bits == 8) {
    Put32(info + kInfoColoursUsed, kPaletteEntries);
    for (std::int32_t i = 0; i < kPaletteEntries; ++i) {
      std::uint8_t* quad = info + kInfoHeaderSize + 4 * i;
      quad[0] = quad[1] = quad[2] = static_cast<std::uint8_t>(i);
    }
  }
  bitmapInfo_ = std::move(block);
  bitmapInfoLength_ = length;
}

// Replaces the picture, copying the samples. The old contents are dropped before the arguments are
// checked, so any failure leaves the object empty, and `samples` must not point into this object's
// own pixels.
void ImageConverter::Load(const std::uint8_t* samples, std::int32_t width, std::int32_t height,
                          std::int32_t bits, std::int32_t rowBytes, bool bottomUp, std::int32_t rotation) {
  static const char* const kFunction = "Velmora::Tolk::ImageConverter::Load";
  Clear();
  CheckSamples(samples, width, height, bits, rowBytes, rotation, kFunction);
  try {
    PutInfoBlock(width, height, bits, rowBytes);
    // LoadFromArray does not touch the information block, so the one just built stays with the new
    // pixels.
    LoadFromArray(samples, width, height, bits, rowBytes, bottomUp, rotation);
  } catch (...) {
    Clear();
    throw;
  }
}

// Takes over the caller's buffer instead of copying it, which is why there is no stride, row order
// or rotation to pass: the samples must already be packed and top row first. As with Load, a
// failure leaves the object empty.
void ImageConverter::Adopt(std::unique_ptr<std::uint8_t[]> samples, std::int32_t width, std::int32_t height,
                           std::int32_t bits) {
  static const char* const kFunction = "Velmora::Tolk::ImageConverter::Adopt";
  Clear();
  // The product is taken in 64 bits and clamped, since a width of 1,000,000,000 at 24 bits gives
  // 3,000,000,000, more than the 32-bit field holds. Counting at least one byte per pixel keeps
  // the row length above 0 for a depth such as 4, so that CheckSamples reports the depth and not a
  // bad parameter.
  const std::int32_t rowBytes = static_cast<std::int32_t>(std::clamp<std::int64_t>(
      std::int64_t{width} * std::max(bits / 8, 1), 0, std::numeric_limits<std::int32_t>::max()));
  CheckSamples(samples.get(), width, height, bits, rowBytes, 0, kFunction);
  // CheckSamples lets 32 bits through, but here the buffer is kept as it is, and opacity has to
  // lie in a plane of its own, which would take a copy.
  if (bits == 32) throw Error(kFunction, ERR_NOT_IMPLEMENTED, __LINE__, bits);
  try {
    PutInfoBlock(width, height, bits, rowBytes);
  } catch (...) {
    Clear();
    throw;
  }
  width_ = width;
  height_ = height;
  bitsPerPixel_ = static_cast<std::uint8_t>(bits);
  rowBytes_ = rowBytes;
  frameDelay_ = 0;
  pixels_ = std::move(samples);
  loaded_ = true;
}

// Copies the samples upright, turned clockwise by `rotation`, without row padding. New buffers are
// filled before any member changes, so a failure here leaves the earlier picture intact. Called on
// its own it makes no information block, and without one GetPaletteQuads and GetPaletteCount
// throw.
void ImageConverter::LoadFromArray(const std::uint8_t* samples, std::int32_t width, std::int32_t height,
                                   std::int32_t bits, std::int32_t rowBytes, bool bottomUp,
                                   std::int32_t rotation) {
  static const char* const kFunction = "Velmora::Tolk::ImageConverter::LoadFromArray";
  CheckSamples(samples, width, height, bits, rowBytes, rotation, kFunction);
  const std::int64_t w = width;
  const std::int64_t h = height;
  const std::size_t sourcePixel = static_cast<std::size_t>(bits / 8);
  const std::size_t pixel = bits == 8 ? 1 : 3;
  // Brings any multiple of 90 into 0 to 270: -90 becomes 270 and 450 becomes 90.
  const int turn = (rotation % 360 + 360) % 360;
  const bool sideways = turn == 90 || turn == 270;
  const std::int64_t storedWidth = sideways ? h : w;
  const std::int64_t storedHeight = sideways ? w : h;

  std::shared_ptr<std::uint8_t[]> pixels =
      NewBytes(static_cast<std::uint64_t>(storedWidth * storedHeight) * pixel, kFunction, __LINE__);
  std::shared_ptr<std::uint8_t[]> alpha;
  if (bits == 32) alpha = NewBytes(static_cast<std::uint64_t>(w * h), kFunction, __LINE__);

  // Where source pixel (sx, sy) of the upright image goes, in stored pixels:
  // base + sx × stepX + sy × stepY. At 90 degrees the stored top row is the source's left
  // column read upwards; at 270 its right column read downwards.
  std::int64_t base = 0, stepX = 1, stepY = storedWidth;
  // For a 3 × 2 source at 90 degrees the stored picture is 2 wide and 3 high, with base 1, stepX 2
  // and stepY -1. Source pixel (0, 0) lands at 1, the top right corner, and (2, 1) at 1 + 4 - 1 =
  // 4, the bottom left. At 270 degrees base is 4, so (0, 0) goes to the bottom left.
  switch (turn) {
    case 90:
      base = h - 1, stepX = storedWidth, stepY = -1;
      break;
    case 180:
      base = (h - 1) * w + (w - 1), stepX = -1, stepY = -w;
      break;
    case 270:
      base = (w - 1) * storedWidth, stepX = -storedWidth, stepY = 1;
      break;
    default:
      break;
  }
  for (std::int64_t sy = 0; sy < h; ++sy) {
    // Counting source rows from the far end for bottom-up input makes `sy` 0 the visual top row in
    // both cases, so the steps above need no second form. `rowBytes` may include padding, which is
    // not copied.
    const std::uint8_t* source = samples + (bottomUp ? h - 1 - sy : sy) * std::int64_t{rowBytes};
    // Whole rows can be copied when nothing is turned and no opacity has to be taken out; 32-bit
    // input always goes pixel by pixel, as 4 source bytes become 3.
    if (turn == 0 && sourcePixel == pixel) {
      std::memcpy(pixels.get() + sy * w * static_cast<std::int64_t>(pixel), source,
                  static_cast<std::size_t>(w) * pixel);
      continue;
    }
    std::int64_t at = base + sy * stepY;
    for (std::int64_t sx = 0; sx < w; ++sx, at += stepX, source += sourcePixel) {
      std::memcpy(pixels.get() + at * static_cast<std::int64_t>(pixel), source, pixel);
      // The same index as for the colour keeps opacity and pixels aligned under every rotation.
      // The plane exists for 32-bit input only, so the fourth byte is there to read.
      if (alpha) alpha[static_cast<std::size_t>(at)] = source[3];
    }
  }

  width_ = static_cast<std::int32_t>(storedWidth);
  height_ = static_cast<std::int32_t>(storedHeight);
  bitsPerPixel_ = static_cast<std::uint8_t>(pixel * 8);
  rowBytes_ = static_cast<std::int32_t>(storedWidth * static_cast<std::int64_t>(pixel));
  frameDelay_ = 0;
  pixels_ = std::move(pixels);
  alpha_ = std::move(alpha);
  loaded_ = true;
}

// For a colour picture this points just past the 40-byte header, where nothing may be read;
// callers go by GetPaletteCount, which is then 0.
const std::uint8_t* ImageConverter::GetPaletteQuads() const {
  if (!bitmapInfo_)
    throw Error("Velmora::Tolk::ImageConverter::GetPaletteQuads", ERR_NOT_INITIALIZED, __LINE__);
  return bitmapInfo_.get() + kInfoHeaderSize;
}

// Reads the count back from the block: 256 for grey, 0 for colour. The throw also serves
// CheckedList as a test that a block exists.
std::uint32_t ImageConverter::GetPaletteCount() const {
  if (!bitmapInfo_)
    throw Error("Velmora::Tolk::ImageConverter::GetPaletteCount", ERR_NOT_INITIALIZED, __LINE__);
  return Get32(bitmapInfo_.get() + kInfoColoursUsed);
}

// Makes a deep copy, so later changes to either picture do not reach the other. An unloaded source
// empties this one, and so does a failed allocation.
void ImageConverter::Copy(const ImageConverter& source) {
  static const char* const kFunction = "Velmora::Tolk::ImageConverter::Copy";
  // Without this, a failed allocation while copying a picture onto itself would clear the source
  // as well.
  if (&source == this) return;
  if (!source.loaded_) {
    Clear();
    return;
  }
  try {
    const std::uint64_t pixelBytes = std::uint64_t(source.height_) * std::uint64_t(source.rowBytes_);
    std::shared_ptr<std::uint8_t[]> pixels = NewBytes(pixelBytes, kFunction, __LINE__);
    std::memcpy(pixels.get(), source.pixels_.get(), pixelBytes);
    std::shared_ptr<std::uint8_t[]> alpha;
    if (source.alpha_) {
      const std::uint64_t alphaBytes = std::uint64_t(source.width_) * std::uint64_t(source.height_);
      alpha = NewBytes(alphaBytes, kFunction, __LINE__);
      std::memcpy(alpha.get(), source.alpha_.get(), alphaBytes);
    }
    std::shared_ptr<std::uint8_t[]> block;
    if (source.bitmapInfo_) {
      block = NewBytes(static_cast<std::uint64_t>(source.bitmapInfoLength_), kFunction, __LINE__);
      std::memcpy(block.get(), source.bitmapInfo_.get(), static_cast<std::size_t>(source.bitmapInfoLength_));
    }
    width_ = source.width_;
    height_ = source.height_;
    bitsPerPixel_ = source.bitsPerPixel_;
    rowBytes_ = source.rowBytes_;
    frameDelay_ = source.frameDelay_;
    pixels_ = std::move(pixels);
    alpha_ = std::move(alpha);
    bitmapInfo_ = std::move(block);
    bitmapInfoLength_ = source.bitmapInfo_ ? source.bitmapInfoLength_ : 0;
    loaded_ = true;
  } catch (...) {
    Clear();
    throw;
  }
}

// Keeps the part between two corners given in any order, with the right and bottom edges
// exclusive, cut to the picture. On 100 × 80, the corners (90, 10) and (-5, 200) give columns 0 to
// 89 and rows 10 to 79, so 90 × 70.
void ImageConverter::Crop(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
  static const char* const kFunction = "Velmora::Tolk::ImageConverter::Crop";
  if (!loaded_) throw Error(kFunction, ERR_INCONSISTENCY, __LINE__);
  const std::int64_t left = std::max<std::int64_t>(std::min(x1, x2), 0);
  const std::int64_t top = std::max<std::int64_t>(std::min(y1, y2), 0);
  const std::int64_t right = std::min<std::int64_t>(std::max(x1, x2), width_);
  const std::int64_t bottom = std::min<std::int64_t>(std::max(y1, y2), height_);
  const std::int64_t newWidth = right - left;
  const std::int64_t newHeight = bottom - top;
  // A rectangle with no area inside the picture empties the object before throwing; a failed
  // allocation further down leaves it as it was.
  if (newWidth <= 0 || newHeight <= 0) {
    Clear();
    throw Error(kFunction, ERR_WRONG_PARAM, __LINE__);
  }
  if (newWidth == width_ && newHeight == height_) return;

  const std::int64_t pixel = bitsPerPixel_ / 8;
  const std::int64_t newRowBytes = newWidth * pixel;
  std::shared_ptr<std::uint8_t[]> pixels =
      NewBytes(static_cast<std::uint64_t>(newRowBytes * newHeight), kFunction, __LINE__);
  std::shared_ptr<std::uint8_t[]> alpha;
  if (alpha_) alpha = NewBytes(static_cast<std::uint64_t>(newWidth * newHeight), kFunction, __LINE__);
  for (std::int64_t y = 0; y < newHeight; ++y) {
    // The old `rowBytes_` and `width_` are the strides of the source planes here, so the members
    // may change only after this loop.
    std::memcpy(pixels.get() + y * newRowBytes, pixels_.get() + (top + y) * rowBytes_ + left * pixel,
                static_cast<std::size_t>(newRowBytes));
    if (alpha) {
      std::memcpy(alpha.get() + y * newWidth, alpha_.get() + (top + y) * width_ + left,
                  static_cast<std::size_t>(newWidth));
    }
  }
  width_ = static_cast<std::int32_t>(newWidth);
  height_ = static_cast<std::int32_t>(newHeight);
  rowBytes_ = static_cast<std::int32_t>(newRowBytes);
  pixels_ = std::move(pixels);
  alpha_ = std::move(alpha);
  if (bitmapInfo_) {
    Put32(bitmapInfo_.get() + kInfoWidth, static_cast<std::uint32_t>(width_));
    Put32(bitmapInfo_.get() + kInfoHeight, static_cast<std::uint32_t>(height_));
    Put32(bitmapInfo_.get() + kInfoImageSize, Clamp32(std::uint64_t(newWidth * newHeight) * 4));
  }
}

// Reduces both sides by one whole factor, rounded up so that the longer side fits. For 1000 × 600
// and a limit of 300 the factor is (1000 + 299) / 300 = 4, giving 250 × 150. The result may fall
// well below the limit: 301 pixels against 300 halve to 151. Pictures that already fit are not
// enlarged.
void ImageConverter::ShrinkToSide(std::int32_t largestSide) {
  static const char* const kFunction = "Velmora::Tolk::ImageConverter::ShrinkToSide";
  if (!loaded_) throw Error(kFunction, ERR_INCONSISTENCY, __LINE__);
  if (largestSide < 1) throw Error(kFunction, ERR_WRONG_PARAM, __LINE__, largestSide);
  const std::int64_t side = std::max(width_, height_);
  if (side <= largestSide) return;
  const auto factor = static_cast<std::uint32_t>((side + largestSide - 1) / largestSide);
  const auto width = static_cast<std::uint32_t>(width_), height = static_cast<std::uint32_t>(height_);
  // Rounding up keeps a thin picture at least one pixel wide and high: 1000 × 1 by factor 4
  // becomes 250 × 1.
  const std::uint32_t newWidth = (width + factor - 1) / factor, newHeight = (height + factor - 1) / factor;
  const std::uint32_t pixel = bitsPerPixel_ / 8;
  std::shared_ptr<std::uint8_t[]> pixels =
      NewBytes(std::uint64_t{newWidth} * newHeight * pixel, kFunction, __LINE__);
  Mosk::DAL::Rendering::DownsampleImage(pixels_.get(), std::uint64_t(rowBytes_) * height, pixels.get(), width,
                                        height, pixel, 8, factor, factor, false);
  std::shared_ptr<std::uint8_t[]> alpha;
  // Opacity is reduced as a one-component image by the same factor, so it keeps matching the
  // pixels. The members are replaced only after both planes are ready.
  if (alpha_) {
    alpha = NewBytes(std::uint64_t{newWidth} * newHeight, kFunction, __LINE__);
    Mosk::DAL::Rendering::DownsampleImage(alpha_.get(), std::uint64_t{width} * height, alpha.get(), width,
                                          height, 1, 8, factor, factor, false);
  }
  width_ = static_cast<std::int32_t>(newWidth);
  height_ = static_cast<std::int32_t>(newHeight);
  rowBytes_ = static_cast<std::int32_t>(newWidth * pixel);
  pixels_ = std::move(pixels);
  alpha_ = std::move(alpha);
  if (bitmapInfo_) {
    Put32(bitmapInfo_.get() + kInfoWidth, static_cast<std::uint32_t>(width_));
    Put32(bitmapInfo_.get() + kInfoHeight, static_cast<std::uint32_t>(height_));
    Put32(bitmapInfo_.get() + kInfoImageSize, Clamp32(std::uint64_t(height_) * std::uint64_t(rowBytes_)));
  }
}

// Works out the sizes that the header and row writers rely on. Grey stays 8-bit with its palette,
// giving a pixel offset of 14 + 40 + 1024 = 1078; colour is written at 32 bits with an offset of
// 54. GetPaletteCount throws when there is no information block, before PutBMPHeaders would read
// from it.
ImageConverter::BMPLayout ImageConverter::GetBMPLayout() const {
  BMPLayout layout;
  layout.indexed = bitsPerPixel_ == 8;
  layout.bitCount = layout.indexed ? 8 : 32;
  layout.paletteBytes = std::uint64_t{GetPaletteCount()} * 4;
  // Rows are rounded up to whole groups of 4 bytes: 5 grey pixels are 40 bits, (40 + 31) / 32 = 2
  // groups, so 8 bytes. At 32 bits no padding arises.
  layout.rowLength = (std::uint64_t{layout.bitCount} * std::uint64_t(width_) + 31) / 32 * 4;
  layout.imageSize = std::uint64_t(height_) * layout.rowLength;
  layout.offset = kBMPFileHeaderSize + kInfoHeaderSize + layout.paletteBytes;
  layout.fileSize = layout.offset + layout.imageSize;
  return layout;
}

// Fills the first `layout.offset` bytes of `out`, which must have that much room. Width and height
// come from the members, because the block keeps the sizes given to Load, from before a rotation.
void ImageConverter::PutBMPHeaders(const BMPLayout& layout, std::uint8_t* out) const {
  std::memset(out, 0, layout.offset);
  out[0] = 'B';
  out[1] = 'M';
  Put32(out + 2, Clamp32(layout.fileSize));
  Put32(out + 10, Clamp32(layout.offset));
  std::uint8_t* info = out + kBMPFileHeaderSize;
  Put32(info, kInfoHeaderSize);
  Put32(info + kInfoWidth, static_cast<std::uint32_t>(width_));
  // Positive: the rows follow bottom row first.
  Put32(info + kInfoHeight, static_cast<std::uint32_t>(height_));
  Put16(info + kInfoPlanes, 1);
  Put16(info + kInfoBitCount, layout.bitCount);
  Put32(info + kInfoImageSize, Clamp32(layout.imageSize));
  std::memcpy(info + kInfoColoursUsed, bitmapInfo_.get() + kInfoColoursUsed, 4);
  std::memcpy(info + kInfoColoursImportant, bitmapInfo_.get() + kInfoColoursImportant, 4);
  if (layout.paletteBytes) std::memcpy(info + kInfoHeaderSize, GetPaletteQuads(), layout.paletteBytes);
}

// Writes stored row `y`, counted from the top, as exactly `layout.rowLength` bytes.
void ImageConverter::PutBMPRow(const BMPLayout& layout, std::int32_t y, std::uint8_t* out) const {
  const std::uint8_t* source = pixels_.get() + std::int64_t{y} * rowBytes_;
  if (layout.indexed) {
    std::memcpy(out, source, static_cast<std::size_t>(width_));
    // The padding is set explicitly, since SaveBMP reuses one row buffer and EncodeBMP writes into
    // a fresh one.
    std::memset(out + width_, 0, layout.rowLength - static_cast<std::uint64_t>(width_));
    return;
  }
  const std::uint8_t* opacity = alpha_ ? alpha_.get() + std::int64_t{y} * width_ : nullptr;
  for (std::int32_t x = 0; x < width_; ++x, source += 3, out += 4) {
    // Stored pixels are red, green, blue, while BMP wants blue first. The fourth byte carries the
    // opacity, or 0 when the picture has none.
    out[0] = source[2];
    out[1] = source[1];
    out[2] = source[0];
    out[3] = opacity ? opacity[x] : 0;
  }
}

// Both results are emptied first and set last, so after an error the caller holds no bytes and a
// size of 0.
void ImageConverter::EncodeBMP(std::unique_ptr<std::uint8_t[]>& bytes, std::uint64_t& size) const {
  static const char* const kFunction = "Velmora::Tolk::ImageConverter::EncodeBMP";
  bytes.reset();
  size = 0;
  if (!loaded_) throw Error(kFunction, ERR_INCONSISTENCY, __LINE__);
  const BMPLayout layout = GetBMPLayout();
  std::unique_ptr<std::uint8_t[]> file = NewBytes(layout.fileSize, kFunction, __LINE__);
  PutBMPHeaders(layout, file.get());
  std::uint8_t* row = file.get() + layout.offset;
  // Runs from the last stored row to the first, as the positive height in the header demands.
  for (std::int32_t y = height_ - 1; y >= 0; --y, row += layout.rowLength) PutBMPRow(layout, y, row);
  bytes = std::move(file);
  size = layout.fileSize;
}

void ImageConverter::SaveBMP(const std::u16string& path) const {
  static const char* const kFunction = "Velmora::Tolk::ImageConverter::SaveBMP";
  if (!loaded_) throw Error(kFunction, ERR_INCONSISTENCY, __LINE__);
  if (path.empty()) throw Error(kFunction, ERR_WRONG_PARAM, __LINE__);
  // The bytes EncodeBMP makes, written a row at a time rather than built whole in memory.
  const BMPLayout layout = GetBMPLayout();
  std::unique_ptr<std::uint8_t[]> headers = NewBytes(layout.offset, kFunction, __LINE__);
  std::unique_ptr<std::uint8_t[]> row = NewBytes(layout.rowLength, kFunction, __LINE__);
  PutBMPHeaders(layout, headers.get());
  // Until Close the file object removes what it created.
  File file(path, true, false, true, true);
  file.Write(headers.get(), layout.offset);
  for (std::int32_t y = height_ - 1; y >= 0; --y) {
    PutBMPRow(layout, y, row.get());
    file.Write(row.get(), layout.rowLength);
  }
  file.Close();
}

void ImageConverter::SaveTIFF(const std::u16string& path) const {
  static const char* const kFunction = "Velmora::Tolk::ImageConverter::SaveTIFF";
  if (!loaded_) throw Error(kFunction, ERR_INCONSISTENCY, __LINE__);
  if (path.empty()) throw Error(kFunction, ERR_WRONG_PARAM, __LINE__);
  WriteTIFF(path, {this});
}

void ImageConverter::SaveTIFF(const std::u16string& path,
                              const std::vector<std::shared_ptr<ImageConverter>>& images) {
  static const char* const kFunction = "Velmora::Tolk::ImageConverter::SaveTIFF";
  if (path.empty()) throw Error(kFunction, ERR_WRONG_PARAM, __LINE__);
  // The argument is evaluated before WriteTIFF starts, so an empty list, a null entry or a picture
  // without an information block is refused before any file is made.
  WriteTIFF(path, CheckedList(images, false, kFunction));
}

// Returns plain pointers in the order of the list; they stay valid only while `images` keeps the
// pictures alive.
std::vector<const ImageConverter*> ImageConverter::CheckedList(
    const std::vector<std::shared_ptr<ImageConverter>>& images, bool gif, const char* function) {
  if (images.empty()) throw Error(function, ERR_WRONG_PARAM, __LINE__);
  std::vector<const ImageConverter*> list;
  list.reserve(images.size());
  for (const auto& image : images) {
    if (!image) throw Error(function, ERR_WRONG_PARAM, __LINE__);
    // Called for its exception alone: it throws for a picture that has no information block.
    image->GetPaletteCount();
    if (gif && (static_cast<std::uint32_t>(image->width_) > kGIFMaxSide ||
                static_cast<std::uint32_t>(image->height_) > kGIFMaxSide)) {
      throw Error(function, ERR_WRONG_PARAM, __LINE__);
    }
    list.push_back(image.get());
  }
  return list;
}

void ImageConverter::WriteTIFF(const std::u16string& path, const std::vector<const ImageConverter*>& pages) {
  TIFFWriterPtr tiff = TIFFStart(path);
  try {
    for (const ImageConverter* page : pages) {
      TIFFAdd(page->bitsPerPixel_, tiff.get(), page->pixels_.get(), page->alpha_.get(),
              static_cast<std::uint32_t>(page->height_), static_cast<std::uint32_t>(page->width_),
              static_cast<std::uint32_t>(page->rowBytes_), page->GetPaletteQuads(), page->GetPaletteCount());
    }
  } catch (...) {
    // The failed handle is closed and its partial file removed.
    TIFFEnd(std::move(tiff));
    throw;
  }
  TIFFEnd(std::move(tiff));
}

// There is no test of `loaded_`: an emptied picture has a depth of 0 and ends in
// ERR_NOT_IMPLEMENTED. Opacity goes along as a separate plane, null when there is none.
void ImageConverter::SavePNG(const std::u16string& path) const {
  static const char* const kFunction = "Velmora::Tolk::ImageConverter::SavePNG";
  int colourType;
  if (bitsPerPixel_ == 8) {
    colourType = kPNGColourGrey;
  } else if (bitsPerPixel_ == 24) {
    colourType = kPNGColourRGB;
  } else {
    throw Error(kFunction, ERR_NOT_IMPLEMENTED, __LINE__, bitsPerPixel_);
  }
  ToPNGFile(path, colourType, pixels_.get(), alpha_.get(), static_cast<std::uint32_t>(height_),
            static_cast<std::uint32_t>(width_), static_cast<std::uint32_t>(rowBytes_));
}

// The side limit is not tested here because GIFStart checks it before creating the file.
void ImageConverter::SaveGIF(const std::u16string& path) const {
  static const char* const kFunction = "Velmora::Tolk::ImageConverter::SaveGIF";
  if (!loaded_) throw Error(kFunction, ERR_INCONSISTENCY, __LINE__);
  if (path.empty()) throw Error(kFunction, ERR_WRONG_PARAM, __LINE__);
  WriteGIF(path, {this}, false);
}

void ImageConverter::SaveGIF(const std::u16string& path,
                             const std::vector<std::shared_ptr<ImageConverter>>& images) {
  static const char* const kFunction = "Velmora::Tolk::ImageConverter::SaveGIF";
  WriteGIF(path, CheckedList(images, true, kFunction), true);
}

// Opacity is not passed on, so frames come out opaque. Grey frames bring all 256 palette entries,
// which makes every sample a valid index; colour frames are reduced by GIFAdd.
void ImageConverter::WriteGIF(const std::u16string& path, const std::vector<const ImageConverter*>& frames,
                              bool listed) {
  const bool animated = frames.size() > 1;
  std::uint32_t screenWidth = 0;
  std::uint32_t screenHeight = 0;
  // The logical screen is written ahead of the frames, so the largest width and height must be
  // known first. They may come from different frames: 100 × 50 and 60 × 80 give a screen of 100 ×
  // 80.
  for (const ImageConverter* frame : frames) {
    screenWidth = std::max(screenWidth, static_cast<std::uint32_t>(frame->width_));
    screenHeight = std::max(screenHeight, static_cast<std::uint32_t>(frame->height_));
  }
  GIFWriterPtr gif = GIFStart(path, screenHeight, screenWidth, animated);
  // When GIFAdd throws it has marked the state failed, so GIFEnd in the handler returns quietly
  // and the first error reaches the caller.
  try {
    for (const ImageConverter* frame : frames) {
      // The list form keeps a frame's delay even for a single picture, clamped so that 70000
      // becomes 65535 and -1 becomes 0; the single form writes 0.
      GIFAdd(frame->GetPaletteCount(), gif.get(), frame->pixels_.get(),
             static_cast<std::uint32_t>(frame->height_), static_cast<std::uint32_t>(frame->width_),
             static_cast<std::uint32_t>(frame->rowBytes_), frame->bitsPerPixel_, frame->GetPaletteQuads(),
             listed ? GIFDelay(frame->frameDelay_) : 0);
    }
  } catch (...) {
    // The failed file is closed and removed.
    GIFEnd(std::move(gif));
    throw;
  }
  GIFEnd(std::move(gif));
}

// Encodes the pixels without their opacity, which JPEG cannot hold. An emptied picture has a depth
// of 0 and is refused in the last branch.
void ImageConverter::EncodeJPEG(int quality, BufferPtr& buffer) const {
  const auto width = static_cast<std::uint32_t>(width_);
  const auto height = static_cast<std::uint32_t>(height_);
  const auto rowBytes = static_cast<std::uint32_t>(rowBytes_);
  if (bitsPerPixel_ == 8) {
    GrayToJPEG(quality, pixels_.get(), width, rowBytes, height, buffer);
  } else if (bitsPerPixel_ == 24) {
    RGBToJPEG(quality, pixels_.get(), width, rowBytes, height, buffer);
  } else {
    throw Error("Velmora::Tolk::ImageConverter::EncodeJPEG", ERR_NOT_IMPLEMENTED, __LINE__, bitsPerPixel_);
  }
}

// Encodes a rectangle whose right and bottom edges are exclusive. Unlike Crop it neither swaps
// corners nor cuts them to the picture, but refuses a rectangle that reaches outside, and it
// leaves the picture unchanged.
void ImageConverter::EncodeJPEGPart(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, int quality,
                                    BufferPtr& buffer) const {
  static const char* const kFunction = "Velmora::Tolk::ImageConverter::EncodeJPEG";
  if (!loaded_) throw Error(kFunction, ERR_INCONSISTENCY, __LINE__);
  if (x0 < 0 || y0 < 0 || x1 > width_ || y1 > height_ || x0 >= x1 || y0 >= y1)
    throw Error(kFunction, ERR_WRONG_PARAM, __LINE__);
  // No copy is needed: the encoder starts at the part's first pixel and steps by the full row
  // length. In a 100-pixel-wide colour picture, (10, 2) lies at 2 × 300 + 10 × 3 = 630.
  const std::uint8_t* first =
      pixels_.get() + std::uint64_t(y0) * std::uint64_t(rowBytes_) + std::uint64_t(x0) * (bitsPerPixel_ / 8);
  const auto width = static_cast<std::uint32_t>(x1 - x0);
  const auto height = static_cast<std::uint32_t>(y1 - y0);
  const auto rowBytes = static_cast<std::uint32_t>(rowBytes_);
  if (bitsPerPixel_ == 8) {
    GrayToJPEG(quality, first, width, rowBytes, height, buffer);
  } else if (bitsPerPixel_ == 24) {
    RGBToJPEG(quality, first, width, rowBytes, height, buffer);
  } else {
    throw Error(kFunction, ERR_NOT_IMPLEMENTED, __LINE__, bitsPerPixel_);
  }
}

void ImageConverter::SaveJPEG(const std::u16string& path, int quality) const {
  // ToJPEGFile is told only whether the pixels are grey, so any other depth, including the 0 of an
  // emptied picture, must be stopped here or it would pass as colour.
  if (bitsPerPixel_ != 8 && bitsPerPixel_ != 24) {
    throw Error("Velmora::Tolk::ImageConverter::SaveJPEG", ERR_NOT_IMPLEMENTED, __LINE__, bitsPerPixel_);
  }
  ToJPEGFile(path, pixels_.get(), static_cast<std::uint32_t>(width_), bitsPerPixel_ == 8,
             static_cast<std::uint32_t>(rowBytes_), static_cast<std::uint32_t>(height_), quality);
}

}  // namespace Velmora::Tolk
