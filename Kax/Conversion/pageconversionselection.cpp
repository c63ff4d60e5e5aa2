/*
 * Keeps one page's choice as either a whole-page mark or a list of rectangles, where setting the
 * mark empties the list.
 */
#include "Kax/Conversion/pageconversionselection.h"

#include "Kax/geometry.h"

namespace Velmora::Kax {

bool PageConversionSelection::AddArea(const QRectF& area) {
  // The negated comparisons also refuse a NaN width or height, which a plain `<= 0` test would let
  // through.
  if (!(area.width() > 0) || !(area.height() > 0) || wholePage_ || IsRectCoveredByRects(areas_, area))
    return false;
  areas_.append(area);
  return true;
}

bool PageConversionSelection::Clear() {
  if (!wholePage_ && areas_.isEmpty()) return false;
  wholePage_ = false;
  areas_.clear();
  return true;
}

bool PageConversionSelection::SelectWholePage() {
  if (wholePage_) return false;
  areas_.clear();
  wholePage_ = true;
  return true;
}

bool PageConversionSelection::RemoveLast() {
  if (wholePage_) {
    // The areas held before the mark was set do not come back.
    wholePage_ = false;
  } else if (!areas_.isEmpty()) {
    areas_.removeLast();
  } else {
    return false;
  }
  return true;
}

}  // namespace Velmora::Kax
