#pragma once
// Geometry helpers of the renderer's path painting, kept apart from the renderer so that
// each can be checked alone: the device-space vertex source that transforms, drops vertices
// that are not finite and clamps the rest, the curve flattening, the dash pattern and the
// stroke width. Page content may hold any number; nothing here turns a non-finite or huge
// value into an integer or into unbounded work.
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

#include <agg_basics.h>
#include <agg_path_storage.h>

#include "pdf/geometry/matrix.h"
#include "pdf/limits.h"

namespace Velmora::Mosk::DAL::Rendering {

class PathGeometry {
 public:
  // A coordinate clamped to ±Limits::kMaxDeviceCoordinate (finite input).
  static double Clamp(double device) {
    constexpr double limit = Limits::kMaxDeviceCoordinate;
    return device < -limit ? -limit : device > limit ? limit : device;
  }

  // A vertex source over `source` that maps every vertex through `matrix`, drops vertices
  // whose result is not finite (a dropped move-to makes the next line-to start the
  // subpath) and clamps the others. Commands without a vertex pass through.
  template <class VertexSource>
  class DeviceSource {
   public:
    DeviceSource(VertexSource& source, const Matrix& matrix) : source_(source), matrix_(matrix) {}
    void rewind(unsigned pathId) {
      source_.rewind(pathId);
      needMove_ = true;
    }
    unsigned vertex(double* x, double* y) {
      for (;;) {
        unsigned cmd = source_.vertex(x, y);
        if (!agg::is_vertex(cmd)) {
          if (agg::is_end_poly(cmd) && needMove_) continue;  // nothing of that subpath got through
          return cmd;
        }
        double dx, dy;
        matrix_.Apply(*x, *y, dx, dy);
        if (agg::is_move_to(cmd)) needMove_ = true;
        if (!std::isfinite(dx) || !std::isfinite(dy)) continue;
        *x = Clamp(dx);
        *y = Clamp(dy);
        if (needMove_) {
          needMove_ = false;
          return agg::path_cmd_move_to;
        }
        return cmd;
      }
    }

   private:
    VertexSource& source_;
    Matrix matrix_;
    bool needMove_ = true;
  };

  // A vertex source over `source` that only drops non-finite vertices and clamps: the last
  // stage before a rasterizer or the clip polygons, after stroking widened the outline.
  template <class VertexSource>
  class ClampedSource : public DeviceSource<VertexSource> {
   public:
    explicit ClampedSource(VertexSource& source) : DeviceSource<VertexSource>(source, Matrix()) {}
  };

  // Appends the cubic Bézier from the current point (x0, y0) through (x1, y1), (x2, y2) to
  // (x3, y3) as line-tos, flattened by AGG's subdividing curve generator (angle tolerance 25
  // degrees, no cusp limit) at `approximationScale` (user units: 1.5 keeps a third of a unit).
  // A curve so large that subdivision would not end in reasonable time is cut into a fixed
  // number of steps instead. Stops at Limits::kMaxPathVertices.
  static void AppendCurve(agg::path_storage& path, double x0, double y0, double x1, double y1, double x2,
                          double y2, double x3, double y3, double approximationScale);

  // The (dash, gap) pairs of a dash array as the stroker uses them: absolute values, an odd
  // count's last element both dash and gap of its pair, pairs of two zeros skipped, at most
  // 16 pairs. Empty (a solid line) when the array is empty, when an element is not finite,
  // or when no pair is left.
  static std::vector<std::pair<double, double>> DashPairs(const std::vector<double>& dashArray);
  // The phase as a start offset into one period of `pairs`: its absolute value modulo the
  // period (0 when it is not finite), so that the dash generator never walks a huge phase.
  static double DashStart(const std::vector<std::pair<double, double>>& pairs, double phase);
  // Whether dashing a path of total length `length` with `pairs` stays within
  // Limits::kMaxStrokeDashes dashes.
  static bool DashCountBounded(const std::vector<std::pair<double, double>>& pairs, double length);
  // The total length of the segments of `path` (closing segments included).
  static double Length(agg::path_storage& path);

  // The stroke width in device pixels: exactly 1 for a line width of 0; otherwise the
  // width times the matrix's scale, raised to the thin-line floor when `thinLineWidening`,
  // and limited to `maxWidth` (a width beyond it covers the whole drawing area anyway).
  static double DeviceLineWidth(double lineWidth, const Matrix& ctm, bool thinLineWidening, double scaleX,
                                double scaleY, double maxWidth);
};

}  // namespace Velmora::Mosk::DAL::Rendering
