// Stencil image masks: 1-bit samples that say where the fill colour is painted.
#include <agg_image_filters.h>

#include <cmath>

#include "pdf/render/imagedraw.h"
#include "pdf/render/imagespans.h"
#include "pdf/render/renderer.h"

namespace Velmora::Mosk::DAL::Rendering {

namespace {
constexpr const char* kDrawImageMask = "Velmora::Mosk::DAL::Rendering::Renderer::DrawImageMask";

// The paint alpha of a stencil sample (255 paints, 0 leaves the page), clamped to the
// mask; bits beyond the data are 0 samples. Every value is one of two bytes, so the
// walker gets stable addresses.
struct StencilFetch {
  const unsigned char* data;
  std::uint64_t size;
  std::uint64_t rowBytes;
  int width, height;
  unsigned char paintOne, paintZero;
  const agg::int8u* operator()(int x, int y) const {
    x = x < 0 ? 0 : x >= width ? width - 1 : x;
    y = y < 0 ? 0 : y >= height ? height - 1 : y;
    const std::uint64_t byte = std::uint64_t(y) * rowBytes + std::uint64_t(x) / 8;
    const bool one = byte < size && ((data[byte] >> (7 - x % 8)) & 1);
    return one ? &paintOne : &paintZero;
  }
};

template <class Color>
Color PaintColor(const std::vector<double>& fill) {
  unsigned v[4] = {0, 0, 0, 0};
  for (unsigned j = 0; j < SpanColor<Color>::kBytes && j < fill.size(); ++j) {
    const double c = fill[j] < 0 ? 0 : fill[j] > 1 ? 1 : fill[j];
    v[j] = static_cast<unsigned>(c * 255);  // truncated toward zero
  }
  return SpanColor<Color>::Make(v, 255);
}

}  // namespace

void DrawImageMask(Renderer& renderer, const std::vector<double>& decode, std::uint32_t width, std::uint32_t height,
                   const unsigned char* data, std::uint64_t size) {
  const int polarity = MaskPolarity(decode);
  if (polarity < 0) throw Error(ERR_PDF_SYNTAX, kDrawImageMask, __LINE__);
  Renderer::OpacityScope opacity(renderer, renderer.State.FillAlpha);
  const std::int32_t format = renderer.OutputFormat;
  if (format != kFormatGray && format != kFormatRgb && format != kFormatCmyk) return;
  if (width == 0 || height == 0 || width > 0x7FFFFFFFu || height > 0x7FFFFFFFu) {
    CountSkippedImage(renderer);
    return;
  }
  const Matrix toDevice = Matrix(1, 0, 0, -1, 0, height) * Matrix(1.0 / width, 0, 0, 1.0 / height, 0, 0) *
                          (renderer.ColorOperatorsIgnored ? renderer.State.CTM
                                                          : GridFittedImageMatrix(renderer.State.CTM));
  if (!toDevice.IsFinite() || toDevice.IsSingular()) return;
  Matrix toMask;
  try {
    toMask = toDevice.Inverted();
  } catch (const Error&) {
    return;
  }
  Rasterizer rasterizer;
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
  const double sx = std::sqrt(toMask.a * toMask.a + toMask.c * toMask.c);
  const double sy = std::sqrt(toMask.b * toMask.b + toMask.d * toMask.d);
  const bool minified = sx > 1.125 || sy > 1.125;

  StencilFetch fetch{data,
                     data ? size : 0,
                     (std::uint64_t{width} + 7) / 8,
                     static_cast<int>(width),
                     static_cast<int>(height),
                     static_cast<unsigned char>(polarity == 255 ? 255 : 0),
                     static_cast<unsigned char>(polarity == 255 ? 0 : 255)};
  PixelWalker<StencilFetch> walker(fetch);
  agg::trans_affine transform(toMask.a, toMask.b, toMask.c, toMask.d, toMask.e, toMask.f);
  ImageInterpolator interpolator(transform);
  agg::image_filter_lut filter(agg::image_filter_bilinear(), true);
  NearestSpan<agg::gray8, 1, PixelWalker<StencilFetch>> nearest(walker, interpolator);
  ResampleSpan<agg::gray8, 1, PixelWalker<StencilFetch>> resample(walker, interpolator, filter);
  const std::vector<double> fill = renderer.State.FillColor;
  renderer.WithPipeline(kDrawImageMask, [&](auto& pipeline) {
    using Color = typename std::decay_t<decltype(pipeline)>::ColorType;
    const Color paint = PaintColor<Color>(fill);
    if (minified && renderer.Options.ImageResampling) {
      StencilSpan<Color, decltype(resample)> span(resample, paint);
      RenderImageSpans(renderer, rasterizer, pipeline, span);
    } else {
      StencilSpan<Color, decltype(nearest)> span(nearest, paint);
      RenderImageSpans(renderer, rasterizer, pipeline, span);
    }
  });
  ++GetImageDrawStatistics().masksPainted;
}

}  // namespace Velmora::Mosk::DAL::Rendering
