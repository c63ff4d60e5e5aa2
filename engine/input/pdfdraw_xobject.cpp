// Pictures and form XObjects of the PDF page drawer: Do and inline images, the placement of a
// picture on the page, and the walk through a form's operators.
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include <agg_basics.h>

#include "engine/base/error.h"
#include "engine/document/pdfdocument.h"
#include "engine/input/graphicsstate.h"
#include "engine/input/pdfdraw.h"
#include "engine/input/pdfform.h"
#include "engine/input/pdfimage.h"
#include "engine/input/pdfpage.h"
#include "engine/input/pdfresource.h"
#include "engine/layout/tokenizer.h"
#include "pdf/content/content.h"
#include "pdf/content/operator_image.h"
#include "pdf/limits.h"

namespace Velmora::Tolk::PDF {

namespace {

namespace Ops = Mosk::Sarn::Content;

// A picture this small is taken as decoration: no object token, painted into the page picture.
bool IsTinyPicture(const Image& picture) { return picture.width <= 10 && picture.height <= 10; }

// Coordinates are doubles in the units of the clip path and of the picture's box. They become
// twips only when RecordClipOutlines writes them to the page.
struct OutlinePoint {
  double x = 0;
  double y = 0;
};
using Outline = std::vector<OutlinePoint>;

// Whether `point` lies strictly inside the closed polygon, by the turning of the direction from
// it to the vertices; a point within `tolerance` of a vertex or on an edge is not inside.
bool StrictlyInside(const OutlinePoint& point, const Outline& polygon, double tolerance) {
  // Fewer than three points enclose no area, so nothing can lie inside them.
  const std::size_t n = polygon.size();
  if (n < 3) return false;
  double sum = 0;
  for (std::size_t i = 0; i <= n; ++i) {
    const OutlinePoint& v = polygon[i % n];
    // Vertices are ruled out before any angle is taken, because atan2 has no meaningful direction
    // for a vertex that coincides with the point.
    if (std::fabs(v.x - point.x) <= tolerance && std::fabs(v.y - point.y) <= tolerance) return false;
  }
  for (std::size_t i = 0; i < n; ++i) {
    const OutlinePoint& a = polygon[i];
    const OutlinePoint& b = polygon[(i + 1) % n];
    // The turn from a to b as seen from the point, brought into the range above -180 up to 180.
    // Going from 170 to -170 degrees gives -340, which becomes 20, the short way round.
    double step = (std::atan2(b.y - point.y, b.x - point.x) - std::atan2(a.y - point.y, a.x - point.x)) * 180.0 / M_PI;
    while (step > 180) step -= 360;
    while (step <= -180) step += 360;
    // A turn of nearly 180 degrees means the two ends are seen in opposite directions, so the
    // point sits between them. The cross product divided by the edge length then gives its
    // distance from the line.
    if (std::fabs(std::fabs(step) - 180) <= 1) {
      // The point may lie on this edge.
      const double length = std::hypot(b.x - a.x, b.y - a.y);
      const double distance =
          length > 0 ? std::fabs((b.x - a.x) * (a.y - point.y) - (a.x - point.x) * (b.y - a.y)) / length : 0;
      if (distance <= tolerance) return false;
    }
    sum += step;
  }
  // The sum is 360 times the number of times the outline goes round the point, and an odd number
  // counts as inside. The centre of a square gives four turns of 90, so 1; a point outside gives
  // 0; an outline wound twice gives 2 and is not inside.
  return static_cast<std::int64_t>(std::llround(std::fabs(sum) / 360)) % 2 == 1;
}

// Splices holes into the outlines they lie in, at the nearest pair of their vertices, until a
// pass joins nothing.
void JoinHoles(std::vector<Outline>& polygons, double tolerance) {
  // The search starts over after each join, because erasing an outline shifts the indices and ends
  // the life of the references into the vector. Each join leaves one outline fewer, so the loop
  // ends.
  bool joined = true;
  while (joined) {
    joined = false;
    for (std::size_t u = 0; u < polygons.size() && !joined; ++u) {
      for (std::size_t v = 0; v < polygons.size() && !joined; ++v) {
        if (u == v || polygons[v].empty() || polygons[u].size() < 3) continue;
        const Outline& outer = polygons[u];
        const Outline& hole = polygons[v];
        // A cheap test on one vertex of the hole, made before the search over all pairs of
        // vertices.
        if (!StrictlyInside(hole.front(), outer, tolerance)) continue;
        std::size_t bestU = 0, bestV = 0;
        double best = -1;
        for (std::size_t i = 0; i < outer.size(); ++i) {
          for (std::size_t j = 0; j < hole.size(); ++j) {
            const double d = std::hypot(outer[i].x - hole[j].x, outer[i].y - hole[j].y);
            if (best < 0 || d < best) {
              best = d;
              bestU = i;
              bestV = j;
            }
          }
        }
        // The hole's first vertex may be inside while the one nearest to the outer outline is not,
        // as when the two cross. The bridge is built only from a vertex that is inside as well.
        if (!StrictlyInside(hole[bestV], outer, tolerance)) continue;
        // The merged outline runs along the outer one to bestU, goes once round the hole from
        // bestV back to bestV, and resumes at bestU. Both bridge ends therefore appear twice: a
        // square with a square hole gives 4 + 4 + 2 = 10 points. The bridge is walked there and
        // back and adds no area.
        Outline merged(outer.begin(), outer.begin() + static_cast<std::ptrdiff_t>(bestU) + 1);
        for (std::size_t k = 0; k <= hole.size(); ++k) merged.push_back(hole[(bestV + k) % hole.size()]);
        merged.insert(merged.end(), outer.begin() + static_cast<std::ptrdiff_t>(bestU), outer.end());
        polygons[u] = std::move(merged);
        polygons.erase(polygons.begin() + static_cast<std::ptrdiff_t>(v));
        joined = true;
      }
    }
  }
}

// Twips, truncated, kept inside 32 bits.
std::int32_t Twips(double value) {
  // Truncation goes towards zero, so 10.49 becomes 209.8 and then 209. The clamp comes before the
  // cast because converting a double outside the range of the integer type is undefined.
  return static_cast<std::int32_t>(std::clamp(std::trunc(value * 20), -2147483647.0, 2147483647.0));
}

}  // namespace

// Appends the clip path, cut to the picture's box, to the page's clipOutlines and returns the id
// its entries share. Returns -1 and records nothing when the path is empty, is just its own
// bounding box, or has no vertex within the picture. Width and height may be negative here, since
// DrawImage calls this before it straightens the box.
std::int32_t Draw::RecordClipOutlines(double left, double top, double width, double height) {
  std::vector<Outline> polygons;
  for (unsigned i = 0; i < state->clipPath.total_vertices(); ++i) {
    double x = 0, y = 0;
    const unsigned command = state->clipPath.vertex(i, &x, &y);
    // Each move_to opens a new outline; a path that starts with another command gets one too, so
    // back() always has an element.
    if (agg::is_move_to(command) || polygons.empty()) polygons.emplace_back();
    if (agg::is_vertex(command)) polygons.back().push_back({x, y});
  }
  polygons.erase(std::remove_if(polygons.begin(), polygons.end(), [](const Outline& p) { return p.empty(); }),
                 polygons.end());
  if (polygons.empty()) return -1;
  double bounds[4];
  ClipExtent(bounds);
  // A four-point path with a vertex within 1 unit of every corner of the clip extent is a plain
  // rectangle. DrawImage has already cut the picture to that same extent, so an outline would add
  // nothing.
  if (polygons.size() == 1 && polygons[0].size() == 4) {
    const OutlinePoint corners[4] = {
        {bounds[0], bounds[1]}, {bounds[2], bounds[1]}, {bounds[2], bounds[3]}, {bounds[0], bounds[3]}};
    const bool ownBox = std::all_of(std::begin(corners), std::end(corners), [&](const OutlinePoint& c) {
      return std::any_of(polygons[0].begin(), polygons[0].end(),
                         [&](const OutlinePoint& v) { return std::hypot(v.x - c.x, v.y - c.y) <= 1.0; });
    });
    if (ownBox) return -1;
  }
  const double right = left + width, bottom = top + height;
  std::vector<Outline> kept;
  for (Outline& polygon : polygons) {
    bool inside = false;
    for (OutlinePoint& v : polygon) {
      // Vertices beyond the picture are pulled onto its edge, and an outline stays only if some
      // vertex did not have to move. With a picture from 0 to 100 both ways, (120, 50) becomes
      // (100, 50) and does not count, while (40, 50) does.
      const double x = std::clamp(v.x, std::min(left, right), std::max(left, right));
      const double y = std::clamp(v.y, std::min(top, bottom), std::max(top, bottom));
      if (x == v.x && y == v.y) inside = true;
      v = {x, y};
    }
    if (inside) kept.push_back(std::move(polygon));
  }
  if (kept.empty()) return -1;
  JoinHoles(kept, pdfDocument->GetOptions().GetVectGrAccuracy());

  std::vector<PDF::Page::ClipPoint>& list = pdfPage->clipOutlines;
  // Ids rise by one per recorded picture, starting at 0 on each page. Outlines of the same picture
  // share the id and differ in their index.
  const std::int32_t id = list.empty() ? 0 : list.back().id + 1;
  const std::int32_t w = Twips(width), h = Twips(height);
  for (std::size_t index = 0; index < kept.size(); ++index) {
    const Outline& polygon = kept[index];
    std::vector<std::pair<std::int32_t, std::int32_t>> twips;
    for (const OutlinePoint& v : polygon)
      twips.emplace_back(Twips(std::max(0.0, v.x - left)), Twips(std::max(0.0, v.y - top)));
    // The differences are squared in 64 bits because the squares outgrow 32: 60000 twips squared
    // is 3.6 billion.
    const auto distance = [](std::int64_t dx, std::int64_t dy) { return std::sqrt(double(dx * dx + dy * dy)); };
    // Finds the vertices nearest to the box's corners (0, 0) and (w, h). On a tie the earlier
    // vertex stays.
    std::size_t nearOrigin = 0, nearFar = 0;
    for (std::size_t k = 1; k < twips.size(); ++k) {
      if (distance(twips[k].first, twips[k].second) < distance(twips[nearOrigin].first, twips[nearOrigin].second))
        nearOrigin = k;
      if (distance(twips[k].first - w, twips[k].second - h) <
          distance(twips[nearFar].first - w, twips[nearFar].second - h))
        nearFar = k;
    }
    // Where no vertex sits on one of these corners, the outline makes a detour from the nearest
    // vertex to the corner and back. It then reaches both corners of the picture's box without
    // gaining area.
    const bool originApart = distance(twips[nearOrigin].first, twips[nearOrigin].second) > 0;
    const bool farApart = distance(twips[nearFar].first - w, twips[nearFar].second - h) > 0;
    // Counts the points including the detours, but not the leading size entry. A triangle touching
    // neither corner has 3 + 2 + 2 = 7 points and takes 8 entries in the list.
    const std::int32_t count = static_cast<std::int32_t>(twips.size()) + (originApart ? 2 : 0) + (farApart ? 2 : 0);
    const std::int32_t outline = static_cast<std::int32_t>(index);
    if (list.empty()) pdfPage->hasBackgroundGraphics = true;
    // The first entry of each outline carries the picture's size in place of a point; the points
    // follow it.
    list.push_back({w, h, id, outline, count, operatorCount});
    for (std::size_t k = 0; k < twips.size(); ++k) {
      const auto [x, y] = twips[k];
      list.push_back({x, y, id, outline, count, operatorCount});
      // One vertex can be nearest to both corners. Both detours then follow it, the one to the
      // origin first.
      if (k == nearOrigin && originApart) {
        list.push_back({0, 0, id, outline, count, operatorCount});
        list.push_back({x, y, id, outline, count, operatorCount});
      }
      if (k == nearFar && farApart) {
        list.push_back({w, h, id, outline, count, operatorCount});
        list.push_back({x, y, id, outline, count, operatorCount});
      }
    }
  }
  return id;
}

// Looks the name up as a picture first and as a form second. For a picture the answer is
// DrawImage's; in all other cases it is true, also when the name is unknown.
bool Draw::DrawOperator_Do(const Operator& op, bool listed) {
  const Mosk::String& rawName = static_cast<const Ops::Operator_Do&>(op).name;
  const std::string name(rawName.data(), rawName.size());
  if (!resourceTable) return true;
  if (const std::shared_ptr<Image> picture = resourceTable->GetObjectNamedImage(name)) return DrawImage(picture);
  // In a picture drawing the renderer walks the form and tells the drawer of its operators.
  if (!listed) return true;
  // This shared pointer keeps the form alive during the walk, as formsInProgress holds only a raw
  // pointer.
  const std::shared_ptr<Form> form = resourceTable->GetObjectNamedForm(name);
  if (!form || !form->GetContent()) return true;
  // A form that draws itself, directly or through others, or nests too deep, is left out.
  if (formsInProgress.size() >= static_cast<std::size_t>(Mosk::Limits::kMaxResourceDepth) ||
      std::find(formsInProgress.begin(), formsInProgress.end(), form.get()) != formsInProgress.end()) {
    return true;
  }

  PushState();
  const std::int32_t keptFloor = stackFloor;
  // Taken after PushState, so the cut back to this size drops only what the form itself left
  // behind. The state pushed here remains for PopState to remove, and the form's matrix goes with
  // it.
  const std::size_t floor = stateStack.size();
  stackFloor = static_cast<std::int32_t>(floor);
  const std::array<double, 6>& m = form->GetMatrix();
  Concat(m[0], m[1], m[2], m[3], m[4], m[5]);
  // A form without resources of its own goes on using its caller's table.
  formResourceStack.push_back(resourceTable);
  if (form->GetResourceTable()) resourceTable = form->GetResourceTable();
  formsInProgress.push_back(form.get());
  // Shared by the normal and the failing way out. The caller's floor is back in place before
  // PopState runs.
  const auto unwind = [&] {
    formsInProgress.pop_back();
    // States the form saved and never restored go with it.
    if (stateStack.size() > floor) stateStack.resize(floor);
    stackFloor = keptFloor;
    PopState();
    resourceTable = formResourceStack.back();
    formResourceStack.pop_back();
  };
  try {
    for (const Operator* inner : form->GetContent()->GetOperators().operators) {
      if (!inner) continue;
      if (inner->GetId() == Ops::kOperator_f) formFillSeen = true;
      ProcessListedOperator(*inner);
    }
  } catch (...) {
    // An error inside the form must not leave its state, floor or resources in force for the
    // caller, so everything is undone before the error travels on.
    unwind();
    throw;
  }
  unwind();
  return true;
}

bool Draw::DrawInlineImage(const Operator& op) {
  if (!resourceTable) return true;
  // The picture is built from the operator itself, with the current resource table at hand, and
  // then takes the same path as a named one.
  const auto picture =
      std::make_shared<Image>(pdfDocument, static_cast<const Ops::Operator_BI_ID_EI&>(op), resourceTable);
  const bool paint = DrawImage(picture);
  pdfDocument->hasInlineImages = true;
  return paint;
}

// Places the picture on the page and returns whether it is to be painted. Placement happens only
// while the page has a tokenizer that is not done; otherwise just the checks and the final answer
// apply.
bool Draw::DrawImage(const std::shared_ptr<Image>& picture) {
  bool recorded = true;
  // A negative count means none counted yet. Counting precedes the checks below, so pictures
  // without size or data are included.
  if (countPictures) pdfPage->pictureCount = pdfPage->pictureCount < 0 ? 1 : pdfPage->pictureCount + 1;
  if (picture->width == 0 || picture->height == 0) return false;
  if (!picture->HasData() || state->renderMode >= 4) return false;

  const Tokenizer* analyser = page->tokenizer.get();
  if (analyser && !analyser->tokensDone) {
    const Options& options = pdfDocument->GetOptions();
    const bool useClip = options.GetUseClippingPath();
    // The unit square maps to x' = a*x + c*y + e and y' = b*x + d*y + f. With y running down the
    // page, an upright picture has a > 0 and d < 0.
    const double a = state->ctm.sx, b = state->ctm.shy, c = state->ctm.shx, d = state->ctm.sy;
    const double e = state->ctm.tx, f = state->ctm.ty;
    std::int32_t angle = 0;
    bool flip = false;
    bool skewed = false;
    // A pure quarter turn has only b and c, an upright picture only a and d. A mix of both kinds
    // is neither, and its angle stays 0.
    if ((std::fabs(c) > 0.001 || std::fabs(b) > 0.001) && (std::fabs(a) > 0.001 || std::fabs(d) > 0.001)) {
      skewed = true;
      pdfPage->hasIrregularImages = true;
    } else if (d == 0) {
      if (b >= 0) {
        angle = 270;
        flip = c < 0;
      } else {
        angle = 90;
        flip = c > 0;
      }
    } else if (a <= 0) {
      angle = 180;
      flip = d < 0;
    } else {
      angle = 0;
      flip = d > 0;
    }

    // The size may come out negative at this stage. With b = 50, c = -80, e = 300 and f = 100,
    // left is 220 and width 80, but top is 150 and height -50; the sign is straightened further
    // down.
    float left = 0, top = 0, width = 0, height = 0;
    if (d == 0) {
      left = static_cast<float>(e + c);
      top = static_cast<float>(f + b);
      width = static_cast<float>(-c);
      height = static_cast<float>(-b);
    } else if (d > 0) {
      left = static_cast<float>(e);
      top = static_cast<float>(f);
      width = static_cast<float>(a);
      height = static_cast<float>(d);
    } else {
      left = static_cast<float>(e);
      top = static_cast<float>(f + d);
      width = static_cast<float>(a);
      height = static_cast<float>(-d);
    }
    // The uncut size is kept because the crop values are shares of it.
    const double w0 = width, h0 = height;
    // Left offset, top offset, width and height as shares of the whole picture; the last two are
    // extents, not edges.
    double crop[4] = {0, 0, 1, 1};

    if (useClip) {
      double clip[4];
      ClipExtent(clip);
      // A picture at 100 with width 200 and a clip from 150 to 250 ends at left 150 and width 100,
      // with crop[0] = 50 / 200 = 0.25 and crop[2] = 0.5.
      const double newLeft = std::max<double>(left, clip[0]);
      const double newRight = std::min<double>(left + width, clip[2]);
      width = static_cast<float>(newRight - newLeft);
      if (std::fabs(w0) > 0.001) {
        crop[2] = width / w0;
        crop[0] = (newLeft - left) / w0;
      }
      left = static_cast<float>(newLeft);
      const double newTop = std::max<double>(top, clip[1]);
      const double newBottom = std::min<double>(top + height, clip[3]);
      height = static_cast<float>(newBottom - newTop);
      if (std::fabs(h0) > 0.001) {
        crop[1] = (newTop - top) / h0;
        crop[3] = height / h0;
      }
      top = static_cast<float>(newTop);
    }

    const double W = pageWidth, H = pageHeight;
    if (left < 0) {
      if (useClip && std::fabs(w0) > 0.001) {
        // The part left of the page is cut off: at left -20 and width 200, the offset grows by 0.1
        // and the width share shrinks by 0.1.
        crop[0] += std::fabs(left) / w0;
        crop[2] -= std::fabs(left) / w0;
      }
      width += left;
      left = 0;
    }
    if (left + width > W) {
      if (useClip && std::fabs(w0) > 0.001) crop[2] -= (left + width - W) / w0;
      width = static_cast<float>(W - left);
    }
    if (top < 0) {
      if (useClip && std::fabs(h0) > 0.001) crop[3] -= std::fabs(top) / h0;
      height += top;
      top = 0;
    }
    float bottom = top + height;
    if (bottom > H) {
      if (useClip && std::fabs(h0) > 0.001) {
        crop[3] -= (bottom - H) / h0;
        crop[1] += (bottom - H) / h0;
      }
      height -= static_cast<float>(bottom - H);
      bottom = static_cast<float>(H);
    }
    if (std::trunc(bottom) == 0 && height < 0) bottom = height = static_cast<float>(H);
    // Nothing of the width is left. A picture from 100 to 200 under a clip from 300 to 400 gets
    // width -100 and a share of -1. The negated test also catches a share that is not a number.
    if (!(crop[2] > 0)) return false;
    // This has to come before the signs are straightened: that step updates bottom but not top,
    // and the outline is measured from top.
    const std::int32_t outlineId = useClip ? RecordClipOutlines(left, top, width, height) : -1;

    // Top 150 with height -50 has bottom 100; it becomes bottom 150 with height 50, the same span.
    // From here on the box is given by left, bottom, width and height.
    if (height < 0) {
      bottom -= height;
      height = -height;
    }
    if (width < 0) {
      left += width;
      width = -width;
    }

    if (firstDrawing && type3Depth == 0) {
      // The box of a skewed picture comes from a and d alone and may miss its corners, so it is
      // widened by half the diagonal of a square on its longer side, 70.7 for a side of 100.
      const double r = skewed ? std::sqrt(0.5) * std::max(width, height) : 0.0;
      // Kept at 0 or above because a negative imageLeft or imageTop means not set yet.
      const auto whole = [](double v) {
        return static_cast<std::int32_t>(std::clamp(std::trunc(v), 0.0, 2147483647.0));
      };
      std::int32_t x0 = whole(left - r), y0 = whole(bottom - height - r);
      // Adding 0.9 before truncation mostly rounds up: 300.2 gives 301, while 300.0 stays 300. The
      // bottom gets one unit more.
      std::int32_t x1 = whole(left + width + r + 0.9), y1 = whole(bottom + r + 1.9);
      if (pdfPage->imageLeft < 0 || pdfPage->imageLeft > x0) pdfPage->imageLeft = x0;
      if (pdfPage->imageTop < 0 || pdfPage->imageTop > y0) pdfPage->imageTop = y0;
      if (pdfPage->imageRight < x1) pdfPage->imageRight = x1;
      if (pdfPage->imageBottom < y1) pdfPage->imageBottom = y1;
      // The page's image bounds above have taken the widened box; only the region passed on for
      // the split background grows to the whole page.
      if (skewed) {
        x0 = 0;
        y0 = 0;
        x1 = whole(W);
        y1 = whole(H);
      }
      if (options.GetSplitBkgrImage() && x0 <= x1 && y0 <= y1) AddBackgroundRegion(x0, y0, x1, y1, operatorCount);
      if (x0 == x1 && y0 == y1) pdfPage->hasBackgroundGraphics = true;
    }

    if (type3Depth == 0) {
      // A second picture met under the same operator number gets no placement, and the method
      // answers false for it.
      if (lastPictureOrder == operatorCount) {
        recorded = false;
      } else {
        if (IsTinyPicture(*picture)) {
          pdfPage->hasIrregularImages = true;
        } else {
          // Zero stands for no picture yet; the two fields span the operators that placed
          // pictures.
          if (pdfPage->firstImageOrder == 0 || pdfPage->firstImageOrder > operatorCount)
            pdfPage->firstImageOrder = operatorCount;
          if (pdfPage->lastImageOrder < operatorCount) pdfPage->lastImageOrder = operatorCount;
          std::uint32_t colour = state->fillColour;
          // A mask is painted in the fill colour. For it, or when the fill alpha is below 200 of
          // 255, the token's colour gets alpha 0 and the page is marked as having background
          // graphics.
          if (picture->imageMask || (colour >> 24) < 200) {
            colour &= 0x00ffffffu;
            pdfPage->hasBackgroundGraphics = true;
          }
          Tokenizer& tokens = *page->tokenizer;
          // The object colour's alpha byte says whether the picture hides the text drawn before
          // it under it: not when it is drawn translucent.
          const std::uint32_t covering = state->FillCovers() ? 0xff000000u : 0u;
          tokens.CreateTokens(u'P', left, bottom, width, height, 0xff000000u, nullptr, 1, picture, covering,
                              colour, 0, 0, 0, 0, operatorCount, crop, outlineId, 0, outlineId >= 0 ? 1 : 0, 0);
          // Carries the same operator number as the token just made, which ties the angle and flip
          // to that picture.
          pdfPage->picturePlacements.push_back({operatorCount, angle, flip});
        }
        recorded = true;
        lastPictureOrder = operatorCount;
      }
    }
  }
  // With leaveOutImages set, a recorded picture is still painted if it is tiny, having no token of
  // its own, or if pictures are to go to the background.
  return recorded && (!leaveOutImages || pdfDocument->imagesToBkgrnd || IsTinyPicture(*picture));
}

}  // namespace Velmora::Tolk::PDF
