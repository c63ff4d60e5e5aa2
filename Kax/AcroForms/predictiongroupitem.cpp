#include "Kax/AcroForms/predictiongroupitem.h"

#include <QGraphicsSceneMouseEvent>
#include <QPen>

#include "Kax/formfieldscontroler.h"

namespace Velmora::Kax {

PredictionGroupItem::PredictionGroupItem(FormFieldsControler* controler, QGraphicsItem* parent)
    : QGraphicsRectItem(parent), controler_(controler) {
  setPen(Qt::NoPen);
  hide();
}

void PredictionGroupItem::Begin(bool armed, const QPointF& press, const QRectF& rect) {
  dragging_ = true;
  armed_ = armed;
  moved_ = false;
  press_ = press;
  setRect(QRectF(QPointF(0, 0), rect.size()));
  setPos(rect.topLeft());
  start_ = rect.topLeft();
  show();
}

void PredictionGroupItem::DragTo(const QPointF& point) {
  if (!dragging_ || !armed_) return;
  moved_ = true;
  setPos(start_ + (point - press_));
}

void PredictionGroupItem::Release() {
  if (!dragging_) return;
  dragging_ = false;
  controler_->EndGroupDrag(armed_, moved_);
}

void PredictionGroupItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event) {
  if (parentItem()) DragTo(parentItem()->mapFromScene(event->scenePos()));
}

void PredictionGroupItem::mouseReleaseEvent(QGraphicsSceneMouseEvent*) { Release(); }

}  // namespace Velmora::Kax
