/*
 * Draws the pivot handle and turns mouse input on it into a drag, a click or a double click for
 * the frame item. A single click or drag is reported through UpdatePivotState by the release or
 * the timeout, whichever comes later. A double click is settled by its own release, with
 * clickState_ telling the cases apart.
 */
#include "Kax/Token_Editing/pivotitem.h"

#include <QApplication>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QLineF>
#include <QPainter>

#include "Kax/Token_Editing/boundingboxrect.h"

namespace Velmora::Kax {

PivotItem::PivotItem(QGraphicsItem* parent, QGraphicsItem* pageItem, BoundingBoxRect* rectItem)
    : QGraphicsObject(parent), rectItem_(rectItem), pageItem_(pageItem) {
  setAcceptHoverEvents(true);
  clickTimer_.setSingleShot(true);
  // Slightly longer than the double-click time, so a second click stops the timer before the first
  // counts as single.
  clickTimer_.setInterval(QApplication::doubleClickInterval() + 5);
  connect(&clickTimer_, &QTimer::timeout, this, &PivotItem::OnMouseClickTimerTimeout);
}

QRectF PivotItem::boundingRect() const {
  const qreal s = pageItem_ ? pageItem_->scale() : 1;
  // One screen pixel beyond the circle leaves room for the pen: at page scale 2 the half width is
  // 2.5 + 0.5 = 3.
  const qreal half = radius_ + 1 / s;
  return QRectF(centre_.x() - half, centre_.y() - half, 2 * half, 2 * half);
}

void PivotItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
  qreal s = 1;
  if (pageItem_) {
    s = pageItem_->scale();
    const qreal radius = 5 / s;
    if (radius != radius_) {
      prepareGeometryChange();
      radius_ = radius;
    }
  }
  painter->setRenderHint(QPainter::Antialiasing, true);
  QPainterPath clip;
  clip.addEllipse(centre_, radius_ + 1 / s, radius_ + 1 / s);
  painter->setClipPath(clip);
  painter->setBrush(QColor(255, 255, 255, 30));
  QPen pen(Qt::black, 1, Qt::SolidLine, Qt::RoundCap);
  pen.setCosmetic(true);
  painter->setPen(pen);
  painter->drawEllipse(centre_, radius_, radius_);
}

void PivotItem::SetScrolling(bool enabled) { rectItem_->SetViewScrolling(enabled); }

void PivotItem::hoverMoveEvent(QGraphicsSceneHoverEvent*) { setCursor(Qt::ArrowCursor); }

void PivotItem::mousePressEvent(QGraphicsSceneMouseEvent* event) {
  // Any button stops view scrolling until the release, which turns it on again before its own
  // button test.
  SetScrolling(false);
  if (event->button() != Qt::LeftButton) return;
  clickState_ = 1;
  released_ = false;
  clickTimer_.start();
  pressPos_ = event->scenePos();
  event->accept();
}

void PivotItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event) {
  if (event->buttons() != Qt::LeftButton) return;
  const QPointF delta = event->pos() - event->lastPos();
  setTransform(QTransform::fromTranslate(delta.x(), delta.y()), true);
  update();
  event->accept();
}

void PivotItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
  SetScrolling(true);
  releasePos_ = event->scenePos();
  if (event->button() != Qt::LeftButton) return;
  released_ = true;
  event->accept();
  if (clickState_ == 1) {
    // While the timer still runs a second click may follow, so the timeout reports this one
    // instead.
    if (!clickTimer_.isActive()) {
      clickState_ = 0;
      rectItem_->UpdatePivotState();
    }
  } else if (clickState_ == 2) {
    clickTimer_.stop();
    clickState_ = 0;
    // pressPos_ is still that of the first press, as a double click does not set it.
    if (QLineF(pressPos_, releasePos_).length() <= 1) rectItem_->CentrePivot();
  }
}

void PivotItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  clickTimer_.stop();
  clickState_ = 2;
  released_ = false;
  event->accept();
}

void PivotItem::OnMouseClickTimerTimeout() {
  // Still held down: the release finds the timer stopped and reports then.
  if (!released_ || clickState_ != 1) return;
  clickState_ = 0;
  rectItem_->UpdatePivotState();
}

}  // namespace Velmora::Kax
