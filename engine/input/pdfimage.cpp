#include "engine/input/pdfimage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/base/error.h"
#include "engine/document/pdfdocument.h"
#include "engine/input/pdfresource.h"
#include "engine/limits.h"
#include "engine/writers/imageconverter.h"
#include "pdf/colour/colors.h"
#include "pdf/content/operator_image.h"
#include "pdf/dal/document.h"
#include "pdf/limits.h"
#include "pdf/typed/autolockptr.h"
#include "pdf/typed/resources/colorspace.h"
#include "pdf/typed/resources/streamxobjectimage.h"
#include "pdf/typed/resources/validators.h"

namespace Velmora::Tolk::PDF {

namespace {

constexpr const char* kConstructor = "Velmora::Tolk::PDF::Image::Image";
constexpr const char* kCreateConverter = "Velmora::Tolk::PDF::Image::CreateConverter";
// Colour management: RGB output in the working RGB profile, so that RGB samples come out as
// they are.
constexpr std::int32_t kFormatRgb = 30;
constexpr std::int32_t kImageProfileChoice = 3;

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

}  // namespace

Image::Image(Document* owner, XObjectPtr xobject_) : xobject(std::move(xobject_)) {
  if (!owner || xobject.IsNull()) throw Error(kConstructor, ERR_WRONG_PARAM, __LINE__);
  document = owner->GetPdfDocument();
  Mosk::Sarn::Memory::AutoLockPtr pin(xobject);
  const Mosk::Sarn::Stream_XObject_Image& image = *xobject;
  const Mosk::Sarn::ImageCheck check = Mosk::Sarn::ValidateImage(image);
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
  if (!owner || !resources) throw Error(kConstructor, ERR_WRONG_PARAM, __LINE__);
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
  // Negative or oversized sizes give a picture without samples, which is dropped.
  if (op.width <= 0 || op.height <= 0 ||
      static_cast<std::uint64_t>(op.width) * static_cast<std::uint64_t>(op.height) > Limits::kMaxPixels) {
    usable = false;
    return;
  }
  width = static_cast<std::uint32_t>(op.width);
  height = static_cast<std::uint32_t>(op.height);
}

Image::Image(const std::uint8_t* bytes, std::uint64_t length, std::uint32_t width_, std::uint32_t height_) {
  if (!bytes || length == 0 || width_ == 0 || height_ == 0) throw Error(kConstructor, ERR_WRONG_PARAM, __LINE__);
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
  if (std::uint64_t{w} * h > Limits::kMaxPixels)
    throw Error(kCreateConverter, ERR_NOT_ENOUGH_MEMORY, __LINE__, 0, "picture above Limits::kMaxPixels");

  const bool rawRgb = !document;
  const std::uint64_t n = rawRgb ? 3 : components;
  const std::uint64_t rowBytes = (std::uint64_t{width} * n * static_cast<std::uint64_t>(bitsPerComponent) + 7) / 8;
  const std::uint64_t outRow = std::uint64_t{w} * 3;
  // White wherever nothing is converted.
  std::vector<std::uint8_t> out(outRow * h, 0xff);

  // The XObject's data stay pinned while they are read.
  std::unique_ptr<Mosk::Sarn::Memory::AutoLockPtr> pin;
  const Mosk::String* data = &samples;
  if (xobject.IsNotNull()) {
    pin = std::make_unique<Mosk::Sarn::Memory::AutoLockPtr>(xobject);
    data = &xobject->Data;
  }
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(data->data());
  // Rows wholly inside the data; those below them repeat the last of these.
  const std::uint64_t completeRows = rowBytes == 0 ? 0 : data->size() / rowBytes;
  const std::uint32_t converted =
      completeRows <= y0 ? 0 : static_cast<std::uint32_t>(std::min<std::uint64_t>(h, completeRows - y0));

  if (imageMask) {
    const bool invert = !decode.empty() && decode[0] == 1.0;
    const std::uint8_t mask[3] = {static_cast<std::uint8_t>(maskColour >> 16), static_cast<std::uint8_t>(maskColour >> 8),
                                  static_cast<std::uint8_t>(maskColour)};
    for (std::uint32_t r = 0; r < converted; ++r) {
      const std::uint8_t* row = bytes + (std::uint64_t{y0} + r) * rowBytes;
      std::uint8_t* target = out.data() + std::uint64_t{r} * outRow;
      for (std::uint32_t k = 0; k < w; ++k) {
        const std::uint32_t bit = x0 + k;
        const bool set = (row[bit >> 3] >> (7 - (bit & 7)) & 1) != 0;
        if (set == invert) std::memcpy(target + std::uint64_t{k} * 3, mask, 3);
      }
    }
  } else if (!rawRgb) {
    if (converted > 0) {
      try {
        document->GetCore()->GetColors().ConvertImage(
            width, converted, x0, w, 0, converted, colourSpace, decode, static_cast<std::uint8_t>(bitsPerComponent),
            static_cast<std::uint32_t>(rowBytes), bytes + std::uint64_t{y0} * rowBytes, rowBytes * converted,
            kFormatRgb, kImageProfileChoice, 8, static_cast<std::uint32_t>(outRow), out.data(), outRow * converted,
            {}, {}, nullptr);
      } catch (...) {
        // The rows a failed conversion leaves stay white; the picture is still made.
      }
    }
  } else {
    for (std::uint32_t r = 0; r < converted; ++r)
      std::memcpy(out.data() + std::uint64_t{r} * outRow, bytes + (std::uint64_t{y0} + r) * rowBytes + std::uint64_t{x0} * 3,
                  outRow);
  }
  pin.reset();
  if (converted > 0) {
    const std::uint8_t* last = out.data() + std::uint64_t{converted - 1} * outRow;
    for (std::uint32_t r = converted; r < h; ++r) std::memcpy(out.data() + std::uint64_t{r} * outRow, last, outRow);
  }
  auto converter = std::make_shared<ImageConverter>();
  converter->Load(out.data(), static_cast<std::int32_t>(w), static_cast<std::int32_t>(h), 24,
                  static_cast<std::int32_t>(outRow), flip, rotation);
  return converter;
}

}  // namespace Velmora::Tolk::PDF
