#pragma once
// The content token of one painted path: a path-painting operator (S, s, f, f*, B, B*, b,
// b*, n) with the construction and clipping operators right before it. The geometry is read
// from those operators on every call: subpaths numbered from 0 in content order (one begins
// at the first operator and at every later m or re), their segments ("lines") and points
// in the path's own coordinates, as written in the operators before the CTM. Point 0 of a
// subpath is its m point (or the re's corner), point j its segment j - 1's end; a closed
// subpath's closing segment ends at point 0 and adds no point.
//
// Hit testing and the bounding rectangle work in page space: the point is taken back
// through the path's matrix (the CTM cached in the painting operator) and the path's points
// are mapped through it. Colours come from the path token, transformations from the token
// base.
#include <cstdint>
#include <memory>
#include <vector>

#include "pdf/edit/pathtoken.h"

namespace Velmora::Mosk::DAL {

class VectorToken : public PathToken {
 public:
  struct Point {
    double x = 0;
    double y = 0;
  };
  struct Segment {
    Point a;
    Point b;
  };
  using Polygon = std::vector<Point>;

  // ERR_WRONG_PARAM, with the operator's id as the extra value, unless the operator at
  // `position` paints a path.
  VectorToken(std::shared_ptr<Core> core, std::shared_ptr<Content> content, Position position);
  ~VectorToken() override = default;

  std::uint32_t GetNumSubpaths() const;
  // A subpath that starts with re, or that a closing operator (h, s, b, b*) ends, is closed.
  // Out-of-range indexes are ERR_OUT_OF_RANGE throughout.
  bool IsSubpathClosed(std::uint32_t subpath) const;
  // Segments of the subpath, the closing one included.
  std::uint32_t GetNumLines(std::uint32_t subpath) const;
  // Distinct points: the segment count for a closed subpath, one more for an open one.
  std::uint32_t GetNumPoints(std::uint32_t subpath) const;
  // Point `point` of the subpath; ERR_PDF_STREAM_CORRUPTED when the operator there gives no
  // point.
  void GetPoint(double& x, double& y, std::uint32_t point, std::uint32_t subpath) const;
  void GetLineBegin(double& x, double& y, std::uint32_t line, std::uint32_t subpath) const;
  // The closing segment's end is point 0, which this refuses (ERR_OUT_OF_RANGE).
  void GetLineEnd(double& x, double& y, std::uint32_t line, std::uint32_t subpath) const;
  // True, with the two control points, when segment `line` is a curve (c, v or y).
  bool GetControlPoints(double& x1, double& y1, double& x2, double& y2, std::uint32_t line,
                        std::uint32_t subpath) const;

  // True when the page point lies inside one of the subpaths' polygons (their points joined
  // by straight edges; curves contribute their end points), by the crossing number. The
  // point is taken into the path's space through the inverse of its matrix:
  // ERR_WRONG_PARAM for a singular matrix or a non-finite point.
  bool IsInside(double x, double y) const override;
  // The page-space box of the path's points and curve flattening points.
  void GetBoundingRectangle(Rect& rect) const override;
  // An editing frame: `matrix` is the matrix of the transformation's components alone and
  // `rect` the box of the path's points mapped by its matrix part, so that `rect` mapped by
  // `matrix` frames the path on the page.
  void GetBoundingArea(Rect& rect, Matrix& matrix) const override;

  // Moves `position` at least one operator on, to the next m or re before the painting
  // operator (the painting operator when there is none).
  void FindNextPathBeginOperator(Position& position) const;

  // The crossing number of a ray from (x, y) rightwards past the polygon's largest x: true
  // when it crosses the polygon's edges (the last point joined to the first) an odd number
  // of times. Touching a vertex or running along an edge counts no crossing.
  static bool IsInsideCrossingNumber(double x, double y, const Polygon& polygon);
  // True when the segments cross strictly: each one's ends lie strictly on either side of
  // the other.
  static bool Intersect(const Segment& first, const Segment& second);
  // Negative when `p` and `q` lie strictly on different sides of the segment's line,
  // positive on the same side, 0 when one lies on it.
  static double SameSide(const Segment& segment, const Point& p, const Point& q);
  // Appends points approximating the cubic curve p1 p2 p3 p4, subdividing at most three
  // levels deep (at most eight pieces); the end point p4 itself is not appended.
  static void FlattenCurve(std::vector<Point>& points, std::uint32_t level, const Point& p1, const Point& p2,
                           const Point& p3, const Point& p4);

 private:
  struct Run;
  Run ReadRun(const char* function) const;
  // The path's points and curve flattening points, in the path's space.
  std::vector<Point> CollectPoints(const char* function) const;
};

using VectorTokenPtr = std::shared_ptr<VectorToken>;

}  // namespace Velmora::Mosk::DAL
