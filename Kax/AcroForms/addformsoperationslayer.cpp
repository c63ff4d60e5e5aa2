/*
 * Previews a placement with a rectangle and two dotted guide lines that follow the mouse while it
 * hovers over the layer. SetBoundingRect sizes the guides, SetPlacementRect sizes the rectangle,
 * and MoveTo shifts all three, for callers and hover events alike. Entering hides the pointer
 * through the application-wide override cursor; blankCursorSet_ records that this layer pushed it,
 * so that leaving or destruction pops it just once.
 */
#include "Kax/AcroForms/addformsoperationslayer.h"

#include <QBrush>
#include <QCursor>
#include <QGraphicsLineItem>
#include <QGraphicsRectItem>
#include <QGraphicsSceneHoverEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QPen>

namespace Velmora::Kax {

AddFormsOperationsLayer::AddFormsOperationsLayer(QGraphicsItem* parent)
    : QGraphicsObject(parent),
      vertical_(new QGraphicsLineItem(this)),
      horizontal_(new QGraphicsLineItem(this)),
      rectangle_(new QGraphicsRectItem(this)) {
  rectangle_->setBrush(QBrush(QColor(204, 224, 236), Qt::SolidPattern));
  rectangle_->setPen(QPen(QColor(153, 193, 218), 1.5));
  const QPen guide(QBrush(Qt::blue), 1.5, Qt::DotLine);
  vertical_->setPen(guide);
  horizontal_->setPen(guide);
  SetItemsVisible(false, false, false);
  // Presses go through to the page items below; only the hover is the layer's.
  setAcceptedMouseButtons(Qt::NoButton);
  setAcceptHoverEvents(true);
  setZValue(1);
}

// Destroying the layer while the pointer is over it must not leave the whole application with a
// blank cursor.
AddFormsOperationsLayer::~AddFormsOperationsLayer() { RestoreCursor(); }

void AddFormsOperationsLayer::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
  painter->fillRect(bounds_, Qt::transparent);
}

void AddFormsOperationsLayer::SetBoundingRect(QRectF r) {
  if (r == bounds_) return;
  // Qt needs this call before an item's bounds change, or the scene's index goes stale.
  prepareGeometryChange();
  bounds_ = r;
  vertical_->setLine(0, 0, 0, r.height());
  horizontal_->setLine(0, 0, r.width(), 0);
}

void AddFormsOperationsLayer::SetPlacementRect(const QRectF& r) {
  // The size goes into the rectangle and the place into the item's position, so MoveTo needs no
  // size. A 30 by 15 rectangle at (10, 20) is stored as (0, 0, 30, 15) at position (10, 20), with
  // the guides at x 10 and y 20.
  rectangle_->setRect(0, 0, r.width(), r.height());
  MoveTo(r.topLeft());
}

void AddFormsOperationsLayer::MoveTo(const QPointF& corner) {
  rectangle_->setPos(corner);
  vertical_->setPos(corner.x(), 0);
  horizontal_->setPos(0, corner.y());
}

void AddFormsOperationsLayer::SetItemsVisible(bool rectangle, bool vertical, bool horizontal) {
  rectangle_->setVisible(rectangle);
  vertical_->setVisible(vertical);
  horizontal_->setVisible(horizontal);
}

bool AddFormsOperationsLayer::IsRectangleVisible() const { return rectangle_->isVisible(); }
bool AddFormsOperationsLayer::IsVerticalVisible() const { return vertical_->isVisible(); }
bool AddFormsOperationsLayer::IsHorizontalVisible() const { return horizontal_->isVisible(); }

QRectF AddFormsOperationsLayer::GetPlacementRect() const {
  return rectangle_->rect().translated(rectangle_->pos());
}
qreal AddFormsOperationsLayer::GetVerticalX() const { return vertical_->pos().x(); }
qreal AddFormsOperationsLayer::GetHorizontalY() const { return horizontal_->pos().y(); }

void AddFormsOperationsLayer::hoverEnterEvent(QGraphicsSceneHoverEvent*) {
  // Another override cursor (a wait cursor, say) is never stacked over.
  if (QGuiApplication::overrideCursor()) return;
  QGuiApplication::setOverrideCursor(QCursor(Qt::BlankCursor));
  blankCursorSet_ = true;
  SetItemsVisible(true, true, true);
}

void AddFormsOperationsLayer::hoverMoveEvent(QGraphicsSceneHoverEvent* event) { MoveTo(event->pos()); }

void AddFormsOperationsLayer::hoverLeaveEvent(QGraphicsSceneHoverEvent*) {
  // When entering was skipped because of another override cursor, leaving changes neither the
  // cursor nor the items.
  if (!blankCursorSet_) return;
  RestoreCursor();
  SetItemsVisible(false, false, false);
}

void AddFormsOperationsLayer::RestoreCursor() {
  // Popping a cursor the layer did not push would end another operation's wait cursor early.
  if (!blankCursorSet_) return;
  // Cleared first, so a later call, such as the destructor's after a leave, does nothing.
  blankCursorSet_ = false;
  if (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
}

}  // namespace Velmora::Kax
