#pragma once
// What the ink, circle, square, line, polygon and polyline annotations share: the pen of
// their outline (BS of the subtype's own part), the interior colour (IC), the value types
// they exchange. Each class has its own members that call these helpers under the class's
// own operation names.
#include <array>
#include <cstdint>
#include <vector>

#include "pdf/core/core.h"
#include "pdf/typed/list.h"
#include "pdf/typed/navigation/dictionaryborderstyle.h"

namespace Velmora::Mosk::DAL {

struct ShapePoint {
  double x = 0;
  double y = 0;
  friend bool operator==(const ShapePoint&, const ShapePoint&) = default;
};
using ShapePointList = std::vector<ShapePoint>;

// A dash pattern as the border accessors return it: dash and gap lengths, then the phase
// (always 0 here).
struct DashPattern {
  std::vector<double> dashes;
  double phase = 0;
};

namespace ShapeAccess {

using BorderStylePtr = Sarn::SwapablePtr<Sarn::Dictionary_BorderStyle>;

// W of `bs`; without BS the width of the Border array `border` (1 when Border is absent too);
// a negative width is ERR_PDF_SYNTAX.
double LineWidth(const BorderStylePtr& bs, double border, const char* function);
// D of `bs` with phase 0; ERR_OBJECT_NOT_FOUND without BS.
DashPattern LineDashPattern(const BorderStylePtr& bs, const char* function);
// S of `bs`; ERR_NOT_INITIALIZED without BS.
std::int32_t BorderStyle(const BorderStylePtr& bs, const char* function);
// `ic` (1, 3 or 4 device components) converted into `format` under `profile`; empty
// without components, ERR_PDF_OBJECT_DAMAGED for another count.
std::vector<double> InteriorColor(Core& core, const Sarn::List<double>& ic, std::int32_t format,
                                  std::int32_t profile, const char* function);
// Points of a flat coordinate list; ERR_INCONSISTENCY for an odd count.
ShapePointList PointsOf(const Sarn::List<double>& coordinates, const char* function);
// Replaces `coordinates` with x0 y0 x1 y1 ... of `points`.
void StorePoints(Sarn::List<double>& coordinates, const ShapePointList& points);

}  // namespace ShapeAccess

}  // namespace Velmora::Mosk::DAL
