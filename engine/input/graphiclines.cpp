// The graphic-line collectors of the PDF page drawer. In a page's first drawing every stroked
// and filled path passes here: its straight, nearly axis-parallel pieces become the page's
// horizontal and vertical graphic lines (merged where they touch, and kept per painting
// operator as segments), and a filled box erases or cuts the lines painted before it under it.
// The table, column and underline passes read the lists.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/base/geometry.h"
#include "engine/document/pdfdocument.h"
#include "engine/input/graphicsstate.h"
#include "engine/input/pdfdraw.h"
#include "engine/input/pdfpage.h"
#include "engine/limits.h"

namespace Velmora::Tolk::PDF {

namespace {

// Records a list holds at most, and its records before the first collection.
constexpr std::int32_t kLinesFull = 999;
constexpr std::size_t kLinesInitial = 1000;
// Written into a record's position to mark it as removed; LinesCompact looks for exactly this
// value.
constexpr double kRemoved = -99.0;

// Single precision, held inside its range (a path may reach far beyond it).
float LinesFloat(double value) { return static_cast<float>(std::clamp(value, -3.0e38, 3.0e38)); }

// The vector's size and the count are separate things: records from `count` on are blank spares. A
// count that does not fit the vector is clamped, so every index below it is valid in the functions
// that follow.
void LinesPrepare(std::vector<GraphicLine>& lines, std::int32_t& count) {
  if (lines.empty()) {
    lines.assign(kLinesInitial, GraphicLine{});
    count = 0;
  }
  count = std::clamp<std::int32_t>(count, 0, static_cast<std::int32_t>(lines.size()));
}

// Reuses the first spare record, or grows the vector when there is none. It does not look at
// kLinesFull itself; callers compare the count first.
void LinesAppend(std::vector<GraphicLine>& lines, std::int32_t& count, double start, double end,
                 double position, std::uint32_t colour, std::int32_t index) {
  GraphicLine line;
  line.start = start;
  line.end = end;
  line.position = position;
  line.colour = colour;
  line.index = index;
  if (static_cast<std::size_t>(count) < lines.size()) {
    lines[static_cast<std::size_t>(count)] = line;
  } else {
    lines.push_back(line);
  }
  ++count;
}

// Takes the records marked removed out of the first `count`, keeping the order of the others.
void LinesCompact(std::vector<GraphicLine>& lines, std::int32_t& count) {
  // `kept` cannot pass `i`, so the records move down in place. The tail is blanked instead of
  // erased, which keeps the vector's size.
  std::int32_t kept = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    if (lines[static_cast<std::size_t>(i)].position == kRemoved) continue;
    lines[static_cast<std::size_t>(kept++)] = lines[static_cast<std::size_t>(i)];
  }
  for (std::int32_t i = kept; i < count; ++i) lines[static_cast<std::size_t>(i)] = GraphicLine{};
  count = kept;
}

// Erasing under a filled box: segments and lines lying inside it go, a line crossing one side
// is cut back to the box's edge, and a line running through it is cut in two.
void LinesEraseUnderBox(std::vector<GraphicLine>& segments, std::int32_t& segmentCount,
                        std::vector<GraphicLine>& lines, std::int32_t& lineCount, float minX, float minY,
                        float maxX, float maxY, std::uint32_t colour) {
  // Across the lines the box is taken 2 smaller on each side, so lines along its edges survive:
  // for a box from 100 to 120 only positions between 102 and 118 count as under it. Along the
  // line, the ends may stick out by up to 5. A list of 998 records or more is not searched.
  for (std::int32_t k = 0; k < segmentCount && segmentCount < 998; ++k) {
    GraphicLine& r = segments[static_cast<std::size_t>(k)];
    if (minY + 2 < r.position && r.position < maxY - 2 && r.start < maxX - 2 && minX + 2 < r.end &&
        r.start >= minX - 5 && r.end <= maxX + 5) {
      r.position = kRemoved;
    }
  }
  // Right halves appended below land from index `before` on, and this loop does not visit them.
  const std::int32_t before = lineCount;
  for (std::int32_t k = 0; k < before && lineCount < 998; ++k) {
    GraphicLine& r = lines[static_cast<std::size_t>(k)];
    if (!(minY + 2 < r.position && r.position < maxY - 2 && r.start < maxX - 2 && minX + 2 < r.end))
      continue;
    if (r.start >= minX - 5 && r.end <= maxX + 5) {
      r.position = kRemoved;
      continue;
    }
    const double oldEnd = r.end;
    const bool leftStays = r.start < minX - 5;
    if (leftStays) r.end = minX;
    if (oldEnd > maxX + 5) {
      if (leftStays) {
        if (lineCount < kLinesFull) {
          const GraphicLine copy = r;
          LinesAppend(lines, lineCount, maxX, oldEnd, copy.position, colour, -1);
        }
      } else {
        r.start = maxX;
      }
    }
  }
  // The marked records go only now, so the indexes held steady while the loops ran.
  LinesCompact(segments, segmentCount);
  LinesCompact(lines, lineCount);
}

// Joins lines on one position that overlap or nearly meet, the longer taking the other in.
void LinesMerge(std::vector<GraphicLine>& lines, std::int32_t& count) {
  // Each join lowers the count by one, so the loop ends. The scan starts over after a join because
  // erasing invalidates the references a and b, and because the widened line may now reach one
  // that was passed before.
  bool again = true;
  while (again) {
    again = false;
    for (std::int32_t i = 0; i < count && !again; ++i) {
      for (std::int32_t j = i + 1; j < count && !again; ++j) {
        GraphicLine& a = lines[static_cast<std::size_t>(i)];
        GraphicLine& b = lines[static_cast<std::size_t>(j)];
        // The ends may lie apart by less than 1: 10–50 and 50.5–90 join into 10–90, while 10–50
        // and 51.5–90 stay two lines.
        if (!(std::fabs(a.position - b.position) < 0.5 &&
              std::min(a.end, b.end) > std::max(a.start, b.start) - 1)) {
          continue;
        }
        // The longer record keeps its own position, colour and index; at equal length that is the
        // earlier one.
        const bool keepA = a.end - a.start >= b.end - b.start;
        GraphicLine& keep = keepA ? a : b;
        keep.start = std::min(a.start, b.start);
        keep.end = std::max(a.end, b.end);
        lines.erase(lines.begin() + (keepA ? j : i));
        lines.push_back(GraphicLine{});
        --count;
        again = true;
      }
    }
  }
}

}  // namespace

// Writes smallest x, smallest y, largest x, largest y. A negative minimum means that none was
// found yet, which works because each candidate is raised to 0 first. A path without a finite
// vertex gives (-1, -1, 0, 0).
void Draw::ClipExtent(double (&box)[4]) const {
  double minX = -1, minY = -1, maxX = 0, maxY = 0;
  for (unsigned i = 0; i < state->clipPath.total_vertices(); ++i) {
    double x = 0, y = 0;
    if (!agg::is_vertex(state->clipPath.vertex(i, &x, &y)) || !std::isfinite(x) || !std::isfinite(y))
      continue;
    const double cx = std::max(x, 0.0), cy = std::max(y, 0.0);
    if (minX < 0 || cx < minX) minX = cx;
    if (minY < 0 || cy < minY) minY = cy;
    maxX = std::max(maxX, x);
    maxY = std::max(maxY, y);
  }
  box[0] = minX;
  box[1] = minY;
  box[2] = maxX;
  box[3] = maxY;
}

// Writes each segment as dy·x + dx·y = c and solves the two equations by determinants. For
// (0,0)–(10,0) and (5,-5)–(5,5) `det` is 100 and the crossing (500/100, 0/100) = (5, 0). That
// point belongs to the endless lines, so it must also lie within both segments' bounds, widened by
// the tolerance. `crossing` is written only on success.
bool Draw::SegmentsIntersect(const Point& p0, const Point& p1, const Point& q0, const Point& q1,
                             double tolerance, Point& crossing) {
  const double dx1 = p1.x - p0.x, dy1 = p0.y - p1.y, c1 = p0.y * dx1 + dy1 * p0.x;
  const double dx2 = q1.x - q0.x, dy2 = q0.y - q1.y, c2 = q0.y * dx2 + dy2 * q0.x;
  const double det = dy1 * dx2 - dx1 * dy2;
  // Parallel or very short segments give a determinant near zero; the negated comparison turns NaN
  // away too.
  if (!(tolerance * tolerance <= std::fabs(det))) return false;
  const Point c{(dx2 * c1 - dx1 * c2) / det, (dy1 * c2 - dy2 * c1) / det};
  const auto within = [&](const Point& a, const Point& b) {
    return c.x >= std::min(a.x, b.x) - tolerance && c.x <= std::max(a.x, b.x) + tolerance &&
           c.y >= std::min(a.y, b.y) - tolerance && c.y <= std::max(a.y, b.y) + tolerance;
  };
  if (!within(p0, p1) || !within(q0, q1)) return false;
  crossing = c;
  return true;
}

// Cuts a and b in place to the part inside the box, or returns false and leaves them alone. With
// one end inside, the other moves to the crossing. With both outside, two different crossings are
// needed, and they are taken in the order of the sides, so the direction can turn round: in
// CollectLines' corner order, (-20,50)–(120,50) against a box of 0 to 100 comes back as
// (100,50)–(0,50).
bool Draw::ClipSegmentToBox(const Point (&box)[4], double tolerance, Point& a, Point& b) {
  const std::int32_t ina = PointInPolygon(a, box, 4, tolerance, true);
  const std::int32_t inb = PointInPolygon(b, box, 4, tolerance, true);
  if (ina != 0 && inb != 0) return true;
  Point c1;
  int side = 0;
  for (; side < 4; ++side) {
    if (SegmentsIntersect(a, b, box[side], box[(side + 1) % 4], tolerance, c1)) break;
  }
  if (side == 4) return false;
  if (ina != 0) {
    b = c1;
    return true;
  }
  if (inb != 0) {
    a = c1;
    return true;
  }
  for (int other = side + 1; other < 4; ++other) {
    Point c2;
    if (!SegmentsIntersect(a, b, box[other], box[(other + 1) % 4], tolerance, c2)) continue;
    // A crossing found again at the corner the two sides share is the same crossing.
    if (std::fabs(c2.x - c1.x) <= tolerance && std::fabs(c2.y - c1.y) <= tolerance) continue;
    a = c1;
    b = c2;
    return true;
  }
  return false;
}

void Draw::CollectHorizontalLines(std::uint32_t colour, bool isFill) { CollectLines(false, colour, isFill); }

void Draw::CollectVerticalLines(std::uint32_t colour, bool isFill) { CollectLines(true, colour, isFill); }

// Both directions share this body. The path is split into pieces; a filled piece larger than 3
// both ways erases what lies under it, while strokes and thin fills offer their segments first to
// the operator's segment list and then to the page's lines.
void Draw::CollectLines(bool vertical, std::uint32_t colour, bool isFill) {
  if (!pdfPage || pdfPage->drawn) return;
  Velmora::Tolk::Page& target = *pdfPage;
  std::vector<GraphicLine>& lines = vertical ? target.VertGraphicLines : target.HorGraphicLines;
  std::int32_t& lineCount = vertical ? target.VertGraphicLineCount : target.HorGraphicLineCount;
  std::vector<GraphicLine>& segments = vertical ? target.VertGraphicSegments : target.HorGraphicSegments;
  std::int32_t& segmentCount = vertical ? target.VertGraphicSegmentCount : target.HorGraphicSegmentCount;
  LinesPrepare(lines, lineCount);
  LinesPrepare(segments, segmentCount);
  // One full list stops the whole collection, the erasing included.
  if (lineCount >= kLinesFull || segmentCount >= kLinesFull) return;

  const double w = StrokeWidth();
  std::vector<PathPoint> points;
  if (isFill) {
    ClippedFillPoints(points);
  } else {
    MappedPathPoints(points);
  }
  const std::size_t n = points.size();
  if (n < 2 || n > Limits::kMaxPathPoints) return;
  // From here on x runs along the lines and y across them.
  for (PathPoint& p : points) {
    if (vertical) {
      std::swap(p.x, p.y);
      p.x = LinesFloat(p.x);
      p.y = LinesFloat(p.y);
    }
  }
  if (n == 2) {
    if (!vertical && w > 4.5) return;
    if (vertical && w > 4.0) {
      // In these axes the stroke runs across: a short thick stroke is a vertical dash.
      const double across = std::fabs(points[1].x - points[0].x);
      const double along = std::fabs(points[1].y - points[0].y);
      if (across >= 3.0 || w <= along) return;
      // In page terms, a stroke from (100,200) to (102,200) of width 10 is a mark 2 wide and 10
      // tall. It becomes the vertical line at x = 101 from y = 195 to 205.
      const double middle = (points[0].y + points[1].y) / 2;
      points[0].x -= w / 2;
      points[1].x += w / 2;
      points[0].y = points[1].y = middle;
    }
  }

  const Options& options = pdfDocument->GetOptions();
  const double accuracy = options.GetVectGrAccuracy();
  double extent[4];
  ClipExtent(extent);
  const Point box[4] = {
      {extent[0], extent[3]}, {extent[2], extent[3]}, {extent[2], extent[1]}, {extent[0], extent[1]}};
  const bool filledRect = options.GetUseFilledRect();

  bool closeSeen = false;
  bool grown = false;
  std::size_t s = 0;
  // Each round handles the points from s up to but not including e. `e` is always above `s`, so
  // the loop advances.
  while (s < n) {
    std::size_t e = n;
    bool moved = false;
    for (std::size_t i = s; i < n; ++i) {
      const double dx = std::fabs(points[i].x - points[s].x), dy = std::fabs(points[i].y - points[s].y);
      if (dx > 3 || dy > 3) moved = true;
      if (points[i].flag > 128) closeSeen = true;
      const bool back = dx < 0.1 && dy < 0.1;
      if (!vertical) {
        // A horizontal piece ends where the path, having moved more than 3 away, is back at its
        // start or carries a flag above 128, provided that two more points follow. Otherwise it
        // runs to the path's end.
        if (i > s + 1 && i + 2 < n && moved && (back || points[i].flag > 128)) {
          e = i + 1;
          break;
        }
      } else if ((i > s + 1 && i + 2 < n && moved && back) ||
                 (i + 2 < n && points[i + 1].flag == kSubpathStart)) {
        e = i + 1;
        break;
      }
    }
    float minX = LinesFloat(points[s].x), maxX = minX;
    float minY = LinesFloat(points[s].y), maxY = minY;
    for (std::size_t i = s; i < e; ++i) {
      minX = std::min(minX, LinesFloat(points[i].x));
      maxX = std::max(maxX, LinesFloat(points[i].x));
      minY = std::min(minY, LinesFloat(points[i].y));
      maxY = std::max(maxY, LinesFloat(points[i].y));
    }
    // In these axes: "wide" runs along the lines, "high" across them.
    const float high = std::fabs(maxY - minY);
    const float wide = maxX - minX;
    bool takeSegments = false;
    bool flat = true;
    if (!vertical) {
      flat = high <= 3;
      // A fill higher than 3 is a box and gives no horizontal lines; a thinner one is a line drawn
      // as a narrow rectangle. A fill exactly 3 high does neither.
      if (isFill && high > 3) {
        if (wide > 3) {
          LinesEraseUnderBox(segments, segmentCount, lines, lineCount, minX, minY, maxX, maxY, colour);
        }
      } else if (!(isFill && high == 3)) {
        takeSegments = true;
      }
    } else {
      // The vertical collector measures its pieces in page axes: across the lines is "high".
      const float pieceWidth = high;
      const float pieceHeight = wide;
      flat = !(isFill && pieceWidth > 3);
      if (!isFill) {
        takeSegments = true;
      } else {
        if ((pieceWidth >= 3 || pieceHeight >= 8) && pieceWidth > 3 && pieceHeight > 3) {
          LinesEraseUnderBox(segments, segmentCount, lines, lineCount, minX, minY, maxX, maxY, colour);
        }
        // With the filled-rectangle option a wide box also gives its short sides as vertical
        // lines: 20 wide and 8 high passes, as 20 > 16.
        takeSegments = pieceWidth < 3 || (filledRect && pieceWidth > 2 * pieceHeight);
      }
    }

    if (takeSegments) {
      // When a closing flag was seen, one more step at k == e joins the last point back to the
      // piece's first.
      const std::size_t last = closeSeen ? e : e - 1;
      for (std::size_t k = s + 1; k <= last; ++k) {
        // The step to a subpath's first point is a move and draws nothing. `k != e` is tested
        // first because points[e] may lie past the end.
        if (k != e && points[k].flag == kSubpathStart) continue;
        Point a{points[k - 1].x, points[k - 1].y};
        Point b = k == e ? Point{points[s].x, points[s].y} : Point{points[k].x, points[k].y};
        // The box is in page axes, so it fits only the horizontal pass; in the vertical pass x and
        // y are exchanged.
        if (!vertical && !ClipSegmentToBox(box, accuracy, a, b)) continue;
        if (!(std::fabs(LinesFloat(b.y) - LinesFloat(a.y)) < 3)) continue;
        // The segment's own extent is kept apart, because left and right grow with the records
        // they join.
        const double segLeft = std::min(a.x, b.x), segRight = std::max(a.x, b.x);
        double left = segLeft, right = segRight;
        const double y = (a.y + b.y) / 2;
        if (!std::isfinite(left) || !std::isfinite(right) || !std::isfinite(y)) continue;
        bool added = false;
        // Only segments longer than 5 can set `added`, so a shorter one may lengthen an existing
        // line but cannot start one.
        if (right - left > 5) {
          bool found = false;
          for (std::int32_t j = 0; j < segmentCount; ++j) {
            GraphicLine& r = segments[static_cast<std::size_t>(j)];
            // Segments join only within the same painting operator. The joined extent is then
            // carried into the search of the page's lines below.
            if (std::fabs(r.position - y) < 3 && left < r.end + 2 && r.start - 2 < right &&
                r.index == operatorCount) {
              r.start = std::min(r.start, left);
              r.end = std::max(r.end, right);
              left = r.start;
              right = r.end;
              found = true;
              break;
            }
          }
          if (found) {
            added = true;
          } else if (segmentCount < kLinesFull) {
            LinesAppend(segments, segmentCount, left, right, y, colour, operatorCount);
            added = true;
          }
        }
        bool extended = false;
        for (std::int32_t j = 0; j < lineCount; ++j) {
          GraphicLine& r = lines[static_cast<std::size_t>(j)];
          const double t = r.end - r.start >= 7 ? 3.0 : 1.5;
          if (!(std::fabs(r.position - y) < t && left < r.end + t && r.start - t < right)) continue;
          r.start = std::min(r.start, left);
          r.end = std::max(r.end, right);
          left = r.start;
          right = r.end;
          extended = true;
          if (r.start < segLeft - 0.1 || r.end > segRight + 0.1) grown = true;
        }
        if (!extended && added && lineCount < kLinesFull) {
          LinesAppend(lines, lineCount, left, right, y, colour, flat ? operatorCount : -1);
        }
      }
    }
    s = e;
  }
  // The merge scan is needed only when a line reaches beyond the segment that touched it, since
  // only then may two lines have come to overlap.
  if (grown) LinesMerge(lines, lineCount);
}

}  // namespace Velmora::Tolk::PDF
