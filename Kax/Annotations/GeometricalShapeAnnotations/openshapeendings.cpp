#include "Kax/Annotations/GeometricalShapeAnnotations/openshapeendings.h"

#include <QPainter>

namespace Velmora::Kax::OpenShapeEndings {

namespace {

// The extra length of every ending the open shapes draw.
constexpr qreal kOpenShapeExtraLength = 9;

}  // namespace

Outline Build(const QLineF& line, Annotations::LINE_ENDING_STYLE style, qreal width) {
  return {QPolygonF(Annotations::GetLineEndingPolygon(line, style, width, kOpenShapeExtraLength)), style};
}

QRectF CircleRect(const Outline& outline) {
  if (outline.points.size() < 2) return QRectF();
  const QPointF c = outline.points[0], r = outline.points[1];
  return QRectF(c - r, QSizeF(2 * r.x(), 2 * r.y()));
}

QRectF BoundingRect(const QVector<QPointF>& points, const Outline& start, const Outline& end) {
  QPolygonF all(points);
  for (const Outline* outline : {&start, &end}) {
    if (outline->style == Annotations::LineEndingCircle && outline->points.size() == 2) {
      const QRectF circle = CircleRect(*outline);
      all << circle.topLeft() << circle.bottomRight();
    } else {
      all << outline->points;
    }
  }
  return all.boundingRect();
}

bool IsClosed(Annotations::LINE_ENDING_STYLE style) {
  return style == Annotations::LineEndingSquare || style == Annotations::LineEndingDiamond ||
         style == Annotations::LineEndingClosedArrow || style == Annotations::LineEndingRClosedArrow;
}

QPainterPath FillPath(Annotations::LINE_ENDING_STYLE style, const Outline& outline,
                      const QPainterPath& previous) {
  QPainterPath path;
  if (IsClosed(style)) {
    path.addPolygon(outline.points);
    path.closeSubpath();
    return path;
  }
  if (style == Annotations::LineEndingCircle) {
    path.addEllipse(CircleRect(outline));
    return path;
  }
  return previous;
}

void Paint(QPainter* painter, Annotations::LINE_ENDING_STYLE style, const Outline& outline,
           const QPainterPath& fill, const QBrush* brush) {
  if (style == Annotations::LineEndingNone || outline.style != style) return;
  if (brush && (IsClosed(style) || style == Annotations::LineEndingCircle)) painter->fillPath(fill, *brush);
  if (IsClosed(style))
    painter->drawPolygon(outline.points, Qt::OddEvenFill);
  else if (style == Annotations::LineEndingCircle)
    painter->drawEllipse(CircleRect(outline));
  else
    painter->drawPolyline(outline.points);
}

}  // namespace Velmora::Kax::OpenShapeEndings
