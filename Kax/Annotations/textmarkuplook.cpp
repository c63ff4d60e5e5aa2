#include "Kax/Annotations/textmarkuplook.h"

#include <QLineF>
#include <QPainter>

#include "Kax/Annotations/annotation.h"

namespace Velmora::Kax::Annotations {

namespace {

// `wave` up to the end of `edge`, along which it was made: the saw-tooth runs on to about twice
// the edge's length, which would show over the words after a short line.
QPainterPath CutAtEdgeEnd(const QPainterPath& wave, const QLineF& edge) {
  QPainterPath cut;
  const qreal length = edge.length();
  if (!(length > 0)) return cut;
  const QPointF unit = (edge.p2() - edge.p1()) / length;
  for (int i = 0; i < wave.elementCount(); ++i) {
    const QPointF point = wave.elementAt(i);
    if (QPointF::dotProduct(point - edge.p1(), unit) > length + 1e-6) break;
    if (i == 0)
      cut.moveTo(point);
    else
      cut.lineTo(point);
  }
  return cut;
}

}  // namespace

QPen TextMarkupPen(const QColor& colour) {
  QPen pen(colour, 1, Qt::SolidLine, Qt::RoundCap);
  pen.setCosmetic(true);
  return pen;
}

QPainterPath SquigglyWaves(const QVector<QPolygonF>& quads, bool fromRect) {
  if (quads.isEmpty()) return QPainterPath();
  if (fromRect) return GetSquigglyLinePath(quads[0][2], quads[0][3], 2, 1);
  QPainterPath waves;
  for (const QPolygonF& quad : quads)
    waves.addPath(CutAtEdgeEnd(GetSquigglyLinePath(quad[2], quad[3], 2, 1), QLineF(quad[2], quad[3])));
  return waves;
}

void PaintTextMarkupLook(QPainter* painter, int type, const QVector<QPolygonF>& quads, bool fromRect,
                         const QColor& colour) {
  switch (type) {
    case AnnotationHighlight:
      // The colour multiplies what lies under it, as a marker pen does: the words stay readable.
      painter->setCompositionMode(QPainter::CompositionMode_Multiply);
      painter->setPen(Qt::NoPen);
      painter->setBrush(colour);
      // Each quadrilateral's outline runs along its upper edge and back along its lower one.
      for (const QPolygonF& quad : quads) painter->drawPolygon(QPolygonF({quad[0], quad[1], quad[3], quad[2]}));
      break;
    case AnnotationSquiggly:
      painter->setPen(TextMarkupPen(colour));
      painter->setBrush(Qt::NoBrush);
      painter->drawPath(SquigglyWaves(quads, fromRect));
      break;
    case AnnotationStrikeOut:
      painter->setPen(TextMarkupPen(colour));
      for (const QPolygonF& quad : quads) painter->drawLine((quad[0] + quad[2]) / 2, (quad[1] + quad[3]) / 2);
      break;
    default:
      break;
  }
}

}  // namespace Velmora::Kax::Annotations
