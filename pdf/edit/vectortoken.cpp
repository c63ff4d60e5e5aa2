/*
 * Answers geometry queries about one painted path and tests points against it. The queries go
 * through ReadRun, which gathers the operators up to the painting one, finds where the subpaths
 * begin and measures each of them; answers are then looked up by subpath and segment index in that
 * short-lived snapshot. Page-space work uses the CTM cached for the token: IsInside takes the page
 * point back into path space, while the bounding methods collect path points, with curves
 * flattened, and map them forwards. The static helpers at the end are plain geometry and know
 * nothing of operators.
 */
#include "pdf/edit/vectortoken.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <utility>

#include "pdf/content/operator_graphics.h"
#include "pdf/error.h"

namespace Velmora::Mosk::DAL {

namespace Ops = Sarn::Content;

namespace {

// These names travel down into the helpers of Run, so that an error raised there names the public
// method that was called and not the helper.
constexpr const char* kVectorToken = "Velmora::Mosk::DAL::VectorToken::VectorToken";
constexpr const char* kGetNumSubpaths = "Velmora::Mosk::DAL::VectorToken::GetNumSubpaths";
constexpr const char* kIsSubpathClosed = "Velmora::Mosk::DAL::VectorToken::IsSubpathClosed";
constexpr const char* kGetNumLines = "Velmora::Mosk::DAL::VectorToken::GetNumLines";
constexpr const char* kGetNumPoints = "Velmora::Mosk::DAL::VectorToken::GetNumPoints";
constexpr const char* kGetPoint = "Velmora::Mosk::DAL::VectorToken::GetPoint";
constexpr const char* kGetLineBegin = "Velmora::Mosk::DAL::VectorToken::GetLineBegin";
constexpr const char* kGetLineEnd = "Velmora::Mosk::DAL::VectorToken::GetLineEnd";
constexpr const char* kGetControlPoints = "Velmora::Mosk::DAL::VectorToken::GetControlPoints";
constexpr const char* kVectortokenIsInside = "Velmora::Mosk::DAL::VectorToken::IsInside";
constexpr const char* kVectortokenGetBoundingRectangle =
    "Velmora::Mosk::DAL::VectorToken::GetBoundingRectangle";
constexpr const char* kVectortokenGetBoundingArea = "Velmora::Mosk::DAL::VectorToken::GetBoundingArea";
constexpr const char* kFindNextPathBeginOperator =
    "Velmora::Mosk::DAL::VectorToken::FindNextPathBeginOperator";

// Curve flattening: the collinearity limit, the distance tolerance and the deepest level
// that still subdivides.
constexpr double kCollinearity = 10;
// A squared distance in the path's own units, since curves are flattened before the matrix is
// applied: 2.5e-7 is 0.0005 squared.
constexpr double kDistanceTolerance = 2.5e-7;
// Levels count from 0, so levels 0, 1 and 2 may split and a call at level 3 only records its first
// point.
constexpr std::uint32_t kDeepestLevel = 2;

using Point = VectorToken::Point;

bool IsPathBegin(std::int32_t id) { return id == Ops::kOperator_m || id == Ops::kOperator_re; }
bool IsClip(std::int32_t id) { return id == Ops::kOperator_W || id == Ops::kOperator_W_star; }
// Relies on the ids from S to n being contiguous. The closing painters s, b and b* pass both this
// test and IsClosing, so scans that tell the two apart must ask IsClosing first.
bool IsPainting(std::int32_t id) { return id >= Ops::kOperator_S && id <= Ops::kOperator_n; }
bool IsClosing(std::int32_t id) {
  return id == Ops::kOperator_h || id == Ops::kOperator_s || id == Ops::kOperator_b ||
         id == Ops::kOperator_b_star;
}
bool IsSegment(std::int32_t id) {
  return id == Ops::kOperator_l || id == Ops::kOperator_c || id == Ops::kOperator_v || id == Ops::kOperator_y;
}

// The point an operator ends at; false for an operator that gives none.
bool EndPoint(const Ops::Operator& op, Point& point) {
  switch (op.GetId()) {
    case Ops::kOperator_m: {
      const auto& m = static_cast<const Ops::Operator_m&>(op);
      point = {m.x, m.y};
      return true;
    }
    case Ops::kOperator_l: {
      const auto& l = static_cast<const Ops::Operator_l&>(op);
      point = {l.x, l.y};
      return true;
    }
    case Ops::kOperator_c: {
      const auto& c = static_cast<const Ops::Operator_c&>(op);
      point = {c.x3, c.y3};
      return true;
    }
    case Ops::kOperator_v: {
      const auto& v = static_cast<const Ops::Operator_v&>(op);
      point = {v.x3, v.y3};
      return true;
    }
    case Ops::kOperator_y: {
      const auto& y = static_cast<const Ops::Operator_y&>(op);
      point = {y.x3, y.y3};
      return true;
    }
    default:
      return false;
  }
}

Point Mid(const Point& p, const Point& q) { return {(p.x + q.x) / 2, (p.y + q.y) / 2}; }

void Widen(Rect& rect, double x, double y) {
  rect.x1 = std::min(rect.x1, x);
  rect.y1 = std::min(rect.y1, y);
  rect.x2 = std::max(rect.x2, x);
  rect.y2 = std::max(rect.y2, y);
}

// An inside-out box: the first Widen replaces all four limits, so widening by (3, 4) gives 3, 4,
// 3, 4. It is no valid rectangle until at least one point has been added, so callers deal with an
// empty point list beforehand.
Rect EmptyBox() {
  const double high = std::numeric_limits<double>::max();
  return Rect{high, high, -high, -high};
}

}  // namespace

// The operators of the path, read once per call: the construction and clipping operators
// and, last, the painting operator, with the index where each subpath begins.
struct VectorToken::Run {
  // What one subpath is: closed or not, its segment count, and the operator reached after
  // 0, 1, 2, ... steps from its first one (as many as a point or segment query can take).
  struct Shape {
    bool closed = false;
    std::uint32_t lines = 0;
    // Entry 0 is the subpath's first operator and entry j the one that ends segment j - 1. Left
    // empty for re, whose corners are computed from its operands.
    std::vector<std::size_t> steps;
  };

  // Borrowed pointers into the content's operators; a Run must not outlive a change to that
  // content.
  std::vector<const Ops::Operator*> ops;
  std::size_t paint = 0;  // index of the painting operator
  std::vector<std::size_t> starts;
  // Parallel to starts, one entry per subpath, filled by ReadShapes.
  std::vector<Shape> shapes;

  std::int32_t Id(std::size_t index) const { return ops[index]->GetId(); }

  // One operator on, and past a W or W* there.
  std::size_t Step(std::size_t index) const {
    // The walk stops at the painting operator, so stepping again from there stays in range and
    // returns the same index.
    if (index >= paint) return paint;
    ++index;
    if (index < paint && IsClip(Id(index))) ++index;
    return index;
  }

  // Closed and Lines call this just for its range check, which has to come before they index
  // shapes.
  std::size_t Start(std::uint32_t subpath, const char* function) const {
    if (subpath >= starts.size()) {
      throw Error(ERR_OUT_OF_RANGE, function, __LINE__, subpath, "no such subpath");
    }
    return starts[subpath];
  }

  // Each subpath is read once, so that every query costs one pass over the path however
  // many segments it asks about.
  void ReadShapes() {
    shapes.reserve(starts.size());
    for (const std::size_t start : starts) {
      Shape shape;
      shape.closed = ScanClosed(start);
      shape.lines = ScanLines(start);
      if (Id(start) != Ops::kOperator_re) {
        shape.steps.reserve(shape.lines + 2);
        shape.steps.push_back(start);
        // For m l l W n the segment count is 2 and the steps are 0, 1, 2, 4: the W at index 3 is
        // passed over. Steps to lines + 1 are stored, which matches the reserve above.
        for (std::uint32_t k = 0; k <= shape.lines; ++k) shape.steps.push_back(Step(shape.steps.back()));
      }
      shapes.push_back(std::move(shape));
    }
  }

  bool ScanClosed(std::size_t start) const {
    if (Id(start) == Ops::kOperator_re) return true;
    // The painting operator is included in the scan because s, b and b* close the last subpath
    // themselves.
    for (std::size_t k = start + 1; k <= paint; ++k) {
      const std::int32_t id = Id(k);
      // Tested before IsPainting, since a closing painter would otherwise be taken for the end of
      // an open subpath.
      if (IsClosing(id)) return true;
      if (IsPathBegin(id) || IsPainting(id)) return false;
    }
    return false;
  }

  std::uint32_t ScanLines(std::size_t start) const {
    if (Id(start) == Ops::kOperator_re) return 4;
    std::uint32_t count = 0;
    for (std::size_t k = start + 1; k <= paint; ++k) {
      const std::int32_t id = Id(k);
      // The closing operator stands for one more segment, back to the first point: m l l h counts
      // 2 + 1 = 3. Counting ends there.
      if (IsClosing(id)) return count + 1;
      if (IsPathBegin(id) || IsPainting(id)) return count;
      if (IsSegment(id)) ++count;
    }
    return count;
  }

  bool Closed(std::uint32_t subpath, const char* function) const {
    Start(subpath, function);
    return shapes[subpath].closed;
  }

  std::uint32_t Lines(std::uint32_t subpath, const char* function) const {
    Start(subpath, function);
    return shapes[subpath].lines;
  }

  std::uint32_t Points(std::uint32_t subpath, const char* function) const {
    const std::uint32_t lines = Lines(subpath, function);
    // A closed subpath's last segment returns to point 0 and adds no point. So m l l S has 2
    // segments and 3 points, m l l h has 3 of each, and a lone m has no segment but one point.
    return Closed(subpath, function) ? lines : lines + 1;
  }

  Point PointAt(std::uint32_t point, std::uint32_t subpath, const char* function) const {
    const std::uint32_t lines = Lines(subpath, function);
    // Point number lines exists only in an open subpath. In a closed one that step is the closing
    // operator, which carries no coordinates.
    if (point > lines || (point == lines && Closed(subpath, function))) {
      throw Error(ERR_OUT_OF_RANGE, function, __LINE__, point, "no such point");
    }
    const std::size_t start = starts[subpath];
    if (Id(start) == Ops::kOperator_re) {
      const auto& re = static_cast<const Ops::Operator_re&>(*ops[start]);
      // The corners run from the origin along the width first, then the height. The check above
      // limits point to 0 to 3, so the default case is corner 3.
      switch (point) {
        case 0:
          return {re.x, re.y};
        case 1:
          return {re.x + re.width, re.y};
        case 2:
          return {re.x + re.width, re.y + re.height};
        default:
          return {re.x, re.y + re.height};
      }
    }
    // A lookup in the stored steps, so asking for every point of a long subpath does not walk it
    // again each time.
    const std::size_t index = shapes[subpath].steps[point];
    Point result;
    if (!EndPoint(*ops[index], result)) {
      throw Error(ERR_PDF_STREAM_CORRUPTED, function, __LINE__, Id(index),
                  "no point where the path needs one");
    }
    return result;
  }

  void CheckLine(std::uint32_t line, std::uint32_t subpath, const char* function) const {
    if (line >= Lines(subpath, function))
      throw Error(ERR_OUT_OF_RANGE, function, __LINE__, line, "no such segment");
  }

  bool Controls(std::uint32_t line, std::uint32_t subpath, Point& first, Point& second,
                const char* function) const {
    CheckLine(line, subpath, function);
    const std::size_t start = starts[subpath];
    if (Id(start) == Ops::kOperator_re) return false;
    // Step 0 is the subpath's start, so segment 0 is drawn by step 1. The closing segment lands on
    // h, s, b or b* and falls to the default case as a straight line.
    const std::size_t index = shapes[subpath].steps[line + 1];
    const Ops::Operator& op = *ops[index];
    switch (op.GetId()) {
      case Ops::kOperator_c: {
        const auto& c = static_cast<const Ops::Operator_c&>(op);
        first = {c.x1, c.y1};
        second = {c.x2, c.y2};
        return true;
      }
      case Ops::kOperator_y: {
        const auto& y = static_cast<const Ops::Operator_y&>(op);
        first = {y.x1, y.y1};
        // The y operator has no second control point of its own; it coincides with the curve's end
        // point.
        second = {y.x3, y.y3};
        return true;
      }
      case Ops::kOperator_v: {
        // The first control point is the current point: where the operator before ends.
        if (!EndPoint(*ops[index - 1], first)) {
          throw Error(ERR_PDF_STREAM_CORRUPTED, function, __LINE__, Id(index - 1),
                      "a curve without a current point");
        }
        const auto& v = static_cast<const Ops::Operator_v&>(op);
        second = {v.x2, v.y2};
        return true;
      }
      default:
        return false;
    }
  }
};

VectorToken::VectorToken(std::shared_ptr<Core> core, std::shared_ptr<Content> content, Position position)
    : PathToken(std::move(core), std::move(content), position, kVector) {
  IsNull();  // a missing operator is ERR_INCONSISTENCY
  // The operator can be dereferenced here because the check above has already thrown for a missing
  // one.
  const std::int32_t id = (*position)->GetId();
  if (!IsPainting(id) || id == 43) {
    throw Error(ERR_WRONG_PARAM, kVectorToken, __LINE__, id, "the operator paints no path");
  }
}

// Builds the snapshot in a fixed order: operators, paint index, subpath starts, then shapes,
// because each step reads what the earlier ones stored.
VectorToken::Run VectorToken::ReadRun(const char* function) const {
  CheckNotNull(function);
  Run run;
  // One past the token's own position, so the painting operator is gathered too and ops holds at
  // least that one; the subtraction below relies on it.
  const Position end = std::next(GetPosition());
  for (Position it = GetTokenFirstOp(); it != end; ++it) run.ops.push_back(*it);
  run.paint = run.ops.size() - 1;
  std::size_t begins = 0;
  for (std::size_t k = 0; k < run.paint; ++k) {
    if (IsPathBegin(run.Id(k))) ++begins;
  }
  // Subpath 0 begins at the first operator, each later one at the next m or re.
  std::size_t at = 0;
  // For re m l S there are two path beginnings and the starts become 0 and 1. A path with no m or
  // re gets no subpath, and every subpath index is then out of range.
  for (std::size_t k = 0; k < begins; ++k) {
    run.starts.push_back(at);
    do {
      ++at;
    } while (at < run.paint && !IsPathBegin(run.Id(at)));
  }
  // Must come last: the scans need paint, and there is one shape for each entry of starts.
  run.ReadShapes();
  return run;
}

std::uint32_t VectorToken::GetNumSubpaths() const {
  return static_cast<std::uint32_t>(ReadRun(kGetNumSubpaths).starts.size());
}

bool VectorToken::IsSubpathClosed(std::uint32_t subpath) const {
  return ReadRun(kIsSubpathClosed).Closed(subpath, kIsSubpathClosed);
}

std::uint32_t VectorToken::GetNumLines(std::uint32_t subpath) const {
  return ReadRun(kGetNumLines).Lines(subpath, kGetNumLines);
}

std::uint32_t VectorToken::GetNumPoints(std::uint32_t subpath) const {
  return ReadRun(kGetNumPoints).Points(subpath, kGetNumPoints);
}

void VectorToken::GetPoint(double& x, double& y, std::uint32_t point, std::uint32_t subpath) const {
  // The point is fetched before x and y are written, so a failed call leaves the caller's values
  // alone.
  const Point p = ReadRun(kGetPoint).PointAt(point, subpath, kGetPoint);
  x = p.x;
  y = p.y;
}

void VectorToken::GetLineBegin(double& x, double& y, std::uint32_t line, std::uint32_t subpath) const {
  const Run run = ReadRun(kGetLineBegin);
  // PointAt alone would let one index too many through: m l l S has a point 2 but no segment 2.
  run.CheckLine(line, subpath, kGetLineBegin);
  const Point p = run.PointAt(line, subpath, kGetLineBegin);
  x = p.x;
  y = p.y;
}

void VectorToken::GetLineEnd(double& x, double& y, std::uint32_t line, std::uint32_t subpath) const {
  const Run run = ReadRun(kGetLineEnd);
  // Checking line first also keeps line + 1 from wrapping: the largest 32-bit value would become 0
  // and be answered with point 0.
  run.CheckLine(line, subpath, kGetLineEnd);
  const Point p = run.PointAt(line + 1, subpath, kGetLineEnd);
  x = p.x;
  y = p.y;
}

bool VectorToken::GetControlPoints(double& x1, double& y1, double& x2, double& y2, std::uint32_t line,
                                   std::uint32_t subpath) const {
  Point first;
  Point second;
  // On false, x1 to y2 keep whatever the caller had in them.
  if (!ReadRun(kGetControlPoints).Controls(line, subpath, first, second, kGetControlPoints)) return false;
  x1 = first.x;
  y1 = first.y;
  x2 = second.x;
  y2 = second.y;
  return true;
}

bool VectorToken::IsInside(double x, double y) const {
  CheckNotNull(kVectortokenIsInside);
  if (!std::isfinite(x) || !std::isfinite(y))
    throw Error(ERR_WRONG_PARAM, kVectortokenIsInside, __LINE__, 0, "a NaN or infinite point");
  const Matrix m = GetCTMCacheRef().GetMatrix();
  // Checked before Inverted is called, as a singular matrix has no inverse and the page point
  // would have no single place in path space.
  if (m.IsSingular())
    throw Error(ERR_WRONG_PARAM, kVectortokenIsInside, __LINE__, 0,
                "the path is placed by a singular matrix");
  double u = 0;
  double v = 0;
  m.Inverted().Apply(x, y, u, v);
  const Run run = ReadRun(kVectortokenIsInside);
  for (std::uint32_t i = 0; i < run.starts.size(); ++i) {
    const std::uint32_t count = run.Points(i, kVectortokenIsInside);
    Polygon polygon;
    polygon.reserve(count);
    for (std::uint32_t j = 0; j < count; ++j) polygon.push_back(run.PointAt(j, i, kVectortokenIsInside));
    // Subpaths are tested separately and the first hit decides, so a point within an inner ring
    // counts as inside whichever way the rings run.
    if (IsInsideCrossingNumber(u, v, polygon)) return true;
  }
  return false;
}

std::vector<VectorToken::Point> VectorToken::CollectPoints(const char* function) const {
  const Run run = ReadRun(function);
  std::vector<Point> points;
  for (std::uint32_t i = 0; i < run.starts.size(); ++i) {
    // A lone m has no segments, so the loop below would drop its point.
    if (run.Points(i, function) == 1) {
      points.push_back(run.PointAt(0, i, function));
      continue;
    }
    const std::uint32_t lines = run.Lines(i, function);
    const bool closed = run.Closed(i, function);
    for (std::uint32_t j = 0; j < lines; ++j) {
      const Point begin = run.PointAt(j, i, function);
      Point first;
      Point second;
      if (run.Controls(j, i, first, second, function)) {
        FlattenCurve(points, 0, begin, first, second, run.PointAt(j + 1, i, function));
        continue;
      }
      points.push_back(begin);
      // Adds the last distinct point. In a closed subpath that is the end of the segment before
      // the closing one, because PointAt refuses the closing segment's end. For a rectangle, j = 2
      // adds points 2 and 3 and j = 3 adds point 3 again; repeats do not change the boxes the
      // callers build.
      if ((!closed && j + 1 == lines) || (closed && j + 2 == lines))
        points.push_back(run.PointAt(j + 1, i, function));
    }
  }
  return points;
}

void VectorToken::GetBoundingRectangle(Rect& rect) const {
  CheckNotNull(kVectortokenGetBoundingRectangle);
  const Matrix m = GetCTMCacheRef().GetMatrix();
  const std::vector<Point> points = CollectPoints(kVectortokenGetBoundingRectangle);
  if (points.empty()) {
    // No points at all: the path's origin on the page.
    double x = 0;
    double y = 0;
    m.Apply(0, 0, x, y);
    rect = Rect{x, y, x, y};
    return;
  }
  // Each point is mapped before the box grows. Mapping the corners of a path-space box instead
  // could give a larger rectangle under rotation or skew.
  rect = EmptyBox();
  for (const Point& p : points) {
    double x = 0;
    double y = 0;
    m.Apply(p.x, p.y, x, y);
    Widen(rect, x, y);
  }
}

void VectorToken::GetBoundingArea(Rect& rect, Matrix& matrix) const {
  CheckNotNull(kVectortokenGetBoundingArea);
  const Sarn::Transformation t = GetCTMCacheRef();
  matrix = t.ToMatrix();
  const Matrix base = t.GetMatrixPart();
  const std::vector<Point> points = CollectPoints(kVectortokenGetBoundingArea);
  // With no points the box stays at the origin, so rect becomes the spot to which the matrix part
  // maps (0, 0).
  Rect box{0, 0, 0, 0};
  if (!points.empty()) {
    box = EmptyBox();
    for (const Point& p : points) Widen(box, p.x, p.y);
  }
  rect = EmptyBox();
  // All four corners are needed, since after a rotation any of them may hold an extreme.
  const Point corners[4] = {{box.x1, box.y1}, {box.x2, box.y1}, {box.x2, box.y2}, {box.x1, box.y2}};
  for (const Point& corner : corners) {
    double x = 0;
    double y = 0;
    base.Apply(corner.x, corner.y, x, y);
    Widen(rect, x, y);
  }
}

void VectorToken::FindNextPathBeginOperator(Position& position) const {
  CheckNotNull(kFindNextPathBeginOperator);
  const Position paint = GetPosition();
  const auto end = GetContent()->GetOperators().operators.end();
  // Nothing moves from the painting operator or from the end of the content, so a loop calling
  // this must stop at the painting operator itself.
  if (position == end || position == paint) return;
  // Steps before testing, so that starting on an m or re finds the next one instead of the same
  // one again. Null entries are passed over.
  do {
    ++position;
  } while (position != paint && position != end &&
           (*position == nullptr || !IsPathBegin((*position)->GetId())));
}

bool VectorToken::IsInsideCrossingNumber(double x, double y, const Polygon& polygon) {
  if (polygon.empty()) return false;
  // Starting from x keeps the ray pointing right even when the whole polygon lies to the left of
  // the point.
  double largest = x;
  for (const Point& p : polygon) largest = std::max(largest, p.x);
  // The ray ends strictly past every vertex, so that it can cross every edge to its right.
  double end = largest + std::max(1.0, std::fabs(largest));
  // For coordinates near the limit of double the sum overflows to infinity, which would turn the
  // cross products into NaN.
  if (!std::isfinite(end)) end = std::numeric_limits<double>::max();
  const Segment ray{{x, y}, {end, y}};
  bool inside = false;
  for (std::size_t k = 0; k < polygon.size(); ++k) {
    // The modulo joins the last point to the first. In a square from 0 to 10, the ray from (5, 5)
    // ends at x = 20 and crosses just the right edge, so the point is inside; from (-5, 5) it
    // crosses two edges and the point is outside.
    const Segment edge{polygon[k], polygon[(k + 1) % polygon.size()]};
    if (Intersect(ray, edge)) inside = !inside;
  }
  return inside;
}

bool VectorToken::Intersect(const Segment& first, const Segment& second) {
  // Both tests are needed: the first alone would accept a segment that crosses the other's line
  // beyond its ends. Strict signs mean that a polygon of a single point, whose edge has no length,
  // is never crossed.
  return SameSide(first, second.a, second.b) < 0 && SameSide(second, first.a, first.b) < 0;
}

double VectorToken::SameSide(const Segment& segment, const Point& p, const Point& q) {
  const auto cross = [&segment](const Point& point) {
    return (point.y - segment.a.y) * (segment.b.x - segment.a.x) -
           (segment.b.y - segment.a.y) * (point.x - segment.a.x);
  };
  // Each cross product is positive on one side of the line, negative on the other and 0 on it, so
  // the sign of the product compares the sides. For the ray from (5, 5) to (20, 5), the points
  // (10, 0) and (10, 10) give -75 and 75, and the product is negative.
  return cross(p) * cross(q);
}

// Halves the curve at its middle by repeated midpoints (de Casteljau) and recurses into both
// halves, p1234 being the point they share.
void VectorToken::FlattenCurve(std::vector<Point>& points, std::uint32_t level, const Point& p1,
                               const Point& p2, const Point& p3, const Point& p4) {
  points.push_back(p1);
  if (level > kDeepestLevel) return;
  const Point p12 = Mid(p1, p2);
  const Point p23 = Mid(p2, p3);
  const Point p34 = Mid(p3, p4);
  const Point p123 = Mid(p12, p23);
  const Point p234 = Mid(p23, p34);
  const Point p1234 = Mid(p123, p234);
  // No flatness test at level 0, so a curve is split at least once.
  if (level > 0) {
    const double dx = p4.x - p1.x;
    const double dy = p4.y - p1.y;
    // This is the squared chord length. d2 and d3 are the control points' distances from the chord
    // times its length, so comparing squares with tolerance times this value compares true
    // distances without a square root or a division.
    const double length = dx * dx + dy * dy;
    const double d2 = std::fabs((p2.x - p4.x) * dy - (p2.y - p4.y) * dx);
    const double d3 = std::fabs((p3.x - p4.x) * dy - (p3.y - p4.y) * dx);
    if (d2 > kCollinearity && d3 > kCollinearity) {
      if ((d2 + d3) * (d2 + d3) <= kDistanceTolerance * length) {
        points.push_back(p1234);
        return;
      }
    } else if (d2 > kCollinearity || d3 > kCollinearity) {
      const double d = d2 > kCollinearity ? d2 : d3;
      if (d * d <= kDistanceTolerance * length) {
        points.push_back(p2);
        points.push_back(p3);
        return;
      }
    } else {
      // With both cross products small, the curve's midpoint is compared with the chord's. This
      // also covers a chord of zero length, where the cross products are 0 and say nothing about
      // flatness.
      const Point middle = Mid(p1, p4);
      const double ex = p1234.x - middle.x;
      const double ey = p1234.y - middle.y;
      if (ex * ex + ey * ey <= kDistanceTolerance) {
        points.push_back(p1234);
        return;
      }
    }
  }
  FlattenCurve(points, level + 1, p1, p12, p123, p1234);
  FlattenCurve(points, level + 1, p1234, p234, p34, p4);
  points.push_back(p3);
}

}  // namespace Velmora::Mosk::DAL
