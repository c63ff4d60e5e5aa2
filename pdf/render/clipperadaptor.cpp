/*
 * Intersects filled polygons on an integer grid and recognises plain rectangles. Intersect runs
 * Clipper on integer paths and hands the result to AppendPolygons, which divides by kScale to
 * return to device coordinates. AsRectangle works apart from that, reading the stored vertices
 * directly without changing the path.
 */
#include "pdf/render/clipperadaptor.h"

#include <algorithm>
#include <cmath>

namespace Velmora::Mosk::DAL::Rendering {

ClipperLib::cInt ClipperAdaptor::ToInteger(double device) {
  // Clamping comes before rounding, so llround never sees a value out of range: 12.346 becomes
  // 1235, while 1e12 becomes kMaxInteger.
  constexpr double limit = static_cast<double>(kMaxInteger);
  const double scaled = std::clamp(device * kScale, -limit, limit);
  return static_cast<ClipperLib::cInt>(std::llround(scaled));
}

bool ClipperAdaptor::AsRectangle(const agg::path_storage& polygons, double box[4]) {
  // Four corners, perhaps a repeated first corner, perhaps an end-of-polygon command: four to six
  // entries.
  const unsigned total = polygons.total_vertices();
  if (total < 4 || total > 6) return false;
  double xs[5], ys[5];
  unsigned corners = 0;
  for (unsigned i = 0; i < total; ++i) {
    double x, y;
    const unsigned cmd = polygons.vertex(i, &x, &y);
    if (agg::is_end_poly(cmd)) {
      if (i + 1 != total) return false;  // a second polygon follows
      continue;
    }
    // Only the first vertex may be a move_to, and a sixth corner is refused before it could
    // overrun xs and ys.
    if (!agg::is_vertex(cmd) || agg::is_move_to(cmd) != (i == 0) || corners == 5) return false;
    if (!std::isfinite(x) || !std::isfinite(y)) return false;
    xs[corners] = x;
    ys[corners] = y;
    ++corners;
  }
  if (corners == 5 && xs[4] == xs[0] && ys[4] == ys[0]) corners = 4;
  if (corners != 4) return false;
  // The edges alternate between horizontal and vertical, each of non-zero length.
  bool previousHorizontal = false;
  for (unsigned i = 0; i < 4; ++i) {
    const unsigned j = (i + 1) % 4;
    const bool horizontal = ys[i] == ys[j] && xs[i] != xs[j];
    const bool vertical = xs[i] == xs[j] && ys[i] != ys[j];
    // Both are false for a slanted or zero-length edge. Corners (0,0), (10,0), (10,5), (0,5) give
    // horizontal, vertical, horizontal, vertical and pass.
    if (horizontal == vertical) return false;
    if (i > 0 && horizontal == previousHorizontal) return false;
    previousHorizontal = horizontal;
  }
  // With alternating edges, corners 0 and 2 are diagonally opposite, so they alone span the box.
  box[0] = std::min(xs[0], xs[2]);
  box[1] = std::min(ys[0], ys[2]);
  box[2] = std::max(xs[0], xs[2]);
  box[3] = std::max(ys[0], ys[2]);
  return true;
}

void ClipperAdaptor::AppendPolygons(const ClipperLib::Paths& polygons, agg::path_storage& out) {
  for (const ClipperLib::Path& polygon : polygons) {
    if (polygon.size() < 3) continue;
    out.move_to(static_cast<double>(polygon[0].X) / kScale, static_cast<double>(polygon[0].Y) / kScale);
    for (std::size_t i = 1; i < polygon.size(); ++i)
      out.line_to(static_cast<double>(polygon[i].X) / kScale, static_cast<double>(polygon[i].Y) / kScale);
    out.close_polygon();
  }
}

void ClipperAdaptor::Intersect(const ClipperLib::Paths& subject, bool subjectNonZero,
                               const ClipperLib::Paths& clip, agg::path_storage& out) {
  // Returning here leaves whatever out already holds untouched.
  if (subject.empty() || clip.empty()) return;
  ClipperLib::Clipper clipper;
  clipper.AddPaths(subject, ClipperLib::ptSubject, true);
  clipper.AddPaths(clip, ClipperLib::ptClip, true);
  ClipperLib::Paths result;
  clipper.Execute(ClipperLib::ctIntersection, result,
                  subjectNonZero ? ClipperLib::pftNonZero : ClipperLib::pftEvenOdd, ClipperLib::pftNonZero);
  AppendPolygons(result, out);
}

}  // namespace Velmora::Mosk::DAL::Rendering
