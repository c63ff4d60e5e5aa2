// The shape builder of the PDF page drawer: what a painted path is to the conversion. In the
// page's first drawing it gathers the statistics by which the writers choose between vector
// shapes and a background picture; with UseZOrder it records opaque fills as masks over the
// text drawn before them; for a writer that redraws vector graphics it turns strokes into
// segments and fills into polygons, holes bridged into their outer contour and islands inside
// holes chained into the hole around them.
#include <agg_conv_transform.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <optional>
#include <utility>
#include <vector>

#include "engine/base/geometry.h"
#include "engine/document/pdfdocument.h"
#include "engine/input/graphicsstate.h"
#include "engine/input/pdfdraw.h"
#include "engine/input/pdfpage.h"
#include "engine/limits.h"
#include "pdf/render/clipperadaptor.h"

namespace Velmora::Tolk::PDF {

namespace {

using Mosk::DAL::Rendering::ClipperAdaptor;

// Truncation toward zero into 32 bits, held inside the range; NaN gives 0.
std::int32_t ShapeTrunc(double value) {
  // NaN is the one value unequal to itself. It has to leave before the cast, because converting
  // NaN or an out-of-range double to an integer is undefined.
  if (!(value == value)) return 0;
  // Both ends are tested before the cast, so 3e9 becomes 2147483647 instead of undefined
  // behaviour. Coordinates pushed far off the page by a matrix therefore stay ordered at the
  // limits.
  if (value >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  if (value <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(value);
}

double ShapeDistance(const Point& a, const Point& b) { return std::hypot(a.x - b.x, a.y - b.y); }

Point ShapeAt(const Draw::PathPoint& p) { return {p.x, p.y}; }

// One run of points ending at a contour end or at the last point, with its extent.
struct ShapeContour {
  std::vector<Draw::PathPoint> points;
  double left = 0, top = 0, right = 0, bottom = 0;

  // The extent is seeded from the first point, so the contour must hold at least one.
  // ShapeContours keeps to this by adding a point before it measures.
  void Measure() {
    left = right = points.front().x;
    top = bottom = points.front().y;
    for (const Draw::PathPoint& p : points) {
      left = std::min(left, p.x);
      right = std::max(right, p.x);
      top = std::min(top, p.y);
      bottom = std::max(bottom, p.y);
    }
  }
  std::vector<Point> Vertices() const {
    std::vector<Point> v;
    v.reserve(points.size());
    for (const Draw::PathPoint& p : points) v.push_back(ShapeAt(p));
    return v;
  }
};

// The cut is made after a point whose flag is above 128 or after the last point. A subpath start
// by itself does not cut, so an unclosed run and the run after it land in one contour. An empty
// list gives no contours.
std::vector<ShapeContour> ShapeContours(const std::vector<Draw::PathPoint>& points) {
  std::vector<ShapeContour> contours;
  ShapeContour current;
  for (std::size_t i = 0; i < points.size(); ++i) {
    current.points.push_back(points[i]);
    if (points[i].flag > 128 || i + 1 == points.size()) {
      current.Measure();
      contours.push_back(std::move(current));
      current = ShapeContour();
    }
  }
  return contours;
}

// The nearest pair of a vertex of `from` and a vertex of `to`, the vertices of `from` that
// `leftOut` names passed over: their indices, or nothing when no pair is left.
template <class LeftOut>
std::optional<std::pair<std::size_t, std::size_t>> ShapeNearestVertexPair(const std::vector<Point>& from,
                                                                          const std::vector<Point>& to,
                                                                          LeftOut leftOut) {
  // A negative best means that no pair has been seen. The strict comparison below keeps the first
  // of equally near pairs, that is the lowest index in `from`, then the lowest in `to`, so the
  // choice is repeatable.
  double best = -1;
  std::pair<std::size_t, std::size_t> pick{0, 0};
  for (std::size_t r = 0; r < from.size(); ++r) {
    if (leftOut(r)) continue;
    for (std::size_t k = 0; k < to.size(); ++k) {
      const double d = ShapeDistance(from[r], to[k]);
      if (best < 0 || d < best) {
        best = d;
        pick = {r, k};
      }
    }
  }
  // Reached with nothing found when either list is empty or when leftOut passes over the whole of
  // `from`. FillShapes then gives up merging the group.
  if (best < 0) return std::nullopt;
  return pick;
}

// Pair tests a path may cost in the statistics and in the merging of holes: as many as one
// contour of Limits::kMaxPathPoints points costs.
constexpr std::uint64_t kShapePairBudget =
    static_cast<std::uint64_t>(Limits::kMaxPathPoints) * Limits::kMaxPathPoints / 2;

}  // namespace

// The square root of the absolute determinant is the mean scale of the matrix, unaffected by
// rotation or mirroring. Scaling by 2 across and 8 down with a line width of 1 gives sqrt(16) = 4.
// SegmentWidth gives the width for one direction where such uneven scaling matters.
double Draw::StrokeWidth() const {
  const agg::trans_affine& m = state->ctm;
  return std::sqrt(std::fabs(m.sx * m.sy - m.shy * m.shx)) * state->lineWidth;
}

// Gives the path in page units, with a close command folded into the flag of the last point
// instead of a point of its own. The start is not repeated, so readers of the list must draw the
// closing edge themselves.
void Draw::MappedPathPoints(std::vector<PathPoint>& points) const {
  points.clear();
  bool nextStarts = false;
  for (unsigned i = 0; i < path.total_vertices(); ++i) {
    double x = 0, y = 0;
    const unsigned command = path.vertex(i, &x, &y);
    if (agg::is_end_poly(command)) {
      // A subpath of one point keeps its start flag when closed. Overwriting it would lose the
      // place where the subpath begins.
      if ((command & agg::path_flags_close) && !points.empty() && points.back().flag != kSubpathStart) {
        points.back().flag = kContourEnd;
      }
      continue;
    }
    if (!agg::is_vertex(command)) continue;
    state->ctm.transform(&x, &y);
    if (!std::isfinite(x) || !std::isfinite(y)) {
      // Dropped with its segment: the next point starts a new subpath.
      nextStarts = true;
      continue;
    }
    const std::uint8_t flag = agg::is_move_to(command) || nextStarts ? kSubpathStart : kFurtherPoint;
    nextStarts = false;
    points.push_back({x, y, flag});
  }
}

// Intersects the filled path with the clipping path and returns the resulting outlines, each
// ending in a contour end. The path is mapped through the matrix first, while the clipping path is
// taken as it stands, so it must already be in page units.
void Draw::ClippedFillPoints(std::vector<PathPoint>& points) const {
  points.clear();
  agg::path_storage& source = const_cast<agg::path_storage&>(path);
  agg::conv_transform<agg::path_storage> mapped(source, state->ctm);
  const ClipperLib::Paths fill = ClipperAdaptor::ToPolygons(mapped);
  const ClipperLib::Paths clip = ClipperAdaptor::ToPolygons(state->clipPath);
  // An empty fill or an empty clip leaves the list empty, and PaintPath then stops at its test for
  // two points.
  if (fill.empty() || clip.empty()) return;
  ClipperLib::Clipper clipper;
  // The clip is the subject and the fill the clip operand. Intersection is symmetric, but the two
  // fill rules passed to Execute are not: the first belongs to the subject, so it comes from
  // clipSet, and the second comes from fillRule. Swapping the operands means swapping the rules
  // too.
  clipper.AddPaths(clip, ClipperLib::ptSubject, true);
  clipper.AddPaths(fill, ClipperLib::ptClip, true);
  ClipperLib::Paths result;
  clipper.Execute(ClipperLib::ctIntersection, result,
                  state->clipSet == 1 ? ClipperLib::pftNonZero : ClipperLib::pftEvenOdd,
                  fillRule == 1 ? ClipperLib::pftNonZero : ClipperLib::pftEvenOdd);
  for (const ClipperLib::Path& polygon : result) {
    for (std::size_t i = 0; i < polygon.size(); ++i) {
      // A polygon's end is marked when the next one begins, and the final polygon is marked after
      // the loop. Without these marks ShapeContours would run neighbouring polygons together.
      if (i == 0 && !points.empty() && points.back().flag != kSubpathStart) points.back().flag = kContourEnd;
      points.push_back({static_cast<double>(polygon[i].X) / ClipperAdaptor::kScale,
                        static_cast<double>(polygon[i].Y) / ClipperAdaptor::kScale,
                        i == 0 ? kSubpathStart : kFurtherPoint});
    }
  }
  if (!points.empty()) points.back().flag = kContourEnd;
}

// Finds the painted width of one segment under a matrix that may scale unevenly. p0 and p1 are its
// ends before the matrix, q0 and q1 the same ends after it. A point one line width off p0, at
// right angles, is mapped, and its distance from the mapped segment is the width.
std::int32_t Draw::SegmentWidth(const Point& p0, const Point& p1, const Point& q0, const Point& q1) const {
  const double lw = state->lineWidth;
  // Held inside the range of float before narrowing, since converting a double beyond that range
  // is undefined.
  const auto single = [](double v) { return static_cast<float>(std::clamp(v, -3.0e38, 3.0e38)); };
  const float d = std::hypot(single(p1.x - p0.x), single(p1.y - p0.y));
  // Written as a negated comparison so that NaN is caught along with a segment of almost no
  // length, which has no direction and would divide by zero. The -1 makes StrokeShapes fall back
  // on the width of the whole path.
  if (!(d >= 1e-10f)) return -1;
  const double dy = p1.y - p0.y;
  // The offset is perpendicular for either sign of dy. From (0,0) to (3,4) with line width 1, d is
  // 5 and the offset point is (0.8, -0.6), at distance 1 from the segment.
  double x = p0.x + std::fabs(dy) * lw / d;
  double y = dy >= 0 ? p0.y - (p1.x - p0.x) * lw / d : p0.y + (p1.x - p0.x) * lw / d;
  state->ctm.transform(&x, &y);
  Point foot;
  ProjectPointOnSegment(pdfDocument->GetOptions().GetVectGrAccuracy(), q0, q1, Point{x, y}, foot);
  const double t = ShapeDistance(Point{x, y}, foot);
  // Converts page units to EMU at 12700 each, adding half a unit to widths above 2. A distance of
  // 2 gives 25400, while a distance of 6 gives 6.5 * 12700 = 82550.
  return ShapeTrunc((t > 2 ? t + 0.5 : t) * 12700);
}

// Records go in at the front, so the list runs from newest to oldest. firstShape is set when the
// list was empty and so stays on the oldest record, from which a reader can walk towards the front
// in creation order. Inserting into a std::list does not invalidate it.
void Draw::AddShape(const Shape& shape) {
  std::list<Shape>& list = *pdfPage->shapes;
  const bool first = list.empty();
  list.push_front(shape);
  if (first) pdfPage->firstShape = Iterator<std::list<Shape>>(pdfPage->shapes, list.begin());
}

// Takes one painted path through shared steps: collect its points and padded extent, count them,
// and reject what misses the clip. The path then goes one way: a z-order mask if zOrderMask is
// set, else statistics if collecting, else polygons for a fill or segments for a stroke. The order
// of these tests matters when both flags are set.
void Draw::PaintPath(std::uint32_t colour, bool isFill, bool zOrderMask, std::int32_t operatorIndex,
                     bool countPoints, bool collecting) {
  if (!pdfPage) return;
  Page& target = *pdfPage;
  // Set before the tests below, so a path that is later clipped away or too short still counts as
  // one on the page.
  target.hasPaths = true;
  if (zOrderMask && !isFill) return;
  const bool plainStroke = !isFill && !collecting && !zOrderMask;
  const LineSuppression* suppression = nullptr;
  if (plainStroke) {
    // This search only finds out whether the operator has a line to suppress, which spares the
    // per-point test otherwise. One operator may have several entries, so the point loop goes
    // through the list again.
    for (const LineSuppression& entry : target.lineSuppressions) {
      if (entry.operatorIndex == operatorIndex && (entry.x >= 0 || entry.y >= 0)) {
        suppression = &entry;
        break;
      }
    }
  }
  const double w = StrokeWidth();
  const std::int32_t widthEMU = ShapeTrunc(w * 12700);
  // -999 stands for an extent not yet set. Below, the minimum tests for it explicitly, while the
  // maximum simply grows from it.
  std::int32_t pathMinX = -999, pathMinY = -999, pathMaxX = -999, pathMaxY = -999;
  // Widens the extent by the stroke width and 3 units when a point falls outside it. With w = 1 a
  // first x of 100 gives 96 to 104; a following 98 changes nothing, and a following 95 moves the
  // left side to 91.
  const auto extend = [&](double x, double y) {
    if (x > pathMaxX) pathMaxX = ShapeTrunc(x + w + 3);
    if (y > pathMaxY) pathMaxY = ShapeTrunc(y + w + 3);
    if (x < pathMinX || pathMinX == -999) pathMinX = ShapeTrunc(x - 3 - w);
    if (y < pathMinY || pathMinY == -999) pathMinY = ShapeTrunc(y - 3 - w);
  };

  std::vector<PathPoint> points;
  std::vector<std::int32_t> widths;
  if (isFill) {
    std::vector<PathPoint> collected;
    ClippedFillPoints(collected);
    // The extent is taken from the full outline, before points are thinned out, so dropping points
    // cannot shrink it.
    for (const PathPoint& p : collected) extend(p.x, p.y);
    // A mask outline with many points is reduced to the first and last point of each contour. Six
    // clipped rectangles of 4 points make 24, which become 12 and can still pass the limits for
    // masks; a single contour of 40 becomes 2 and is rejected for having fewer than 4.
    const bool thin = zOrderMask && collected.size() >= 21 && collected.size() % 2 == 0;
    for (std::size_t i = 0; i < collected.size(); ++i) {
      const PathPoint& p = collected[i];
      // Starts and contour ends are kept however close they lie, because ShapeContours cuts at the
      // ends. The distance is measured to the collected point just before, whether or not that one
      // was kept.
      if (p.flag == kFurtherPoint) {
        if (thin) continue;
        if (i > 0 && ShapeDistance(ShapeAt(p), ShapeAt(collected[i - 1])) < 0.1) continue;
      }
      points.push_back(p);
    }
  } else {
    // The path's own vertices, mapped one by one below.
    std::vector<PathPoint> user;
    for (unsigned i = 0; i < path.total_vertices(); ++i) {
      double x = 0, y = 0;
      const unsigned command = path.vertex(i, &x, &y);
      if (agg::is_end_poly(command)) {
        if ((command & agg::path_flags_close) && !user.empty() && user.back().flag != kSubpathStart) {
          user.back().flag = kContourEnd;
        }
        continue;
      }
      if (!agg::is_vertex(command)) continue;
      user.push_back({x, y, agg::is_move_to(command) ? kSubpathStart : kFurtherPoint});
    }
    // Runs parallel to points: kept[j] is points[j] before the matrix, which SegmentWidth needs.
    // For plain strokes widths runs parallel as well, so a point that is skipped must be left out
    // of all three.
    std::vector<Point> kept;
    bool nextStarts = false;
    std::size_t start = 0;
    for (const PathPoint& u : user) {
      double x = u.x, y = u.y;
      state->ctm.transform(&x, &y);
      bool drop = !std::isfinite(x) || !std::isfinite(y);
      if (!drop && suppression) {
        for (const LineSuppression& entry : target.lineSuppressions) {
          if (entry.operatorIndex != operatorIndex) continue;
          // A point within 2 units of a suppressed line is dropped. For a vertical line at x = 100
          // a point at 101.5 goes and one at 102 stays.
          if ((entry.x >= 0 && std::fabs(x - entry.x) < 2) || (entry.y >= 0 && std::fabs(y - entry.y) < 2)) {
            drop = true;
            break;
          }
        }
      }
      if (drop) {
        nextStarts = true;
        continue;
      }
      std::uint8_t flag = u.flag;
      // After a dropped point a new subpath begins, so no segment is drawn across the gap. This
      // overrides a contour end as well, in which case no closing edge is drawn.
      if (nextStarts || points.empty()) flag = kSubpathStart;
      // Measured to the last point kept, so a curve in tiny steps still gains a point once it has
      // moved 0.2. Starts and contour ends are exempt.
      if (flag == kFurtherPoint && !points.empty() &&
          ShapeDistance(Point{x, y}, ShapeAt(points.back())) < 0.2) {
        continue;
      }
      nextStarts = false;
      if (flag == kSubpathStart) start = points.size();
      points.push_back({x, y, flag});
      kept.push_back({u.x, u.y});
      extend(x, y);
      if (!plainStroke) continue;
      widths.push_back(-1);
      const std::size_t j = points.size() - 1;
      // widths[j] belongs to the segment that leaves point j, so it can be filled in only when the
      // following point is known. Until then it holds -1, which stands for the width of the whole
      // path.
      if (j > 0 && flag != kSubpathStart) {
        widths[j - 1] = SegmentWidth(kept[j - 1], kept[j], ShapeAt(points[j - 1]), ShapeAt(points[j]));
      }
      // The closing edge leaves the contour end, so its width is stored there. When the end
      // already lies on the start there is no real edge to measure and -1 remains.
      if (flag == kContourEnd && ShapeDistance(ShapeAt(points[j]), ShapeAt(points[start])) > 0.01) {
        widths[j] = SegmentWidth(kept[j], kept[start], ShapeAt(points[j]), ShapeAt(points[start]));
      }
    }
  }
  const std::size_t n = points.size();
  if (n < 2) return;
  if (countPoints) {
    // The sum is formed in 64 bits and held at INT32_MAX, so a huge page cannot wrap the count to
    // a negative number.
    target.pathPointCount = static_cast<std::int32_t>(std::min<std::int64_t>(
        std::int64_t{target.pathPointCount} + static_cast<std::int64_t>(n), INT32_MAX));
  }
  if (zOrderMask && (n < 4 || n > 35)) return;
  // Placed after the counting, so strokes that are left out still show in the point count. Fills
  // and the collecting pass go on.
  if (leaveOutPaths && !isFill && !collecting) return;

  double clip[4];
  ClipExtent(clip);
  const double clipMinX = clip[0], clipMinY = clip[1], clipMaxX = clip[2], clipMaxY = clip[3];
  const Point clipCorners[4] = {
      {clipMinX, clipMaxY}, {clipMaxX, clipMaxY}, {clipMaxX, clipMinY}, {clipMinX, clipMinY}};
  // Rejects a path whose padded extent ends before 1 in both directions. One that does so in a
  // single direction is left to the clip test that follows.
  if (pathMaxX < 1 && pathMaxY < 1) return;
  // The two rectangles are passed in different orders: the path as top, bottom, left, right, the
  // clip as top, left, bottom, right.
  if (!RectsIntersect(pathMinY, pathMaxY, pathMinX, pathMaxX, ShapeTrunc(clipMinY), ShapeTrunc(clipMinX),
                      ShapeTrunc(clipMaxY), ShapeTrunc(clipMaxX))) {
    return;
  }

  if (zOrderMask) {
    ZOrderMask(points, clipCorners, widthEMU, colour, operatorIndex);
    return;
  }
  if (collecting) {
    // The right and bottom are held to at least 0 before the clip limits them, and the left and
    // top are raised to the clip. These bounds then widen the page's image rectangle, in which a
    // negative left or top means not yet set.
    const std::int32_t x1 = ShapeTrunc(std::min<double>(std::max(pathMaxX, 0), clipMaxX));
    const std::int32_t y1 = ShapeTrunc(std::min<double>(std::max(pathMaxY, 0), clipMaxY));
    const std::int32_t x0 = ShapeTrunc(std::max<double>(pathMinX, clipMinX));
    const std::int32_t y0 = ShapeTrunc(std::max<double>(pathMinY, clipMinY));
    if (target.imageRight < x1) target.imageRight = x1;
    if (target.imageBottom < y1) target.imageBottom = y1;
    if (target.imageLeft < 0 || target.imageLeft > x0) target.imageLeft = x0;
    if (target.imageTop < 0 || target.imageTop > y0) target.imageTop = y0;
    // The region keeps the path's own padded left and top, while its right and bottom are cut to
    // the clip. The test skips extents that this cut has turned inside out.
    if (pdfDocument->GetOptions().GetSplitBkgrImage() && pathMinX <= x1 && pathMinY <= y1) {
      AddBackgroundRegion(pathMinX, pathMinY, x1, y1, operatorCount);
    }
    if (pathMinX == x1 && pathMinY == y1) target.hasBackgroundGraphics = true;
    if (countPathPoints) {
      target.pathPointCount = static_cast<std::int32_t>(std::min<std::int64_t>(
          std::int64_t{target.pathPointCount} + static_cast<std::int64_t>(n), INT32_MAX));
    }
    // The statistics can do no more than set hasBackgroundGraphics, so once it is set the costly
    // edge tests are skipped.
    if (isFill && !target.hasBackgroundGraphics) FillStatistics(points);
    return;
  }
  if (isFill) {
    FillShapes(points, widthEMU, colour);
  } else {
    StrokeShapes(points, widths, widthEMU, colour, operatorIndex);
  }
}

// Records a fill as a mask if it is simple, large enough and nearly fills its own bounding box.
// Coverage is estimated on a grid and counts just what also lies inside the corners of the clip
// extent.
void Draw::ZOrderMask(const std::vector<PathPoint>& points, const Point (&clipCorners)[4],
                      std::int32_t widthEMU, std::uint32_t colour, std::int32_t operatorIndex) {
  const std::size_t n = points.size();
  std::int32_t left = ShapeTrunc(points[0].x), right = left, top = ShapeTrunc(points[0].y), bottom = top;
  for (const PathPoint& p : points) {
    left = std::min(left, ShapeTrunc(p.x));
    right = std::max(right, ShapeTrunc(p.x));
    top = std::min(top, ShapeTrunc(p.y));
    bottom = std::max(bottom, ShapeTrunc(p.y));
  }
  // Subtracted as doubles, because extents held at the 32-bit limits would overflow an integer
  // difference.
  const double width = static_cast<double>(right) - left, height = static_cast<double>(bottom) - top;
  // The order must be at least 1, since 0 in firstMaskOrder means that the page has no mask yet.
  if (n > 20 || width < 13 || height < 13 || operatorIndex < 1) return;
  std::vector<Point> outline;
  outline.reserve(n);
  for (const PathPoint& p : points) outline.push_back(ShapeAt(p));
  int inside = 0;
  for (int k = 1; k <= 9; ++k) {
    for (int l = 1; l <= 9; ++l) {
      // The samples sit at 10 to 90 percent of the extent: for 100 to 200 they are 110, 120 and so
      // on to 190. At least 65 of the 81 must be inside, about 80 percent. A right triangle
      // reaches about 45 even with its diagonal counted, and is refused.
      const Point sample{left + 0.1 * k * width, top + 0.1 * l * height};
      if (PointInPolygon(sample, outline.data(), static_cast<std::int32_t>(n), 2, true) != 0 &&
          PointInPolygon(sample, clipCorners, 4, 2, true) != 0) {
        ++inside;
      }
    }
  }
  if (inside < 65) return;
  Page& target = *pdfPage;
  if (operatorIndex > target.lastMaskOrder) target.lastMaskOrder = operatorIndex;
  if (target.firstMaskOrder == 0 || target.firstMaskOrder > operatorIndex)
    target.firstMaskOrder = operatorIndex;
  Shape mask;
  mask.x0 = left;
  mask.x1 = right;
  mask.y0 = top;
  mask.y1 = bottom;
  mask.width = widthEMU;
  mask.kind = Shape::kSegment;
  mask.colour = ReorderColour(colour);
  mask.order = operatorIndex;
  // Mask and outline are pushed to the front together, so equal positions in the two lists belong
  // together and carry the same order. Adding to one without the other would break the pairing.
  target.zOrderMasks->push_front(mask);
  target.zOrderOutlines.push_front(ZOrderOutline{operatorIndex, std::move(outline)});
}

// Looks for signs that a fill is too complex for vector shapes and stops at the first: an edge
// crossing another of its contour, three contours counted as nested, a later contour around the
// path's first point, or too many edges to test.
void Draw::FillStatistics(const std::vector<PathPoint>& points) {
  Page& target = *pdfPage;
  const double accuracy = pdfDocument->GetOptions().GetVectGrAccuracy();
  const std::vector<ShapeContour> contours = ShapeContours(points);
  std::uint64_t budget = kShapePairBudget;
  std::size_t offset = 0;
  // The polygon from the path's first point through the reference contour's last point.
  std::size_t referenceEnd = 0;
  bool haveReference = false;
  bool counting = true;
  int nested = 0;
  const Point first = ShapeAt(points.front());
  for (const ShapeContour& contour : contours) {
    const std::size_t begin = offset;
    // Advanced before small contours are skipped, so that offset and referenceEnd remain valid
    // indices into points.
    offset += contour.points.size();
    const std::size_t m = contour.points.size();
    if (m <= 3) continue;
    // A contour beyond the point limit, or one whose edge pairs would pass what the path may
    // cost, counts as complex without the pair test.
    const std::uint64_t pairs = static_cast<std::uint64_t>(m) * m / 2;
    if (m > Limits::kMaxPathPoints || pairs > budget) {
      target.hasBackgroundGraphics = true;
      return;
    }
    budget -= pairs;
    const std::vector<Point> v = contour.Vertices();
    for (std::size_t a = 0; a < m; ++a) {
      const Point& a0 = v[a];
      const Point& a1 = v[(a + 1) % m];
      // Starts two edges on, because neighbouring edges share a vertex and would always meet.
      for (std::size_t b = a + 2; b < m; ++b) {
        if (a == 0 && b + 1 == m) continue;  // the closing edge meets the first
        const Point& b0 = v[b];
        const Point& b1 = v[(b + 1) % m];
        Point c;
        if (!SegmentsIntersect(a0, a1, b0, b1, 0.005, c)) continue;
        // A crossing counts when it is more than 1 unit from all four ends. Edges that merely
        // touch at a corner or overshoot slightly do not make the fill complex.
        if (ShapeDistance(c, a0) > 1.0 && ShapeDistance(c, a1) > 1.0 && ShapeDistance(c, b0) > 1.0 &&
            ShapeDistance(c, b1) > 1.0) {
          target.hasBackgroundGraphics = true;
          return;
        }
      }
    }
    if (!haveReference) {
      haveReference = true;
      referenceEnd = offset;
      // The reference contour counts as the first level. A ring with one hole reaches 2 and
      // passes, while a second hole straight after it reaches 3 and sets the flag.
      nested = 1;
    } else if (counting) {
      std::vector<Point> reference;
      reference.reserve(referenceEnd);
      for (std::size_t i = 0; i < referenceEnd; ++i) reference.push_back(ShapeAt(points[i]));
      // One vertex stands for the whole contour. Index 1 exists because contours of up to 3 points
      // were skipped above.
      if (PointInPolygon(v[1], reference.data(), static_cast<std::int32_t>(reference.size()), accuracy,
                         true) != 0) {
        if (++nested >= 3) {
          target.hasBackgroundGraphics = true;
          return;
        }
      } else {
        // Counting ends for good at the first contour outside the reference, so later contours
        // inside it no longer add to nested. The test below still applies to them.
        counting = false;
      }
    }
    // Catches the reverse order, an enclosing contour drawn after what it surrounds. A contour
    // starting at index 0 is excluded, since it holds the first point itself.
    if (begin != 0 && PointInPolygon(first, v.data(), static_cast<std::int32_t>(m), accuracy, true) != 0) {
      target.hasBackgroundGraphics = true;
      return;
    }
  }
}

// Turns each pair of successive points, and the closing edge of a closed contour, into a segment
// record. With clipping on, the segment is first cut to the clip polygon: by a short way if that
// is convex, else by testing the pieces between crossings.
void Draw::StrokeShapes(const std::vector<PathPoint>& points, const std::vector<std::int32_t>& widths,
                        std::int32_t widthEMU, std::uint32_t colour, std::int32_t operatorIndex) {
  const Options& options = pdfDocument->GetOptions();
  const double accuracy = options.GetVectGrAccuracy();
  double extent[4];
  ClipExtent(extent);
  // A clip extent whose right or bottom is 20 units or less is not used for cutting, and the
  // segments go out whole.
  const bool meaningful = ShapeTrunc(extent[2]) > 20 && ShapeTrunc(extent[3]) > 20;
  const bool useClip = options.GetUseClippingPath() && meaningful;

  // The clip polygon: the clipping path when it is one subpath, else its extent's corners.
  std::vector<Point> polygon;
  bool convex = false;
  if (useClip) {
    int moves = 0;
    for (unsigned i = 0; i < state->clipPath.total_vertices(); ++i) {
      double x = 0, y = 0;
      const unsigned command = state->clipPath.vertex(i, &x, &y);
      if (!agg::is_vertex(command)) continue;
      if (agg::is_move_to(command)) ++moves;
      polygon.push_back({x, y});
    }
    if (moves == 1 && polygon.size() > 2) {
      // A repeated closing point would add an edge of no length to the polygon, which the loops
      // below close by index.
      if (ShapeDistance(polygon.back(), polygon.front()) < 0.01) polygon.pop_back();
      const std::size_t m = polygon.size();
      convex = m > 2;
      for (std::size_t k = 0; k < m && convex; ++k) {
        if (ShapeDistance(polygon[k], polygon[(k + 1) % m]) <= 0.1) continue;
        // Tests convexity by the middle of the chord that skips one vertex. In the L shape (0,0)
        // (4,0) (4,2) (2,2) (2,4) (0,4) the chord from (4,2) to (2,4) has its middle at (3,3),
        // outside, so the shape is not convex.
        const Point middle{(polygon[k].x + polygon[(k + 2) % m].x) / 2,
                           (polygon[k].y + polygon[(k + 2) % m].y) / 2};
        convex = PointInPolygon(middle, polygon.data(), static_cast<std::int32_t>(m), accuracy, true) != 0;
      }
    } else {
      // Several subpaths have no single outline, so the box around the clip is used. It goes the
      // general way, which needs no convexity.
      polygon = {
          {extent[0], extent[3]}, {extent[2], extent[3]}, {extent[2], extent[1]}, {extent[0], extent[1]}};
      convex = false;
    }
  }
  const auto m = static_cast<std::int32_t>(polygon.size());
  // Writes one segment in twips, 20 to a page unit, so 72.5 becomes 1450. A negative width selects
  // the width of the whole path. shapesTop follows the smallest y so far, with -1 for none.
  const auto emit = [&](const Point& a, const Point& b, std::int32_t width) {
    Shape shape;
    shape.x0 = ShapeTrunc(a.x * 20);
    shape.y0 = ShapeTrunc(a.y * 20);
    shape.x1 = ShapeTrunc(b.x * 20);
    shape.y1 = ShapeTrunc(b.y * 20);
    shape.width = width >= 0 ? width : widthEMU;
    shape.kind = Shape::kSegment;
    shape.colour = ReorderColour(colour);
    shape.order = operatorIndex;
    AddShape(shape);
    const std::int32_t top = std::min(shape.y0, shape.y1);
    if (pdfPage->shapesTop == -1 || pdfPage->shapesTop > top) pdfPage->shapesTop = top;
  };
  std::size_t start = 0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (points[i].flag == kSubpathStart) start = i;
    Point a = ShapeAt(points[i]), b;
    if (i + 1 < points.size() && points[i + 1].flag != kSubpathStart) {
      b = ShapeAt(points[i + 1]);
    } else if (points[i].flag == kContourEnd) {
      // A closed contour returns to the start of its subpath. An open one has no segment after its
      // last point.
      b = ShapeAt(points[start]);
    } else {
      continue;
    }
    const std::int32_t width = i < widths.size() ? widths[i] : -1;
    if (!useClip) {
      emit(a, b, width);
      continue;
    }
    if (convex) {
      const bool inA = PointInPolygon(a, polygon.data(), m, accuracy, true) != 0;
      const bool inB = PointInPolygon(b, polygon.data(), m, accuracy, true) != 0;
      // Two ends inside a convex polygon mean that the whole segment is inside. This shortcut does
      // not hold for other polygons, which is why convexity is tested first.
      if (inA && inB) {
        emit(a, b, width);
        continue;
      }
      std::vector<Point> crossings;
      // A line crosses a convex outline at two places, but one through a corner can meet both
      // edges there and yield a third crossing. The search stops at three.
      for (std::int32_t k = 0; k < m && crossings.size() < 3; ++k) {
        Point c;
        if (SegmentsIntersect(a, b, polygon[k], polygon[(k + 1) % m], 0.05, c)) crossings.push_back(c);
      }
      if (crossings.size() == 2) {
        // In path order.
        if (ShapeDistance(a, crossings[0]) > ShapeDistance(a, crossings[1]))
          std::swap(crossings[0], crossings[1]);
        emit(crossings[0], crossings[1], width);
      } else if (crossings.size() == 1) {
        // With one crossing the part from the inner end is kept. At most one of these two lines
        // acts, and neither does when the segment just touches the outline from outside.
        if (inA) emit(a, crossings[0], width);
        if (inB) emit(crossings[0], b, width);
      } else if (crossings.size() == 3) {
        std::size_t p = 0, q = 1;
        // Of three crossings two are nearly the same corner, so the pair farthest apart spans the
        // inside. For crossings at 0, 0 and 10 along the line, the pair kept is 0 and 10.
        double best = -1;
        for (std::size_t u = 0; u < 3; ++u) {
          for (std::size_t t = u + 1; t < 3; ++t) {
            const double d = ShapeDistance(crossings[u], crossings[t]);
            if (d > best) {
              best = d;
              p = u;
              q = t;
            }
          }
        }
        if (ShapeDistance(a, crossings[p]) > ShapeDistance(a, crossings[q])) std::swap(p, q);
        emit(crossings[p], crossings[q], width);
      }
      continue;
    }
    // Cuts the segment at its crossings and keeps the pieces whose middle is inside. If the
    // polygon covers 2 to 4 and 6 to 8 of a segment from 0 to 10, the middles are 1, 3, 5, 7 and
    // 9, and the second and fourth pieces go out.
    std::vector<Point> cuts{a};
    std::vector<Point> crossings;
    for (std::int32_t k = 0; k < m; ++k) {
      Point c;
      if (!SegmentsIntersect(a, b, polygon[k], polygon[(k + 1) % m], 0.05, c)) continue;
      if (!crossings.empty() && ShapeDistance(c, crossings.back()) < 0.05) continue;
      crossings.push_back(c);
    }
    // Crossings are found in the order of the polygon's edges. Sorting by distance from the start
    // puts them in path order, without which the pieces would overlap.
    std::stable_sort(crossings.begin(), crossings.end(), [&](const Point& u, const Point& t) {
      return ShapeDistance(a, u) < ShapeDistance(a, t);
    });
    cuts.insert(cuts.end(), crossings.begin(), crossings.end());
    cuts.push_back(b);
    for (std::size_t k = 0; k + 1 < cuts.size(); ++k) {
      const Point middle{(cuts[k].x + cuts[k + 1].x) / 2, (cuts[k].y + cuts[k + 1].y) / 2};
      if (PointInPolygon(middle, polygon.data(), m, accuracy, true) != 0) emit(cuts[k], cuts[k + 1], width);
    }
  }
}

// Works in three stages: order the contours so that holes follow what surrounds them, gather each
// outer contour with the contours inside it, and merge that group into one outline over bridges.
// One budget covers the tests of all stages; a group that cannot be merged goes out as separate
// polygons.
void Draw::FillShapes(std::vector<PathPoint>& points, std::int32_t widthEMU, std::uint32_t colour) {
  const double accuracy = pdfDocument->GetOptions().GetVectGrAccuracy();
  std::vector<ShapeContour> contours = ShapeContours(points);
  std::uint64_t budget = kShapePairBudget;
  // Refuses a cost beyond what is left without taking anything, so a cheaper later step may still
  // be paid for.
  const auto spend = [&](std::uint64_t cost) {
    if (cost > budget) return false;
    budget -= cost;
    return true;
  };

  // Contours by their left edge; a contour that lies in an earlier one follows it directly. The
  // nearest such contour before it is taken, so that an island stays behind the hole around it
  // rather than moving up to the ring's outer edge.
  std::vector<std::size_t> order(contours.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return contours[a].left < contours[b].left; });
  // Beyond the point limit in contours the pairs of contours would cost too much: they stay
  // in the order they came.
  if (contours.size() <= Limits::kMaxPathPoints && !std::is_sorted(order.begin(), order.end())) {
    std::vector<ShapeContour> sorted;
    sorted.reserve(contours.size());
    for (std::size_t k : order) sorted.push_back(std::move(contours[k]));
    contours = std::move(sorted);
    const auto lies = [&](const ShapeContour& j, const ShapeContour& i) {
      const double cx = (j.left + j.right) / 2, cy = (j.top + j.bottom) / 2;
      // The comparison of the centre with the extent is cheap and comes first, so the budget is
      // spent just on pairs that could be nested.
      if (!(i.right > j.left && IsBetween(cx, i.left, i.right) && IsBetween(cy, i.top, i.bottom)))
        return false;
      if (!spend(i.points.size())) return false;
      const std::vector<Point> v = i.Vertices();
      return PointInPolygon(ShapeAt(j.points.front()), v.data(), static_cast<std::int32_t>(v.size()),
                            accuracy, true) == 1;
    };
    for (std::size_t j = 1; j < contours.size() && budget > 0; ++j) {
      // Searches backwards from the contour just before, so the nearest container is found first.
      // Each step costs 1, and when the budget runs out the contour stays where it is.
      for (std::size_t i = j; i-- > 0 && spend(1);) {
        if (!lies(contours[j], contours[i])) continue;
        if (i + 1 == j) break;
        // Behind i, in front of whatever followed it.
        ShapeContour moved = std::move(contours[j]);
        // Since i is less than j, the removal leaves i where it was. From A B C D with D inside A
        // the order becomes A D B C. The contours up to j are the same set as before, so the outer
        // loop skips none.
        contours.erase(contours.begin() + static_cast<std::ptrdiff_t>(j));
        contours.insert(contours.begin() + static_cast<std::ptrdiff_t>(i + 1), std::move(moved));
        break;
      }
    }
  }
  // Sorting and filtering may leave any contour last, so the end flag is set on each; emitContour
  // relies on it to close the outline.
  for (ShapeContour& c : contours) c.points.back().flag = kContourEnd;

  const auto emitContour = [&](const ShapeContour& c) {
    if (c.points.size() < 2) return;
    const std::vector<Point> v = c.Vertices();
    EmitPolygon(v.data(), v.size(), widthEMU, colour, c.points.back().flag > 128, nullptr);
  };

  // Islands: a contour inside the hole before it. The flag follows the latest test of a point
  // against the contour before its own and carries over from one group to the next; a group
  // found while it stands is chained, each hole bridged to the contour just before it.
  bool island = false;
  std::size_t g = 0;
  while (g < contours.size()) {
    const ShapeContour& outer = contours[g];
    std::size_t end = g + 1;
    if (outer.points.size() > 2) {
      const std::vector<Point> ov = outer.Vertices();
      while (end < contours.size()) {
        const ShapeContour& follower = contours[end];
        // Tested against the contour before it: the first point of the contour after the first
        // hole, and every point while the flag stands.
        const bool tests = island || end == g + 2;
        const std::size_t beforeSize = tests ? contours[end - 1].points.size() : 0;
        // Paid before the vertices are copied. A refusal ends the group here, and this follower
        // begins the next one.
        if (!spend(follower.points.size() * (ov.size() + beforeSize))) break;
        // Empty when no test is due. That is enough, because the flag can rise only at points
        // where the test is made, so the empty list is never consulted.
        const std::vector<Point> before = tests ? contours[end - 1].Vertices() : std::vector<Point>();
        int inside = 0;
        for (std::size_t k = 0; k < follower.points.size(); ++k) {
          const Point p = ShapeAt(follower.points[k]);
          if (PointInPolygon(p, ov.data(), static_cast<std::int32_t>(ov.size()), accuracy, true) == 0)
            continue;
          ++inside;
          if (island || (end == g + 2 && k == 0)) {
            island = PointInPolygon(p, before.data(), static_cast<std::int32_t>(before.size()), accuracy,
                                    true) != 0;
          }
        }
        // One point inside may be a mere touch, so a contour joins the group with two or more.
        if (inside <= 1) break;
        ++end;
      }
    }
    if (end == g + 1) {
      emitContour(outer);
      g = end;
      continue;
    }

    // Merging the holes g + 1 .. end - 1 into the outer contour over bridges.
    std::vector<Point> rim = outer.Vertices();
    std::vector<std::vector<Point>> holes;
    for (std::size_t k = g + 1; k < end; ++k) holes.push_back(contours[k].Vertices());
    bool merged = true;
    const bool chained = island;
    const bool wholePath = g == 0 && end == contours.size();
    // Outside a chain a rim vertex carries one bridge at most, so a square with 6 holes would run
    // short. For each hole the point of the rim nearest to one of its vertices is added, giving up
    // to 10 vertices to leave from.
    if (!chained && wholePath && holes.size() > rim.size()) {
      for (const std::vector<Point>& hole : holes) {
        if (!spend(hole.size() * rim.size())) {
          merged = false;
          break;
        }
        double best = -1;
        std::size_t bestEdge = 0;
        Point bestFoot;
        for (const Point& h : hole) {
          for (std::size_t e = 0; e < rim.size(); ++e) {
            Point foot;
            if (!ProjectPointOnSegment(accuracy, rim[e], rim[(e + 1) % rim.size()], h, foot)) continue;
            const double d = ShapeDistance(h, foot);
            if (best < 0 || d < best) {
              best = d;
              bestEdge = e;
              bestFoot = foot;
            }
          }
        }
        // The foot goes in after the start of its edge; for the closing edge that means at the end
        // of the list. Later holes are measured against the rim with this vertex in it.
        if (best >= 0) rim.insert(rim.begin() + static_cast<std::ptrdiff_t>(bestEdge + 1), bestFoot);
      }
    }
    // bridge[h]: the vertex it leaves (on the rim, or on the hole before when chained) and the
    // hole vertex it reaches.
    std::vector<std::pair<std::size_t, std::size_t>> bridges;
    // Sized after the insertions above, as it is indexed by rim vertex.
    std::vector<bool> used(rim.size(), false);
    for (std::size_t h = 0; h < holes.size() && merged; ++h) {
      // Chained: the nearest pair between the contour before and this hole, away from the vertex
      // at which the contour before was itself reached. Otherwise the nearest pair between the
      // rim and this hole, from a rim vertex no other bridge leaves.
      const std::vector<Point>& from = chained && h > 0 ? holes[h - 1] : rim;
      if (!spend(holes[h].size() * from.size())) {
        merged = false;
        break;
      }
      const auto pick = ShapeNearestVertexPair(from, holes[h], [&](std::size_t r) {
        return chained ? h > 0 && r == bridges[h - 1].second : static_cast<bool>(used[r]);
      });
      if (!pick) {
        merged = false;
        break;
      }
      if (!chained) used[pick->first] = true;
      bridges.push_back(*pick);
    }
    // Outside a chain a bridge is accepted if it meets no edge of the rim or of a hole, apart from
    // edges that touch its own ends. One that does would make the merged outline cross itself, so
    // the whole group is given up.
    if (merged && !chained) {
      std::vector<const std::vector<Point>*> group{&rim};
      for (const std::vector<Point>& hole : holes) group.push_back(&hole);
      std::uint64_t edges = 0;
      for (const std::vector<Point>* c : group) edges += c->size();
      merged = spend(edges * bridges.size());
      for (std::size_t h = 0; h < bridges.size() && merged; ++h) {
        const Point& p = rim[bridges[h].first];
        const Point& q = holes[h][bridges[h].second];
        for (const std::vector<Point>* c : group) {
          const std::size_t cm = c->size();
          const bool closesOnStart = cm > 1 && ShapeDistance(c->back(), c->front()) < 0.1;
          for (std::size_t e = 0; e < cm && merged; ++e) {
            const std::size_t f = (e + 1) % cm;
            // The last point lies within 0.1 of the first but need not equal it, so the exact
            // comparison below might not exempt its edges. Both edges at that point are passed
            // over to avoid a false crossing at a bridge's end.
            if (closesOnStart && (e == cm - 1 || f == cm - 1)) continue;
            const Point& e0 = (*c)[e];
            const Point& e1 = (*c)[f];
            // Exact equality is right here, since p and q are copies of vertices in these same
            // lists.
            const auto same = [](const Point& u, const Point& t) { return u.x == t.x && u.y == t.y; };
            if (same(e0, p) || same(e1, p) || same(e0, q) || same(e1, q)) continue;
            Point crossing;
            if (SegmentsIntersect(p, q, e0, e1, 0.005, crossing)) merged = false;
          }
        }
      }
    }
    if (!merged) {
      for (std::size_t k = g; k < end; ++k) emitContour(contours[k]);
      g = end;
      continue;
    }
    std::vector<Point> sequence;
    // Leaves out a point that repeats the one before, such as the far end of a bridge of almost no
    // length.
    const auto put = [&](const Point& p) {
      if (!sequence.empty() && ShapeDistance(sequence.back(), p) < 0.01) return;
      sequence.push_back(p);
    };
    if (chained) {
      // Down the chain, each contour from the vertex its bridge reached to the vertex the next
      // bridge leaves; once round the innermost; back up, each contour on from where the bridge
      // left round to where it was reached (the rim on to its end).
      const std::size_t last = holes.size();
      const auto contour = [&](std::size_t c) -> const std::vector<Point>& {
        return c == 0 ? rim : holes[c - 1];
      };
      const auto reached = [&](std::size_t c) { return c == 0 ? std::size_t{0} : bridges[c - 1].second; };
      // With a rim r0 to r3, one hole h0 to h2 and a bridge from r1 to h2, the way down gives r0
      // r1, the hole h2 h0 h1 h2, and the way back r1 r2 r3.
      for (std::size_t c = 0; c < last; ++c) {
        const std::vector<Point>& v = contour(c);
        for (std::size_t k = reached(c);; k = (k + 1) % v.size()) {
          put(v[k]);
          if (k == bridges[c].first) break;
        }
      }
      const std::vector<Point>& inner = holes[last - 1];
      // Runs one step past the size so that the loop ends on the vertex where it began, from which
      // the bridge leads back.
      for (std::size_t k = 0; k <= inner.size(); ++k) put(inner[(reached(last) + k) % inner.size()]);
      for (std::size_t c = last; c-- > 0;) {
        const std::vector<Point>& v = contour(c);
        const std::size_t left = bridges[c].first;
        put(v[left]);
        // The steps still missing from the round. A hole of 5 vertices reached at 1 and left at 3
        // needs (1 + 5 - 3) % 5 = 3 steps, over 4, 0 and 1. The rim has no vertex it was reached
        // at and runs to its last one.
        const std::size_t steps = c == 0 ? v.size() - 1 - left : (reached(c) + v.size() - left) % v.size();
        for (std::size_t k = 1; k <= steps; ++k) put(v[(left + k) % v.size()]);
      }
    } else {
      // Walks the rim and goes off round a hole where a bridge leaves. With a bridge from r2 to h1
      // of a 4-point hole the sequence is r0 r1 r2 h1 h2 h3 h0 h1 r2 r3. The bridge is drawn both
      // ways, so it encloses no area.
      for (std::size_t r = 0; r < rim.size(); ++r) {
        put(rim[r]);
        for (std::size_t h = 0; h < bridges.size(); ++h) {
          if (bridges[h].first != r) continue;
          const std::vector<Point>& hole = holes[h];
          for (std::size_t k = 0; k <= hole.size(); ++k) put(hole[(bridges[h].second + k) % hole.size()]);
          put(rim[r]);
        }
      }
    }
    std::vector<std::uint8_t> flags(sequence.size(), kFurtherPoint);
    if (!flags.empty()) {
      flags.front() = kSubpathStart;
      flags.back() = kContourEnd;
    }
    EmitPolygon(sequence.data(), sequence.size(), widthEMU, colour, true, flags.data());
    g = end;
  }
}

// Writes the header first and then its vertices, which the record format requires. Without flags
// the points are one contour, closed or not as the parameter says; with flags, the flags decide
// and closed is not consulted.
void Draw::EmitPolygon(const Point* points, std::size_t n, std::int32_t width, std::uint32_t colour,
                       bool closed, const std::uint8_t* flags) {
  if (n == 0) return;
  std::vector<Point> twips(points, points + n);
  std::vector<std::uint8_t> marks;
  if (flags) marks.assign(flags, flags + n);
  for (Point& p : twips) {
    p.x *= 20;
    p.y *= 20;
  }
  std::int32_t left = ShapeTrunc(twips[0].x), right = left, top = ShapeTrunc(twips[0].y), bottom = top;
  for (const Point& p : twips) {
    left = std::min(left, ShapeTrunc(p.x));
    // The right and bottom are rounded to the nearest twip, while the left and top are cut off:
    // 100.6 gives 101 as a right side and 100 as a left.
    right = std::max(right, ShapeTrunc(p.x + 0.5));
    top = std::min(top, ShapeTrunc(p.y));
    bottom = std::max(bottom, ShapeTrunc(p.y + 0.5));
  }
  if (pdfPage->shapesTop == -1 || pdfPage->shapesTop > top) pdfPage->shapesTop = top;
  const std::int64_t high = std::int64_t{bottom} - top, wide = std::int64_t{right} - left;
  // Replaces the outline by its bounding rectangle after a side was moved. The count and the flags
  // change with it, as the header count and the vertex loop depend on both.
  const auto corners = [&] {
    twips = {{double(left), double(bottom)},
             {double(right), double(bottom)},
             {double(right), double(top)},
             {double(left), double(top)}};
    n = 4;
    if (!marks.empty()) marks = {kSubpathStart, kFurtherPoint, kFurtherPoint, kContourEnd};
  };
  if (!pdfDocument->keepThinPolygons) {
    // A flat bar is thickened to 20 twips, one page unit. A height from 1000 to 1005 with a width
    // of 400 becomes 1000 to 1020 with four corners. The narrow case below does the same for
    // upright bars under 18 twips wide.
    if (high >= 0 && high < 20 && wide > 20 && n >= 4) {
      bottom = top + 20;
      corners();
    }
    const std::int64_t highNow = std::int64_t{bottom} - top;
    if (wide >= 0 && wide < 18 && highNow > 20 && n >= 4) {
      right = left + 20;
      corners();
    }
  }
  // Taken after the corners may have replaced the flags, since that assignment can move the
  // storage.
  const std::uint8_t* f = marks.empty() ? nullptr : marks.data();
  // Counts the contours that will repeat their starting point to close. The vertex loop below adds
  // a record under the same conditions, so the two must be changed together.
  std::uint32_t extra = 0;
  if (f) {
    bool open = false;
    for (std::size_t i = 0; i < n; ++i) {
      if (f[i] == kSubpathStart) open = true;
      if (f[i] > 128 && open) {
        ++extra;
        open = false;
      }
    }
  } else {
    extra = closed ? 1 : 0;
  }
  Shape header;
  header.x0 = left;
  header.x1 = right;
  header.y0 = top;
  header.y1 = bottom;
  header.width = width;
  header.kind = Shape::kPolygon;
  // Must equal the number of vertex records that follow: a closed outline of 4 points gives 4 + 1
  // = 5.
  header.colour = static_cast<std::uint32_t>(n) + extra;
  header.order = operatorCount;
  AddShape(header);
  const std::uint32_t reordered = ReorderColour(colour);
  const auto vertex = [&](const Point& p, std::int32_t kind) {
    Shape shape;
    // Adding 0.4 before the cut rounds up from a fraction of 0.6 for positive values: 100.7
    // becomes 101 and 100.5 stays 100. Whole corner values are unchanged.
    shape.x0 = ShapeTrunc(p.x + 0.4);
    shape.y0 = ShapeTrunc(p.y + 0.4);
    shape.width = width;
    shape.kind = kind;
    shape.colour = reordered;
    shape.order = operatorCount;
    AddShape(shape);
  };
  bool open = false;
  std::size_t start = 0;
  // Without flags the single contour starts at index 0, so start already has the right value.
  if (!f && closed) open = true;
  for (std::size_t i = 0; i < n; ++i) {
    if (f && f[i] == kSubpathStart) {
      start = i;
      open = true;
    }
    if (i == 0) {
      vertex(twips[i], Shape::kVertex);
      if (n == 1) break;
      continue;
    }
    if (i + 1 == n) {
      // An open outline ends on its own last point. A closed one writes that point as an ordinary
      // vertex and repeats the start as the last, so that kind 3 ends the polygon in both cases.
      if (!open || (f && f[i] < 129)) {
        vertex(twips[i], Shape::kLastVertex);
      } else {
        vertex(twips[i], Shape::kVertex);
        vertex(twips[start], Shape::kLastVertex);
      }
      continue;
    }
    // An inner contour that ends returns to its start with ordinary vertices, because kind 3 would
    // end the polygon too early. Clearing open waits for the next subpath start.
    if (f && f[i] >= 129 && open) {
      vertex(twips[i], Shape::kVertex);
      vertex(twips[start], Shape::kVertex);
      open = false;
    } else {
      vertex(twips[i], Shape::kVertex);
    }
  }
}

}  // namespace Velmora::Tolk::PDF
