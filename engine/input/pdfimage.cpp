#include "engine/input/pdfimage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <span>

#include "engine/base/error.h"
#include "engine/document/pdfdocument.h"
#include "engine/input/pdfresource.h"
#include "engine/limits.h"
#include "engine/writers/imageconverter.h"
#include "pdf/colour/colors.h"
#include "pdf/content/operator_image.h"
#include "pdf/dal/document.h"
#include "pdf/limits.h"
#include "pdf/render/imagedraw.h"
#include "pdf/typed/autolockptr.h"
#include "pdf/typed/resources/colorspace.h"
#include "pdf/typed/resources/streamxobjectimage.h"
#include "pdf/typed/resources/validators.h"

namespace Velmora::Tolk::PDF {

namespace {

constexpr const char* kPdfimageConstructor = "Velmora::Tolk::PDF::Image::Image";
constexpr const char* kCreateConverter = "Velmora::Tolk::PDF::Image::CreateConverter";
// Colour management: RGB output in the working RGB profile, so that RGB samples come out as
// they are.
constexpr std::int32_t kFormatRgb = 30;
constexpr std::int32_t kImageProfileChoice = 3;
// Pictures are taken at any pixel count: a converter never holds more than the cap.
constexpr std::uint64_t kAnyPixelCount = ~std::uint64_t{0};
// Samples one step of a reduction converts to RGB at once (12 MiB of RGB).
constexpr std::uint64_t kReductionChunkPixels = std::uint64_t{1} << 22;

bool UsableDepth(std::int64_t bits) { return bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16; }

// A copy of a colour space an inline image gives in its own dictionary, as a handle.
Image::ColorSpacePtr InlineColourSpace(const Mosk::Sarn::ColorSpace& given) {
  auto* space = new Mosk::Sarn::ColorSpace(given.FamilyCode);
  Image::ColorSpacePtr handle(space);
  if (given.FamilyCode == Mosk::Sarn::ColorSpace::kIndexed) {
    if (given.IndexedBase.IsNotNull())
      space->IndexedBase = Image::ColorSpacePtr(new Mosk::Sarn::ColorSpace(given.IndexedBase->FamilyCode));
    space->HiVal = given.HiVal;
    space->LookupBytes = given.LookupBytes;
  }
  return handle;
}

// One part of the picture: the first sample and the count along one side, from the crop
// fractions, kept inside the side.
void VisibleRange(std::uint32_t side, double start, double extent, std::uint32_t& first, std::uint32_t& count) {
  const double base = static_cast<double>(side) + 0.5;
  const double from = std::trunc(base * start);
  const double length = std::trunc(base * extent);
  first = !(from > 0) ? 0 : from >= side ? side : static_cast<std::uint32_t>(from);
  const std::uint32_t room = side - first;
  count = !(length > 0) ? 0 : length >= room ? room : static_cast<std::uint32_t>(length);
}

// The smallest whole factor that brings a w x h part (each side divided and rounded up) within
// Limits::kMaxPixels; 1 when it fits as it is. At most 2^18, as w x h is below 2^64.
std::uint32_t ReductionFactor(std::uint64_t w, std::uint64_t h) {
  const auto fits = [&](std::uint64_t f) {
    return ((w + f - 1) / f) * ((h + f - 1) / f) <= Limits::kMaxPixels;
  };
  if (fits(1)) return 1;
  std::uint64_t f = std::max<std::uint64_t>(
      2, static_cast<std::uint64_t>(std::sqrt(static_cast<double>(w) * static_cast<double>(h) /
                                              static_cast<double>(Limits::kMaxPixels))));
  while (f > 2 && fits(f - 1)) --f;
  while (!fits(f)) ++f;
  return static_cast<std::uint32_t>(f);
}

}  // namespace

Image::Image(Document* owner, XObjectPtr xobject_) : xobject(std::move(xobject_)) {
  if (!owner || xobject.IsNull()) throw Error(kPdfimageConstructor, ERR_WRONG_PARAM, __LINE__);
  document = owner->GetPdfDocument();
  Mosk::Sarn::Memory::AutoLockPtr pin(xobject);
  const Mosk::Sarn::Stream_XObject_Image& image = *xobject;
  // A picture above the pixel cap is kept: its converters are reduced to fit.
  const Mosk::Sarn::ImageCheck check = Mosk::Sarn::ValidateImage(image, kAnyPixelCount);
  imageMask = image.ImageMask;
  if (!check.usable) {
    usable = false;
    return;
  }
  width = check.width;
  height = check.height;
  bitsPerComponent = static_cast<std::int32_t>(check.bitsPerComponent);
  components = check.components;
  if (!check.decodeIgnored) decode.assign(image.Decode.begin(), image.Decode.end());
  colourSpace = imageMask ? ColorSpacePtr(new Mosk::Sarn::ColorSpace(Mosk::Sarn::ColorSpace::kDeviceGray))
                          : image.ColorSpace;
  if (imageMask) {
    bitsPerComponent = 1;
    components = 1;
  }
}

Image::Image(Document* owner, const Mosk::Sarn::Content::Operator_BI_ID_EI& op, std::shared_ptr<Resource> resources_)
    : resources(std::move(resources_)) {
  if (!owner || !resources) throw Error(kPdfimageConstructor, ERR_WRONG_PARAM, __LINE__);
  document = owner->GetPdfDocument();
  imageMask = op.imageMask;
  samples = op.data;
  decode.assign(op.decode.begin(), op.decode.end());
  if (imageMask) {
    bitsPerComponent = 1;
    components = 1;
    colourSpace = ColorSpacePtr(new Mosk::Sarn::ColorSpace(Mosk::Sarn::ColorSpace::kDeviceGray));
  } else {
    bitsPerComponent = op.bitsPerComponent;
    if (op.colorSpace) {
      colourSpace = InlineColourSpace(*op.colorSpace);
    } else if (!op.colorSpaceName.empty()) {
      colourSpace = resources->GetObjectNamedColorSpace(std::string(op.colorSpaceName.data(), op.colorSpaceName.size()));
    }
    const Mosk::Sarn::ColorSpaceCheck check =
        colourSpace.IsNull() ? Mosk::Sarn::ColorSpaceCheck{} : Mosk::Sarn::ValidateColorSpace(colourSpace);
    if (!check.usable || check.family == Mosk::Sarn::ColorSpace::kPattern || !UsableDepth(bitsPerComponent)) {
      usable = false;
      return;
    }
    components = check.components;
    if (!decode.empty() && decode.size() != 2 * std::size_t{components}) decode.clear();
  }
  // Sizes of 0 or less give a picture without samples, which is dropped; one above the pixel cap
  // gives reduced converters.
  if (op.width <= 0 || op.height <= 0) {
    usable = false;
    return;
  }
  width = static_cast<std::uint32_t>(op.width);
  height = static_cast<std::uint32_t>(op.height);
}

Image::Image(const std::uint8_t* bytes, std::uint64_t length, std::uint32_t width_, std::uint32_t height_) {
  if (!bytes || length == 0 || width_ == 0 || height_ == 0)
    throw Error(kPdfimageConstructor, ERR_WRONG_PARAM, __LINE__);
  width = width_;
  height = height_;
  bitsPerComponent = 8;
  samples.assign(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
}

Image::~Image() = default;

bool Image::HasData() const {
  if (xobject.IsNull()) return !samples.empty();
  return !xobject->Data.empty();
}

void Image::ConvertWindow(const SampleWindow& window, std::uint32_t firstColumn, std::uint32_t columns,
                          std::uint32_t firstRow, std::uint32_t rows, std::uint8_t* target,
                          std::uint64_t stride, Mosk::DAL::SampleTable* paletteCache) const {
  const std::uint8_t* start = window.bytes + std::uint64_t{firstRow} * window.rowBytes;
  if (imageMask) {
    const bool invert = !decode.empty() && decode[0] == 1.0;
    const std::uint8_t mask[3] = {static_cast<std::uint8_t>(window.maskColour >> 16),
                                  static_cast<std::uint8_t>(window.maskColour >> 8),
                                  static_cast<std::uint8_t>(window.maskColour)};
    for (std::uint32_t r = 0; r < rows; ++r) {
      const std::uint8_t* row = start + std::uint64_t{r} * window.rowBytes;
      std::uint8_t* out = target + std::uint64_t{r} * stride;
      for (std::uint32_t k = 0; k < columns; ++k) {
        const std::uint64_t bit = std::uint64_t{firstColumn} + k;
        const bool set = (row[bit >> 3] >> (7 - (bit & 7)) & 1) != 0;
        if (set == invert) std::memcpy(out + std::uint64_t{k} * 3, mask, 3);
      }
    }
  } else if (document) {
    document->GetCore()->GetColors().ConvertImage(
        width, rows, firstColumn, columns, 0, rows, colourSpace, decode,
        static_cast<std::uint8_t>(bitsPerComponent), static_cast<std::uint32_t>(window.rowBytes), start,
        window.rowBytes * rows, kFormatRgb, kImageProfileChoice, 8, static_cast<std::uint32_t>(stride),
        target, stride * rows, {}, {}, paletteCache);
  } else {
    for (std::uint32_t r = 0; r < rows; ++r)
      std::memcpy(target + std::uint64_t{r} * stride,
                  start + std::uint64_t{r} * window.rowBytes + std::uint64_t{firstColumn} * 3,
                  std::uint64_t{columns} * 3);
  }
}

std::shared_ptr<ImageConverter> Image::CreateConverter(std::uint32_t maskColour, const double* crop, bool flip,
                                                       std::int32_t rotation) {
  if (width == 0 && height == 0) return nullptr;
  if (!usable) return nullptr;
  std::uint32_t x0 = 0, y0 = 0, w = width, h = height;
  if (crop) {
    VisibleRange(width, crop[0], crop[2], x0, w);
    VisibleRange(height, crop[1], crop[3], y0, h);
  }
  if (w == 0 || h == 0) return nullptr;
  // A part above the cap is averaged over blocks of factor x factor samples.
  const std::uint32_t factor = ReductionFactor(w, h);
  const std::uint64_t outWidth = (std::uint64_t{w} + factor - 1) / factor;
  const std::uint64_t outHeight = (std::uint64_t{h} + factor - 1) / factor;
  if (outWidth * outHeight > Limits::kMaxPixels)
    throw Error(kCreateConverter, ERR_NOT_ENOUGH_MEMORY, __LINE__, 0, "picture above Limits::kMaxPixels");

  const std::uint64_t n = document ? components : 3;
  SampleWindow window;
  window.maskColour = maskColour;
  window.rowBytes = (std::uint64_t{width} * n * static_cast<std::uint64_t>(bitsPerComponent) + 7) / 8;
  const std::uint64_t outRow = outWidth * 3;
  // White wherever nothing is converted.
  std::unique_ptr<std::uint8_t[]> outBuffer = std::make_unique_for_overwrite<std::uint8_t[]>(outRow * outHeight);
  std::span<std::uint8_t> out(outBuffer.get(), outRow * outHeight);
  std::fill(out.begin(), out.end(), std::uint8_t{0xff});

  // The XObject's data stay pinned while they are read.
  std::unique_ptr<Mosk::Sarn::Memory::AutoLockPtr> pin;
  const Mosk::String* data = &samples;
  if (xobject.IsNotNull()) {
    pin = std::make_unique<Mosk::Sarn::Memory::AutoLockPtr>(xobject);
    data = &xobject->Data;
  }
  window.bytes = reinterpret_cast<const std::uint8_t*>(data->data());
  // Rows wholly inside the data; those below them repeat the last of these. A row longer than
  // the colour conversion can step over is never in data the library hands over.
  const std::uint64_t completeRows =
      window.rowBytes == 0 || window.rowBytes > 0xFFFFFFFFu ? 0 : data->size() / window.rowBytes;
  const std::uint32_t converted =
      completeRows <= y0 ? 0 : static_cast<std::uint32_t>(std::min<std::uint64_t>(h, completeRows - y0));
  // Output rows made from the data: a block of rows the data ends inside is averaged over the
  // rows it holds.
  const std::uint64_t made = (std::uint64_t{converted} + factor - 1) / factor;

  try {
    if (converted > 0 && factor == 1) {
      ConvertWindow(window, x0, w, y0, converted, out.data(), outRow, nullptr);
    } else if (converted > 0) {
      ReduceWindow(window, x0, w, y0, converted, factor, out.data(), outRow);
    }
  } catch (...) {
    // The rows a failed conversion leaves stay white; the picture is still made.
  }
  pin.reset();
  if (made > 0) {
    const std::uint8_t* last = out.data() + (made - 1) * outRow;
    for (std::uint64_t r = made; r < outHeight; ++r) std::memcpy(out.data() + r * outRow, last, outRow);
  }
  auto converter = std::make_shared<ImageConverter>();
  if (!flip && rotation % 360 == 0) {
    // Rows already as the holder keeps them: it takes the memory over.
    converter->Adopt(std::move(outBuffer), static_cast<std::int32_t>(outWidth), static_cast<std::int32_t>(outHeight),
                     24);
  } else {
    converter->Load(out.data(), static_cast<std::int32_t>(outWidth), static_cast<std::int32_t>(outHeight), 24,
                    static_cast<std::int32_t>(outRow), flip, rotation);
  }
  return converter;
}

void Image::ReduceWindow(const SampleWindow& window, std::uint32_t x0, std::uint32_t w, std::uint32_t y0,
                         std::uint32_t rows, std::uint32_t factor, std::uint8_t* target,
                         std::uint64_t stride) const {
  // The part is converted to RGB a chunk at a time, each chunk whole blocks of factor x factor
  // samples (but at the part's right and lower edges) of about kReductionChunkPixels, and each
  // chunk averaged into its output pixels: the samples are never held whole. A factor beyond
  // the square root of the chunk size makes a chunk of one block.
  const std::uint64_t f = factor;
  const std::uint64_t outColumns = (std::uint64_t{w} + f - 1) / f;
  if (ReduceBilevelWindow(window, x0, w, y0, rows, factor, target, stride)) return;
  const std::uint64_t blocksWide = std::clamp<std::uint64_t>(kReductionChunkPixels / (f * f), 1, outColumns);
  const std::uint64_t blocksHigh = std::max<std::uint64_t>(kReductionChunkPixels / (f * f * blocksWide), 1);
  const std::uint64_t chunkColumns = std::min<std::uint64_t>(blocksWide * f, w);
  const std::uint64_t chunkRows = std::min<std::uint64_t>(blocksHigh * f, rows);
  std::vector<std::uint8_t> rgb(chunkColumns * chunkRows * 3);
  std::vector<std::uint8_t> averaged(blocksWide * ((chunkRows + f - 1) / f) * 3);
  Mosk::DAL::SampleTable paletteCache;
  for (std::uint64_t top = 0; top < rows; top += chunkRows) {
    const std::uint64_t high = std::min<std::uint64_t>(chunkRows, rows - top);
    const std::uint64_t outTop = top / f, outHigh = (high + f - 1) / f;
    for (std::uint64_t left = 0; left < w; left += chunkColumns) {
      const std::uint64_t wide = std::min<std::uint64_t>(chunkColumns, w - left);
      const std::uint64_t outLeft = left / f, outWide = (wide + f - 1) / f;
      std::fill(rgb.begin(), rgb.end(), 0xff);
      ConvertWindow(window, static_cast<std::uint32_t>(x0 + left), static_cast<std::uint32_t>(wide),
                    static_cast<std::uint32_t>(y0 + top), static_cast<std::uint32_t>(high), rgb.data(),
                    wide * 3, &paletteCache);
      Mosk::DAL::Rendering::DownsampleImage(rgb.data(), wide * high * 3, averaged.data(),
                                            static_cast<std::uint32_t>(wide),
                                            static_cast<std::uint32_t>(high), 3, 8, factor, factor, false);
      for (std::uint64_t r = 0; r < outHigh; ++r)
        std::memcpy(target + (outTop + r) * stride + outLeft * 3, averaged.data() + r * outWide * 3,
                    outWide * 3);
    }
  }
}

bool Image::ReduceBilevelWindow(const SampleWindow& window, std::uint32_t x0, std::uint32_t w, std::uint32_t y0,
                                std::uint32_t rows, std::uint32_t factor, std::uint8_t* target,
                                std::uint64_t stride) const {
  if (bitsPerComponent != 1 || components != 1) return false;
  // The two colours, each converted as a sample of the picture is: a stencil mask's marked
  // samples take the mask colour, the others stay white.
  std::uint8_t colours[6];
  std::fill(std::begin(colours), std::end(colours), std::uint8_t{0xff});
  const std::uint8_t zeroThenOne = 0x40;
  if (imageMask) {
    SampleWindow pair;
    pair.bytes = &zeroThenOne;
    pair.rowBytes = 1;
    pair.maskColour = window.maskColour;
    ConvertWindow(pair, 0, 2, 0, 1, colours, 6, nullptr);
  } else {
    if (!document) return false;
    const Mosk::DAL::Colors& colors = document->GetCore()->GetColors();
    // A colour space of more components than the samples have fails the conversion of the
    // whole picture: the generic path leaves it white.
    if (colourSpace.IsNull() || colors.GetNumberOfComponents(colourSpace) != 1) return false;
    Mosk::DAL::SampleTable paletteCache;
    colors.ConvertImage(2, 1, 0, 2, 0, 1, colourSpace, decode, 1, 1, &zeroThenOne, 1, kFormatRgb,
                        kImageProfileChoice, 8, 6, colours, 6, {}, {}, &paletteCache);
  }
  // Each block's mean is its count of ones and zeros weighing the two colours, the same
  // integers the mean of its converted pixels gives.
  const std::uint64_t f = factor;
  const std::uint64_t outColumns = (std::uint64_t{w} + f - 1) / f;
  std::vector<std::uint64_t> ones(outColumns);
  for (std::uint64_t top = 0, outRow = 0; top < rows; top += f, ++outRow) {
    const std::uint64_t high = std::min<std::uint64_t>(f, rows - top);
    std::fill(ones.begin(), ones.end(), 0);
    for (std::uint64_t r = 0; r < high; ++r) {
      const std::uint8_t* row = window.bytes + (std::uint64_t{y0} + top + r) * window.rowBytes;
      for (std::uint64_t bx = 0, left = x0; bx < outColumns; ++bx, left += f)
        ones[bx] += Mosk::DAL::Rendering::OnesBetween(row, window.rowBytes, left,
                                                      std::min<std::uint64_t>(left + f, std::uint64_t{x0} + w));
    }
    std::uint8_t* out = target + outRow * stride;
    for (std::uint64_t bx = 0; bx < outColumns; ++bx, out += 3) {
      const std::uint64_t count = high * (std::min<std::uint64_t>((bx + 1) * f, w) - bx * f);
      const std::uint64_t set = ones[bx], clear = count - set;
      for (int c = 0; c < 3; ++c) out[c] = static_cast<std::uint8_t>((set * colours[3 + c] + clear * colours[c]) / count);
    }
  }
  return true;
}

}  // namespace Velmora::Tolk::PDF
