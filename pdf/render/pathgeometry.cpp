/*
 * Flattens cubic curves into line segments and derives dash patterns and stroke widths from
 * numbers that page content may set to anything. Curve points go straight into the caller's path.
 * Dashing starts from the pair list: the start offset and the dash count are both computed from
 * it, the count also from a path length such as Length measures.
 */
#include "pdf/render/pathgeometry.h"

#include <algorithm>

#include <agg_curves.h>
#include <agg_trans_affine.h>

#include "pdf/render/pixelformats.h"

namespace Velmora::Mosk::DAL::Rendering {
namespace {

// Curves whose control points spread further than this (in units of the flattening
// tolerance) are cut into fixed steps: subdivision of such a curve would go on to AGG's
// recursion limit and produce billions of points.
constexpr double kMaxSubdividedExtent = 1e7;
constexpr int kFixedCurveSteps = 256;

bool Room(const agg::path_storage& path) { return path.total_vertices() < Limits::kMaxPathVertices; }

}  // namespace

void PathGeometry::AppendCurve(agg::path_storage& path, double x0, double y0, double x1, double y1, double x2,
                               double y2, double x3, double y3, double approximationScale) {
  const double extent = std::max({std::abs(x1 - x0), std::abs(y1 - y0), std::abs(x2 - x0), std::abs(y2 - y0),
                                  std::abs(x3 - x0), std::abs(y3 - y0)});
  // An infinite distance, even one from finite coordinates whose difference overflows, appends
  // nothing.
  if (!std::isfinite(extent)) return;
  // The negated comparison also catches NaN.
  if (!(approximationScale > 0) || !std::isfinite(approximationScale)) approximationScale = 1.5;
  const auto join = [&path](double x, double y, bool first, double cx, double cy) {
    // The first point repeats the current point; it is joined only when it moved.
    if (first && std::abs(x - cx) <= 1e-14 && std::abs(y - cy) <= 1e-14) return;
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    if (Room(path)) path.line_to(x, y);
  };
  // At scale 1.5 this branch takes curves that spread beyond about 6.67 million units. Counting
  // starts at 1 because the current point is already in the path; step 256 gives t = 1 and u = 0,
  // so the last point is exactly the curve's end.
  if (extent * approximationScale > kMaxSubdividedExtent) {
    for (int i = 1; i <= kFixedCurveSteps; ++i) {
      const double t = static_cast<double>(i) / kFixedCurveSteps, u = 1 - t;
      const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
      join(a * x0 + b * x1 + c * x2 + d * x3, a * y0 + b * y1 + c * y2 + d * y3, false, x0, y0);
    }
    return;
  }
  agg::curve4_div curve;
  // The settings must precede init, which subdivides at once with the values then in force.
  curve.approximation_scale(approximationScale);
  curve.angle_tolerance(0.4363323129985824);
  curve.cusp_limit(0);
  curve.init(x0, y0, x1, y1, x2, y2, x3, y3);
  curve.rewind(0);
  double x, y;
  bool first = true;
  unsigned cmd;
  // AGG hands out the first point as a move-to; join adds line-tos whatever the command, so the
  // curve continues the open subpath.
  while (!agg::is_stop(cmd = curve.vertex(&x, &y))) {
    join(x, y, first, x0, y0);
    first = false;
  }
}

std::vector<std::pair<double, double>> PathGeometry::DashPairs(const std::vector<double>& dashArray) {
  std::vector<std::pair<double, double>> pairs;
  for (const double v : dashArray)
    if (!std::isfinite(v)) return pairs;
  constexpr std::size_t kMaxPairs = 16;
  // The limit counts kept pairs, so skipped zero pairs use up no place: [0, 0, 4, -2, 5] gives (4,
  // 2) and (5, 5).
  for (std::size_t i = 0; i < dashArray.size() && pairs.size() < kMaxPairs; i += 2) {
    const double dash = std::abs(dashArray[i]);
    const double gap = i + 1 < dashArray.size() ? std::abs(dashArray[i + 1]) : dash;
    if (dash == 0 && gap == 0) continue;
    pairs.emplace_back(dash, gap);
  }
  return pairs;
}

double PathGeometry::DashStart(const std::vector<std::pair<double, double>>& pairs, double phase) {
  double period = 0;
  for (const auto& [dash, gap] : pairs) period += dash + gap;
  // An empty list has period 0, which would make fmod return NaN. With pairs (3, 2) and (1, 1) the
  // period is 7, and a phase of -16 starts at 2.
  if (!std::isfinite(phase) || !(period > 0) || !std::isfinite(period)) return 0;
  return std::fmod(std::abs(phase), period);
}

bool PathGeometry::DashCountBounded(const std::vector<std::pair<double, double>>& pairs, double length) {
  double period = 0;
  for (const auto& [dash, gap] : pairs) period += dash + gap;
  if (!(period > 0) || !std::isfinite(length)) return false;
  // A length of 700 over two pairs with period 7 makes 200 dashes.
  const double dashes = length / period * static_cast<double>(pairs.size());
  return dashes <= static_cast<double>(Limits::kMaxStrokeDashes);
}

// Measures straight distances between vertices, so curves must be flattened beforehand. It walks
// the path's own iterator and leaves it at the end.
double PathGeometry::Length(agg::path_storage& path) {
  double total = 0, sx = 0, sy = 0, px = 0, py = 0;
  bool have = false;
  path.rewind(0);
  double x, y;
  unsigned cmd;
  while (!agg::is_stop(cmd = path.vertex(&x, &y))) {
    if (agg::is_move_to(cmd)) {
      sx = px = x;
      sy = py = y;
      have = true;
    } else if (agg::is_vertex(cmd)) {
      if (have) total += std::hypot(x - px, y - py);
      px = x;
      py = y;
      have = true;
    } else if (agg::is_close(cmd) && have) {
      total += std::hypot(sx - px, sy - py);
      // The current point returns to the subpath's start, so a repeated close adds nothing.
      px = sx;
      py = sy;
    }
  }
  return total;
}

double PathGeometry::DeviceLineWidth(double lineWidth, const Matrix& ctm, bool thinLineWidening, double scaleX,
                                     double scaleY, double maxWidth) {
  if (lineWidth == 0) return 1.0;
  // NaN must be caught before the next test, which would turn it into the maximum width.
  if (std::isnan(lineWidth)) return 1.0;
  if (!std::isfinite(lineWidth)) return maxWidth;
  const agg::trans_affine affine(ctm.a, ctm.b, ctm.c, ctm.d, ctm.e, ctm.f);
  double width = std::abs(lineWidth) * affine.scale();
  if (!std::isfinite(width)) width = maxWidth;
  if (thinLineWidening) width = MinimumLineWidth(width, scaleX, scaleY);
  // The limit comes after the widening, so it wins over the thin-line floor.
  return std::min(width, maxWidth);
}

}  // namespace Velmora::Mosk::DAL::Rendering
