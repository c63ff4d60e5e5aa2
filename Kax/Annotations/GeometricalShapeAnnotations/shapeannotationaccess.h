#pragma once
// The reads and writes the circle, square, polygon, line and polyline models share over their library
// annotations: the outline's width and dash pattern, the interior colour and the line endings. Each model
// passes its own locked, logging call and its operation names, so failures are logged under the model's name.
#include <QColor>
#include <QRectF>
#include <array>
#include <cmath>
#include <functional>
#include <vector>

#include "Kax/Annotations/annotation.h"

namespace Velmora::Kax::ShapeAnnotationAccess {

// Runs a library call under the document lock; false when it failed (logged).
using Call = std::function<bool(const char* function, const std::function<void()>& call)>;

// The border style code of a dashed outline.
constexpr std::int32_t kDashedStyle = 1;

// W, or 1 on failure.
template <class Library>
qreal LineWidth(const Call& call, Library& library, const char* function) {
  double width = 1.0;
  if (!call(function, [&] { width = library.GetLineWidth(); })) return 1.0;
  return width;
}

// A dashed outline's D and phase; any other style draws solid (1, 0). Empty on failure,
// also when the annotation has no border style.
template <class Library>
DashPattern LineDashPattern(const Call& call, Library& library, const char* function) {
  DashPattern pattern;
  std::int32_t style = 0;
  QVector<qreal> dashes;
  qreal phase = 0;
  if (!call(function, [&] {
        const auto read = library.GetLineDashPattern();
        dashes = QVector<qreal>(read.dashes.begin(), read.dashes.end());
        phase = read.phase;
        style = library.GetBorderStyle();
      }))
    return pattern;
  if (style == kDashedStyle) return DashPattern{dashes, phase};
  return DashPattern::Solid();
}

// IC as RGB; transparent without IC, for a colour the library cannot give as three
// components, and on failure.
template <class Library>
QColor InnerColor(const Call& call, Library& library, const char* function) {
  std::vector<double> components;
  if (!call(function, [&] { components = library.GetInteriorColor(30, 3); })) return QColor(Qt::transparent);
  if (components.size() != 3) return QColor(Qt::transparent);
  return QColor::fromRgbF(float(components[0]), float(components[1]), float(components[2]), 1.0f);
}

// Writes W; false on failure.
template <class Library>
bool WriteLineWidth(const Call& call, Library& library, const char* function, qreal width) {
  return call(function, [&] { library.SetLineWidth(width); });
}

// Writes IC as RGB, or empty (no fill) for a transparent colour; false on failure.
template <class Library>
bool WriteInnerColor(const Call& call, Library& library, const char* function, const QColor& color) {
  std::vector<double> components;
  if (color.alpha() != 0) components = {color.redF(), color.greenF(), color.blueF()};
  return call(function, [&] { library.SetInteriorColor(30, 3, components); });
}

// Writes D and S of BS: a solid pattern (none, or 1 without gap) as an unbroken line, any
// other as dashed; the phase is not stored. False on failure.
template <class Library>
bool WriteLineDashPattern(const Call& call, Library& library, const char* function,
                          const DashPattern& pattern) {
  const std::vector<double> dashes(pattern.dashes.begin(), pattern.dashes.end());
  return call(function, [&] { library.SetLineDashPattern(dashes, pattern.phase); });
}

// Writes LE of the start and the end; false on failure.
template <class Library>
bool WriteLineEnding(const Call& call, Library& library, const char* function,
                     Annotations::LINE_ENDING_STYLE start, Annotations::LINE_ENDING_STYLE end) {
  return call(function, [&] { library.SetLineEnding(std::int32_t(start), std::int32_t(end)); });
}

// LE of the start and the end; both stay 5 (none) on failure.
template <class Library>
void LineEnding(const Call& call, Library& library, const char* function,
                Annotations::LINE_ENDING_STYLE* start, Annotations::LINE_ENDING_STYLE* end) {
  *start = Annotations::LineEndingNone;
  *end = Annotations::LineEndingNone;
  std::int32_t first = Annotations::LineEndingNone, last = Annotations::LineEndingNone;
  if (!call(function, [&] { library.GetLineEnding(first, last); })) return;
  *start = Annotations::LINE_ENDING_STYLE(first);
  *end = Annotations::LINE_ENDING_STYLE(last);
}

// Points compare equal when each coordinate differs by at most 1e-12.
inline bool SamePoint(const QPointF& a, const QPointF& b) {
  return std::abs(a.x() - b.x()) <= 1e-12 && std::abs(a.y() - b.y()) <= 1e-12;
}

// The insets (top, bottom, left, right) the library reads from RD, or nothing on failure.
// An annotation without RD reads four times -1 and has no insets.
template <class Library>
bool InnerIndent(const Call& call, Library& library, const char* function, std::array<double, 4>* indent) {
  if (!call(function, [&] { *indent = library.GetInnerIndent(); })) return false;
  if ((*indent)[0] == -1 && (*indent)[1] == -1 && (*indent)[2] == -1 && (*indent)[3] == -1)
    *indent = {0, 0, 0, 0};
  return true;
}

// `bounds` less the insets (top, bottom, left, right).
inline QRectF InsetRect(const QRectF& bounds, const std::array<double, 4>& indent) {
  return QRectF(bounds.x() + indent[2], bounds.y() + indent[0], bounds.width() - indent[3] - indent[2],
                bounds.height() - indent[1] - indent[0]);
}

}  // namespace Velmora::Kax::ShapeAnnotationAccess
