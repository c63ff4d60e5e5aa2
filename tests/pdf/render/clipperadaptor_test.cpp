#include "pdf/render/clipperadaptor.h"

#include <gtest/gtest.h>

#include <limits>

#include "agg_bounding_rect.h"

namespace Velmora::Mosk::DAL::Rendering {
namespace {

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
  EXPECT_EQ(ClipperAdaptor::ToInteger(-0.005), -1);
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

  const auto area = [](const agg::path_storage& path) {
    ClipperLib::Paths polygons = ClipperAdaptor::ToPolygons(path);
    double total = 0;
    for (const auto& polygon : polygons) total += ClipperLib::Area(polygon);
    return total / (ClipperAdaptor::kScale * ClipperAdaptor::kScale);
  };
  agg::path_storage nonZero;
  ClipperAdaptor::Intersect(s, true, c, nonZero);
  EXPECT_NEAR(std::abs(area(nonZero)), 50.0 * 100, 1e-6);
  agg::path_storage evenOdd;
  ClipperAdaptor::Intersect(s, false, c, evenOdd);
  EXPECT_NEAR(std::abs(area(evenOdd)), 50.0 * 100 - 25.0 * 50, 1e-6);

  double x1, y1, x2, y2;
  agg::bounding_rect_single(nonZero, 0, &x1, &y1, &x2, &y2);
  EXPECT_DOUBLE_EQ(x1, 50);
  EXPECT_DOUBLE_EQ(x2, 100);

  agg::path_storage none;
  ClipperAdaptor::Intersect(s, true, ClipperAdaptor::ToPolygons(Square(500, 500, 10)), none);
  EXPECT_EQ(none.total_vertices(), 0u);
}

}  // namespace
}  // namespace Velmora::Mosk::DAL::Rendering
