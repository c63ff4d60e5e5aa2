#pragma once
// The bridge between AGG's vertex sources and Clipper's integer polygons: device coordinates
// are multiplied by 100 and rounded, so that the polygon intersection keeps a hundredth of a
// pixel. Geometry from page content can be anything: a vertex that is not finite is dropped,
// and every other coordinate is clamped before it becomes an integer.
#include <polyclipping/clipper.hpp>

#include <cmath>
#include <cstddef>

#include "agg_basics.h"
#include "agg_path_storage.h"

namespace Velmora::Mosk::DAL::Rendering {

class ClipperAdaptor {
 public:
  // Device units per Clipper unit, inverted: Clipper integers are device coordinates times this.
  static constexpr double kScale = 100.0;
  // The largest Clipper integer written. Below Clipper's low range it keeps its fast 64-bit
  // arithmetic, and products of two coordinates never overflow.
  static constexpr ClipperLib::cInt kMaxInteger = ClipperLib::cInt{0x3FFFFFFF};

  // A finite device coordinate as a Clipper integer: scaled, clamped, rounded.
  static ClipperLib::cInt ToInteger(double device);
  // A finite device coordinate moved to the nearest point of the Clipper grid, as the
  // intersection would put it.
  static double Snap(double device) { return static_cast<double>(ToInteger(device)) / kScale; }

  // Whether `polygons` is a single axis-aligned rectangle with an area: four corners (a
  // repeated first corner at the end is allowed) joined by alternating horizontal and
  // vertical edges. Then `box` receives x1, y1, x2, y2 with x1 < x2 and y1 < y2.
  static bool AsRectangle(const agg::path_storage& polygons, double box[4]);

  // The subpaths of `source` as closed polygons (every subpath is closed, as a fill closes
  // it). Vertices that are not finite are dropped; so are polygons of fewer than three points.
  template <class VertexSource>
  static ClipperLib::Paths ToPolygons(VertexSource& source) {
    ClipperLib::Paths polygons;
    ClipperLib::Path current;
    const auto flush = [&] {
      if (current.size() >= 3) polygons.push_back(std::move(current));
      current.clear();
    };
    source.rewind(0);
    double x = 0, y = 0;
    unsigned cmd;
    while (!agg::is_stop(cmd = source.vertex(&x, &y))) {
      if (agg::is_move_to(cmd)) {
        flush();
      } else if (!agg::is_vertex(cmd)) {
        if (agg::is_end_poly(cmd)) flush();
        continue;
      }
      if (!std::isfinite(x) || !std::isfinite(y)) continue;
      const ClipperLib::IntPoint point(ToInteger(x), ToInteger(y));
      if (current.empty() || current.back() != point) current.push_back(point);
    }
    flush();
    return polygons;
  }

  // The polygons of a stored path, read by index so that a path shared by several owners
  // (the clip of saved graphics states) is not touched.
  static ClipperLib::Paths ToPolygons(const agg::path_storage& path) {
    struct Indexed {
      const agg::path_storage& path;
      unsigned next = 0;
      void rewind(unsigned) { next = 0; }
      unsigned vertex(double* x, double* y) {
        return next < path.total_vertices() ? path.vertex(next++, x, y) : unsigned(agg::path_cmd_stop);
      }
    } source{path};
    return ToPolygons(source);
  }

  // Appends `polygons` to `out` in device coordinates, each as a closed polygon.
  static void AppendPolygons(const ClipperLib::Paths& polygons, agg::path_storage& out);

  // The intersection of `subject` (filled by the nonzero rule when `subjectNonZero`, else
  // even-odd) with `clip` (nonzero), appended to `out`. Empty when either side is empty.
  static void Intersect(const ClipperLib::Paths& subject, bool subjectNonZero,
                        const ClipperLib::Paths& clip, agg::path_storage& out);
};

}  // namespace Velmora::Mosk::DAL::Rendering
