#pragma once
// The records of a document's selection and token information.
#include <cstdint>

namespace Velmora::Tolk {

// One selected area of a page, in the coordinates of the page as shown (its rotation applied,
// y downwards). Rectangles made by the engine are ordered; a caller's are used as given.
struct SelectionRect {
  double top = 0;
  double bottom = 0;
  double left = 0;
  double right = 0;

  bool operator==(const SelectionRect&) const = default;
};

// The bounds (ordered) and kind of one token of a page.
struct TokenInfo {
  double left = 0;
  double right = 0;
  double top = 0;
  double bottom = 0;
  std::int32_t kind = 0;

  bool operator==(const TokenInfo&) const = default;
};

// Whether a token with horizontal bounds x1, x2 and vertical bounds y1, y2 (each pair in either
// order) overlaps `rect` (its bounds in either order too). Strict: a shared edge is no overlap,
// and a rectangle of zero width or height overlaps nothing, wherever it lies.
bool Overlaps(const SelectionRect& rect, double x1, double x2, double y1, double y2);

}  // namespace Velmora::Tolk
