// Path construction, painting and clipping of the renderer.
//
// Paths are built in user space in CurrentPath. Painting maps them to device space through
// PathGeometry::DeviceSource (which drops vertices that are not finite and clamps the rest),
// strokes them there, intersects them with the clip polygons when a clip is active, and
// hands the result to a rasterizer whose clip box is the drawing area.
#include <algorithm>
#include <cmath>
#include <memory>

#include <agg_conv_dash.h>
#include <agg_conv_stroke.h>
#include <agg_renderer_scanline.h>
#include <agg_scanline_u.h>

#include "pdf/content/operator.h"
#include "pdf/content/operator_graphics.h"
#include "pdf/render/clipperadaptor.h"
#include "pdf/render/pathgeometry.h"
#include "pdf/render/renderer.h"
#include "pdf/typed/resources/colorspace.h"
#include "pdf/typed/resources/dictionarypatterntype2.h"
#include "pdf/typed/resources/streampatterntype1.h"

namespace Velmora::Mosk::DAL::Rendering {
namespace {

using namespace Sarn::Content;

constexpr const char* kStrokePath = "Velmora::Mosk::DAL::Rendering::Renderer::StrokePath";
constexpr const char* kFillPath = "Velmora::Mosk::DAL::Rendering::Renderer::FillPath";
constexpr const char* kStrokeAndFillPath = "Velmora::Mosk::DAL::Rendering::Renderer::StrokeAndFillPath";

bool Finite(std::initializer_list<double> values) {
  for (const double v : values)
    if (!std::isfinite(v)) return false;
  return true;
}

bool HasRoom(const PathStorage& path) { return path.total_vertices() < Limits::kMaxPathVertices; }

// The current point of a path: its last vertex, or after a closed subpath the point that
// subpath started at. False for an empty path.
bool CurrentPoint(const PathStorage& path, double& x, double& y, bool& afterClose) {
  const unsigned total = path.total_vertices();
  afterClose = false;
  if (total == 0) return false;
  unsigned cmd = path.vertex(total - 1, &x, &y);
  if (agg::is_vertex(cmd)) return true;
  afterClose = true;
  for (unsigned i = total; i-- > 0;) {
    cmd = path.vertex(i, &x, &y);
    if (agg::is_move_to(cmd)) return true;
  }
  return false;
}

bool IsPatternSpace(const Sarn::SwapablePtr<Sarn::ColorSpace>& space) {
  return space.IsNotNull() && space->FamilyCode == Sarn::ColorSpace::kPattern;
}

agg::line_cap_e CapOf(std::int32_t cap) {
  return cap == 1 ? agg::round_cap : cap == 2 ? agg::square_cap : agg::butt_cap;
}

agg::line_join_e JoinOf(std::int32_t cap, std::int32_t join) {
  // A miter join whose miter would reach beyond the miter limit is bevelled (AGG's plain
  // miter join would cut the miter off at the limit instead). A cap outside 0..2 keeps butt
  // caps and miter joins together.
  if (cap < 0 || cap > 2) return agg::miter_join_revert;
  return join == 1 ? agg::round_join : join == 2 ? agg::bevel_join : agg::miter_join_revert;
}


double CurveScale(const Renderer& r) {
  // Curves are flattened in user space to a third of a unit, or finer where the CTM
  // magnifies user units (a content scaled up from a unit square), so that the flattening
  // stays below a third of a device pixel; at most 10^4 times finer.
  const agg::trans_affine affine(r.State.CTM.a, r.State.CTM.b, r.State.CTM.c, r.State.CTM.d, 0, 0);
  const double scale = affine.scale();
  return 1.5 * (std::isfinite(scale) ? std::clamp(scale, 1.0, 1e4) : 1.0);
}

// A vertex source over `source` that moves every vertex to the grid of the clip polygons.
template <class VertexSource>
class SnappedSource {
 public:
  explicit SnappedSource(VertexSource& source) : source_(source) {}
  void rewind(unsigned pathId) { source_.rewind(pathId); }
  unsigned vertex(double* x, double* y) {
    const unsigned cmd = source_.vertex(x, y);
    if (agg::is_vertex(cmd)) {
      *x = ClipperAdaptor::Snap(*x);
      *y = ClipperAdaptor::Snap(*y);
    }
    return cmd;
  }

 private:
  VertexSource& source_;
};

// How a shape meets the clip on its way into the rasterizer.
enum class ClipWay { kNone, kBox, kPolygons };

// Puts `shape` (device space) into `rasterizer`, through the clip polygons or onto their grid.
template <class VertexSource>
void AddClipped(Renderer& r, VertexSource& shape, Rasterizer& rasterizer, ClipWay way, bool nonZero) {
  if (way == ClipWay::kPolygons) {
    PathStorage clipped;
    ClipperAdaptor::Intersect(ClipperAdaptor::ToPolygons(shape), nonZero,
                              ClipperAdaptor::ToPolygons(*r.State.ClipPath), clipped);
    rasterizer.add_path(clipped);
  } else if (way == ClipWay::kBox) {
    SnappedSource<VertexSource> snapped(shape);
    rasterizer.add_path(snapped);
  } else {
    rasterizer.add_path(shape);
  }
}

// Puts the fill area or the stroke outline of a user-space path into an empty rasterizer,
// device space and clipped. A clip that is one axis-aligned rectangle (the page, a form's
// box, a table cell) becomes the rasterizer's clip box instead of a polygon intersection:
// the area within the box is the same, and the shape's vertices are moved to the grid that
// the intersection would have put them on.
void AddShape(Renderer& r, PathStorage& path, Rasterizer& rasterizer, bool stroke, bool nonZero) {
  double box[4] = {r.DeviceBox[0], r.DeviceBox[1], r.DeviceBox[2], r.DeviceBox[3]};
  ClipWay way = ClipWay::kNone;
  if (r.State.ClipActive) {
    double rectangle[4];
    if (ClipperAdaptor::AsRectangle(*r.State.ClipPath, rectangle)) {
      box[0] = std::max(box[0], rectangle[0]);
      box[1] = std::max(box[1], rectangle[1]);
      box[2] = std::min(box[2], rectangle[2]);
      box[3] = std::min(box[3], rectangle[3]);
      way = ClipWay::kBox;
    } else {
      way = ClipWay::kPolygons;
    }
    if (!(box[0] < box[2] && box[1] < box[3]) || r.State.ClipPath->total_vertices() == 0) {
      rasterizer.reset();
      return;  // everything is clipped away
    }
  }
  // Setting the clip box also empties the rasterizer.
  rasterizer.clip_box(box[0], box[1], box[2], box[3]);
  PathGeometry::DeviceSource<PathStorage> fillSource(path, r.State.CTM);
  if (!stroke) {
    AddClipped(r, fillSource, rasterizer, way, nonZero);
    return;
  }
  // Dashes are cut in user space, before the transform.
  PathStorage device;
  const auto pairs = PathGeometry::DashPairs(r.State.DashArray);
  const bool dashed = !pairs.empty() && PathGeometry::DashCountBounded(pairs, PathGeometry::Length(path));
  if (dashed) {
    agg::conv_dash<PathStorage> dash(path);
    for (const auto& [on, off] : pairs) dash.add_dash(on, off);
    dash.dash_start(PathGeometry::DashStart(pairs, r.State.DashPhase));
    PathGeometry::DeviceSource<agg::conv_dash<PathStorage>> dashSource(dash, r.State.CTM);
    device.concat_path(dashSource);
  } else {
    device.concat_path(fillSource);
  }
  const double boxWidth = r.DeviceBox[2] - r.DeviceBox[0], boxHeight = r.DeviceBox[3] - r.DeviceBox[1];
  const double maxWidth = std::min(4 * std::hypot(boxWidth, boxHeight) + 64, Limits::kMaxDeviceCoordinate);
  agg::conv_stroke<PathStorage> outline(device);
  outline.width(PathGeometry::DeviceLineWidth(r.State.LineWidth, r.State.CTM, r.Options.ThinLineWidening, r.ScaleX,
                                              r.ScaleY, maxWidth));
  outline.line_cap(CapOf(r.State.LineCap));
  outline.line_join(JoinOf(r.State.LineCap, r.State.LineJoin));
  outline.miter_limit(std::isfinite(r.State.MiterLimit) ? r.State.MiterLimit : 10.0);
  PathGeometry::ClampedSource<agg::conv_stroke<PathStorage>> clamped(outline);
  AddClipped(r, clamped, rasterizer, way, true);
}

void PaintRasterized(Renderer& r, bool stroke, Rasterizer& rasterizer) {
  Renderer::OpacityScope opacity(r, stroke ? r.State.StrokeAlpha : r.State.FillAlpha);
  const auto& space = stroke ? r.State.StrokeColorSpace : r.State.FillColorSpace;
  if (IsPatternSpace(space)) {
    const auto tiling = stroke ? r.State.StrokeTilingPattern : r.State.FillTilingPattern;
    const auto shading = stroke ? r.State.StrokeShadingPattern : r.State.FillShadingPattern;
    if (tiling.IsNotNull()) {
      r.DrawPatternType1(tiling, space);
    } else if (shading.IsNotNull()) {
      const Matrix saved = r.State.CTM;
      r.State.CTM = shading->Matrix * r.BaseMatrix;
      try {
        r.DrawShading(rasterizer, shading->Shading);
      } catch (...) {
        r.State.CTM = saved;
        throw;
      }
      r.State.CTM = saved;
    }
    return;
  }
  r.WithPipeline(stroke ? kStrokePath : kFillPath, [&](auto& pipeline) {
    Scanline scanline;
    agg::render_scanlines(rasterizer, scanline, stroke ? pipeline.StrokeRenderer : pipeline.FillRenderer);
  });
}

}  // namespace

// ---- path construction ----

void Renderer::OnPathOperator(const Sarn::Content::Operator& op) {
  const std::int32_t id = op.GetId();
  const auto begin = [this] {
    if (!PathOpen) {
      CurrentPath.remove_all();
      PathOpen = true;
    }
  };
  // After h the next segment starts a new subpath at the closed subpath's first point.
  const auto startPoint = [this](double& x, double& y) {
    bool afterClose = false;
    if (!CurrentPoint(CurrentPath, x, y, afterClose)) return false;
    if (afterClose && HasRoom(CurrentPath)) CurrentPath.move_to(x, y);
    return true;
  };
  switch (id) {
    case kOperator_m: {
      const auto& m = static_cast<const Operator_m&>(op);
      if (ClipPending || InTextObject || !Finite({m.x, m.y})) return;
      begin();
      if (HasRoom(CurrentPath)) CurrentPath.move_to(m.x, m.y);
      return;
    }
    case kOperator_re: {
      const auto& r = static_cast<const Operator_re&>(op);
      if (ClipPending || InTextObject) return;
      const double x2 = r.x + r.width, y2 = r.y + r.height;
      if (!Finite({r.x, r.y, x2, y2})) return;
      begin();
      if (CurrentPath.total_vertices() + 5 > Limits::kMaxPathVertices) return;
      CurrentPath.move_to(r.x, r.y);
      CurrentPath.line_to(x2, r.y);
      CurrentPath.line_to(x2, y2);
      CurrentPath.line_to(r.x, y2);
      CurrentPath.close_polygon();
      return;
    }
    case kOperator_h:
      if (PathOpen) CurrentPath.close_polygon();
      return;
    default:
      break;
  }
  if (!PathOpen) return;
  double x0, y0;
  switch (id) {
    case kOperator_l: {
      const auto& l = static_cast<const Operator_l&>(op);
      if (!Finite({l.x, l.y}) || !startPoint(x0, y0)) return;
      if (HasRoom(CurrentPath)) CurrentPath.line_to(l.x, l.y);
      return;
    }
    case kOperator_c: {
      const auto& c = static_cast<const Operator_c&>(op);
      if (!Finite({c.x1, c.y1, c.x2, c.y2, c.x3, c.y3}) || !startPoint(x0, y0)) return;
      PathGeometry::AppendCurve(CurrentPath, x0, y0, c.x1, c.y1, c.x2, c.y2, c.x3, c.y3, CurveScale(*this));
      return;
    }
    case kOperator_v: {
      const auto& v = static_cast<const Operator_v&>(op);
      if (!Finite({v.x2, v.y2, v.x3, v.y3}) || !startPoint(x0, y0)) return;
      PathGeometry::AppendCurve(CurrentPath, x0, y0, x0, y0, v.x2, v.y2, v.x3, v.y3, CurveScale(*this));
      return;
    }
    case kOperator_y: {
      const auto& y = static_cast<const Operator_y&>(op);
      if (!Finite({y.x1, y.y1, y.x3, y.y3}) || !startPoint(x0, y0)) return;
      PathGeometry::AppendCurve(CurrentPath, x0, y0, y.x1, y.y1, y.x3, y.y3, y.x3, y.y3, CurveScale(*this));
      return;
    }
    default:
      return;
  }
}

// ---- painting and clipping operators ----

void Renderer::OnClip(const Sarn::Content::Operator& op) {
  if (!PathOpen) return;
  PathOpen = false;
  ClipPending = true;
  ClipFillRule = op.GetId() == kOperator_W_star ? 1 : 0;
}

void Renderer::OnPaint(const Sarn::Content::Operator& op, bool noPaint) {
  if (!PathOpen && !ClipPending) return;
  const std::int32_t id = op.GetId();
  const bool closeFirst = id == kOperator_s || id == kOperator_f || id == kOperator_b ||
                          id == kOperator_b_star;
  if (closeFirst) CurrentPath.close_polygon();
  CurrentPath.end_poly(agg::path_flags_none);
  // The path is discarded however painting ends.
  struct Discard {
    Renderer& r;
    ~Discard() {
      r.CurrentPath.remove_all();
      r.PathOpen = false;
      r.ClipPending = false;
    }
  } discard{*this};
  if (noPaint) return;
  switch (id) {
    case kOperator_S:
    case kOperator_s:
      StrokePath();
      break;
    case kOperator_f:  // F is read as f
      FillPath(true);
      break;
    case kOperator_f_star:
      FillPath(false);
      break;
    case kOperator_B:
    case kOperator_b:
      StrokeAndFillPath(true);
      break;
    case kOperator_B_star:
    case kOperator_b_star:
      StrokeAndFillPath(false);
      break;
    default:
      break;
  }
  if (ClipPending) ApplyClip(CurrentPath, ClipFillRule);
}

// ---- painting ----

void Renderer::RasterizePath(PathStorage& path, Rasterizer& rasterizer, bool stroke, bool nonZero) {
  const auto& space = stroke ? State.StrokeColorSpace : State.FillColorSpace;
  const auto& tiling = stroke ? State.StrokeTilingPattern : State.FillTilingPattern;
  if (IsPatternSpace(space) && tiling.IsNotNull() && !DrawingPatternCells) {
    // The shape becomes the mask through which the pattern's cells are drawn.
    Rasterizer shape;
    shape.clip_box(DeviceBox[0], DeviceBox[1], DeviceBox[2], DeviceBox[3]);
    shape.filling_rule(stroke || nonZero ? agg::fill_non_zero : agg::fill_even_odd);
    AddShape(*this, path, shape, stroke, nonZero);
    const Matrix patternMatrix = tiling->Matrix * BaseMatrix;
    if (shape.rewind_scanlines() && !patternMatrix.IsSingular() && patternMatrix.IsFinite()) {
      try {
        ComputeTileRange(shape.min_x(), shape.min_y(), shape.max_x(), shape.max_y(), patternMatrix.Inverted(),
                         tiling->XStep, tiling->YStep);
      } catch (const Error&) {
        std::fill(std::begin(TileRange), std::end(TileRange), 0.0);
      }
    } else {
      std::fill(std::begin(TileRange), std::end(TileRange), 0.0);
    }
    BuildPatternMask(shape);
    return;
  }
  rasterizer.reset();
  AddShape(*this, path, rasterizer, stroke, nonZero);
}

void Renderer::StrokePath() {
  WithPipeline(kStrokePath, [](auto&) {});
  StrokeRasterizer.filling_rule(agg::fill_non_zero);
  RasterizePath(CurrentPath, StrokeRasterizer, true, true);
  PaintRasterized(*this, true, StrokeRasterizer);
}

void Renderer::FillPath(bool nonZero) {
  WithPipeline(kFillPath, [](auto&) {});
  FillRasterizer.filling_rule(nonZero ? agg::fill_non_zero : agg::fill_even_odd);
  RasterizePath(CurrentPath, FillRasterizer, false, nonZero);
  PaintRasterized(*this, false, FillRasterizer);
}

void Renderer::StrokeAndFillPath(bool nonZero) {
  WithPipeline(kStrokeAndFillPath, [](auto&) {});
  if (IsPatternSpace(State.FillColorSpace) || IsPatternSpace(State.StrokeColorSpace)) {
    FillPath(nonZero);
    StrokePath();
    return;
  }
  WithPipeline(kStrokeAndFillPath, [&](auto& pipeline) {
    Rasterizer both;
    both.clip_box(DeviceBox[0], DeviceBox[1], DeviceBox[2], DeviceBox[3]);
    Scanline scanline;
    both.filling_rule(nonZero ? agg::fill_non_zero : agg::fill_even_odd);
    AddShape(*this, CurrentPath, both, false, nonZero);
    {
      OpacityScope opacity(*this, State.FillAlpha);
      agg::render_scanlines(both, scanline, pipeline.FillRenderer);
    }
    both.reset();
    both.filling_rule(agg::fill_non_zero);
    AddShape(*this, CurrentPath, both, true, true);
    OpacityScope opacity(*this, State.StrokeAlpha);
    agg::render_scanlines(both, scanline, pipeline.StrokeRenderer);
  });
}

// ---- the clip ----

void Renderer::ApplyClip(PathStorage& path, std::int32_t rule) {
  if (!Options.Clipping) return;
  PathGeometry::DeviceSource<PathStorage> device(path, State.CTM);
  auto clipped = std::make_shared<ClipPolygons>();
  // Two rectangles meet in a rectangle, on the grid the polygon intersection works on.
  double current[4], added[4];
  PathStorage snapped;
  if (ClipperAdaptor::AsRectangle(*State.ClipPath, current)) {
    SnappedSource<PathGeometry::DeviceSource<PathStorage>> onGrid(device);
    snapped.concat_path(onGrid);
  }
  if (snapped.total_vertices() != 0 && ClipperAdaptor::AsRectangle(snapped, added)) {
    const double x1 = std::max(current[0], added[0]), y1 = std::max(current[1], added[1]);
    const double x2 = std::min(current[2], added[2]), y2 = std::min(current[3], added[3]);
    if (x1 < x2 && y1 < y2) {
      clipped->move_to(x1, y1);
      clipped->line_to(x2, y1);
      clipped->line_to(x2, y2);
      clipped->line_to(x1, y2);
      clipped->close_polygon();
    }
  } else {
    ClipperAdaptor::Intersect(ClipperAdaptor::ToPolygons(device), rule == 0,
                              ClipperAdaptor::ToPolygons(*State.ClipPath), *clipped);
  }
  State.ClipPath = std::move(clipped);
  State.ClipActive = true;
}

}  // namespace Velmora::Mosk::DAL::Rendering
