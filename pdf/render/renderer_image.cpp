// Sampled images of the renderer: image XObjects reached through Do, inline images, their
// explicit masks and the reduction of strongly minified images. Stencil masks are in
// renderer_mask.cpp, forms in renderer_xobject.cpp.
#include <agg_image_filters.h>

#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "pdf/content/operator_image.h"
#include "pdf/cos/classify.h"
#include "pdf/cos/document.h"
#include "pdf/cos/filters/ascii85.h"
#include "pdf/cos/filters/asciihex.h"
#include "pdf/cos/filters/ccittfax.h"
#include "pdf/cos/filters/dct.h"
#include "pdf/cos/filters/docptr.h"
#include "pdf/cos/filters/jbig2.h"
#include "pdf/cos/filters/jpx.h"
#include "pdf/cos/filters/lzw.h"
#include "pdf/cos/filters/predictor.h"
#include "pdf/cos/filters/runlength.h"
#include "pdf/cos/filters/flate.h"
#include "pdf/limits.h"
#include "pdf/render/imagealpha.h"
#include "pdf/render/imagecache.h"
#include "pdf/render/imagedraw.h"
#include "pdf/render/imagespans.h"
#include "pdf/render/renderer.h"
#include "pdf/typed/autolockptr.h"
#include "pdf/typed/document.h"
#include "pdf/typed/resources/dictionaryresource.h"
#include "pdf/typed/resources/streamxobjectimage.h"
#include "pdf/typed/resources/validators.h"

namespace Velmora::Mosk::DAL::Rendering {

namespace {
constexpr const char* kDo = "Velmora::Mosk::DAL::Rendering::Renderer::Operator_Do";
constexpr const char* kInline = "Velmora::Mosk::DAL::Rendering::Renderer::Operator_BI_ID_EI";
constexpr const char* kPrepare = "Velmora::Mosk::DAL::Rendering::Renderer::PrepareAndRenderImage";

thread_local ImageDrawStatistics statistics;

// [1 0 0 -1 0 H] x [1/W 0 0 1/H 0 0] x CTM: sample space to device pixels.
Matrix SampleToDevice(std::uint32_t width, std::uint32_t height, const Matrix& ctm) {
  return Matrix(1, 0, 0, -1, 0, height) * Matrix(1.0 / width, 0, 0, 1.0 / height, 0, 0) * ctm;
}

// The CTM of image drawing: fitted to the pixel grid, except for the masks of uncoloured
// glyphs, which keep their exact place among the glyph outlines.
Matrix ImageMatrix(const Renderer& renderer) {
  return renderer.ColorOperatorsIgnored ? renderer.State.CTM : GridFittedImageMatrix(renderer.State.CTM);
}

agg::trans_affine ToAgg(const Matrix& m) { return agg::trans_affine(m.a, m.b, m.c, m.d, m.e, m.f); }

void ScaleFactors(const Matrix& deviceToSample, double& sx, double& sy) {
  sx = std::sqrt(deviceToSample.a * deviceToSample.a + deviceToSample.c * deviceToSample.c);
  sy = std::sqrt(deviceToSample.b * deviceToSample.b + deviceToSample.d * deviceToSample.d);
}

// The outline of the width x height sample grid through `toDevice`, in a rasteriser
// clipped to the device box.
void AddOutline(Rasterizer& rasterizer, const Renderer& renderer, std::uint32_t width, std::uint32_t height,
                const Matrix& toDevice) {
  rasterizer.reset();
  rasterizer.clip_box(renderer.DeviceBox[0], renderer.DeviceBox[1], renderer.DeviceBox[2], renderer.DeviceBox[3]);
  const double corners[4][2] = {{0, 0}, {double(width), 0}, {double(width), double(height)}, {0, double(height)}};
  for (int i = 0; i < 4; ++i) {
    double x = 0, y = 0;
    toDevice.Apply(corners[i][0], corners[i][1], x, y);
    if (i == 0) {
      rasterizer.move_to_d(x, y);
    } else {
      rasterizer.line_to_d(x, y);
    }
  }
  rasterizer.close_polygon();
}

template <class T>
void CountSkipped(T& renderer) {
  ++renderer.SkippedObjects;
}

// The gray bytes of an expanded mask, clamped to it like AGG's clone accessor.
struct MaskFetch {
  const unsigned char* bytes;
  int width, height;
  const agg::int8u* operator()(int x, int y) const {
    x = x < 0 ? 0 : x >= width ? width - 1 : x;
    y = y < 0 ? 0 : y >= height ? height - 1 : y;
    return bytes + static_cast<std::size_t>(y) * width + x;
  }
};

template <class Cache>
struct CacheFetch {
  ImageCacheAccessor<Cache>* accessor;
  const agg::int8u* operator()(int x, int y) const { return accessor->Pixel(x, y); }
  static constexpr unsigned kRunStep = Cache::kBytesPerPixel;
  const agg::int8u* Run(int x, int y, unsigned count) const { return accessor->Run(x, y, count); }
};

// An image whose alpha comes from a soft mask or a colour-key mask: the alpha bytes come
// from a cache of their own, converted band by band, sampled through the inverse transform
// of the alpha's own size.
template <class Pipeline, class Cache, class Nearest, class Resample>
void PaintWithAlpha(Renderer& renderer, Pipeline& pipeline, Rasterizer& rasterizer, const ImageToDraw& image,
                    bool imageMinified, agg::image_filter_lut& filter, Nearest& nearest, Resample& resample) {
  using Color = typename Pipeline::ColorType;
  const std::uint32_t aw = image.alpha.width, ah = image.alpha.height;
  const Matrix alphaToDevice = SampleToDevice(aw, ah, ImageMatrix(renderer));
  if (!alphaToDevice.IsFinite() || alphaToDevice.IsSingular()) return;
  Matrix deviceToAlpha;
  try {
    deviceToAlpha = alphaToDevice.Inverted();
  } catch (const Error&) {
    return;
  }
  const double angle = std::atan2(deviceToAlpha.b, deviceToAlpha.a) * 180.0 / M_PI;
  ImageBandCache::Params params;
  params.source = image.alpha;
  params.bitsPerComponent = image.alpha.BitsPerComponent;
  params.outputFormat = kFormatGray;
  params.outputProfile = 1;
  params.axisAligned = !((angle >= -135 && angle <= -45) || (angle >= 45 && angle <= 135));
  params.bandSize = 3000;
  params.convert = image.alphaConvert;
  ImageCacheGray cache(std::move(params));
  ImageCacheAccessor<ImageCacheGray> accessor(cache);
  CacheFetch<ImageCacheGray> fetch{&accessor};
  PixelWalker<CacheFetch<ImageCacheGray>> walker(fetch);
  agg::trans_affine transform = ToAgg(deviceToAlpha);
  ImageInterpolator interpolator(transform);
  NearestSpan<agg::gray8, 1, PixelWalker<CacheFetch<ImageCacheGray>>> alphaNearest(walker, interpolator);
  ResampleSpan<agg::gray8, 1, PixelWalker<CacheFetch<ImageCacheGray>>> alphaResample(walker, interpolator,
                                                                                     filter);
  double mx = 0, my = 0;
  ScaleFactors(deviceToAlpha, mx, my);
  const bool alphaMinified = mx > 1.125 || my > 1.125;
  const std::vector<double>* matte = image.matte.empty() ? nullptr : &image.matte;
  auto paint = [&](auto& imageSpan) {
    if (alphaMinified) {
      MaskedSpan<Color, std::decay_t<decltype(imageSpan)>, decltype(alphaResample)> masked(
          imageSpan, alphaResample, matte);
      RenderImageSpans(renderer, rasterizer, pipeline, masked);
    } else {
      MaskedSpan<Color, std::decay_t<decltype(imageSpan)>, decltype(alphaNearest)> masked(
          imageSpan, alphaNearest, matte);
      RenderImageSpans(renderer, rasterizer, pipeline, masked);
    }
  };
  if (imageMinified) {
    paint(resample);
  } else {
    paint(nearest);
  }
}

template <class Pipeline, class Cache>
void PaintImage(Renderer& renderer, Pipeline& pipeline, Rasterizer& rasterizer, const ImageToDraw& image,
                ImageBandCache::Params params, const Matrix& deviceToImage, bool imageMinified) {
  using Color = typename Pipeline::ColorType;
  // A one-byte cache of a neutral image drawn in colour: its byte stands for every channel.
  constexpr unsigned B = Cache::kBytesPerPixel;
  Cache cache(std::move(params));
  ImageCacheAccessor<Cache> accessor(cache);
  CacheFetch<Cache> fetch{&accessor};
  PixelWalker<CacheFetch<Cache>> walker(fetch);
  agg::trans_affine transform = ToAgg(deviceToImage);
  ImageInterpolator interpolator(transform);
  agg::image_filter_lut filter(agg::image_filter_bilinear(), true);
  NearestSpan<Color, B, PixelWalker<CacheFetch<Cache>>> nearest(walker, interpolator);
  ResampleSpan<Color, B, PixelWalker<CacheFetch<Cache>>> resample(walker, interpolator, filter);
  if (image.alphaConvert) {
    PaintWithAlpha<Pipeline, Cache>(renderer, pipeline, rasterizer, image, imageMinified, filter, nearest,
                                    resample);
    return;
  }
  if (!image.mask) {
    if (imageMinified && renderer.Options.ImageResampling) {
      RenderImageSpans(renderer, rasterizer, pipeline, resample);
    } else {
      RenderImageSpans(renderer, rasterizer, pipeline, nearest);
    }
    return;
  }
  const Matrix maskToDevice = SampleToDevice(image.maskWidth, image.maskHeight, ImageMatrix(renderer));
  const Matrix deviceToMask = maskToDevice.Inverted();
  double mx = 0, my = 0;
  ScaleFactors(deviceToMask, mx, my);
  const bool maskMinified = mx > 1.125 || my > 1.125;
  MaskFetch maskFetch{image.mask, static_cast<int>(image.maskWidth), static_cast<int>(image.maskHeight)};
  PixelWalker<MaskFetch> maskWalker(maskFetch);
  agg::trans_affine maskTransform = ToAgg(deviceToMask);
  ImageInterpolator maskInterpolator(maskTransform);
  NearestSpan<agg::gray8, 1, PixelWalker<MaskFetch>> maskNearest(maskWalker, maskInterpolator);
  ResampleSpan<agg::gray8, 1, PixelWalker<MaskFetch>> maskResample(maskWalker, maskInterpolator, filter);
  auto paint = [&](auto& imageSpan) {
    if (maskMinified) {
      MaskedSpan<Color, std::decay_t<decltype(imageSpan)>, decltype(maskResample)> masked(imageSpan, maskResample);
      RenderImageSpans(renderer, rasterizer, pipeline, masked);
    } else {
      MaskedSpan<Color, std::decay_t<decltype(imageSpan)>, decltype(maskNearest)> masked(imageSpan, maskNearest);
      RenderImageSpans(renderer, rasterizer, pipeline, masked);
    }
  };
  if (imageMinified) {
    paint(resample);
  } else {
    paint(nearest);
  }
}

// For an image of one component of 1 to 8 bits drawn in RGB: every sample value converted
// as the image's cache would convert it. When each comes out neutral (red, green and blue
// alike), `params` gets a converter that looks the samples up into one byte a pixel, and
// true: the image is then resampled on one channel instead of three, to the same pixels.
bool PrepareNeutralConversion(std::uint32_t components, ImageBandCache::Params& params) {
  const std::uint32_t bits = params.bitsPerComponent;
  if (components != 1 || (bits != 1 && bits != 2 && bits != 4 && bits != 8) || params.keepWhole || !params.colors)
    return false;
  const std::uint32_t values = 1u << bits;
  std::vector<unsigned char> samples((values * bits + 7) / 8, 0);
  for (std::uint32_t v = 0; v < values; ++v)
    samples[v * bits / 8] |= static_cast<unsigned char>(v << (8 - bits - v * bits % 8));
  std::vector<unsigned char> rgb(std::size_t{values} * 3);
  SampleTable state;
  params.colors->ConvertImage(values, 1, 0, values, 0, 1, params.colorSpace, params.decode,
                              static_cast<std::uint8_t>(bits), static_cast<std::uint32_t>(samples.size()),
                              samples.data(), samples.size(), kFormatRgb, params.outputProfile, 8, values * 3,
                              rgb.data(), rgb.size(), {}, {}, &state);
  auto table = std::make_shared<std::array<unsigned char, 256>>();
  for (std::uint32_t v = 0; v < values; ++v) {
    const unsigned char* c = &rgb[std::size_t{v} * 3];
    if (c[0] != c[1] || c[0] != c[2]) return false;
    (*table)[v] = c[0];
  }
  const ImagePixelFormat source = params.source;
  params.outputFormat = kFormatGray;  // the cache's shape: one byte a pixel
  // Samples past the data read as zero samples, as the cache's own conversion has them.
  params.convert = [table, source, bits](std::uint32_t x0, std::uint32_t columns, std::uint32_t y0,
                                         std::uint32_t rows, unsigned char* out) {
    const std::uint64_t size = source.start ? source.size : 0;
    const unsigned mask = (1u << bits) - 1;
    for (std::uint32_t r = 0; r < rows; ++r) {
      const std::uint64_t rowStart = (std::uint64_t{y0} + r) * source.stride;
      const std::uint64_t held = rowStart < size ? size - rowStart : 0;
      const unsigned char* row = source.start + (held ? rowStart : 0);
      for (std::uint32_t i = 0; i < columns; ++i) {
        const std::uint64_t bit = (std::uint64_t{x0} + i) * bits;
        const std::uint64_t byte = bit >> 3;
        const unsigned v = byte < held ? (row[byte] >> (8 - bits - (bit & 7))) & mask : 0;
        *out++ = (*table)[v];
      }
    }
  };
  return true;
}

// A typed handle on a copy of an inline image's own colour space: a device space, or
// Indexed over one with its lookup bytes.
Colors::SpacePtr InlineSpace(const Sarn::ColorSpace& given) {
  auto* space = new Sarn::ColorSpace(given.FamilyCode);
  Colors::SpacePtr handle(space);
  if (given.FamilyCode == Sarn::ColorSpace::kIndexed) {
    if (given.IndexedBase.IsNotNull())
      space->IndexedBase = Colors::SpacePtr(new Sarn::ColorSpace(given.IndexedBase->FamilyCode));
    space->HiVal = given.HiVal;
    space->LookupBytes = given.LookupBytes;
  }
  return handle;
}

// The image's samples as decoded, and how many bytes they hold.
const unsigned char* SamplesOf(const Sarn::Stream_XObject_Image& image) {
  return reinterpret_cast<const unsigned char*>(image.Data.data());
}

}  // namespace

ImageDrawStatistics& GetImageDrawStatistics() { return statistics; }

void CountSkippedImage(Renderer& renderer) {
  ++statistics.skipped;
  CountSkipped(renderer);
}

void RenderImage(Renderer& renderer, const ImageToDraw& image) {
  if (image.width == 0 || image.height == 0 || !renderer.Colors) {
    CountSkippedImage(renderer);
    return;
  }
  const std::int32_t format = renderer.OutputFormat;
  if (format != kFormatGray && format != kFormatRgb && format != kFormatCmyk) return;
  const std::uint32_t n = renderer.Colors->GetNumberOfComponents(image.colorSpace);
  const Matrix imageToDevice = SampleToDevice(image.width, image.height, ImageMatrix(renderer));
  if (!imageToDevice.IsFinite() || imageToDevice.IsSingular()) return;
  Matrix deviceToImage;
  try {
    deviceToImage = imageToDevice.Inverted();
  } catch (const Error&) {
    return;  // a matrix that flattens the image paints nothing
  }
  const double angle = std::atan2(deviceToImage.b, deviceToImage.a) * 180.0 / M_PI;
  const bool axisAligned = !((angle >= -135 && angle <= -45) || (angle >= 45 && angle <= 135));
  double sx = 0, sy = 0;
  ScaleFactors(deviceToImage, sx, sy);
  const bool minified = sx > 1.125 || sy > 1.125;

  std::shared_ptr<KeptImage> kept;
  if (renderer.DrawingPatternCells) {
    if (!renderer.KeptImageCache) renderer.KeptImageCache = std::make_shared<KeptImage>();
    kept = std::static_pointer_cast<KeptImage>(renderer.KeptImageCache);
  }
  constexpr std::int32_t kBand = 3000;
  if (ImageBandCache::BufferPixels(image.width, image.height, axisAligned, kBand, kept != nullptr) >
      Limits::kMaxPixels) {
    CountSkippedImage(renderer);
    return;
  }

  ImageBandCache::Params params;
  params.source = ImagePixelFormat(image.samples, image.size, image.width, image.height, n, image.bitsPerComponent);
  params.bitsPerComponent = image.bitsPerComponent;
  params.outputFormat = format;
  params.outputProfile = renderer.OutputProfile;
  params.decode = image.decode;
  params.colors = renderer.Colors;
  params.colorSpace = image.colorSpace;
  params.axisAligned = axisAligned;
  params.bandSize = kBand;
  params.keepWhole = kept != nullptr;
  params.keptPixels = kept.get();
  params.identity = image.identity;
  params.holder = image.holder;

  if (image.alphaConvert &&
      std::max(ImageBandCache::BufferPixels(image.alpha.width, image.alpha.height, true, kBand, false),
               ImageBandCache::BufferPixels(image.alpha.width, image.alpha.height, false, kBand, false)) >
          Limits::kMaxPixels) {
    CountSkippedImage(renderer);
    return;
  }

  Renderer::OpacityScope opacity(renderer, renderer.State.FillAlpha);
  Rasterizer rasterizer;
  AddOutline(rasterizer, renderer, image.width, image.height, imageToDevice);
  renderer.WithPipeline(kDo, [&](auto& pipeline) {
    using Pipeline = std::decay_t<decltype(pipeline)>;
    if constexpr (std::is_same_v<Pipeline, PipelineGray>) {
      PaintImage<Pipeline, ImageCacheGray>(renderer, pipeline, rasterizer, image, std::move(params), deviceToImage,
                                           minified);
    } else if constexpr (std::is_same_v<Pipeline, PipelineRgb>) {
      if (!image.alphaConvert && renderer.Options.NeutralImageShortcut && PrepareNeutralConversion(n, params)) {
        ++statistics.neutralImages;
        PaintImage<Pipeline, ImageCacheGray>(renderer, pipeline, rasterizer, image, std::move(params), deviceToImage,
                                             minified);
      } else {
        PaintImage<Pipeline, ImageCacheRGB>(renderer, pipeline, rasterizer, image, std::move(params),
                                            deviceToImage, minified);
      }
    } else {
      PaintImage<Pipeline, ImageCacheCMYK>(renderer, pipeline, rasterizer, image, std::move(params), deviceToImage,
                                           minified);
    }
  });
  ++statistics.imagesPainted;
}

namespace {

// The reduction factors of a width x height grid drawn through the current CTM: both
// above 1 when the grid is shown at less than 2/3 of its resolution, else both 1.
void ReductionOf(const Renderer& renderer, std::uint32_t width, std::uint32_t height, std::uint32_t& fx,
                 std::uint32_t& fy) {
  fx = fy = 1;
  const Matrix toDevice = SampleToDevice(width, height, ImageMatrix(renderer));
  double sx = 0, sy = 0;
  if (toDevice.IsFinite() && !toDevice.IsSingular()) {
    try {
      ScaleFactors(toDevice.Inverted(), sx, sy);
    } catch (const Error&) {
      sx = sy = 0;
    }
  }
  if (!(sx >= 1.5 && sy >= 1.5 && std::isfinite(sx) && std::isfinite(sy))) return;
  const auto x = static_cast<std::uint32_t>(std::min(std::floor(0.75 * sx), 4294967295.0));
  const auto y = static_cast<std::uint32_t>(std::min(std::floor(0.75 * sy), 4294967295.0));
  if (x > 1 && y > 1) fx = x, fy = y;
}

// The fewer of the samples a device pixel spans along each axis of a width x height grid
// drawn through the current CTM; 0 when the mapping is not usable.
double SamplesPerPixel(const Renderer& renderer, std::uint32_t width, std::uint32_t height) {
  const Matrix toDevice = SampleToDevice(width, height, ImageMatrix(renderer));
  double sx = 0, sy = 0;
  if (!toDevice.IsFinite() || toDevice.IsSingular()) return 0;
  try {
    ScaleFactors(toDevice.Inverted(), sx, sy);
  } catch (const Error&) {
    return 0;
  }
  const double f = std::min(sx, sy);
  return std::isfinite(f) ? f * (1 + 1e-9) : 0;  // a scale of exactly 2 may come out a hair below
}

// A /Matte array in `image`'s colour space, converted to the output format at 0..255 a
// component; empty when it is absent, its length is not `components`, or it cannot be
// converted.
std::vector<double> MatteColour(Renderer& renderer, const Sarn::Stream_XObject_Image& image,
                                const Sarn::SwapablePtr<Sarn::Array<Sarn::SwapablePtr<Sarn::Number>>>& values,
                                std::uint32_t components) {
  if (values.IsNull() || !renderer.Colors) return {};
  std::vector<double> matte;
  for (const auto& value : *values) matte.push_back(value.IsNotNull() ? value->ToDouble() : 0.0);
  std::vector<double> converted;
  if (matte.size() != components ||
      !renderer.Colors->ConvertColor(image.ColorSpace, matte, renderer.OutputFormat, renderer.OutputProfile,
                                     converted, {}, {})) {
    return {};
  }
  for (double& v : converted) v = std::clamp(v, 0.0, 1.0) * 255;
  return converted;
}

// What the alpha of one image draw holds on to.
struct AlphaHold {
  std::optional<Sarn::Memory::AutoLockPtr> pin;
  ImageBytes reduced;
  SplitSamples split;
};

// The soft mask of `image` as the alpha of `draw`; with `reduce`, reduced like an image
// when it is shown much smaller than its resolution. A soft mask that cannot be read or
// used leaves the image opaque and counts as a skipped object. Matte is honoured for a mask
// of the image's own size only.
void PrepareSoftMask(Renderer& renderer, const Sarn::SwapablePtr<Sarn::Stream_XObject_Image>& handle,
                     const Sarn::ImageCheck& check, ImageToDraw& draw, bool reduce, AlphaHold& hold) {
  const Sarn::Stream_XObject_Image& image = *handle;
  const Sarn::SwapablePtr<Sarn::Stream_XObject_Image>& mask = image.SMask;
  if (mask.GetRep() == handle.GetRep()) {
    CountSkippedImage(renderer);  // an image that is its own soft mask
    return;
  }
  try {
    hold.pin.emplace(mask);
    const Sarn::Stream_XObject_Image& m = *mask;
    if (m.SMask.GetRep() == handle.GetRep()) {
      CountSkippedImage(renderer);  // a soft mask that names its image as its own
      return;
    }
    const std::int64_t bits = m.BitsPerComponent;
    std::uint64_t pixels = 0;
    if (m.Width < 1 || m.Height < 1 || (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16) ||
        __builtin_mul_overflow(std::uint64_t(m.Width), std::uint64_t(m.Height), &pixels) ||
        pixels > Limits::kMaxPixels) {
      CountSkippedImage(renderer);
      return;
    }
    const auto w = static_cast<std::uint32_t>(m.Width), h = static_cast<std::uint32_t>(m.Height);
    std::vector<double> decode(m.Decode.begin(), m.Decode.end());
    if (decode.size() != 2) decode.clear();
    ImagePixelFormat source(reinterpret_cast<const unsigned char*>(m.Data.data()), m.Data.size(), w, h, 1,
                            static_cast<std::uint8_t>(bits));
    if (reduce) {
      std::uint32_t fx = 1, fy = 1;
      ReductionOf(renderer, w, h, fx, fy);
      if (fx > 1) {
        const std::uint32_t rw = w / fx + (w % fx != 0), rh = h / fy + (h % fy != 0);
        hold.reduced.resize(std::size_t{rw} * rh);
        DownsampleImage(source.start, source.size, hold.reduced.data(), w, h, 1, source.BitsPerComponent, fx,
                        fy, false);
        // The reduced samples are 8-bit values of the same scale: the Decode still applies.
        source = ImagePixelFormat(hold.reduced.data(), hold.reduced.size(), rw, rh, 1, 8);
      }
    }
    draw.alpha = source;
    draw.alphaConvert = SoftMaskConverter(source, decode);
    // Matte: the colour the image was blended with, in the image's colour space.
    if (w == check.width && h == check.height) draw.matte = MatteColour(renderer, image, m.Matte, check.components);
    renderer.NoteTransparency(Renderer::kUsedSoftMask);
    ++statistics.softMasked;
  } catch (const Error& error) {
    if (error.HasCode(ERR_NOT_ENOUGH_MEMORY)) throw;
    draw.alphaConvert = nullptr;
    draw.matte.clear();
    CountSkippedImage(renderer);
  }
}

// An image that carries its opacity as one more component of each pixel (a JPEG 2000
// image with SMaskInData 1 or 2): the colour and the opacity split apart. False when the
// data does not hold that layout. The opacity is a soft mask of the image's own, and a
// /Matte the image gives is that mask's matte: the colour was blended with it, as for a
// soft-mask image's /Matte. Premultiplied opacity (SMaskInData 2) without a usable /Matte
// means blended with black. A save that moves the opacity into an /SMask moves the /Matte
// there too, so both forms draw alike.
bool PrepareOpacityInData(Renderer& renderer, const Sarn::Stream_XObject_Image& image,
                          const Sarn::ImageCheck& check, ImageToDraw& draw, AlphaHold& hold) {
  const std::int64_t mode = image.SMaskInData.IsNotNull() ? image.SMaskInData->Value : 0;
  if (mode != 1 && mode != 2) return false;
  const ImagePixelFormat interleaved(draw.samples, draw.size, check.width, check.height, check.components + 1,
                                     static_cast<std::uint8_t>(check.bitsPerComponent));
  if (draw.size < interleaved.RowBytes() * check.height) return false;
  hold.split = SplitOpacity(interleaved);
  draw.samples = hold.split.colour.data();
  draw.size = hold.split.colour.size();
  draw.identity = nullptr;
  draw.alpha = ImagePixelFormat(hold.split.opacity.data(), hold.split.opacity.size(), check.width,
                                check.height, 1, static_cast<std::uint8_t>(check.bitsPerComponent));
  draw.alphaConvert = SoftMaskConverter(draw.alpha, {});
  draw.matte = MatteColour(renderer, image, image.Matte, check.components);
  if (draw.matte.empty() && mode == 2 && renderer.Colors) {
    std::vector<double> black(renderer.Colors->GetNumberOfComponents(renderer.OutputFormat), 0.0);
    if (renderer.OutputFormat == kFormatCmyk) black.back() = 1.0;
    for (double& v : black) v *= 255;
    draw.matte = std::move(black);
  }
  renderer.NoteTransparency(Renderer::kUsedSoftMask);
  ++statistics.softMasked;
  return true;
}

// A colour-key mask: the key's ranges must give a pair for each component (pairs beyond
// those are not read, as other readers do); a shorter key leaves the image opaque and
// counts as a skipped object.
void PrepareColorKey(Renderer& renderer, const Sarn::Stream_XObject_Image& image,
                     const Sarn::ImageCheck& check, ImageToDraw& draw, std::uint32_t fx, std::uint32_t fy,
                     AlphaHold& hold) {
  std::vector<std::int64_t> ranges(image.MaskColorKey.begin(), image.MaskColorKey.end());
  if (ranges.size() < 2 * std::size_t{check.components}) {
    CountSkippedImage(renderer);
    return;
  }
  ranges.resize(2 * std::size_t{check.components});
  const ImagePixelFormat source(SamplesOf(image), image.Data.size(), check.width, check.height,
                                check.components, static_cast<std::uint8_t>(check.bitsPerComponent));
  if (fx > 1) {
    // The image was reduced: so is its key, as an average of its transparent pixels.
    hold.reduced.resize(std::size_t{draw.width} * draw.height);
    DownsampleColorKey(source, ranges, fx, fy, hold.reduced.data());
    draw.alpha = ImagePixelFormat(hold.reduced.data(), hold.reduced.size(), draw.width, draw.height, 1, 8);
    draw.alphaConvert = SoftMaskConverter(draw.alpha, {});
  } else {
    draw.alpha = source;
    draw.alphaConvert = ColorKeyConverter(source, ranges);
  }
  renderer.NoteTransparency(Renderer::kUsedColorKeyMask);
  ++statistics.colorKeyed;
}

// Steps shared by the two ways an image XObject is painted: the explicit mask prepared
// (polarity, expansion, and with `reduce` the reduction), then the image drawn.
void PaintImageXObject(Renderer& renderer, const Sarn::SwapablePtr<Sarn::Stream_XObject_Image>& handle,
                       const Sarn::ImageCheck& check, bool reduce, const char* function) {
  const Sarn::Stream_XObject_Image& image = *handle;
  ImageToDraw draw;
  draw.width = check.width;
  draw.height = check.height;
  draw.bitsPerComponent = static_cast<std::uint8_t>(check.bitsPerComponent);
  draw.samples = SamplesOf(image);
  draw.size = image.Data.size();
  draw.decode.assign(image.Decode.begin(), image.Decode.end());
  if (check.decodeIgnored) draw.decode.clear();
  draw.colorSpace = image.ColorSpace;
  draw.identity = handle.GetRep();
  draw.holder = handle;

  // A soft mask wins over a Mask entry; the alpha of the image's own data comes next.
  AlphaHold alphaHold;
  const bool softMask = image.SMask.IsNotNull();
  const bool opacityInData = !softMask && PrepareOpacityInData(renderer, image, check, draw, alphaHold);
  if (softMask) PrepareSoftMask(renderer, handle, check, draw, reduce, alphaHold);

  ImageBytes reduced;
  std::uint32_t reducedX = 1, reducedY = 1;
  const bool indexed = check.colorSpace.family == Sarn::ColorSpace::kIndexed;
  if (reduce) {
    std::uint32_t fx = 1, fy = 1;
    ReductionOf(renderer, check.width, check.height, fx, fy);
    if (fx > 1 && fy > 1) {
      const std::uint32_t w = check.width / fx + (check.width % fx != 0);
      const std::uint32_t h = check.height / fy + (check.height % fy != 0);
      // w x h is below the image's own pixel count, which the check bounds.
      reduced.resize(std::size_t{w} * h * check.components);
      DownsampleImage(draw.samples, draw.size, reduced.data(), check.width, check.height, check.components,
                      check.bitsPerComponent, fx, fy, indexed);
      draw.width = w;
      draw.height = h;
      draw.bitsPerComponent = 8;
      draw.samples = reduced.data();
      draw.size = reduced.size();
      // The reduced samples are 8-bit values of the original scale, so the Decode still
      // applies to them as values of the same range.
      ++statistics.reductions;
      reducedX = fx;
      reducedY = fy;
      statistics.lastFactorX = fx;
      statistics.lastFactorY = fy;
      draw.identity = nullptr;  // the reduced copy is not the object's pixels
    }
  }

  if (softMask || opacityInData) {
    RenderImage(renderer, draw);
    return;
  }
  if (image.Mask.IsNull() && !image.MaskColorKey.empty()) {
    PrepareColorKey(renderer, image, check, draw, reducedX, reducedY, alphaHold);
    RenderImage(renderer, draw);
    return;
  }

  ImageBytes mask;
  if (image.Mask.IsNotNull()) {
    const Sarn::ImageCheck maskCheck = Sarn::ValidateImage(image.Mask);
    const Sarn::Stream_XObject_Image& m = *image.Mask;
    const int polarity = MaskPolarity(std::vector<double>(m.Decode.begin(), m.Decode.end()));
    if (polarity < 0) throw Error(ERR_PDF_SYNTAX, function, __LINE__);
    if (!maskCheck.usable) {
      CountSkippedImage(renderer);
      return;
    }
    mask = ExpandMask(reinterpret_cast<const unsigned char*>(m.Data.data()), m.Data.size(), maskCheck.width,
                      maskCheck.height, polarity);
    std::uint32_t mw = maskCheck.width, mh = maskCheck.height;
    if (reduce) {
      std::uint32_t fx = 1, fy = 1;
      ReductionOf(renderer, mw, mh, fx, fy);
      if (fx > 1 && fy > 1) {
        const std::uint32_t w = mw / fx + (mw % fx != 0);
        const std::uint32_t h = mh / fy + (mh % fy != 0);
        ImageBytes small(std::size_t{w} * h);
        DownsampleImage(mask.data(), mask.size(), small.data(), mw, mh, 1, 8, fx, fy, false);
        mask.swap(small);
        mw = w;
        mh = h;
      }
    }
    draw.mask = mask.data();
    draw.maskWidth = mw;
    draw.maskHeight = mh;
  }
  RenderImage(renderer, draw);
}

// A JPEG or JPEG 2000 image decoded at 1/denominator of its size (a fax image reduced while
// decoding: its two factors in one number), and the image object it came from
// (held, so that its representation's address cannot come back for another image).
struct ReducedJpeg {
  Sarn::Memory::RefPtr source;
  std::uint64_t denominator = 1;
  // The factors of a reduction made while decoding (1 x 1: none).
  std::uint32_t factorX = 1, factorY = 1;
  Sarn::SwapablePtr<Sarn::Stream_XObject_Image> image;
};

// The number value of `key` in `entries`, or -1 when it is absent or not a direct number.
std::int64_t DirectInteger(const COS::Dictionary& entries, std::string_view key) {
  const COS::ObjectPtr value = entries.Get(key);
  if (!value || !value->IsNumber()) return -1;
  try {
    return value->ToInt();
  } catch (const Error&) {
    return -1;
  }
}

// Whether `filter` names a filter of bytes alone (no image codec, no Crypt).
bool IsByteFilter(const COS::ObjectPtr& filter) {
  if (!filter || !filter->IsName()) return false;
  for (const char* name : {"ASCIIHexDecode", "ASCII85Decode", "FlateDecode", "LZWDecode", "RunLengthDecode",
                           "AHx", "A85", "Fl", "LZW", "RL"})
    if (filter->GetName() == name) return true;
  return false;
}

// An image of the file that may be decoded its own way for a reduced drawing: its stored
// dictionary (the data not read), the document holding it, and the name of its codec.
struct ReducibleImage {
  Sarn::Document* store = nullptr;
  COS::ObjectPtr raw;
  Mosk::String codec;
};

// Whether `handle` is such an image: an object of the file, unchanged since it was read and
// not yet read, drawn outside a tiling pattern's cells (those keep the object's own pixels),
// plain (no mask, soft mask, opacity in its data or stencil), with a filter chain of byte
// filters (ASCIIHex, Flate and the like) at most and then one codec, and a width and height
// the codecs can hold.
bool FetchReducible(const Renderer& renderer, const Sarn::SwapablePtr<Sarn::Stream_XObject_Image>& handle,
                    ReducibleImage& image) {
  const Sarn::Memory::ObjRep* rep = handle.GetRep();
  if (rep == nullptr || rep->object != nullptr || rep->objNum <= 0 || rep->modified ||
      rep->document == nullptr || renderer.DrawingPatternCells || !renderer.Colors)
    return false;
  image.store = dynamic_cast<Sarn::Document*>(rep->document);
  if (image.store == nullptr || !image.store->GetFileStructure()) return false;
  if (image.store->FetchHeader(COS::Object::NewReference(rep->objNum, rep->genNum), image.raw).GetCode() !=
          ERR_SUCCESS ||
      !image.raw || !image.raw->IsStream())
    return false;
  const COS::Dictionary& entries = image.raw->GetDictionary();
  COS::ObjectPtr filter = entries.Get("Filter");
  if (filter && filter->IsArray()) {
    const COS::Array& chain = filter->GetArray();
    const std::size_t count = chain.GetCount();
    if (count == 0) return false;
    for (std::size_t i = 0; i + 1 < count; ++i)
      if (!IsByteFilter(chain.Get(i))) return false;
    filter = chain.Get(count - 1);
  }
  if (!filter || !filter->IsName()) return false;
  image.codec = filter->GetName();
  for (const char* key : {"Mask", "SMask", "SMaskInData", "ImageMask"})
    if (entries.Contains(key)) return false;
  const std::int64_t w = DirectInteger(entries, "Width"), h = DirectInteger(entries, "Height");
  return w >= 1 && h >= 1 && w <= 65535 && h <= 65535;
}

// Undoes the byte filters that come before the codec in the chain of `value` (a copy of
// the image's stored dictionary, which it leaves without filters or parameters) on its
// data, which it gives; and gives the codec's own parameters, a reference resolved, or none.
COS::ObjectPtr UndoByteFilters(COS::Object& value, const COS::Filter::DocPtr& document, Mosk::String& data) {
  COS::Dictionary& entries = value.GetDictionary();
  data = value.GetStreamData();
  value.SetStreamData(Mosk::String());
  COS::ObjectPtr params = entries.Get("DecodeParms");
  if (!params) params = entries.Get("DecodeParams");
  params = document.Resolve(params);
  const COS::ObjectPtr filter = entries.Get("Filter");
  const std::size_t count = filter && filter->IsArray() ? filter->GetArray().GetCount() : 1;
  const auto paramsOf = [&](std::size_t i) -> COS::ObjectPtr {
    COS::ObjectPtr p = params && params->IsArray()
                           ? (i < params->GetArray().GetCount() ? params->GetArray().Get(i) : nullptr)
                           : (count == 1 ? params : nullptr);
    p = document.Resolve(p);
    return p && p->IsDictionary() ? p : nullptr;
  };
  for (std::size_t i = 0; i + 1 < count; ++i) {
    const std::string_view name = filter->GetArray().Get(i)->GetName();
    const COS::ObjectPtr p = paramsOf(i);
    if (name == "ASCIIHexDecode" || name == "AHx") {
      COS::Filter::ASCIIHexDecode(data);
    } else if (name == "ASCII85Decode" || name == "A85") {
      COS::Filter::ASCII85Decode(data);
    } else if (name == "FlateDecode" || name == "Fl") {
      COS::Filter::FlateDecode(data);
      COS::Filter::PredictorDecode(data, document, p);
    } else if (name == "LZWDecode" || name == "LZW") {
      COS::Filter::LZWDecode(data, document, p);
      COS::Filter::PredictorDecode(data, document, p);
    } else {
      COS::Filter::RunLengthDecode(data);
    }
  }
  COS::ObjectPtr codecParams = paramsOf(count - 1);
  entries.Remove("Filter");
  entries.Remove("DecodeParms");
  entries.Remove("DecodeParams");
  return codecParams;
}

// The reduced decoding of `handle` under `key` (a scale, or two factors in one number): the
// renderer's cached one when it matches, else the one `decode` makes (a decoded image, or
// null when the data does not decode this way), which then takes the cache's place. Null,
// with the cache empty, when `decode` gives none or fails (a lack of memory is thrown).
std::shared_ptr<ReducedJpeg> ReducedDecoding(
    Renderer& renderer, const Sarn::SwapablePtr<Sarn::Stream_XObject_Image>& handle, std::uint64_t key,
    const std::function<std::unique_ptr<Sarn::Stream_XObject_Image>()>& decode) {
  auto cache = std::static_pointer_cast<ReducedJpeg>(renderer.ReducedJpegCache);
  if (cache && cache->source.GetRep() == handle.GetRep() && cache->denominator == key) return cache;
  renderer.ReducedJpegCache.reset();  // the old pixels go before the new ones come
  cache.reset();
  try {
    std::unique_ptr<Sarn::Stream_XObject_Image> decoded = decode();
    if (!decoded) return nullptr;
    cache = std::make_shared<ReducedJpeg>();
    cache->source = handle;
    cache->denominator = key;
    cache->image = Sarn::SwapablePtr<Sarn::Stream_XObject_Image>(decoded.release());
  } catch (const Error& error) {
    if (error.HasCode(ERR_NOT_ENOUGH_MEMORY)) throw;
    return nullptr;
  }
  renderer.ReducedJpegCache = cache;
  return cache;
}

// The image `value` (a copy of `source`'s dictionary, the byte filters undone on `data`)
// as its JPEG decoded at 1/denominator and reduced by fx x fy while the rows come from the
// codec: 8-bit means of blocks, as DownsampleImage takes them of the decoded image. Null,
// with nothing decoded, when the JPEG's components are not those of the image's colour
// space (the decoded image then takes its samples as they come).
std::unique_ptr<Sarn::Stream_XObject_Image> ReduceWhileDecodingJpeg(const ReducibleImage& source,
                                                                    const COS::ObjectPtr& value,
                                                                    const COS::Filter::DocPtr& document,
                                                                    const COS::ObjectPtr& params, const Mosk::String& data,
                                                                    std::uint32_t denominator, std::uint32_t fx,
                                                                    std::uint32_t fy) {
  std::unique_ptr<Sarn::Stream_XObject_Image> reduced;
  Mosk::String samples;
  std::optional<SampleRowReducer> reducer;
  COS::Filter::DCTRowSink sink;
  sink.size = [&](std::uint32_t width, std::uint32_t height, std::uint32_t components) {
    const std::uint32_t w = width / fx + (width % fx != 0), h = height / fy + (height % fy != 0);
    COS::Dictionary& entries = value->GetDictionary();
    entries.Set("Width", COS::Object::NewInteger(w));
    entries.Set("Height", COS::Object::NewInteger(h));
    reduced = std::make_unique<Sarn::Stream_XObject_Image>(source.store, value);
    const Sarn::ImageCheck check = Sarn::ValidateImage(*reduced);
    // Other components would lay the samples out otherwise than the whole decoding's.
    if (!check.usable || check.components != components || check.bitsPerComponent != 8) {
      reduced.reset();
      return false;
    }
    samples.assign(std::size_t{w} * h * components, '\0');
    reducer.emplace(width, height, components, fx, fy, reinterpret_cast<unsigned char*>(samples.data()));
    return true;
  };
  sink.rows = [&](const std::uint8_t* rows, std::uint32_t count) { reducer->Add(rows, count); };
  if (!COS::Filter::DCTDecodeScaledRows(data, source.raw, document, params, denominator, sink)) return nullptr;
  reduced->Data = std::move(samples);
  return reduced;
}

// An image whose codec is DCTDecode or JPXDecode is drawn from a decoding at 1/2, 1/4, 1/8
// (JPEG 2000: any power of two its resolution levels hold) of its size when a device pixel
// spans at least that many samples each way (so the decoded image still has a sample a
// pixel or more): libjpeg-turbo skips most of the inverse DCT, openjpeg the finer levels,
// and the full samples are never held. Byte filters before the codec are undone first, on
// the small coded data. The image must be one FetchReducible accepts. False, with nothing
// drawn, whenever this path does not apply or the JPEG does not decode: the caller then
// draws the image as usual, which reports any fault as before.
bool PaintReducedJpeg(Renderer& renderer, const Sarn::SwapablePtr<Sarn::Stream_XObject_Image>& handle) {
  ReducibleImage source;
  if (!FetchReducible(renderer, handle, source)) return false;
  const bool jpx = source.codec == "JPXDecode";
  if (!jpx && !COS::IsDCTDecode(source.codec)) return false;
  const COS::Dictionary& header = source.raw->GetDictionary();
  // A JPEG 2000 image without one takes the colour space its decoding names.
  if (!jpx && !header.Contains("ColorSpace")) return false;
  // The largest scale that still gives at least one sample a device pixel each way:
  // libjpeg-turbo offers 1/2 to 1/8, JPEG 2000 any power of two its levels hold.
  const double f = SamplesPerPixel(renderer, static_cast<std::uint32_t>(DirectInteger(header, "Width")),
                                   static_cast<std::uint32_t>(DirectInteger(header, "Height")));
  const std::uint32_t most = jpx ? 1u << 15 : 8;
  std::uint32_t denominator = 1;
  while (denominator < most && f >= 2.0 * denominator) denominator *= 2;
  if (denominator == 1) return false;

  // A JPEG drawn smaller still than its decoding: reduced further while it is decoded, by
  // the factors the reduction of the decoded image would take, into the same means, so the
  // decoded samples are never held whole.
  std::uint32_t fx = 1, fy = 1;
  if (!jpx) {
    const auto w = static_cast<std::uint32_t>(DirectInteger(header, "Width"));
    const auto h = static_cast<std::uint32_t>(DirectInteger(header, "Height"));
    const std::uint32_t dw = w / denominator + (w % denominator != 0), dh = h / denominator + (h % denominator != 0);
    ReductionOf(renderer, dw, dh, fx, fy);
    // A factor beyond the decoded size takes the same one block as the size itself.
    fx = std::min(fx, dw);
    fy = std::min(fy, dh);
  }
  const bool rows = fx > 1 && fy > 1;
  const std::uint64_t key = rows ? denominator | std::uint64_t{fx} << 16 | std::uint64_t{fy} << 40 : denominator;
  bool reducedRows = false;

  const auto cache =
      ReducedDecoding(renderer, handle, key, [&]() -> std::unique_ptr<Sarn::Stream_XObject_Image> {
        COS::ObjectPtr value = source.raw->Clone();
        const COS::Filter::DocPtr document(source.store->GetFileStructure().get());
        Mosk::String data;
        const COS::ObjectPtr params = UndoByteFilters(*value, document, data);
        std::uint32_t w = 0, h = 0;
        if (rows) {
          auto reduced = ReduceWhileDecodingJpeg(source, value, document, params, data, denominator, fx, fy);
          reducedRows = reduced != nullptr;
          if (reduced) return reduced;
        }
        if (jpx) {
          std::uint32_t levels = 0;
          while ((1u << (levels + 1)) <= denominator) ++levels;
          COS::Filter::JPXDecodeReduced(document, value, data, levels, w, h);
          if (levels == 0) return nullptr;  // the code stream has no smaller level
        } else {
          COS::Filter::DCTDecodeScaled(data, source.raw, document, params, denominator, w, h);
        }
        COS::Dictionary& entries = value->GetDictionary();
        entries.Set("Width", COS::Object::NewInteger(w));
        entries.Set("Height", COS::Object::NewInteger(h));
        // The samples go to the image object without a copy: the stream keeps none.
        auto decoded = std::make_unique<Sarn::Stream_XObject_Image>(source.store, value);
        decoded->Data = std::move(data);
        return decoded;
      });
  if (!cache) return false;
  if (reducedRows) {
    cache->factorX = fx;
    cache->factorY = fy;
  }
  const Sarn::ImageCheck check = Sarn::ValidateImage(cache->image);
  if (!check.usable) return false;
  ++statistics.reducedDecodes;
  const bool reducedWhileDecoding = cache->factorX > 1;
  if (reducedWhileDecoding) {
    ++statistics.reductions;
    statistics.lastFactorX = cache->factorX;
    statistics.lastFactorY = cache->factorY;
  }
  PaintImageXObject(renderer, cache->image, check, !reducedWhileDecoding, kPrepare);
  return true;
}

// A one-bit image whose codec is CCITTFaxDecode or JBIG2Decode, drawn at half its size or
// less, is reduced while it is decoded, into 8-bit means of blocks of samples: libtiff gives
// the fax rows one at a time, and the JBIG2 rows are taken from the codec's page, so the
// whole bitmap is never held in a string. The blocks are those the reduction of a decoded
// image takes, so the pixels are the same; where that takes none because a device pixel
// spans fewer than three samples, blocks of 2 x 2 when it spans two to 2.25. The image must
// be one FetchReducible accepts, with a colour space of one component that is no palette.
// False, with nothing drawn, whenever this path does not apply or the data does not decode
// this way: the caller then draws the image as usual.
bool PaintReducedBilevel(Renderer& renderer, const Sarn::SwapablePtr<Sarn::Stream_XObject_Image>& handle) {
  ReducibleImage source;
  if (!FetchReducible(renderer, handle, source)) return false;
  const bool jbig2 = source.codec == "JBIG2Decode";
  if (!jbig2 && !COS::IsCCITTFaxDecode(source.codec)) return false;
  const COS::Dictionary& header = source.raw->GetDictionary();
  if (!header.Contains("ColorSpace") || DirectInteger(header, "BitsPerComponent") != 1) return false;
  const auto width = static_cast<std::uint32_t>(DirectInteger(header, "Width"));
  const auto height = static_cast<std::uint32_t>(DirectInteger(header, "Height"));
  std::uint32_t fx = 1, fy = 1;
  ReductionOf(renderer, width, height, fx, fy);
  if (fx == 1 || fy == 1) {
    // Two samples a pixel, a little more at most: the 2 x 2 means land about one a pixel,
    // as a box filter of the whole image would place them. Further off, the means would be
    // resampled again, and the decoded image's own resampling stands nearer the peers.
    const double spanned = SamplesPerPixel(renderer, width, height);
    if (!(spanned >= 2.0 && spanned < 2.25)) return false;
    fx = fy = 2;
  }

  const auto cache =
      ReducedDecoding(renderer, handle, fx << 16 | fy, [&]() -> std::unique_ptr<Sarn::Stream_XObject_Image> {
        COS::ObjectPtr value = source.raw->Clone();
        const COS::Filter::DocPtr document(source.store->GetFileStructure().get());
        Mosk::String coded;
        const COS::ObjectPtr params = UndoByteFilters(*value, document, coded);
        const std::uint32_t w = width / fx + (width % fx != 0), h = height / fy + (height % fy != 0);
        COS::Dictionary& entries = value->GetDictionary();
        entries.Set("Width", COS::Object::NewInteger(w));
        entries.Set("Height", COS::Object::NewInteger(h));
        entries.Set("BitsPerComponent", COS::Object::NewInteger(8));
        auto reduced = std::make_unique<Sarn::Stream_XObject_Image>(source.store, value);
        // The colour space is checked before anything is decoded.
        const Sarn::ImageCheck check = Sarn::ValidateImage(*reduced);
        if (!check.usable || check.components != 1 || check.colorSpace.family == Sarn::ColorSpace::kIndexed)
          return nullptr;
        Mosk::String samples(std::size_t{w} * h, '\0');
        BilevelRowReducer reducer(width, height, fx, fy, reinterpret_cast<unsigned char*>(samples.data()));
        const auto add = [&reducer](const std::uint8_t* row) { reducer.Add(row); };
        if (jbig2 ? !COS::Filter::JBIG2DecodeRows(coded, document, params, width, height, add)
                  : !COS::Filter::CCITTFaxDecodeRows(coded, source.raw, document, params, add))
          return nullptr;
        reduced->Data = std::move(samples);
        return reduced;
      });
  if (!cache) return false;
  const Sarn::ImageCheck check = Sarn::ValidateImage(cache->image);
  if (!check.usable) return false;
  ++statistics.reducedWhileDecoding;
  ++statistics.reductions;
  statistics.lastFactorX = fx;
  statistics.lastFactorY = fy;
  PaintImageXObject(renderer, cache->image, check, false, kPrepare);
  return true;
}

}  // namespace

void PrepareAndRenderImage(Renderer& renderer, const Sarn::SwapablePtr<Sarn::Stream_XObject_Image>& image) {
  if (PaintReducedJpeg(renderer, image) || PaintReducedBilevel(renderer, image)) return;
  const Sarn::ImageCheck check = Sarn::ValidateImage(image);
  if (!check.usable) {
    CountSkippedImage(renderer);
    return;
  }
  PaintImageXObject(renderer, image, check, true, kPrepare);
}

void Renderer::OnImageXObject(const std::string&, const Sarn::SwapablePtr<Sarn::Stream_XObject_Image>& image,
                              bool noPaint) {
  if (PathOpen || ClipPending || InTextObject || noPaint) return;
  if (image.IsNull()) return;
  if (!ColorOperatorsIgnored && Options.ImagePreReduction &&
      (PaintReducedJpeg(*this, image) || PaintReducedBilevel(*this, image)))
    return;
  Sarn::Memory::AutoLockPtr pin(image);
  const Sarn::Stream_XObject_Image& x = *image;
  if (x.ColorSpace.IsNull()) {
    if (!x.ImageMask) throw Error(ERR_PDF_RESOURCE_DAMAGED, kDo, __LINE__);
    const int polarity = MaskPolarity(std::vector<double>(x.Decode.begin(), x.Decode.end()));
    if (polarity < 0) throw Error(ERR_PDF_SYNTAX, "Velmora::Mosk::DAL::Rendering::Renderer::DrawImageMask", __LINE__);
    const Sarn::ImageCheck check = Sarn::ValidateImage(image);
    if (!check.usable) {
      CountSkippedImage(*this);
      return;
    }
    DrawImageMask(*this, std::vector<double>(x.Decode.begin(), x.Decode.end()), check.width, check.height,
                  SamplesOf(x), x.Data.size());
    return;
  }
  if (ColorOperatorsIgnored) return;
  const Sarn::ImageCheck check = Sarn::ValidateImage(image);
  if (!check.usable) {
    CountSkippedImage(*this);
    return;
  }
  PaintImageXObject(*this, image, check, Options.ImagePreReduction, Options.ImagePreReduction ? kPrepare : kDo);
}

void Renderer::OnInlineImage(const Sarn::Content::Operator_BI_ID_EI& op, bool noPaint) {
  if (PathOpen || ClipPending || InTextObject || noPaint) return;
  Colors::SpacePtr space;
  if (op.colorSpace) {
    space = InlineSpace(*op.colorSpace);
  } else if (!op.colorSpaceName.empty()) {
    if (ColorOperatorsIgnored) return;
    if (Resources.IsNull()) throw Error(ERR_PDF_STRUCTURE, kInline, __LINE__);
    const std::string name(op.colorSpaceName.data(), op.colorSpaceName.size());
    const auto& spaces = Resources->ColorSpace;
    const auto found = spaces.find(op.colorSpaceName);
    if (found == spaces.end()) throw Error(ERR_PDF_STRUCTURE, kInline, __LINE__, 0, "colour space " + name);
    space = found->second;
  }
  const auto* data = reinterpret_cast<const unsigned char*>(op.data.data());
  if (space.IsNull()) {
    if (!op.imageMask) throw Error(ERR_PDF_RESOURCE_DAMAGED, kInline, __LINE__);
    const std::vector<double> decode(op.decode.begin(), op.decode.end());
    if (MaskPolarity(decode) < 0)
      throw Error(ERR_PDF_SYNTAX, "Velmora::Mosk::DAL::Rendering::Renderer::DrawImageMask", __LINE__);
    if (op.width <= 0 || op.height <= 0 ||
        std::uint64_t(op.width) * std::uint64_t(op.height) > Limits::kMaxPixels) {
      CountSkippedImage(*this);
      return;
    }
    DrawImageMask(*this, decode, std::uint32_t(op.width), std::uint32_t(op.height), data, op.data.size());
    return;
  }
  if (ColorOperatorsIgnored) return;
  const std::uint32_t bits = op.bitsPerComponent;
  const Sarn::ColorSpaceCheck spaceCheck = Sarn::ValidateColorSpace(space);
  if (op.width <= 0 || op.height <= 0 ||
      std::uint64_t(op.width) * std::uint64_t(op.height) > Limits::kMaxPixels || !spaceCheck.usable ||
      spaceCheck.family == Sarn::ColorSpace::kPattern || (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16)) {
    CountSkippedImage(*this);
    return;
  }
  ImageToDraw draw;
  draw.width = std::uint32_t(op.width);
  draw.height = std::uint32_t(op.height);
  draw.bitsPerComponent = static_cast<std::uint8_t>(bits);
  draw.samples = data;
  draw.size = op.data.size();
  draw.decode.assign(op.decode.begin(), op.decode.end());
  if (!draw.decode.empty() && draw.decode.size() != 2 * std::size_t{spaceCheck.components}) draw.decode.clear();
  draw.colorSpace = space;
  draw.identity = &op;
  RenderImage(*this, draw);
}

}  // namespace Velmora::Mosk::DAL::Rendering
