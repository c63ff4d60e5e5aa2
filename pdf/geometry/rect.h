#pragma once
// The box the document model and the page-editing tokens measure pages and objects in.

namespace Velmora::Mosk::DAL {

// A box in default user-space units: lower-left x, y and upper-right x, y.
struct Rect {
  double x1 = 0;
  double y1 = 0;
  double x2 = 0;
  double y2 = 0;
};

}  // namespace Velmora::Mosk::DAL
