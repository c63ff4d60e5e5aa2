#pragma once
// A picture of a PDF page: an image XObject (one per object, cached by the PDF document), the
// samples of an inline image, or raw RGB rows of a rendered picture. Its pixels are converted
// to RGB through the library document's colour management each time a converter is asked for.
#include <memory>
#include <vector>

#include "engine/input/image.h"
#include "pdf/colour/sampleconversions.h"
#include "pdf/string.h"
#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk::Sarn {
class ColorSpace;
class Stream_XObject_Image;
namespace Content {
class Operator_BI_ID_EI;
}
}  // namespace Velmora::Mosk::Sarn

namespace Velmora::Mosk::DAL {
class Document;
}

namespace Velmora::Tolk::PDF {

class Document;
class Resource;

class Image : public Velmora::Tolk::Image {
 public:
  using XObjectPtr = Mosk::Sarn::SwapablePtr<Mosk::Sarn::Stream_XObject_Image>;
  using ColorSpacePtr = Mosk::Sarn::SwapablePtr<Mosk::Sarn::ColorSpace>;

  // An image XObject. A null document or an empty handle: ERR_WRONG_PARAM. A picture the
  // library's image check refuses (sizes below 1 or a side of 2^32 or more, depth, colour
  // space) keeps width and height 0 and gives no converter; a pixel count above the cap alone
  // does not refuse it.
  Image(Document* document, XObjectPtr xobject);
  // An inline image with the named-resource table in force where it was drawn. A null document
  // or table: ERR_WRONG_PARAM.
  Image(Document* document, const Mosk::Sarn::Content::Operator_BI_ID_EI& op, std::shared_ptr<Resource> resources);
  // Raw 24-bit RGB rows, copied. Null bytes or a zero length, width or height: ERR_WRONG_PARAM.
  Image(const std::uint8_t* bytes, std::uint64_t length, std::uint32_t width, std::uint32_t height);
  ~Image() override;

  // Sizes are worked out in 64 bits. A visible part above Limits::kMaxPixels comes out reduced
  // by the smallest whole factor that brings it within (each side divided and rounded up), each
  // pixel the average of its block of samples; the samples are converted a chunk at a time, so
  // no buffer passes the cap. Rows beyond the data repeat the last complete row (white before
  // the first); rows a failed colour conversion leaves stay white.
  std::shared_ptr<ImageConverter> CreateConverter(std::uint32_t maskColour, const double* crop, bool flip,
                                                  std::int32_t rotation) override;

  const XObjectPtr& GetXObject() const { return xobject; }
  // Whether the picture has data to draw: the XObject's decoded data, or the samples.
  bool HasData() const;

  bool imageMask = false;
  std::vector<double> decode;

 private:
  // Where the samples are read: rows `rowBytes` apart from `bytes`, all of them complete.
  struct SampleWindow {
    const std::uint8_t* bytes = nullptr;
    std::uint64_t rowBytes = 0;
    std::uint32_t maskColour = 0;
  };
  // The rectangle of samples from (firstColumn, firstRow), columns x rows, as RGB into `target`,
  // rows `stride` bytes apart; a stencil mask paints only its marked samples.
  void ConvertWindow(const SampleWindow& window, std::uint32_t firstColumn, std::uint32_t columns,
                     std::uint32_t firstRow, std::uint32_t rows, std::uint8_t* target, std::uint64_t stride,
                     Mosk::DAL::SampleTable* paletteCache) const;
  // The rectangle of samples from (x0, y0), w x rows, averaged over blocks of factor x factor
  // into RGB pixels of `target`, rows `stride` bytes apart.
  void ReduceWindow(const SampleWindow& window, std::uint32_t x0, std::uint32_t w, std::uint32_t y0,
                    std::uint32_t rows, std::uint32_t factor, std::uint8_t* target,
                    std::uint64_t stride) const;
  // ReduceWindow for samples of one bit and one component: the two colours are converted once
  // and each block weighs them by its count of set bits. False, with nothing written, for
  // other pictures.
  bool ReduceBilevelWindow(const SampleWindow& window, std::uint32_t x0, std::uint32_t w, std::uint32_t y0,
                           std::uint32_t rows, std::uint32_t factor, std::uint8_t* target,
                           std::uint64_t stride) const;

  std::shared_ptr<Mosk::DAL::Document> document;
  XObjectPtr xobject;
  Mosk::String samples;
  ColorSpacePtr colourSpace;
  std::shared_ptr<Resource> resources;
  // The number of colour components, from the colour management at construction; 3 for raw RGB.
  std::uint32_t components = 3;
  bool usable = true;
};

}  // namespace Velmora::Tolk::PDF
