#pragma once
// What the shading painters share: the painted area of a shading (the caller's coverage,
// limited by the shading's BBox) kept as scanlines and rendered through, the shading's
// function or array of functions and their evaluation in batches, and colours of the
// shading's colour space turned into 8-bit pixel colours of the output format.
#include <cstdint>
#include <vector>

#include <agg_basics.h>
#include <agg_color_gray.h>
#include <agg_color_rgba.h>
#include <agg_renderer_scanline.h>
#include <agg_scanline_boolean_algebra.h>
#include <agg_scanline_p.h>
#include <agg_scanline_storage_aa.h>
#include <agg_scanline_u.h>
#include <agg_span_allocator.h>

#include "pdf/render/pixelformats.h"
#include "pdf/render/renderer.h"
#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk::Sarn {
class Function;
}

namespace Velmora::Mosk::DAL::Rendering {

// The function of a shading: one function, or an array of one-output functions (one per
// colour component). A reference to either form is resolved by loading it.
struct ShadingFunctions {
  Sarn::SwapablePtr<Sarn::Function> Single;
  std::vector<Sarn::SwapablePtr<Sarn::Function>> Array;
  bool Present() const { return Single.IsNotNull() || !Array.empty(); }
};
ShadingFunctions ResolveShadingFunctions(const Sarn::Shading& shading);

// Evaluates `count` points of `inputs` values each (laid one after another in `input`) into
// `count` × `components` values in `output` (point after point): with a single function
// in one batch, with an array each function j in one batch giving component j. Errors of
// the evaluator pass through; an array that is not `components` long is ERR_WRONG_PARAM.
void EvaluateShadingFunctions(const Functions& functions, const ShadingFunctions& shadingFunctions,
                              const double* input, std::uint32_t count, std::uint32_t inputs,
                              std::uint32_t components, double* output);

// Converts `count` colours of `space` (laid one after another in `input`) into the output
// format of `renderer` with its profile choice, without black generation or undercolour
// removal, in one batch. `output` receives count × the format's channel count values.
void ConvertShadingColors(const Renderer& renderer, const Sarn::SwapablePtr<Sarn::ColorSpace>& space,
                          const double* input, std::uint32_t count, std::vector<double>& output);

// The pixel colour (alpha 255) of output components `c` (each 0..1). Gray is truncated; RGB
// and CMYK channels are rounded, or truncated too when `truncateAll` is set.
template <class ColorType>
ColorType ShadingPixel(const double* c, bool truncateAll = false);
template <>
inline agg::gray8 ShadingPixel<agg::gray8>(const double* c, bool) {
  return agg::gray8(ChannelTruncated(c[0]), 255);
}
template <>
inline agg::rgba8 ShadingPixel<agg::rgba8>(const double* c, bool truncateAll) {
  if (truncateAll) return agg::rgba8(ChannelTruncated(c[0]), ChannelTruncated(c[1]), ChannelTruncated(c[2]), 255);
  return agg::rgba8(ChannelRounded(c[0]), ChannelRounded(c[1]), ChannelRounded(c[2]), 255);
}
template <>
inline agg::cmyka8 ShadingPixel<agg::cmyka8>(const double* c, bool truncateAll) {
  if (truncateAll)
    return agg::cmyka8(ChannelTruncated(c[0]), ChannelTruncated(c[1]), ChannelTruncated(c[2]),
                       ChannelTruncated(c[3]), 255);
  return agg::cmyka8(ChannelRounded(c[0]), ChannelRounded(c[1]), ChannelRounded(c[2]), ChannelRounded(c[3]), 255);
}

// A pixel colour that leaves the pixel under it unchanged (alpha 0).
template <class ColorType>
ColorType TransparentPixel();
template <>
inline agg::gray8 TransparentPixel<agg::gray8>() {
  return agg::gray8(0, 0);
}
template <>
inline agg::rgba8 TransparentPixel<agg::rgba8>() {
  return agg::rgba8(255, 255, 255, 0);
}
template <>
inline agg::cmyka8 TransparentPixel<agg::cmyka8>() {
  return agg::cmyka8(255, 255, 255, 255, 0);
}

// The area a shading paints: the coverage of `area`, intersected with `bbox` when that is
// given (coverages multiplied), kept as scanlines so that it can be rendered through
// many times (once per triangle or patch piece of a mesh). The rasterizers are read, not
// changed.
class ShadingArea {
 public:
  ShadingArea(Rasterizer& area, Rasterizer* bbox) {
    storage_.prepare();
    if (bbox) {
      agg::scanline_u8 first, second, result;
      agg::sbool_intersect_shapes_aa(area, *bbox, first, second, result, storage_);
    } else if (area.rewind_scanlines()) {
      agg::scanline_p8 line;
      line.reset(area.min_x(), area.max_x());
      while (area.sweep_scanline(line)) storage_.render(line);
    }
  }
  ShadingArea(const ShadingArea&) = delete;
  ShadingArea& operator=(const ShadingArea&) = delete;

  // Nothing to paint.
  bool Empty() { return !storage_.rewind_scanlines(); }
  // The bounds of the area in device pixels (valid when not Empty).
  int MinX() const { return storage_.min_x(); }
  int MinY() const { return storage_.min_y(); }
  int MaxX() const { return storage_.max_x(); }
  int MaxY() const { return storage_.max_y(); }

  // Paints `generator`'s colours over the whole area.
  template <class Base, class Generator>
  void Render(Base& base, Generator& generator) {
    agg::span_allocator<typename Base::color_type> allocator;
    agg::scanline_u8 line;
    agg::render_scanlines_aa(storage_, line, base, allocator, generator);
  }

  // Paints `generator`'s colours where the area and `shape` overlap.
  template <class Base, class Generator>
  void RenderWithin(Rasterizer& shape, Base& base, Generator& generator) {
    agg::span_allocator<typename Base::color_type> allocator;
    agg::renderer_scanline_aa<Base, agg::span_allocator<typename Base::color_type>, Generator> spans(
        base, allocator, generator);
    agg::scanline_u8 first, second, result;
    agg::sbool_intersect_shapes_aa(shape, storage_, first, second, result, spans);
  }

  // Paints one colour where the area and `shape` overlap.
  template <class Base>
  void FillWithin(Rasterizer& shape, Base& base, const typename Base::color_type& color) {
    agg::renderer_scanline_aa_solid<Base> solid(base);
    solid.color(color);
    agg::scanline_u8 first, second, result;
    agg::sbool_intersect_shapes_aa(shape, storage_, first, second, result, solid);
  }

 private:
  agg::scanline_storage_aa8 storage_;
};

}  // namespace Velmora::Mosk::DAL::Rendering
