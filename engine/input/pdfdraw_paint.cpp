// The painting and clipping operators of the PDF page drawer: each painted path goes to the
// graphic-line collectors and the shape builder, a pending clip is applied, and the answer tells
// a picture drawing whether the renderer paints the path. Also the page's background regions
// and the test for lines that became underlines.
#include <agg_conv_transform.h>

#include <algorithm>
#include <cmath>
#include <iterator>

#include "engine/base/geometry.h"
#include "engine/document/pdfdocument.h"
#include "engine/input/graphicsstate.h"
#include "engine/input/pdfdraw.h"
#include "engine/input/pdfpage.h"
#include "pdf/content/operator.h"
#include "pdf/render/clipperadaptor.h"

namespace Velmora::Tolk::PDF {

namespace {

namespace Ops = Mosk::Sarn::Content;
using Mosk::DAL::Rendering::ClipperAdaptor;

}  // namespace

// Carries out the path painting and clipping operators and answers whether the renderer should
// paint the path too. A painting operator closes the path if needed, sets fillRule and goes to
// FillPath, StrokePath or both; these feed the line collectors and PaintPath, then apply the
// pending clip and empty the path. W and W* only note a clip, which takes effect with the next
// operator that ends the path. IsSuppressedLine compares the path with the page's horizontal
// segments, and AddBackgroundRegion keeps a separate list of merged rectangles.
bool Draw::PaintOperator(const Operator& op) {
  switch (op.GetId()) {
    case Ops::kOperator_S:
      return StrokePath();
    case Ops::kOperator_s:
      path.close_polygon();
      return StrokePath();
    case Ops::kOperator_f:
      // A fillRule of 1 means nonzero winding and 0 means even-odd; ApplyPendingClip reads it in
      // the same sense.
      fillRule = 1;
      return FillPath(true);
    case Ops::kOperator_f_star:
      fillRule = 0;
      return FillPath(true);
    case Ops::kOperator_B:
      fillRule = 1;
      return FillAndStroke();
    case Ops::kOperator_B_star:
      fillRule = 0;
      return FillAndStroke();
    case Ops::kOperator_b:
      path.close_polygon();
      fillRule = 1;
      return FillAndStroke();
    case Ops::kOperator_b_star:
      path.close_polygon();
      fillRule = 0;
      return FillAndStroke();
    case Ops::kOperator_n:
      // No paint is made, but a clip noted by W or W* still has to be applied while the path
      // exists.
      ApplyPendingClip();
      path.remove_all();
      return true;
    case Ops::kOperator_W:
      clipPending = true;
      fillRule = 1;
      return true;
    case Ops::kOperator_W_star:
      clipPending = true;
      fillRule = 0;
      return true;
    default:
      return true;
  }
}

// The fill is told to keep the path and the pending clip, because the stroke needs the same path
// and finishes both. Writing the two calls inside one || would skip the stroke whenever the fill
// answers true.
bool Draw::FillAndStroke() {
  // Both halves run whatever the first answers.
  const bool fill = FillPath(false);
  const bool stroke = StrokePath();
  return fill || stroke;
}

// The lines are collected before any suppression is looked at, so the collectors see suppressed
// strokes as well. A false answer means the renderer must leave the path out.
bool Draw::StrokePath() {
  const Options& options = pdfDocument->GetOptions();
  const std::uint32_t colour = state->strokeColour;
  if (options.GetUseHorGraphicLines()) CollectHorizontalLines(ReorderColour(colour), false);
  if (options.GetUseVertGraphicLines()) CollectVerticalLines(ReorderColour(colour), false);

  // 2: the whole operator is suppressed; 1: some of its lines are.
  int verdict = 0;
  bool listed = false;
  if (pdfPage) {
    for (const LineSuppression& entry : pdfPage->lineSuppressions) {
      if (entry.operatorIndex != operatorCount) continue;
      // An entry with both coordinates negative covers the whole operator. The first entry for
      // this operator decides, since the loop stops there.
      verdict = entry.x < 0 && entry.y < 0 ? 2 : 1;
      listed = true;
      break;
    }
  }
  // The comparison by position is made only when no entry names the operator. An entry with
  // verdict 1 thus keeps the stroke from being suppressed as a whole.
  if (!listed && IsSuppressedLine()) verdict = 2;

  bool answer = true;
  if (leaveOutPaths || verdict == 2) {
    answer = false;
  } else if (pdfDocument->vectorGraphicsAsShapes && pdfPage) {
    PaintPath(colour, false, false, operatorCount, false, false);
    answer = false;
  }
  if (firstDrawing) PaintPath(colour, false, false, operatorCount, false, true);
  // The clip comes after the painting, so the stroke itself is still subject to the old clip, and
  // before remove_all, which would take away the outline the clip is made from.
  ApplyPendingClip();
  path.remove_all();
  return answer;
}

// Does the fill half of an operator. With clearPath false the caller must finish the path itself,
// as FillAndStroke does through StrokePath.
bool Draw::FillPath(bool clearPath) {
  const Options& options = pdfDocument->GetOptions();
  bool answer = true;
  // With shading and tiling on, a pattern fill skips all of this and answers true, which leaves
  // the painting to the renderer.
  if (!(options.GetShadingTilingOn() && patternColourInUse)) {
    // A fill clipped to text drawn before it shows that text's shapes: it hides no glyph; nor
    // does a translucent fill, through which the text shows.
    if (options.GetUseZOrder() && !state->textClip && state->FillCovers())
      PaintPath(0xff000000u, true, true, operatorCount, false, false);
    if (firstDrawing) {
      PaintPath(0xff000000u, true, false, operatorCount, countPathPoints, true);
      // The test is on the alpha byte: a fill with alpha 0x80, which is 128, marks the page as
      // having background graphics, and one with 200 or more does not.
      if (pdfPage && (state->fillColour >> 24) < 200) pdfPage->hasBackgroundGraphics = true;
    }
    if (!patternColourInUse) {
      const std::uint32_t colour = ReorderColour(state->fillColour);
      if (options.GetUseHorGraphicLines()) CollectHorizontalLines(colour, true);
      if (options.GetUseVertGraphicLines()) CollectVerticalLines(colour, true);
    }
    // Any entry for this operator suppresses the fill as a whole; the coordinates of the entry are
    // not looked at, unlike in StrokePath.
    const bool listed =
        pdfPage &&
        std::any_of(pdfPage->lineSuppressions.begin(), pdfPage->lineSuppressions.end(),
                    [&](const LineSuppression& entry) { return entry.operatorIndex == operatorCount; });
    if (leaveOutPaths || listed || IsSuppressedLine()) {
      answer = false;
    } else if (pdfDocument->vectorGraphicsAsShapes && pdfPage) {
      PaintPath(state->fillColour, true, false, operatorCount, false, false);
      answer = false;
    } else if (patternColourInUse) {
      answer = false;
    } else if (!formFillSeen) {
      state->fillColour = GraphicsState::WithAlpha(state->fillColour, state->fillAlpha);
    } else if (options.GetShadingTilingOn()) {
      state->fillColour = GraphicsState::WithAlpha(state->fillColour, state->fillAlpha);
      formFillSeen = false;
    } else {
      answer = false;
    }
  }
  if (clearPath) {
    ApplyPendingClip();
    path.remove_all();
  }
  return answer;
}

void Draw::ApplyPendingClip() {
  if (!clipPending) return;
  // Cleared before the work, so one W is applied once even though several methods call this.
  clipPending = false;
  agg::conv_transform<agg::path_storage> mapped(path, state->ctm);
  const ClipperLib::Paths subject = ClipperAdaptor::ToPolygons(mapped);
  const ClipperLib::Paths clip = ClipperAdaptor::ToPolygons(state->clipPath);
  ClipperLib::Paths result;
  // If either side has no area the result stays empty, and so does the new clip: nothing painted
  // later is visible until the state is restored.
  if (!subject.empty() && !clip.empty()) {
    ClipperLib::Clipper clipper;
    clipper.AddPaths(subject, ClipperLib::ptSubject, true);
    clipper.AddPaths(clip, ClipperLib::ptClip, true);
    // Each side keeps its own rule, fillRule for the new path and clipSet for the clip in force.
    clipper.Execute(ClipperLib::ctIntersection, result,
                    fillRule == 1 ? ClipperLib::pftNonZero : ClipperLib::pftEvenOdd,
                    state->clipSet == 1 ? ClipperLib::pftNonZero : ClipperLib::pftEvenOdd);
  }
  state->clipPath.remove_all();
  ClipperAdaptor::AppendPolygons(result, state->clipPath);
}

// Tells whether the path lies on horizontal segments whose operator is listed for suppression.
// Points are compared in page coordinates, after the matrix.
bool Draw::IsSuppressedLine() {
  if (!pdfPage || pdfPage->lineSuppressions.empty()) return false;
  std::vector<Point> points;
  int moves = 0;
  for (unsigned i = 0; i < path.total_vertices(); ++i) {
    double x = 0, y = 0;
    const unsigned command = path.vertex(i, &x, &y);
    if (!agg::is_vertex(command)) continue;
    if (agg::is_move_to(command)) ++moves;
    state->ctm.transform(&x, &y);
    points.push_back({x, y});
    // Up to four points can be a line or a thin rectangle; from the fifth on the shape is taken as
    // something else and stays.
    if (points.size() >= 5) return false;
  }
  if (moves >= 2 || points.size() < 2) return false;

  const std::vector<GraphicLine>& segments = pdfPage->HorGraphicSegments;
  // The stored count may be negative or exceed the list, so it is held between 0 and the list's
  // size before it is used as an index limit.
  const std::size_t count =
      std::min<std::size_t>(std::max(pdfPage->HorGraphicSegmentCount, 0), segments.size());
  const auto qualifies = [&](const GraphicLine& h) {
    return std::any_of(
        pdfPage->lineSuppressions.begin(), pdfPage->lineSuppressions.end(),
        [&](const LineSuppression& e) { return e.operatorIndex >= 0 && h.index == e.operatorIndex; });
  };
  // Allows 3 units each way. A segment at position 100 from 50 to 200 takes points with y from 97
  // to 103 and x from 47 to 203.
  const auto onLine = [](const GraphicLine& h, double left, double top, double right, double bottom) {
    return IsBetween(top, h.position - 3, h.position + 3) &&
           IsBetween(bottom, h.position - 3, h.position + 3) && IsBetween(left, h.start - 3, h.end + 3) &&
           IsBetween(right, h.start - 3, h.end + 3);
  };
  // Without UseFilledRect the box around all points must fit one segment. With it each point is
  // looked up alone, so different points may lie on different segments.
  if (!pdfDocument->GetOptions().GetUseFilledRect()) {
    double left = points[0].x, right = left, top = points[0].y, bottom = top;
    for (const Point& p : points) {
      left = std::min(left, p.x);
      right = std::max(right, p.x);
      top = std::min(top, p.y);
      bottom = std::max(bottom, p.y);
    }
    for (std::size_t k = 0; k < count; ++k) {
      if (qualifies(segments[k]) && onLine(segments[k], left, top, right, bottom)) return true;
    }
    return false;
  }
  for (const Point& p : points) {
    bool found = false;
    for (std::size_t k = 0; k < count && !found; ++k) {
      found = qualifies(segments[k]) && onLine(segments[k], p.x, p.y, p.x, p.y);
    }
    if (!found) return false;
  }
  return true;
}

// Adds a rectangle to the page's regions, or merges it with those it meets, so that regions joined
// by it become one.
void Draw::AddBackgroundRegion(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                               std::int32_t order) {
  if (!pdfPage) return;
  // Widening stays inside 32 bits: a coordinate at the end of the range is not moved past it.
  if (left == right) {
    if (left > INT32_MIN) --left;
    if (right < INT32_MAX) ++right;
  }
  if (top == bottom) {
    if (top > INT32_MIN) --top;
    if (bottom < INT32_MAX) ++bottom;
  }
  // Each merge enlarges the rectangle, which may then reach regions already passed, so the search
  // restarts. If x 8 to 22 first meets 0 to 10, it becomes 0 to 22; that meets 20 to 30 and
  // becomes 0 to 30.
  std::list<BackgroundRegion>& regions = pdfPage->backgroundRegions;
  auto grown = regions.end();
  bool restart = true;
  while (restart) {
    restart = false;
    for (auto r = regions.begin(); r != regions.end(); ++r) {
      // The region just grown equals the search rectangle and would be met again on each pass;
      // leaving it out lets the loop end.
      if (r == grown || !RectsIntersect(top, bottom, left, right, r->top, r->left, r->bottom, r->right))
        continue;
      r->left = std::min(r->left, left);
      r->top = std::min(r->top, top);
      r->right = std::max(r->right, right);
      r->bottom = std::max(r->bottom, bottom);
      left = r->left;
      top = r->top;
      right = r->right;
      bottom = r->bottom;
      // The region grown before is inside this one now.
      if (grown != regions.end()) regions.erase(grown);
      grown = r;
      restart = true;
      break;
    }
  }
  // A merged region keeps the order it had; the order passed in is used for a new region only.
  if (grown != regions.end()) return;
  BackgroundRegion region;
  region.left = left;
  region.top = top;
  region.right = right;
  region.bottom = bottom;
  region.order = order;
  regions.push_front(region);
}

}  // namespace Velmora::Tolk::PDF
