#pragma once
// Page geometry helpers: ranges and rectangles, points against segments and polygons, and page
// rotation of rectangles and angles. Page units, y growing downwards.
#include <cstdint>

namespace Velmora::Tolk {

struct Point {
  double x = 0;
  double y = 0;
};

// min(a, b) <= value <= max(a, b).
bool IsBetween(double value, double a, double b);
bool IsBetween(std::int32_t value, std::int32_t a, std::int32_t b);

// The first rectangle's vertical bounds come in either order; the others in order. Touching
// counts as intersecting.
bool RectsIntersect(std::int32_t vertical1, std::int32_t vertical2, std::int32_t left1, std::int32_t right1,
                    std::int32_t top2, std::int32_t left2, std::int32_t bottom2, std::int32_t right2);

double PointDistance(const Point& a, const Point& b);

// The foot of the perpendicular from `p` on the line through a and b; true when it lies in the
// box spanned by a and b widened by `tolerance`. A segment shorter than the tolerance gives its
// midpoint and false.
bool ProjectPointOnSegment(double tolerance, const Point& a, const Point& b, const Point& p, Point& result);
bool IsPointNearSegment(double tolerance, const Point& a, const Point& b, const Point& p);

// 1 inside, 0 outside, 2 on an edge, 10 + i on vertex i (within the tolerance). `closed` walks
// back to the first vertex. No vertices: outside.
std::int32_t PointInPolygon(const Point& p, const Point* vertices, std::int32_t count, double tolerance,
                            bool closed);

// The same rotation measured the other way round: 90 -> 270, -90 -> -270, 360 -> 0.
std::int32_t InvertRotationAngle(std::int32_t angle);

// Turns a rectangle of a width x height page by `rotation` (a multiple of 90, negative counting
// back from 360) and puts its bounds back in order; ERR_WRONG_PARAM for other angles. The
// integer form rounds the results down.
void UpdateRectOnPageRotation(double& left, double& top, double& right, double& bottom, double width,
                              double height, std::int32_t rotation);
void UpdateRectOnPageRotation(std::int32_t& left, std::int32_t& top, std::int32_t& right,
                              std::int32_t& bottom, std::int32_t width, std::int32_t height,
                              std::int32_t rotation);

}  // namespace Velmora::Tolk
