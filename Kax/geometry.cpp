/*
 * Converts between PDF units, where y grows upwards, and scene units, where it grows downwards, by
 * negating y. The other helpers stand alone and keep no state between calls: an ellipse outline, a
 * coverage test that cuts a target into uncovered leftovers, an angle reduction and a unit table.
 */
#include "Kax/geometry.h"

namespace Velmora::Kax {

// The scene y is the upper edge, so it comes from top: left 10, bottom 20, right 110, top 70 gives
// x 10, y -70, width 100, height 50. Swapped edges are not sorted and give a negative size.
QRectF PdfRectToSceneRect(const PdfRect& rect) {
  return QRectF(rect.left, -rect.top, rect.right - rect.left, rect.top - rect.bottom);
}

QPointF PdfPointToScenePoint(double x, double y) { return QPointF(x, -y); }

PdfRect SceneRectToPdfRect(const QRectF& rect) {
  return PdfRect{rect.x(), -(rect.y() + rect.height()), rect.x() + rect.width(), -rect.y()};
}

QRectF PageSizeToSceneRect(double width, double height) { return QRectF(0, -height, width, height); }

QRectF PolygonBoundingRect(const QPolygonF& polygon) { return polygon.boundingRect(); }

QPainterPath EllipsePath(const QRectF& rect) {
  // The usual four-arc approximation of an ellipse; the constant is kept as drawn so far.
  constexpr double k = 0.552;
  const double x = rect.x(), y = rect.y(), w = rect.width(), h = rect.height();
  // Handle lengths: a 100 by 50 rectangle at the origin gives 27.6 and 13.8, so the first arc has
  // its controls at (0, 11.2) and (22.4, 0).
  const double a = 0.5 * w * k, b = 0.5 * h * k;
  QPainterPath path;
  path.moveTo(x, y + h / 2);
  path.cubicTo(QPointF(x, y + h / 2 - b), QPointF(x + w / 2 - a, y), QPointF(x + w / 2, y));
  path.cubicTo(QPointF(x + w / 2 + a, y), QPointF(x + w, y + h / 2 - b), QPointF(x + w, y + h / 2));
  path.cubicTo(QPointF(x + w, y + h / 2 + b), QPointF(x + w / 2 + a, y + h), QPointF(x + w / 2, y + h));
  path.cubicTo(QPointF(x + w / 2 - a, y + h), QPointF(x, y + h / 2 + b), QPointF(x, y + h / 2));
  path.closeSubpath();
  return path;
}

namespace {

bool GeometryContainsCorners(const QRectF& r, const QRectF& p) {
  return r.contains(p.topLeft()) && r.contains(p.topRight()) && r.contains(p.bottomLeft()) &&
         r.contains(p.bottomRight());
}

// A part with no width or height covers no area and is not kept: as a piece it could only be
// removed by a later rectangle that holds it whole, and a covered target would stay uncovered.
void GeometryAppendPart(QList<QRectF>& pieces, double x0, double y0, double x1, double y1) {
  if (x1 > x0 && y1 > y0) pieces.append(QRectF(QPointF(x0, y0), QPointF(x1, y1)));
}

}  // namespace

// Holds what is still uncovered: with a 10 by 10 target, a cover over x 0 to 6 leaves x 6 to 10,
// which one over x 5 to 10 then removes. An empty cover gives false.
bool IsRectCoveredByRects(const QList<QRectF>& cover, const QRectF& target) {
  QList<QRectF> pieces{target};
  for (const QRectF& r : cover) {
    const double rx = r.x(), ry = r.y(), rr = r.x() + r.width(), rb = r.y() + r.height();
    for (qsizetype i = 0; i < pieces.size();) {
      const QRectF p = pieces[i];
      if (GeometryContainsCorners(r, p)) {
        pieces.removeAt(i);
        continue;
      }
      if (!r.intersects(p)) {
        ++i;
        continue;
      }
      // Up to four corner and four side parts replace the piece. They join the end of the list and
      // only touch r, so this pass steps over them.
      pieces.removeAt(i);
      const double px = p.x(), py = p.y(), pr = p.x() + p.width(), pb = p.y() + p.height();
      if (p.contains(QPointF(rx, ry))) GeometryAppendPart(pieces, px, py, rx, ry);
      if (p.contains(QPointF(rr, ry))) GeometryAppendPart(pieces, rr, py, pr, ry);
      if (p.contains(QPointF(rx, rb))) GeometryAppendPart(pieces, px, rb, rx, pb);
      if (p.contains(QPointF(rr, rb))) GeometryAppendPart(pieces, rr, rb, pr, pb);
      const double ix0 = std::max(rx, px), ix1 = std::min(rr, pr);
      const double iy0 = std::max(ry, py), iy1 = std::min(rb, pb);
      if (py < ry && ry < pb) GeometryAppendPart(pieces, ix0, py, ix1, ry);
      if (py < rb && rb < pb) GeometryAppendPart(pieces, ix0, rb, ix1, pb);
      if (px < rx && rx < pr) GeometryAppendPart(pieces, px, iy0, rx, iy1);
      if (px < rr && rr < pr) GeometryAppendPart(pieces, rr, iy0, pr, iy1);
    }
  }
  return pieces.isEmpty();
}

double NormalizeAngle(double angle) {
  // Adding comes first: a tiny negative angle can round to exactly one turn, which the second loop
  // brings to 0.
  constexpr double kTurn = 6.283185307179586;
  while (angle < 0) angle += kTurn;
  while (angle >= kTurn) angle -= kTurn;
  return angle;
}

double ConvertUnits(int from, double value, int to) {
  // Decimal constants as the option dialogs have always used them, not derived from each other.
  static constexpr double kFactors[4][4] = {
      {1, 2.54, 25.4, 72},
      {0.393701, 1, 10, 28.34645669},
      {0.0393701, 0.1, 1, 2.834645669},
      {0.013888889, 0.0352777778, 0.352777778, 1},
  };
  // Keeps both codes inside the table, whose row is the source unit: 2 inches to points is 2 * 72
  // = 144.
  if (from == to || from < 0 || from > 3 || to < 0 || to > 3) return value;
  return value * kFactors[from][to];
}

}  // namespace Velmora::Kax
