#pragma once
// The look of a highlight, squiggly or strike-out annotation that has no appearance of its own,
// drawn per quadrilateral of its QuadPoints as readers draw it: the highlight fills each one,
// multiplying what lies under it; the squiggly waves along its lower edge and ends with it; the
// strike-out crosses it between the middles of its left and right edges. The page's items and
// the thumbnails draw through it, so both show the same marks.
#include <QColor>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>
#include <QVector>

class QPainter;

namespace Velmora::Kax::Annotations {

// The pen of the stroked marks: `colour`, cosmetic, 1 pixel, solid, round caps.
QPen TextMarkupPen(const QColor& colour);
// The squiggly's waves: one along each quadrilateral's lower edge (from point 2 to point 3),
// cut where the edge ends; with `fromRect` (the quadrilateral is the annotation's rectangle)
// the wave runs on uncut.
QPainterPath SquigglyWaves(const QVector<QPolygonF>& quads, bool fromRect);
// Draws annotation type `type` (AnnotationHighlight, AnnotationSquiggly or AnnotationStrikeOut;
// any other draws nothing) over `quads`, each with its upper edge from point 0 to point 1 and
// its lower one from point 2 to point 3, in `colour` (its alpha the opacity).
void PaintTextMarkupLook(QPainter* painter, int type, const QVector<QPolygonF>& quads, bool fromRect,
                         const QColor& colour);

}  // namespace Velmora::Kax::Annotations
