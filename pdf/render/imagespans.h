#pragma once
// Span generators of image drawing, over AGG's linear interpolator (8 sub-pixel bits):
// the nearest sample, area resampling with the bilinear filter table (the arithmetic of
// AGG's affine resampling generators, for 1, 3 or 4 colour bytes), a masked image (the
// mask's value becomes each pixel's alpha), and the rendering of a rasterised outline
// through the clip.
#include <cstdint>
#include <vector>

#include <agg_basics.h>
#include <agg_color_gray.h>
#include <agg_color_rgba.h>
#include <agg_image_filters.h>
#include <agg_renderer_scanline.h>
#include <agg_scanline_boolean_algebra.h>
#include <agg_scanline_u.h>
#include <agg_span_allocator.h>
#include <agg_span_image_filter.h>
#include <agg_span_interpolator_linear.h>

#include "pdf/render/pixelformats.h"
#include "pdf/render/renderer.h"

namespace Velmora::Mosk::DAL::Rendering {

using ImageInterpolator = agg::span_interpolator_linear<agg::trans_affine, 8>;

// A colour of the span from B colour values and an alpha.
template <class Color>
struct SpanColor;
template <>
struct SpanColor<agg::gray8> {
  static constexpr unsigned kBytes = 1;
  template <class V>
  static agg::gray8 Make(const V* v, unsigned alpha) {
    return agg::gray8(static_cast<agg::int8u>(v[0]), static_cast<agg::int8u>(alpha));
  }
  static void SetAlpha(agg::gray8& c, unsigned alpha) { c.a = static_cast<agg::int8u>(alpha); }
};
template <>
struct SpanColor<agg::rgba8> {
  static constexpr unsigned kBytes = 3;
  template <class V>
  static agg::rgba8 Make(const V* v, unsigned alpha) {
    return agg::rgba8(static_cast<agg::int8u>(v[0]), static_cast<agg::int8u>(v[1]), static_cast<agg::int8u>(v[2]),
                      static_cast<agg::int8u>(alpha));
  }
  static void SetAlpha(agg::rgba8& c, unsigned alpha) { c.a = static_cast<agg::int8u>(alpha); }
};
template <>
struct SpanColor<agg::cmyka8> {
  static constexpr unsigned kBytes = 4;
  template <class V>
  static agg::cmyka8 Make(const V* v, unsigned alpha) {
    return agg::cmyka8(static_cast<unsigned>(v[0]), static_cast<unsigned>(v[1]), static_cast<unsigned>(v[2]),
                       static_cast<unsigned>(v[3]), alpha);
  }
  static void SetAlpha(agg::cmyka8& c, unsigned alpha) { c.a = static_cast<agg::int8u>(alpha); }
};

// The source of the generators: pixel (x, y) through `Fetch` (which clamps to the image),
// walked like AGG's image accessors (span, next_x, next_y).
// When `Fetch` can hand out a run of pixels lying one after another (a `Run(x, y, count)`
// that gives the first, or null, and their distance in bytes `kRunStep`), a span's row of
// `len` pixels is walked by stepping a pointer; past the run, or without one, every pixel
// is fetched on its own.
template <class Fetch>
class PixelWalker {
 public:
  explicit PixelWalker(Fetch& fetch) : fetch_(fetch) {}
  const agg::int8u* span(int x, int y, unsigned len) {
    x_ = x0_ = x;
    y_ = y;
    len_ = len;
    return Start();
  }
  const agg::int8u* next_x() {
    ++x_;
    if (run_ && x_ < runEnd_) return run_ += StepOf();
    return fetch_(x_, y_);
  }
  const agg::int8u* next_y() {
    x_ = x0_;
    ++y_;
    return Start();
  }

 private:
  static constexpr unsigned StepOf() {
    if constexpr (requires { Fetch::kRunStep; }) {
      return Fetch::kRunStep;
    } else {
      return 1;
    }
  }
  const agg::int8u* Start() {
    if constexpr (requires { fetch_.Run(x_, y_, 1u); }) {
      run_ = len_ > 1 ? fetch_.Run(x_, y_, len_) : nullptr;
      if (run_) {
        runEnd_ = x_ + static_cast<int>(len_);
        return run_;
      }
    }
    return fetch_(x_, y_);
  }
  Fetch& fetch_;
  int x_ = 0, x0_ = 0, y_ = 0;
  unsigned len_ = 1;
  const agg::int8u* run_ = nullptr;
  int runEnd_ = 0;
};

// The sample at floor(x), floor(y) of each pixel centre.
template <class Color, unsigned B, class Walker>
class NearestSpan {
 public:
  NearestSpan(Walker& source, ImageInterpolator& interpolator) : source_(source), interpolator_(interpolator) {}
  void prepare() {}
  void generate(Color* span, int x, int y, unsigned len) {
    interpolator_.begin(x + 0.5, y + 0.5, len);
    do {
      int ix = 0, iy = 0;
      interpolator_.coordinates(&ix, &iy);
      const agg::int8u* p = source_.span(ix >> agg::image_subpixel_shift, iy >> agg::image_subpixel_shift, 1);
      *span++ = MakeSpanColor(p);
      ++interpolator_;
    } while (--len);
  }

 private:
  static Color MakeSpanColor(const agg::int8u* p) {
    if constexpr (B == SpanColor<Color>::kBytes) {
      return SpanColor<Color>::Make(p, 255);
    } else {
      const agg::int8u v[4] = {p[0], p[0], p[0], p[0]};
      return SpanColor<Color>::Make(v, 255);
    }
  }
  Walker& source_;
  ImageInterpolator& interpolator_;
};

// Area resampling over the bilinear filter table: every source pixel under the filter's
// footprint weighs in; scale limit 200, blur 1.0, filter offsets 0.5.
template <class Color, unsigned B, class Walker>
class ResampleSpan : public agg::span_image_resample_affine<Walker> {
  using Base = agg::span_image_resample_affine<Walker>;

 public:
  ResampleSpan(Walker& source, ImageInterpolator& interpolator, agg::image_filter_lut& filter)
      : Base(source, interpolator, filter), interpolator_(interpolator) {}
  void prepare() {
    double sx = 0, sy = 0;
    interpolator_.transformer().scaling_abs(&sx, &sy);
    const double limit = 200.0;
    if (sx * sy > limit) {
      const double xy = sx * sy;
      sx = sx * limit / xy;
      sy = sy * limit / xy;
    }
    sx = std::min(std::max(sx, 1.0), limit);
    sy = std::min(std::max(sy, 1.0), limit);
    constexpr double kSubpixel = static_cast<double>(static_cast<int>(agg::image_subpixel_scale));
    rx_ = agg::uround(sx * kSubpixel);
    ry_ = agg::uround(sy * kSubpixel);
    rxInv_ = agg::uround(1.0 / sx * kSubpixel);
    ryInv_ = agg::uround(1.0 / sy * kSubpixel);
  }
  void generate(Color* span, int x, int y, unsigned len) {
    interpolator_.begin(x + 0.5, y + 0.5, len);
    const int diameter = Base::filter().diameter();
    const int filterScale = diameter << agg::image_subpixel_shift;
    const int radiusX = (diameter * rx_) >> 1;
    const int radiusY = (diameter * ry_) >> 1;
    const int lenX = (diameter * rx_ + agg::image_subpixel_mask) >> agg::image_subpixel_shift;
    const agg::int16* weights = Base::filter().weight_array();
    const int dx = agg::image_subpixel_scale / 2, dy = agg::image_subpixel_scale / 2;
    do {
      interpolator_.coordinates(&x, &y);
      x += dx - radiusX;
      y += dy - radiusY;
      long long sum[B] = {};
      const int yLow = y >> agg::image_subpixel_shift;
      int yHigh = ((agg::image_subpixel_mask - (y & agg::image_subpixel_mask)) * ryInv_) >> agg::image_subpixel_shift;
      const int xLow = x >> agg::image_subpixel_shift;
      const int xHigh0 =
          ((agg::image_subpixel_mask - (x & agg::image_subpixel_mask)) * rxInv_) >> agg::image_subpixel_shift;
      long long total = 0;
      const agg::int8u* p = Base::source().span(xLow, yLow, lenX);
      for (;;) {
        const int weightY = weights[yHigh];
        int xHigh = xHigh0;
        for (;;) {
          const int weight = (weightY * weights[xHigh] + agg::image_filter_scale / 2) >> agg::image_filter_shift;
          for (unsigned j = 0; j < B; ++j) sum[j] += static_cast<long long>(p[j]) * weight;
          total += weight;
          xHigh += rxInv_;
          if (xHigh >= filterScale) break;
          p = Base::source().next_x();
        }
        yHigh += ryInv_;
        if (yHigh >= filterScale) break;
        p = Base::source().next_y();
      }
      long long v[4] = {0, 0, 0, 0};
      for (unsigned j = 0; j < B; ++j) {
        v[j] = total > 0 ? sum[j] / total : 0;
        if (v[j] < 0) v[j] = 0;
        if (v[j] > 255) v[j] = 255;
      }
      if constexpr (B != SpanColor<Color>::kBytes) v[1] = v[2] = v[3] = v[0];
      *span++ = SpanColor<Color>::Make(v, 255);
      ++interpolator_;
    } while (--len);
  }

 private:
  ImageInterpolator& interpolator_;
  int rx_ = 256, ry_ = 256, rxInv_ = 256, ryInv_ = 256;
};

// An image span whose alpha comes from a gray span of the mask. With a matte colour (one
// value 0..255 per colour byte), the colours were blended with it by their alpha and are
// taken back out of it: c = m + (c - m) x 255 / alpha.
template <class Color, class ImageGenerator, class MaskGenerator>
class MaskedSpan {
 public:
  MaskedSpan(ImageGenerator& image, MaskGenerator& mask, const std::vector<double>* matte = nullptr)
      : image_(image), mask_(mask), matte_(matte != nullptr && matte->size() >= kBytes ? matte : nullptr) {}
  void prepare() {
    image_.prepare();
    mask_.prepare();
  }
  void generate(Color* span, int x, int y, unsigned len) {
    image_.generate(span, x, y, len);
    if (buffer_.size() < len) buffer_.resize((len + 255) / 256 * 256);
    mask_.generate(buffer_.data(), x, y, len);
    for (unsigned i = 0; i < len; ++i) {
      const unsigned alpha = buffer_[i].v;
      if (matte_ != nullptr && alpha > 0 && alpha < 255) Unmatte(span[i], alpha);
      SpanColor<Color>::SetAlpha(span[i], alpha);
    }
  }

 private:
  static constexpr unsigned kBytes = SpanColor<Color>::kBytes;
  void Unmatte(Color& c, unsigned alpha) const {
    agg::int8u* bytes = reinterpret_cast<agg::int8u*>(&c);
    for (unsigned j = 0; j < kBytes; ++j) {
      const double m = (*matte_)[j];
      const double v = m + (double(bytes[j]) - m) * 255.0 / double(alpha);
      bytes[j] = static_cast<agg::int8u>(v <= 0 ? 0 : v >= 255 ? 255 : v + 0.5);
    }
  }
  ImageGenerator& image_;
  MaskGenerator& mask_;
  const std::vector<double>* matte_;
  std::vector<agg::gray8> buffer_;
};

// A stencil span: the paint colour everywhere, the alpha from a gray span.
template <class Color, class AlphaGenerator>
class StencilSpan {
 public:
  StencilSpan(AlphaGenerator& alpha, const Color& paint) : alpha_(alpha), paint_(paint) {}
  void prepare() { alpha_.prepare(); }
  void generate(Color* span, int x, int y, unsigned len) {
    if (buffer_.size() < len) buffer_.resize((len + 255) / 256 * 256);
    alpha_.generate(buffer_.data(), x, y, len);
    for (unsigned i = 0; i < len; ++i) {
      span[i] = paint_;
      SpanColor<Color>::SetAlpha(span[i], buffer_[i].v);
    }
  }

 private:
  AlphaGenerator& alpha_;
  Color paint_;
  std::vector<agg::gray8> buffer_;
};

// Renders the rasterised outline with the span generator through the clip (not while an
// uncoloured glyph runs), blending into the pipeline's base renderer over the alpha mask.
template <class Pipeline, class Generator>
void RenderImageSpans(Renderer& renderer, Rasterizer& rasterizer, Pipeline& pipeline, Generator& generator) {
  agg::span_allocator<typename Pipeline::ColorType> allocator;
  agg::scanline_u8 scanline;
  if (renderer.ColorOperatorsIgnored || !renderer.State.ClipActive) {
    agg::render_scanlines_aa(rasterizer, scanline, pipeline.Base, allocator, generator);
    return;
  }
  renderer.ClipRasterizer.reset();
  renderer.ClipRasterizer.clip_box(renderer.DeviceBox[0], renderer.DeviceBox[1], renderer.DeviceBox[2],
                                   renderer.DeviceBox[3]);
  {
    PathStorage clip(*renderer.State.ClipPath);
    renderer.ClipRasterizer.add_path(clip);
  }
  agg::scanline_u8 first, second, result;
  renderer.ScanlineStorage.prepare();
  agg::sbool_intersect_shapes_aa(rasterizer, renderer.ClipRasterizer, first, second, result,
                                 renderer.ScanlineStorage);
  agg::render_scanlines_aa(renderer.ScanlineStorage, scanline, pipeline.Base, allocator, generator);
}

}  // namespace Velmora::Mosk::DAL::Rendering
