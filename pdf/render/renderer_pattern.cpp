// Tiling patterns of the renderer: the cell range, the mask of the painted shape and the
// drawing of the pattern's cells.
//
// The path painters rasterise the painted shape into AlphaMask and compute the cell range
// from its bounding box; DrawPatternType1 then replays the pattern's content once per cell
// under the cell's matrix, every painting multiplied by the mask, and lifts the mask again
// (its bytes stay for the page's next pattern). Patterns whose steps cannot tile (0, NaN, infinite), or that would need more than
// Limits::kMaxRenderedPatternCells cells, paint nothing and are counted as skipped; so is a
// tiling pattern used while another one's cells are drawn (the mask then belongs to the
// outer pattern and stays as it is).
#include <algorithm>
#include <cmath>
#include <memory>

#include "pdf/content/operators.h"
#include "pdf/io/stringbuffer.h"
#include "pdf/limits.h"
#include "pdf/render/renderer.h"
#include "pdf/typed/autolockptr.h"
#include "pdf/typed/resources/colorspace.h"
#include "pdf/typed/resources/streampatterntype1.h"
#include "pdf/typed/resources/validators.h"

namespace Velmora::Mosk::DAL::Rendering {

namespace {

constexpr const char* kFunctionDrawPatternType1 = "Velmora::Mosk::DAL::Rendering::Renderer::DrawPatternType1";

// Inline images of a cell's content are never saved from here; the record only has to be
// the content layer's standard one.
COS::EncodingSettings CellEncoding() {
  COS::EncodingSettings settings;
  settings.imageCompressionMode = 1;
  settings.imageQuality = 100;
  return settings;
}

bool IsSolidFormat(std::int32_t format) {
  return format == kFormatGray || format == kFormatRgb || format == kFormatCmyk;
}

// Widens the range [first, last] of cell indices found for cell origins so that it also
// holds every cell whose box [low, high] (pattern space, relative to the cell's origin)
// reaches into the area: cell i covers [i·step + low, i·step + high].
void WidenByBox(double& first, double& last, double low, double high, double step) {
  const double a = -low / step, b = -high / step;
  first += std::floor(std::min(a, b));
  last += std::ceil(std::max(a, b));
}

}  // namespace

void Renderer::DrawPatternType1(const Sarn::SwapablePtr<Sarn::Stream_Pattern_Type1>& pattern,
                                const Sarn::SwapablePtr<Sarn::ColorSpace>& colorSpace) {
  // Inside another pattern's cells AlphaMask holds the outer shape: it is left alone, so
  // the outer cells keep painting inside their path.
  if (DrawingPatternCells) {
    ++SkippedObjects;
    return;
  }
  // However the drawing ends, the mask of this painting is lifted.
  struct MaskReset {
    Renderer& r;
    ~MaskReset() { r.AlphaMask.attach(nullptr); }
  } maskReset{*this};

  if (pattern.IsNull()) {
    ++SkippedObjects;
    return;
  }
  Sarn::Memory::AutoLockPtr pin(pattern);
  const Sarn::Stream_Pattern_Type1& p = *pattern;
  const Sarn::TilingPatternCheck check = Sarn::ValidateTilingPattern(p);
  if (!check.usable) {
    ++SkippedObjects;
    return;
  }
  const bool uncoloured = p.PaintCode == Sarn::Stream_Pattern_Type1::kUncoloured;
  if (uncoloured) {
    if (!IsSolidFormat(OutputFormat)) throw Error(ERR_NOT_IMPLEMENTED, kFunctionDrawPatternType1, __LINE__);
    // Without an underlying space the pattern has no colour to paint in.
    if (colorSpace.IsNull() || colorSpace->PatternBase.IsNull()) {
      ++SkippedObjects;
      return;
    }
  }

  // The cells whose boxes reach into the painted area, counted in doubles before any of
  // the figures becomes an integer.
  double range[4] = {TileRange[0], TileRange[1], TileRange[2], TileRange[3]};
  WidenByBox(range[0], range[2], check.bbox[0], check.bbox[2], check.xStep);
  WidenByBox(range[1], range[3], check.bbox[1], check.bbox[3], check.yStep);
  const double columns = range[2] - range[0] + 1;
  const double rows = range[3] - range[1] + 1;
  if (!(std::isfinite(columns) && std::isfinite(rows)) || columns < 1 || rows < 1 ||
      columns * rows > Limits::kMaxRenderedPatternCells) {
    ++SkippedObjects;
    return;
  }
  const auto firstColumn = static_cast<std::int64_t>(range[0]);
  const auto firstRow = static_cast<std::int64_t>(range[1]);
  const auto columnCount = static_cast<std::int64_t>(columns);
  const auto rowCount = static_cast<std::int64_t>(rows);

  // The cell content, parsed once and replayed for every cell.
  const String data = p.Data;
  Sarn::Content::Operators operators(CellEncoding(), 7);
  operators.Load(std::make_shared<IO::ConstStringBuffer>(&data));

  // What the cells may change and the painting after them needs back.
  const GraphicsState savedState = State;
  const PathStorage savedPath = CurrentPath;
  const bool savedPathOpen = PathOpen, savedClipPending = ClipPending, savedInText = InTextObject;
  const bool savedColorsIgnored = ColorOperatorsIgnored;
  const Matrix savedTextMatrix = TextMatrix, savedTextLineMatrix = TextLineMatrix;
  const Sarn::SwapablePtr<Sarn::Dictionary_Resource> savedResources = Resources;
  const std::string savedStrokeName = StrokeColorSpaceName, savedFillName = FillColorSpaceName;

  double savedOuterAlpha = OuterAlpha;
  BlendMode savedOuterBlend = OuterBlend;
  auto restore = [&] {
    OuterAlpha = savedOuterAlpha;
    OuterBlend = savedOuterBlend;
    KeptImageCache.reset();
    DrawingPatternCells = false;
    PatternColorsFixed = false;
    ColorOperatorsIgnored = savedColorsIgnored;
    CurrentPath = savedPath;
    PathOpen = savedPathOpen;
    ClipPending = savedClipPending;
    InTextObject = savedInText;
    TextMatrix = savedTextMatrix;
    TextLineMatrix = savedTextLineMatrix;
    ColorCache.clear();
    Resources = savedResources;
    StrokeColorSpaceName = savedStrokeName;
    FillColorSpaceName = savedFillName;
    State = savedState;
    if (IsSolidFormat(OutputFormat)) {
      ApplyDeviceColor(true, State.StrokeColor, kFunctionDrawPatternType1);
      ApplyDeviceColor(false, State.FillColor, kFunctionDrawPatternType1);
    }
  };

  // The state every cell starts from.
  DrawingPatternCells = true;
  PathOpen = ClipPending = InTextObject = false;
  if (p.Resources.IsNotNull()) Resources = p.Resources;
  ColorCache.clear();
  State.LineWidth = 1.0;
  if (uncoloured) {
    // The cells paint in the colour given with the pattern, on both sides, whatever the
    // cell content does: its colour operators are ignored and Q does not reload the colours.
    PatternColorsFixed = true;
    ColorOperatorsIgnored = true;
    State.FillColorSpace = colorSpace->PatternBase;
    State.StrokeColorSpace = colorSpace->PatternBase;
    State.FillTilingPattern = {};
    State.StrokeTilingPattern = {};
    State.FillShadingPattern = {};
    State.StrokeShadingPattern = {};
    State.FillColor = PatternFillColor;
    State.StrokeColor = PatternStrokeColor;
  }
  // The cells paint at their own alpha times that of the painting the pattern fills, and
  // with the blend mode of that painting where they set none of their own.
  State.StrokeAlpha = State.FillAlpha = 1.0;
  savedOuterAlpha = OuterAlpha;
  OuterAlpha = PaintAlpha;
  savedOuterBlend = OuterBlend;
  OuterBlend = CurrentBlendMode();
  State.Blend = BlendMode::Normal;
  const GraphicsState cellStart = State;
  const Matrix& m = p.Matrix;

  try {
    for (std::int64_t row = firstRow; row < firstRow + rowCount; ++row) {
      for (std::int64_t column = firstColumn; column < firstColumn + columnCount; ++column) {
        // The cell's origin mapped by the linear part of the pattern matrix.
        const double x = check.xStep * double(column), y = check.yStep * double(row);
        const double tx = x * m.a + y * m.c, ty = x * m.b + y * m.d;
        State = cellStart;
        State.CTM = Matrix(m.a, m.b, m.c, m.d, m.e + tx, m.f + ty) * BaseMatrix;
        ApplyDeviceColor(true, State.StrokeColor, kFunctionDrawPatternType1);
        ApplyDeviceColor(false, State.FillColor, kFunctionDrawPatternType1);
        PathOpen = ClipPending = InTextObject = false;
        CurrentPath.remove_all();
        // A pattern already drawing (through a form or glyph of its own cells) is refused.
        if (!RunNestedOperators(pattern.GetRep(), operators)) {
          ++SkippedObjects;
          restore();
          return;
        }
      }
    }
  } catch (...) {
    restore();
    throw;
  }
  restore();
}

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
  // A negative step numbers the cells the other way: the range runs from the smaller
  // quotient to the larger. Steps of 0 or NaN give a range that is not finite, which the
  // cell drawing refuses.
  const double x0 = minX / xStep, x1q = maxX / xStep, y0 = minY / yStep, y1q = maxY / yStep;
  TileRange[0] = std::floor(std::min(x0, x1q));
  TileRange[1] = std::floor(std::min(y0, y1q));
  TileRange[2] = std::ceil(std::max(x0, x1q));
  TileRange[3] = std::ceil(std::max(y0, y1q));
}

void Renderer::ClearPatternMask() {
  // The page's first pattern makes the bytes; later ones clear them.
  const std::size_t width = PixTarget.width(), height = PixTarget.height();
  if (AlphaMaskData.size() != width * height) {
    AlphaMaskData.assign(width * height, 0);
    AlphaMaskBuffer.attach(AlphaMaskData.empty() ? nullptr : AlphaMaskData.data(), unsigned(width),
                           unsigned(height), int(width));
  } else {
    std::fill(AlphaMaskData.begin(), AlphaMaskData.end(), std::uint8_t{0});
  }
}

void Renderer::BuildPatternMask(Rasterizer& rasterizer) {
  ClearPatternMask();
  AlphaMask.attach(&AlphaMaskBuffer);
  if (!AlphaMaskData.empty()) {
    using MaskPixels = agg::pixfmt_alpha_blend_gray<agg::blender_gray<agg::gray8>, agg::rendering_buffer, 1, 0>;
    MaskPixels pixels(AlphaMaskBuffer);
    agg::renderer_base<MaskPixels> base(pixels);
    Scanline scanline;
    agg::render_scanlines_aa_solid(rasterizer, scanline, base, agg::gray8(255, 255));
  }
  // A pending clip stays pending: DrawPatternType1 keeps it for after the cells, and the
  // painting operator applies it.
  PathOpen = false;
}

}  // namespace Velmora::Mosk::DAL::Rendering
