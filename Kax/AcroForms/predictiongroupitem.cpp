#include "Kax/AcroForms/predictiongroupitem.h"

#include <QGraphicsSceneMouseEvent>
#include <QPen>
#include <limits>

#include "Kax/AcroForms/formfieldscontroler.h"
#include "Kax/Views/maindocviewpageitem.h"

namespace Velmora::Kax {

PredictionGroupItem::PredictionGroupItem(FormFieldsControler* controler, QGraphicsItem* parent)
    : QGraphicsRectItem(parent), controler_(controler) {
  setPen(Qt::NoPen);
  setZValue(1000);
  hide();
}

void PredictionGroupItem::Begin(bool armed, const QPointF& press, const QRectF& rect) {
  dragging_ = true;
  moved_ = false;
  offset_ = QPointF();
  setRect(QRectF(QPointF(0, 0), rect.size()));
  SetBounds(rect.x(), rect.y(), rect.width(), rect.height());
  SetStartPoint(press);
  SetActive(armed);
  show();
}

void PredictionGroupItem::SetBounds(qreal x, qreal y, qreal width, qreal height) {
  setPos(x, y);
  top_ = y;
  bottom_ = y + height;
  left_ = x;
  right_ = x + width;
  width_ = width;
  height_ = height;
}

QRectF PredictionGroupItem::PageBounds() const {
  const MainDocViewPageItem* page = controler_ ? controler_->GetPageItem() : nullptr;
  if (!page || !parentItem()) {
    constexpr qreal kFar = std::numeric_limits<qreal>::max() / 4;
    return QRectF(-kFar, -kFar, 2 * kFar, 2 * kFar);
  }
  return parentItem()->mapFromItem(page, page->boundingRect()).boundingRect();
}

void PredictionGroupItem::DragTo(const QPointF& point) {
  if (!dragging_ || !active_) return;
  moved_ = true;
  offset_ += point - last_;
  last_ = point;
  const QRectF page = PageBounds();
  const bool hitRight = page.right() <= right_ + offset_.x();
  const bool hitLeft = left_ + offset_.x() <= page.left();
  const bool hitTop = top_ + offset_.y() <= page.top();
  const bool hitBottom = page.bottom() <= bottom_ + offset_.y();
  // Where the pointer puts the group, held at each edge it has gone past (the right edge and
  // the top one win on a page narrower or lower than the group). Placing the group from the
  // whole offset, rather than step by step, keeps it under the pointer once it comes back.
  qreal x = left_ + offset_.x(), y = top_ + offset_.y();
  if (hitRight) {
    x = page.right() - width_;
  } else if (hitLeft) {
    x = page.left();
  }
  if (hitTop) {
    y = page.top();
  } else if (hitBottom) {
    y = page.bottom() - height_;
  }
  setPos(x, y);
}

void PredictionGroupItem::Release() {
  if (!dragging_) return;
  dragging_ = false;
  offset_ = QPointF();
  const bool moved = moved_;
  moved_ = false;
  if (controler_) controler_->EndGroupDrag(active_, moved);
}

void PredictionGroupItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event) {
  if (parentItem()) DragTo(parentItem()->mapFromScene(event->scenePos()));
}

void PredictionGroupItem::mouseReleaseEvent(QGraphicsSceneMouseEvent*) { Release(); }

}  // namespace Velmora::Kax
