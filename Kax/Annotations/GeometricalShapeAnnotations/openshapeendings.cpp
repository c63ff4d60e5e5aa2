/*
 * Builds the outlines of the line endings of open shapes, measures them and draws them. Build
 * returns points tagged with the style they were made for, and the other functions go by that tag
 * or by a style passed beside it. A circle needs its own branch throughout because its second
 * entry is a pair of radii. Nothing is stored here, so an outline fits only the line, width and
 * unit it was built with.
 */
#include "Kax/Annotations/GeometricalShapeAnnotations/openshapeendings.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "Kax/Views/maindocviewpageitem.h"

namespace Velmora::Kax::OpenShapeEndings {

Outline Build(const QLineF& line, Annotations::LINE_ENDING_STYLE style, qreal width, qreal unit) {
  // A width of 2 at unit 1.5 gives 6 * 2 * 1.5 = 18. A width of 0.5 counts as 1, and a zero,
  // negative or non-finite unit counts as 1.
  const qreal size = 6 * std::max<qreal>(width, 1) * (std::isfinite(unit) && unit > 0 ? unit : 1);
  switch (style) {
    case Annotations::LineEndingCircle:
      // Size 18 stores (9, 9) here, which CircleRect turns into an 18 by 18 square centred on the
      // line's end.
      return {QPolygonF({line.p1(), QPointF(size / 2, size / 2)}), style};
    case Annotations::LineEndingOpenArrow:
    case Annotations::LineEndingClosedArrow:
    case Annotations::LineEndingROpenArrow:
    case Annotations::LineEndingRClosedArrow:
      // The sides are as long as the arrow is deep over cos 30°.
      return {QPolygonF(Annotations::GetLineEndingPolygon(line, style, 0, size / 0.8660254)), style};
    default:
      return {QPolygonF(Annotations::GetLineEndingPolygon(line, style, 0, size)), style};
  }
}

qreal PageUnit(const AnnotationViewItem* item) {
  const MainDocViewPageItem* page = item ? item->GetPageItem() : nullptr;
  return page ? page->GetScaleX() : 1;
}

QRectF CircleRect(const Outline& outline) {
  if (outline.points.size() < 2) return QRectF();
  const QPointF c = outline.points[0], r = outline.points[1];
  return QRectF(c - r, QSizeF(2 * r.x(), 2 * r.y()));
}

QRectF BoundingRect(const QVector<QPointF>& points, const Outline& start, const Outline& end) {
  QPolygonF all(points);
  for (const Outline* outline : {&start, &end}) {
    // Adding a circle's raw points would stretch the rectangle towards the origin, since (9, 9) is
    // no place on the page.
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
  // The old path can be handed back for an open style because Paint fills just closed shapes and
  // circles.
  return previous;
}

void Paint(QPainter* painter, Annotations::LINE_ENDING_STYLE style, const Outline& outline,
           const QPainterPath& fill, const QBrush* brush) {
  // An outline left from another style is skipped: a circle's radii drawn as a polyline would give
  // a stray stroke.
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
