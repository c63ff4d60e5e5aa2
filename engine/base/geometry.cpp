/*
 * Answers range, overlap, distance and containment questions and turns rectangles and angles with
 * a rotated page. The functions keep no state. The point tests build on each other: PointInPolygon
 * asks IsPointNearSegment about edges, which in turn projects the point with
 * ProjectPointOnSegment. The integer form of UpdateRectOnPageRotation runs the double form and
 * converts the result back.
 */
#include "engine/base/geometry.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/base/error.h"

namespace Velmora::Tolk {

bool IsBetween(double value, double a, double b) {
  return std::min(a, b) <= value && value <= std::max(a, b);
}

bool IsBetween(std::int32_t value, std::int32_t a, std::int32_t b) {
  return std::min(a, b) <= value && value <= std::max(a, b);
}

// Mind the argument order: the first rectangle comes as two verticals, left, right, but the second
// as top, left, bottom, right. All are plain integers, so a mix-up still compiles.
bool RectsIntersect(std::int32_t vertical1, std::int32_t vertical2, std::int32_t left1, std::int32_t right1,
                    std::int32_t top2, std::int32_t left2, std::int32_t bottom2, std::int32_t right2) {
  std::int32_t top1 = std::min(vertical1, vertical2);
  std::int32_t bottom1 = std::max(vertical1, vertical2);
  return left1 <= right2 && left2 <= right1 && top1 <= bottom2 && top2 <= bottom1;
}

double PointDistance(const Point& a, const Point& b) { return std::hypot(a.x - b.x, a.y - b.y); }

bool ProjectPointOnSegment(double tolerance, const Point& a, const Point& b, const Point& p, Point& result) {
  double dx = b.x - a.x;
  double dy = b.y - a.y;
  double lengthSquared = dx * dx + dy * dy;
  // Compares squares, which spares the root. With a positive tolerance this also keeps a zero
  // length out of the division below.
  if (tolerance * tolerance > lengthSquared) {
    result = {(a.x + b.x) / 2, (a.y + b.y) / 2};
    return false;
  }
  // The position of the foot along the segment, 0 at a and 1 at b. For a (0,0), b (10,0) and p
  // (4,3) it is 40 / 100 = 0.4, so the foot is (4,0).
  double t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / lengthSquared;
  result = {a.x + t * dx, a.y + t * dy};
  return std::min(a.x, b.x) - tolerance <= result.x && result.x <= std::max(a.x, b.x) + tolerance &&
         std::min(a.y, b.y) - tolerance <= result.y && result.y <= std::max(a.y, b.y) + tolerance;
}

bool IsPointNearSegment(double tolerance, const Point& a, const Point& b, const Point& p) {
  Point foot;
  // The projection must run first, as it fills `foot`. A distance equal to the tolerance is not
  // near.
  return ProjectPointOnSegment(tolerance, a, b, p, foot) && PointDistance(p, foot) < tolerance;
}

// Adds up the signed angles under which the edges are seen from `p`: a full turn means the outline
// goes round the point.
std::int32_t PointInPolygon(const Point& p, const Point* vertices, std::int32_t count, double tolerance,
                            bool closed) {
  if (!vertices || count <= 0) return 0;
  constexpr double kDegreesPerRadian = 180 / 3.14159265359;
  // The extra step returns to vertex 0 and so adds the closing edge. Without `closed` that edge
  // counts only if the caller repeats the first vertex at the end.
  std::int32_t steps = closed ? count + 1 : count;
  double sum = 0;
  double previousAngle = 0;
  for (std::int32_t i = 0; i < steps; ++i) {
    const Point& q = vertices[i < count ? i : 0];
    // Tested before the angle is taken, because a point on the vertex has no direction to it.
    if (tolerance > std::fabs(q.x - p.x) && tolerance > std::fabs(q.y - p.y)) return i + 10;
    double angle = std::atan2(q.y - p.y, q.x - p.x) * kDegreesPerRadian;
    if (i > 0) {
      double d = angle - previousAngle;
      // Two vertices seen in opposite directions have `p` between them; the distance test then
      // confirms that it is on the edge.
      if (std::fabs(std::fabs(d) - 180) < 1 && IsPointNearSegment(tolerance, q, vertices[i - 1], p)) return 2;
      // Takes the short way round: from 170 to -170 degrees the difference is -340, which becomes
      // 20.
      if (d > 180) d -= 360;
      if (d < -180) d += 360;
      sum += d;
    }
    previousAngle = angle;
  }
  // Rounds to whole turns and tests for odd: 360 degrees gives 1, inside; 0 gives outside, and so
  // does an outline that winds round the point twice (720).
  return static_cast<std::int64_t>(std::fabs(sum) / 360 + 0.5) % 2 == 1 ? 1 : 0;
}

std::int32_t InvertRotationAngle(std::int32_t angle) {
  // Widened so that negating the smallest 32-bit angle does not overflow.
  std::int64_t a = angle;
  if (a == 0) return 0;
  // The inner term lies in 1 to 360, so 450 becomes 90 and yields 270, and 360 yields 0.
  if (a > 0) return static_cast<std::int32_t>(360 - ((a - 1) % 360 + 1));
  return static_cast<std::int32_t>(-360 + ((-a - 1) % 360 + 1));
}

void UpdateRectOnPageRotation(double& left, double& top, double& right, double& bottom, double width,
                              double height, std::int32_t rotation) {
  // Brings the angle into 0 to 359: -90 becomes 270 and 450 becomes 90.
  std::int32_t r = (rotation % 360 + 360) % 360;
  auto turn = [&](double& x, double& y) {
    double nx = x, ny = y;
    switch (r) {
      case 0:
        return;
      case 90:
        nx = height - y;
        ny = x;
        break;
      case 180:
        nx = width - x;
        ny = height - y;
        break;
      case 270:
        nx = y;
        ny = width - x;
        break;
      default:
        // Thrown by the first call of `turn`, before any bound has changed.
        throw Error("Velmora::Tolk::UpdateRectOnPageRotation", ERR_WRONG_PARAM, __LINE__, rotation);
    }
    x = nx;
    y = ny;
  };
  // On a 100 x 200 page turned by 90, the corners (10,20) and (30,50) become (180,10) and
  // (150,30). The swap below then gives left 150 and right 180.
  turn(left, top);
  turn(right, bottom);
  if (right < left) std::swap(left, right);
  if (bottom < top) std::swap(top, bottom);
}

void UpdateRectOnPageRotation(std::int32_t& left, std::int32_t& top, std::int32_t& right,
                              std::int32_t& bottom, std::int32_t width, std::int32_t height,
                              std::int32_t rotation) {
  double l = left, t = top, r = right, b = bottom;
  UpdateRectOnPageRotation(l, t, r, b, width, height, rotation);
  // Bounds beyond the 32-bit range cannot come from page-sized input; clamp rather than
  // overflow on a hostile one.
  auto store = [](double v) {
    v = std::floor(v);
    return static_cast<std::int32_t>(std::clamp(v, -2147483648.0, 2147483647.0));
  };
  // The caller's values are stored only now, so a rejected angle leaves them as they were.
  left = store(l);
  top = store(t);
  right = store(r);
  bottom = store(b);
}

}  // namespace Velmora::Tolk
