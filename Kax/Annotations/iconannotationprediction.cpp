/*
 * Draws the outline from one rectangle, rect_, which is both the painted shape and the bounding
 * rectangle.
 */
#include "Kax/Annotations/iconannotationprediction.h"

#include <QPainter>

#include "Kax/Annotations/annotationviewitem.h"

namespace Velmora::Kax {

IconAnnotationPrediction::IconAnnotationPrediction(QGraphicsItem* parent) : AnnotationViewPrediciton(parent) {
  // With any other parent, or none, rect_ stays empty until SetBoundingRect.
  if (auto* item = dynamic_cast<AnnotationViewItem*>(parent))
    rect_ = mapRectFromItem(item, item->GetBorderRect());
}

void IconAnnotationPrediction::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
  painter->save();
  painter->setClipRect(rect_.adjusted(-1, -1, 1, 1));
  painter->setPen(QPen(QColor(Qt::blue), 1));
  painter->setBrush(Qt::NoBrush);
  painter->drawRect(rect_);
  painter->restore();
}

void IconAnnotationPrediction::SetBoundingRect(const QRectF& rect) {
  // Must come before the change, while boundingRect still returns the old area that the scene has
  // to repaint.
  prepareGeometryChange();
  rect_ = rect;
}

}  // namespace Velmora::Kax
