#include "pdf/render/clipperadaptor.h"

#include <algorithm>

namespace Velmora::Mosk::DAL::Rendering {

ClipperLib::cInt ClipperAdaptor::ToInteger(double device) {
  constexpr double limit = static_cast<double>(kMaxInteger);
  const double scaled = std::clamp(device * kScale, -limit, limit);
  return static_cast<ClipperLib::cInt>(std::llround(scaled));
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
