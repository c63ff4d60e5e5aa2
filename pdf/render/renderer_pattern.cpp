// Tiling patterns of the renderer: the cell range, the mask of the painted shape and the
// drawing of the pattern's cells.
//
// DrawPatternType1 is a placeholder until tiling-pattern drawing is written: nothing is drawn.
#include <algorithm>
#include <cmath>

#include "pdf/render/renderer.h"

namespace Velmora::Mosk::DAL::Rendering {

void Renderer::DrawPatternType1(const Sarn::SwapablePtr<Sarn::Stream_Pattern_Type1>&,
                                const Sarn::SwapablePtr<Sarn::ColorSpace>&) {}

void Renderer::ComputeTileRange(int x1, int y1, int x2, int y2, const Matrix& inverse, double xStep,
                                double yStep) {
  const double corners[4][2] = {{double(x1), double(y1)}, {double(x2), double(y1)}, {double(x1), double(y2)},
                                {double(x2), double(y2)}};
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  for (int i = 0; i < 4; ++i) {
    double x = 0, y = 0;
    inverse.Apply(corners[i][0], corners[i][1], x, y);
    minX = i == 0 ? x : std::min(minX, x);
    maxX = i == 0 ? x : std::max(maxX, x);
    minY = i == 0 ? y : std::min(minY, y);
    maxY = i == 0 ? y : std::max(maxY, y);
  }
  TileRange[0] = std::floor(minX / xStep);
  TileRange[1] = std::floor(minY / yStep);
  TileRange[2] = std::ceil(maxX / xStep);
  TileRange[3] = std::ceil(maxY / yStep);
}

void Renderer::BuildPatternMask(Rasterizer& rasterizer) {
  std::fill(AlphaMaskData.begin(), AlphaMaskData.end(), std::uint8_t{0});
  if (!AlphaMaskData.empty()) {
    using MaskPixels = agg::pixfmt_alpha_blend_gray<agg::blender_gray<agg::gray8>, agg::rendering_buffer, 1, 0>;
    MaskPixels pixels(AlphaMaskBuffer);
    agg::renderer_base<MaskPixels> base(pixels);
    Scanline scanline;
    agg::render_scanlines_aa_solid(rasterizer, scanline, base, agg::gray8(255, 255));
  }
  PathOpen = false;
  ClipPending = false;
}

}  // namespace Velmora::Mosk::DAL::Rendering
