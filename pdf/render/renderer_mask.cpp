// Stencil image masks: 1-bit samples that say where the fill colour is painted.
//
// While the fill colour is a pattern, the mask's coverage (through the clip) becomes the
// renderer's alpha mask, as a path's shape does, and the pattern is painted through it: a
// tiling pattern's cells over the mask's box, or a shading pattern's shading over it.
#include <agg_image_filters.h>

#include <algorithm>
#include <cmath>

#include "pdf/render/imagedraw.h"
#include "pdf/render/imagespans.h"
#include "pdf/render/renderer.h"
#include "pdf/typed/resources/colorspace.h"
#include "pdf/typed/resources/dictionarypatterntype2.h"
#include "pdf/typed/resources/streampatterntype1.h"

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

// The renderer's pattern mask bytes as RenderImageSpans paints into them.
struct PatternMaskTarget {
  using Pixels = agg::pixfmt_alpha_blend_gray<agg::blender_gray<agg::gray8>, agg::rendering_buffer, 1, 0>;
  using ColorType = agg::gray8;
  explicit PatternMaskTarget(agg::rendering_buffer& rows) : Bytes(rows), Base(Bytes) {}
  Pixels Bytes;
  agg::renderer_base<Pixels> Base;
};

bool FillsWithPattern(const Renderer& r) {
  return r.State.FillColorSpace.IsNotNull() && r.State.FillColorSpace->FamilyCode == Sarn::ColorSpace::kPattern;
}

// Paints the fill's pattern wherever `alpha` (the stencil's paint alpha) has coverage inside
// `outline` (the mask's unit square on the device) and the clip.
template <class AlphaGenerator>
void PaintStencilWithPattern(Renderer& r, Rasterizer& outline, AlphaGenerator& alpha) {
  const auto tiling = r.State.FillTilingPattern;
  const auto shading = r.State.FillShadingPattern;
  // A pattern space without a pattern paints nothing, as for paths.
  if (tiling.IsNull() && shading.IsNull()) return;
  // Inside a pattern's cells the mask holds the outer pattern's shape and stays as it is.
  if (r.DrawingPatternCells) {
    ++r.SkippedObjects;
    return;
  }
  if (!outline.rewind_scanlines()) return;
  const int box[4] = {outline.min_x(), outline.min_y(), outline.max_x(), outline.max_y()};
  // However the painting ends, the mask is lifted.
  struct MaskReset {
    Renderer& r;
    ~MaskReset() { r.AlphaMask.attach(nullptr); }
  } maskReset{r};
  r.ClearPatternMask();
  if (r.AlphaMaskData.empty()) return;
  {
    PatternMaskTarget target(r.AlphaMaskBuffer);
    StencilSpan<agg::gray8, AlphaGenerator> span(alpha, agg::gray8(255, 255));
    RenderImageSpans(r, outline, target, span);
  }
  r.AlphaMask.attach(&r.AlphaMaskBuffer);
  if (tiling.IsNotNull()) {
    const Matrix patternMatrix = tiling->Matrix * r.BaseMatrix;
    std::fill(std::begin(r.TileRange), std::end(r.TileRange), 0.0);
    if (!patternMatrix.IsSingular() && patternMatrix.IsFinite()) {
      try {
        r.ComputeTileRange(box[0], box[1], box[2], box[3], patternMatrix.Inverted(), tiling->XStep, tiling->YStep);
      } catch (const Error&) {
        std::fill(std::begin(r.TileRange), std::end(r.TileRange), 0.0);
      }
    }
    r.DrawPatternType1(tiling, r.State.FillColorSpace);
    return;
  }
  const Matrix saved = r.State.CTM;
  r.State.CTM = shading->Matrix * r.BaseMatrix;
  try {
    r.DrawShading(outline, shading->Shading);
  } catch (...) {
    r.State.CTM = saved;
    throw;
  }
  r.State.CTM = saved;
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
  if (FillsWithPattern(renderer)) {
    if (minified && renderer.Options.ImageResampling) {
      PaintStencilWithPattern(renderer, rasterizer, resample);
    } else {
      PaintStencilWithPattern(renderer, rasterizer, nearest);
    }
    ++GetImageDrawStatistics().masksPainted;
    return;
  }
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
