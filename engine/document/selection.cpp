#include "engine/document/selection.h"

#include <algorithm>

namespace Velmora::Tolk {

bool Overlaps(const SelectionRect& rect, double x1, double x2, double y1, double y2) {
  // The strict comparisons alone would let a rectangle without area that lies inside a token
  // overlap it; such a rectangle selects nothing.
  if (rect.left == rect.right || rect.top == rect.bottom) return false;
  return std::max(rect.left, rect.right) > std::min(x1, x2) &&
         std::min(rect.left, rect.right) < std::max(x1, x2) &&
         std::max(rect.top, rect.bottom) > std::min(y1, y2) &&
         std::min(rect.top, rect.bottom) < std::max(y1, y2);
}

}  // namespace Velmora::Tolk
