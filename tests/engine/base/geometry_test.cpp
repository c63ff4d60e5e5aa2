/*
 * Checks the plane geometry helpers with small hand-computed cases: ranges, rectangle overlap,
 * projection on a segment, point in polygon and page rotation. Most cases sit just on or just past
 * a limit, so that tolerances and touching edges are fixed by the results. The rotation test
 * covers both the angle arithmetic and the rectangle moved by it.
 */
#include "engine/base/geometry.h"

#include <gtest/gtest.h>

#include "engine/base/error.h"

namespace base_geometry_test {
using namespace Velmora::Tolk;

TEST(TolkGeometry, RangesAndRectangles) {
  // The two bounds may come in either order, and both belong to the range.
  EXPECT_TRUE(IsBetween(5, 10, 0));
  EXPECT_TRUE(IsBetween(10, 0, 10));
  EXPECT_FALSE(IsBetween(-1, 0, 10));
  EXPECT_TRUE(IsBetween(0.5, 1.0, 0.0));
  // Vertical bounds of the first rectangle in either order; touching counts.
  EXPECT_TRUE(RectsIntersect(20, 10, 0, 10, 10, 10, 30, 40));
  // The second rectangle starts at 20, exactly where the first ends vertically; at 21 in the next
  // line a gap is left.
  EXPECT_TRUE(RectsIntersect(10, 20, 0, 10, 20, 5, 30, 40));
  EXPECT_FALSE(RectsIntersect(10, 20, 0, 10, 21, 5, 30, 40));
  // Vertically the two overlap, but 11 lies beyond the first one's horizontal end at 10.
  EXPECT_FALSE(RectsIntersect(10, 20, 0, 10, 10, 11, 30, 40));
  EXPECT_DOUBLE_EQ(PointDistance({0, 0}, {3, 4}), 5);
}

TEST(TolkGeometry, Segments) {
  Point foot;
  EXPECT_TRUE(ProjectPointOnSegment(0.5, {0, 0}, {10, 0}, {4, 3}, foot));
  EXPECT_DOUBLE_EQ(foot.x, 4);
  EXPECT_DOUBLE_EQ(foot.y, 0);
  EXPECT_FALSE(ProjectPointOnSegment(0.5, {0, 0}, {10, 0}, {12, 3}, foot));
  // The segment is about 1.41 long, under the tolerance of 2. The call returns false yet still
  // sets foot, to x 0.5, halfway along.
  EXPECT_FALSE(ProjectPointOnSegment(2, {0, 0}, {1, 1}, {5, 5}, foot));  // shorter than the tolerance
  EXPECT_DOUBLE_EQ(foot.x, 0.5);
  EXPECT_TRUE(IsPointNearSegment(0.5, {0, 0}, {10, 0}, {4, 0.4}));
  EXPECT_FALSE(IsPointNearSegment(0.5, {0, 0}, {10, 0}, {4, 0.6}));
}

// Results are 0 outside, 1 inside, 2 on an edge, and 10 plus the index for a vertex within the
// tolerance of 0.1. A vertex wins over an edge: (0, 0.05) lies on the left edge but gives 10. The
// point (5, 6) is in the notch of the concave shape, hence outside.
TEST(TolkGeometry, PointInPolygonTable) {
  const Point square[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  const Point concave[] = {{0, 0}, {10, 0}, {10, 10}, {5, 3}, {0, 10}};
  struct Case {
    const Point* polygon;
    int count;
    Point p;
    bool closed;
    int expected;
  } cases[] = {
      {square, 4, {5, 5}, true, 1},     {square, 4, {15, 5}, true, 0}, {square, 4, {10.05, 9.95}, true, 12},
      {square, 4, {0, 0.05}, true, 10}, {square, 4, {5, 0}, true, 2},  {square, 4, {10, 5}, true, 2},
      {square, 4, {5, 10}, true, 2},    {square, 4, {0, 5}, true, 2},  {concave, 5, {5, 6}, true, 0},
      {concave, 5, {2, 3}, true, 1},    {square, 0, {5, 5}, true, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PointInPolygon(c.p, c.polygon, c.count, 0.1, c.closed), c.expected) << c.p.x << "," << c.p.y;
  }
}

// The angle is first reduced by whole turns and keeps its sign: 2147483647 leaves 127, and 360 -
// 127 = 233, while -90 gives -270.
TEST(TolkGeometry, RotationTable) {
  struct Angle {
    int in, out;
  } angles[] = {{0, 0},    {90, 270}, {360, 0},   {450, 270}, {-90, -270},
                {-360, 0}, {1, 359},  {-1, -359}, {720, 0},   {2147483647, 233}};
  for (const Angle& a : angles) EXPECT_EQ(InvertRotationAngle(a.in), a.out) << a.in;

  struct Rect {
    int rotation;
    double l, t, r, b;
  } rects[] = {{0, 10, 20, 30, 60},   {90, 140, 10, 180, 30}, {180, 70, 140, 90, 180},
               {270, 20, 70, 60, 90}, {-90, 20, 70, 60, 90},  {450, 140, 10, 180, 30}};
  for (const Rect& c : rects) {
    // The call changes its arguments in place, so they start afresh for each row. On the 100 by
    // 200 page a turn of 90 gives left 200 - 60 = 140 and right 200 - 20 = 180, while top and
    // bottom take the old left and right.
    double l = 10, t = 20, r = 30, b = 60;
    UpdateRectOnPageRotation(l, t, r, b, 100, 200, c.rotation);
    EXPECT_EQ(l, c.l) << c.rotation;
    EXPECT_EQ(t, c.t) << c.rotation;
    EXPECT_EQ(r, c.r) << c.rotation;
    EXPECT_EQ(b, c.b) << c.rotation;
  }
  try {
    double l = 0, t = 0, r = 1, b = 1;
    UpdateRectOnPageRotation(l, t, r, b, 100, 200, 45);
    ADD_FAILURE();
  } catch (const Error& e) {
    EXPECT_EQ(e.GetCode(), ERR_WRONG_PARAM);
    // The secondary code holds the rejected angle; only quarter turns are accepted here.
    EXPECT_EQ(e.GetSecondaryCode(), 45);
  }
  // With 32-bit integers nothing is rounded: 100 - 31 = 69 and 200 - 61 = 139.
  std::int32_t l = 10, t = 20, r = 31, b = 61;
  UpdateRectOnPageRotation(l, t, r, b, 100, 200, 180);
  EXPECT_EQ(l, 69);
  EXPECT_EQ(t, 139);
  EXPECT_EQ(r, 90);
  EXPECT_EQ(b, 180);
}
}  // namespace base_geometry_test
