/*
 * Checks the numeric helpers that prepare paths for drawing: dash arrays and phases, stroke widths
 * in pixels, vertices taken to device space and curves turned into line segments. The helpers are
 * called directly, without a renderer, and the geometry goes in and out through AGG path storages.
 * Beside ordinary values, the cases feed in negative, NaN, infinite and huge numbers, for which
 * the results must stay finite and bounded.
 */
#include "pdf/render/pathgeometry.h"

#include <gtest/gtest.h>

#include <limits>

namespace Velmora::Mosk::DAL::Rendering {
namespace {

using Pairs = std::vector<std::pair<double, double>>;

// Lengths count by magnitude and a pair of zeros is dropped: -4, 2, 0, 0, 1 leaves (4, 2), and the
// odd last 1 becomes (1, 1).
TEST(PathGeometryTest, DashPairs) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    std::vector<double> array;
    Pairs pairs;
  } cases[] = {
      {{}, {}},
      {{3}, {{3, 3}}},                  // 3 on, 3 off
      {{2, 1, 3}, {{2, 1}, {3, 3}}},    // an odd count's last element is dash and gap
      {{0, 0}, {}},                     // the only pair is skipped: solid
      {{-4, 2, 0, 0, 1}, {{4, 2}, {1, 1}}},
      {{1, nan}, {}},
      {{1, std::numeric_limits<double>::infinity()}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(PathGeometry::DashPairs(c.array), c.pairs);

  // A million entries: only the first 16 pairs take effect.
  std::vector<double> huge(1'000'000, 0.5);
  EXPECT_EQ(PathGeometry::DashPairs(huge).size(), 16u);
}

TEST(PathGeometryTest, DashStartIsThePhaseWithinOnePeriod) {
  const Pairs pairs{{2, 1}, {3, 3}};  // period 9
  EXPECT_DOUBLE_EQ(PathGeometry::DashStart(pairs, 4), 4);
  // The phase loses its sign instead of wrapping: 13 mod 9 is 4, while moving -13 up by whole
  // periods would give 5.
  EXPECT_DOUBLE_EQ(PathGeometry::DashStart(pairs, -13), 4);
  EXPECT_DOUBLE_EQ(PathGeometry::DashStart(pairs, 1e300), std::fmod(1e300, 9.0));
  EXPECT_DOUBLE_EQ(PathGeometry::DashStart(pairs, std::numeric_limits<double>::quiet_NaN()), 0);
  EXPECT_TRUE(PathGeometry::DashCountBounded(pairs, 1000));
  // 1e6 over a period of 2e-6 means 5e11 repetitions, against about 111 for 1000 over 9.
  EXPECT_FALSE(PathGeometry::DashCountBounded({{1e-6, 1e-6}}, 1e6));
  EXPECT_FALSE(PathGeometry::DashCountBounded(pairs, std::numeric_limits<double>::infinity()));
}

TEST(PathGeometryTest, DeviceLineWidth) {
  const Matrix page(2, 0, 0, 2, 0, 0);
  const double big = 1e4;
  EXPECT_DOUBLE_EQ(PathGeometry::DeviceLineWidth(0, page, true, 2, 2, big), 1.0);  // hairline: one pixel
  EXPECT_DOUBLE_EQ(PathGeometry::DeviceLineWidth(0, page, false, 2, 2, big), 1.0);
  EXPECT_NEAR(PathGeometry::DeviceLineWidth(3, page, true, 2, 2, big), 6.0, 1e-6);
  // 0.1 units at scale 2 is 0.2 pixels: widened to the floor 0.86 − 0.26 × 2 only when asked.
  EXPECT_NEAR(PathGeometry::DeviceLineWidth(0.1, page, true, 2, 2, big), 0.34, 1e-12);
  EXPECT_NEAR(PathGeometry::DeviceLineWidth(0.1, page, false, 2, 2, big), 0.2, 1e-6);
  EXPECT_DOUBLE_EQ(PathGeometry::DeviceLineWidth(1e300, page, true, 2, 2, big), big);
  EXPECT_NEAR(PathGeometry::DeviceLineWidth(-3, page, false, 2, 2, big), 6.0, 1e-6);
  // A matrix that collapses everything yields 0, not the one-pixel hairline, which belongs to a
  // given width of 0.
  EXPECT_DOUBLE_EQ(PathGeometry::DeviceLineWidth(3, Matrix(0, 0, 0, 0, 0, 0), false, 2, 2, big), 0.0);
}

TEST(PathGeometryTest, DeviceSourceDropsNonFiniteVerticesAndClamps) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  agg::path_storage path;
  path.move_to(nan, 0);  // dropped: the next vertex starts the subpath
  path.line_to(1, 1);
  path.line_to(1e300, 2);
  path.line_to(3, 3);
  const Matrix scale(10, 0, 0, 10, 0, 0);
  PathGeometry::DeviceSource<agg::path_storage> device(path, scale);
  agg::path_storage out;
  // concat_path rewinds the source and pulls vertices until the stop command, so the transform
  // runs here.
  out.concat_path(device);
  ASSERT_EQ(out.total_vertices(), 3u);
  double x, y;
  EXPECT_TRUE(agg::is_move_to(out.vertex(0u, &x, &y)));
  EXPECT_DOUBLE_EQ(x, 10);
  out.vertex(1u, &x, &y);
  // 1e300 × 10 is cut to the limit in x alone; y keeps 2 × 10 = 20.
  EXPECT_DOUBLE_EQ(x, Limits::kMaxDeviceCoordinate);
  EXPECT_DOUBLE_EQ(y, 20);
}

TEST(PathGeometryTest, CurvesStayBounded) {
  agg::path_storage path;
  path.move_to(0, 0);
  PathGeometry::AppendCurve(path, 0, 0, 0, 100, 100, 100, 100, 0, 1.5);
  const unsigned normal = path.total_vertices();
  EXPECT_GT(normal, 8u);
  EXPECT_LT(normal, 200u);
  double x, y;
  path.vertex(normal - 1, &x, &y);
  // The end point must be hit exactly, so that the next segment joins without a gap.
  EXPECT_DOUBLE_EQ(x, 100);
  EXPECT_DOUBLE_EQ(y, 0);

  agg::path_storage huge;
  huge.move_to(0, 0);
  PathGeometry::AppendCurve(huge, 0, 0, 1e300, 1e300, -1e300, 1e300, 1e300, 0, 1.5);
  EXPECT_LE(huge.total_vertices(), 300u);
  agg::path_storage overflowing;
  overflowing.move_to(0, 0);
  // The control points lie 3.4e308 apart, beyond the largest double, so a plain difference would
  // overflow to infinity.
  PathGeometry::AppendCurve(overflowing, 0, 0, 1.7e308, 0, -1.7e308, 0, 1, 0, 1.5);
  for (unsigned i = 0; i < overflowing.total_vertices(); ++i) {
    overflowing.vertex(i, &x, &y);
    EXPECT_TRUE(std::isfinite(x) && std::isfinite(y));
  }
}

}  // namespace
}  // namespace Velmora::Mosk::DAL::Rendering
