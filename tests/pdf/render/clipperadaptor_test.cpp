/*
 * Checks the bridge between AGG paths in floating point and Clipper polygons in whole hundredths
 * of a unit. ToPolygons turns a path into integer polygons, Intersect clips such polygons and
 * writes the result back as a path, and AsRectangle recognises a path that is a plain upright box.
 * Expected values are worked out by hand from small squares.
 */
#include "pdf/render/clipperadaptor.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <limits>
#include <utility>

#include "agg_bounding_rect.h"

namespace Velmora::Mosk::DAL::Rendering {
namespace {

// Every square runs through its corners in the same direction, which the nested squares below rely
// on: under nonzero, an inner square running the other way would cut a hole.
agg::path_storage Square(double x, double y, double side) {
  agg::path_storage path;
  path.move_to(x, y);
  path.line_to(x + side, y);
  path.line_to(x + side, y + side);
  path.line_to(x, y + side);
  path.close_polygon();
  return path;
}

TEST(ClipperAdaptorTest, ScalesByHundredRoundsAndClamps) {
  EXPECT_EQ(ClipperAdaptor::ToInteger(1.234), 123);
  EXPECT_EQ(ClipperAdaptor::ToInteger(1.235), 124);
  // -0.005 scales to -0.5 and becomes -1, so halves round away from zero.
  EXPECT_EQ(ClipperAdaptor::ToInteger(-0.005), -1);
  // Converting a double that does not fit an integer type is undefined in C++, so the limit has to
  // be applied before the conversion.
  EXPECT_EQ(ClipperAdaptor::ToInteger(1e300), ClipperAdaptor::kMaxInteger);
  EXPECT_EQ(ClipperAdaptor::ToInteger(-1e300), -ClipperAdaptor::kMaxInteger);
  EXPECT_EQ(ClipperAdaptor::ToInteger(std::numeric_limits<double>::infinity()), ClipperAdaptor::kMaxInteger);
}

TEST(ClipperAdaptorTest, DropsVerticesThatAreNotFiniteAndShortPolygons) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  agg::path_storage path;
  path.move_to(0, 0);
  path.line_to(nan, 5);
  path.line_to(10, 0);
  path.line_to(10, 1e300);
  path.line_to(0, 10);
  path.close_polygon();
  path.move_to(50, 50);  // two points only: no polygon
  path.line_to(60, 60);
  const ClipperLib::Paths polygons = ClipperAdaptor::ToPolygons(path);
  ASSERT_EQ(polygons.size(), 1u);
  // Of five vertices only the one with the NaN is dropped. 1e300 is finite, so its vertex stays
  // and is clamped, and (10, 0) moves up to index 1.
  ASSERT_EQ(polygons[0].size(), 4u);
  EXPECT_EQ(polygons[0][1], ClipperLib::IntPoint(1000, 0));
  EXPECT_EQ(polygons[0][2], ClipperLib::IntPoint(1000, ClipperAdaptor::kMaxInteger));
}

TEST(ClipperAdaptorTest, IntersectsUnderEitherSubjectRule) {
  // Two squares nested in the same direction: solid under nonzero, a ring under even-odd.
  agg::path_storage subject = Square(0, 0, 100);
  agg::path_storage inner = Square(25, 25, 50);
  subject.concat_path(inner);
  agg::path_storage clip = Square(50, 0, 100);
  const ClipperLib::Paths s = ClipperAdaptor::ToPolygons(subject);
  const ClipperLib::Paths c = ClipperAdaptor::ToPolygons(clip);

  // Clipper's areas are signed, so a hole subtracts from its outline in the sum. Dividing by the
  // squared scale turns square hundredths back into square units, and callers take the absolute
  // value because the sign depends on direction.
  const auto area = [](const agg::path_storage& path) {
    ClipperLib::Paths polygons = ClipperAdaptor::ToPolygons(path);
    double total = 0;
    for (const auto& polygon : polygons) total += ClipperLib::Area(polygon);
    return total / (ClipperAdaptor::kScale * ClipperAdaptor::kScale);
  };
  agg::path_storage nonZero;
  ClipperAdaptor::Intersect(s, true, c, nonZero);
  // The clip covers x from 50 to 150, so it shares a strip of 50 by 100 with the outer square.
  // Under even-odd the inner square, 25 to 75, removes 25 by 50 of it, which leaves 3750.
  EXPECT_NEAR(std::abs(area(nonZero)), 50.0 * 100, 1e-6);
  agg::path_storage evenOdd;
  ClipperAdaptor::Intersect(s, false, c, evenOdd);
  EXPECT_NEAR(std::abs(area(evenOdd)), 50.0 * 100 - 25.0 * 50, 1e-6);

  double x1, y1, x2, y2;
  // The path is back in units, not hundredths: the strip runs from 50 to 100.
  agg::bounding_rect_single(nonZero, 0, &x1, &y1, &x2, &y2);
  EXPECT_DOUBLE_EQ(x1, 50);
  EXPECT_DOUBLE_EQ(x2, 100);

  agg::path_storage none;
  ClipperAdaptor::Intersect(s, true, ClipperAdaptor::ToPolygons(Square(500, 500, 10)), none);
  // Squares that do not meet leave the output path without a single vertex.
  EXPECT_EQ(none.total_vertices(), 0u);
}


TEST(ClipperAdaptorTest, RecognisesOneAxisAlignedRectangle) {
  const auto polygon = [](std::initializer_list<std::pair<double, double>> points, bool close = true) {
    agg::path_storage path;
    bool first = true;
    for (const auto& [x, y] : points) {
      if (first) {
        path.move_to(x, y);
      } else {
        path.line_to(x, y);
      }
      first = false;
    }
    if (close) path.close_polygon();
    return path;
  };
  agg::path_storage two = Square(0, 0, 10);
  agg::path_storage second = Square(20, 20, 5);
  two.concat_path(second);
  // The order of the corners counts, not just their positions: the bow tie has the corners of a
  // rectangle but crosses itself. A repeated first corner or a missing close is tolerated, while a
  // fifth point on an edge is not.
  const struct {
    const char* what;
    agg::path_storage path;
    bool rectangle;
  } cases[] = {
      {"a square", Square(1.5, 2, 10), true},
      {"clockwise from another corner", polygon({{10, 0}, {0, 0}, {0, 5}, {10, 5}}), true},
      {"the first corner repeated", polygon({{0, 0}, {0, 5}, {10, 5}, {10, 0}, {0, 0}}), true},
      {"not closed", polygon({{0, 0}, {0, 5}, {10, 5}, {10, 0}}, false), true},
      {"a diamond", polygon({{5, 0}, {10, 5}, {5, 10}, {0, 5}}), false},
      {"a bow tie of the same corners", polygon({{0, 0}, {10, 5}, {10, 0}, {0, 5}}), false},
      {"a collinear fifth point", polygon({{0, 0}, {5, 0}, {10, 0}, {10, 5}, {0, 5}}), false},
      {"a triangle", polygon({{0, 0}, {10, 0}, {0, 5}}), false},
      {"no area", polygon({{0, 0}, {10, 0}, {10, 0}, {0, 0}}), false},
      {"two rectangles", two, false},
      {"empty", agg::path_storage(), false},
  };
  for (const auto& c : cases) {
    double box[4] = {};
    EXPECT_EQ(ClipperAdaptor::AsRectangle(c.path, box), c.rectangle) << c.what;
  }
  double box[4] = {};
  // The path starts at its largest corner, yet the box comes out as smallest x, smallest y,
  // largest x, largest y.
  ASSERT_TRUE(ClipperAdaptor::AsRectangle(polygon({{10, 7}, {2, 7}, {2, 3}, {10, 3}}), box));
  EXPECT_EQ(box[0], 2);
  EXPECT_EQ(box[1], 3);
  EXPECT_EQ(box[2], 10);
  EXPECT_EQ(box[3], 7);
}

}  // namespace
}  // namespace Velmora::Mosk::DAL::Rendering
