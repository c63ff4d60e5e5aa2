#include "Kax/Annotations/squigglyannotation.h"

#include <QLineF>
#include <QPainter>

#include "Kax/Annotations/underlineoptionsdialog.h"
#include "pdf/dal/squiggly.h"

namespace Velmora::Kax {

SquigglyAnnotation::SquigglyAnnotation(std::shared_ptr<Mosk::DAL::Squiggly> annotation, IPage* page)
    : TextMarkupAnnotation(std::move(annotation), page) {}

SquigglyAnnotationViewItem::SquigglyAnnotationViewItem(SquigglyAnnotation* annotation,
                                                       MainDocViewPageItem* pageItem, QGraphicsItem* parent)
    : MarkupAnnotationViewItem(annotation, pageItem, parent), squigglyAnnotation_(annotation) {
  TakeQuadPoints(squigglyAnnotation_);
  InstallTextMarkupHandlers();
  connect(squigglyAnnotation_, &Annotation::AnnotationColorChanged, this,
          &SquigglyAnnotationViewItem::SetColor);
}

namespace {

// `wave` up to the end of `edge`, along which it was made: the saw-tooth runs on to about twice
// the edge's length, which the item's clip would show over the words after a short line.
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

QPainterPath SquigglyAnnotationViewItem::GetWavePath() const {
  bool fromRect = false;
  const QVector<QPolygonF> quads = GetMarkupQuads(&fromRect);
  // Along the rectangle the wave runs on to the item's clip.
  if (fromRect) return Annotations::GetSquigglyLinePath(quads[0][2], quads[0][3], 2, 1);
  QPainterPath waves;
  for (const QPolygonF& quad : quads)
    waves.addPath(CutAtEdgeEnd(Annotations::GetSquigglyLinePath(quad[2], quad[3], 2, 1),
                               QLineF(quad[2], quad[3])));
  return waves;
}

void SquigglyAnnotationViewItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
  if (ShowsModelLook() && PaintFileAppearance(painter, GetOpacity())) return;
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  painter->setClipRect(boundingRect());
  painter->setPen(GetTextMarkupPen());
  painter->setBrush(Qt::NoBrush);
  painter->drawPath(GetWavePath());
  painter->restore();
}

void SquigglyAnnotationViewItem::ShowPropertiesDialog() {
  UnderlineOptionsDialog dialog;
  InDialogTextMarkupAnnotationProperties before;
  InDialogTextMarkupAnnotationProperties after;
  if (RunTextMarkupExchange(dialog, &before, &after,
                            "Velmora::Kax::SquigglyAnnotationViewItem::ShowPropertiesDialog"))
    emit InDialogPropertiesChanged(this, before, after);
}

}  // namespace Velmora::Kax
