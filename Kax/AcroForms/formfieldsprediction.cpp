/*
 * Turns the mouse events on a field's drag frame into selection, group drags, resizes and requests
 * for the menu or dialog. A press fixes the zone under the pointer, and the move and release after
 * it go by that zone: the inner zone drives the page controller's group item, a handle reshapes
 * the frame's own rectangle. The resize is a preview only: on release the frame returns to its
 * saved rectangle and the controller is asked for the change. SetFrameRect alone settles a
 * rectangle, setting edges, zones and saved rectangle together, so drags start from the last
 * settled one.
 */
#include "Kax/AcroForms/formfieldsprediction.h"

#include <QBrush>
#include <QCursor>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QPen>

#include "Kax/AcroForms/edithoverindicatorborder.h"
#include "Kax/AcroForms/formfieldscontroler.h"
#include "Kax/AcroForms/predictiongroupitem.h"
#include "Kax/Views/maindocviewpageitem.h"

namespace Velmora::Kax {

namespace {

// Positions in the zone array, in hover order, with their codes.
struct ZoneEntry {
  int position;
  int code;
};
// Array positions and zone codes differ: middle-left is position 6 but code 1. The order decides
// where zones overlap on a small frame: at a width of 3 both top corners cover the same square,
// and top-left wins.
constexpr ZoneEntry kHoverOrder[] = {
    {0, FormFieldsPrediction::ZoneTopLeft},     {6, FormFieldsPrediction::ZoneMiddleLeft},
    {3, FormFieldsPrediction::ZoneBottomLeft},  {1, FormFieldsPrediction::ZoneTopMiddle},
    {4, FormFieldsPrediction::ZoneBottomMiddle}, {2, FormFieldsPrediction::ZoneTopRight},
    {7, FormFieldsPrediction::ZoneMiddleRight}, {5, FormFieldsPrediction::ZoneBottomRight},
};

const QColor kResizeFill(204, 224, 236);
const QColor kResizeOutline(153, 193, 218);

}  // namespace

FormFieldsPrediction::FormFieldsPrediction(FormFieldsControler* controler, QGraphicsItem* parent)
    : QObject(controler), QGraphicsRectItem(parent), controler_(controler) {
  // Hover events are off by default in Qt; the cursor and the hover border depend on them.
  setAcceptHoverEvents(true);
  setFlag(QGraphicsItem::ItemIsFocusable);
  SetColors(Qt::transparent, Qt::transparent);
}

// The test is against the shown rectangle, not the saved one. A preview set by SetDragRect must
// therefore be put back first, or a call with that same rectangle would leave the edges and zones
// at their old values.
void FormFieldsPrediction::SetFrameRect(const QRectF& rect) {
  if (rect == this->rect()) return;
  prepareGeometryChange();
  setRect(rect);
  left_ = rect.x();
  top_ = rect.y();
  right_ = rect.x() + rect.width();
  bottom_ = rect.y() + rect.height();
  origin_ = rect.topLeft();
  saved_ = rect;
  UpdateHandleZones();
}

void FormFieldsPrediction::SetDragRect(const QRectF& rect) {
  if (rect == this->rect()) return;
  prepareGeometryChange();
  setRect(rect);
}

void FormFieldsPrediction::SetColors(const QColor& fill, const QColor& outline) {
  setBrush(QBrush(fill, Qt::SolidPattern));
  QPen pen(outline);
  pen.setJoinStyle(Qt::RoundJoin);
  setPen(pen);
}

// Clearing the mark does not give the mouse buttons back; that takes a separate call.
void FormFieldsPrediction::SetFixed(bool fixed) {
  fixed_ = fixed;
  if (fixed) setAcceptedMouseButtons(Qt::NoButton);
}

void FormFieldsPrediction::SetSelected(bool selected) {
  selected_ = selected;
  if (hover_) hover_->SetSelected(selected);
}

void FormFieldsPrediction::SetCurrent(bool current) {
  current_ = current;
  if (hover_) hover_->SetCurrent(current);
}

// Handles lie inside the frame. For a frame at (10, 20) of 100 by 40, top-left covers x 10 to 13
// and y 20 to 23, top-middle x 58 to 62, and middle-right x 108 to 110 and y 38 to 42.
void FormFieldsPrediction::UpdateHandleZones() {
  const double x = left_, y = top_, w = saved_.width(), h = saved_.height();
  zones_ = {QRectF(x, y, 3, 3),
            QRectF(x + w * 0.5 - 2, y, 4, 2),
            QRectF(x + w - 3, y, 3, 3),
            QRectF(x, y + h - 3, 3, 3),
            QRectF(x + w * 0.5 - 2, y + h - 2, 4, 2),
            QRectF(x + w - 3, y + h - 3, 3, 3),
            QRectF(x, y + h * 0.5 - 2, 2, 4),
            QRectF(x + w - 2, y + h * 0.5 - 2, 2, 4)};
}

int FormFieldsPrediction::ZoneAt(const QPointF& point) const {
  for (const ZoneEntry& entry : kHoverOrder)
    if (zones_[entry.position].contains(point)) return entry.code;
  return ZoneMove;
}

// Cursor shapes do not turn with the page, so a quarter turn swaps them: 90 and 270 leave a
// remainder of 90, while 0 and 180 leave none.
Qt::CursorShape FormFieldsPrediction::ZoneCursor(int zone, int rotation) {
  const bool turned = rotation % 180 != 0;
  switch (zone) {
    case ZoneTopLeft:
    case ZoneBottomRight:
      return turned ? Qt::SizeBDiagCursor : Qt::SizeFDiagCursor;
    case ZoneBottomLeft:
    case ZoneTopRight:
      return turned ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor;
    case ZoneMiddleLeft:
    case ZoneMiddleRight:
      return turned ? Qt::SplitVCursor : Qt::SplitHCursor;
    case ZoneBottomMiddle:
    case ZoneTopMiddle:
      return turned ? Qt::SplitHCursor : Qt::SplitVCursor;
    default:
      return Qt::ArrowCursor;
  }
}

QRectF FormFieldsPrediction::ResizedRect(const QPointF& p) const {
  double l = left_, t = top_, r = right_, b = bottom_;
  switch (zone_) {
    case ZoneTopLeft: l = p.x(); t = p.y(); break;
    case ZoneMiddleLeft: l = p.x(); break;
    case ZoneBottomLeft: l = p.x(); b = p.y(); break;
    case ZoneBottomMiddle: b = p.y(); break;
    case ZoneBottomRight: r = p.x(); b = p.y(); break;
    case ZoneMiddleRight: r = p.x(); break;
    case ZoneTopRight: r = p.x(); t = p.y(); break;
    case ZoneTopMiddle: t = p.y(); break;
    default: break;
  }
  // A dragged edge may cross the opposite one: with left 10, pulling the right edge to 0 gives a
  // width of -10, normalised to x 0 and width 10.
  QRectF rect = QRectF(QPointF(l, t), QPointF(r, b)).normalized();
  const QGraphicsItem* page = controler_->GetPageItem();
  const QRectF pageRect = mapFromItem(page, page->boundingRect()).boundingRect();
  // While the pointer is on the page nothing is cut, so a field already reaching past the page
  // edge keeps that part.
  if (!pageRect.contains(p)) rect = rect.intersected(pageRect);
  return rect;
}

void FormFieldsPrediction::hoverEnterEvent(QGraphicsSceneHoverEvent* event) {
  if (hover_) hover_->SetHovered(true);
  QGraphicsRectItem::hoverEnterEvent(event);
}

void FormFieldsPrediction::hoverMoveEvent(QGraphicsSceneHoverEvent* event) {
  zone_ = ZoneAt(event->pos());
  setCursor(fixed_ ? Qt::ArrowCursor : ZoneCursor(zone_, controler_->GetPageRotation()));
  QGraphicsRectItem::hoverMoveEvent(event);
}

void FormFieldsPrediction::hoverLeaveEvent(QGraphicsSceneHoverEvent* event) {
  if (hover_) hover_->SetHovered(false);
  QGraphicsRectItem::hoverLeaveEvent(event);
}

void FormFieldsPrediction::mousePressEvent(QGraphicsSceneMouseEvent* event) {
  pressed_ = true;
  moved_ = false;
  // The hover zone may be stale when the press comes without a move before it.
  zone_ = ZoneAt(event->pos());
  const QPointF point = mapToParent(event->pos());
  event->accept();
  if (zone_ == ZoneMove) {
    // A right press on the current frame bypasses the controller, so the selection stays as it is
    // for the context menu.
    if (event->button() == Qt::RightButton && current_) return;
    controler_->HandleFramePress({event->button(), event->modifiers(), false, selected_, this, origin_, point});
    return;
  }
  // Scrolling stays off during a handle drag; the release turns it on again.
  controler_->SetViewScrollingEnabled(false);
  SetColors(kResizeFill, kResizeOutline);
  controler_->HandleFramePress({event->button(), event->modifiers(), true, selected_, this, QPointF(), QPointF()});
}

void FormFieldsPrediction::mouseMoveEvent(QGraphicsSceneMouseEvent* event) {
  moved_ = true;
  if (zone_ == ZoneMove) {
    // Goes through scene coordinates to those of the group item's parent, which stay put while the
    // group item moves.
    controler_->GetGroupItem()->DragTo(controler_->GetGroupItem()->parentItem()->mapFromScene(event->scenePos()));
    return;
  }
  SetDragRect(ResizedRect(event->pos()));
}

void FormFieldsPrediction::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
  if (zone_ == ZoneMove) {
    if (event->button() == Qt::LeftButton) controler_->GetGroupItem()->Release();
    return;
  }
  controler_->SetViewScrollingEnabled(true);
  SetColors(Qt::transparent, Qt::transparent);
  if (!moved_) return;
  // The new rectangle is taken before the preview is undone. With the saved one shown again, a
  // later SetFrameRect with the new rectangle sees a difference and updates the zones.
  const QRectF taken = rect();
  SetDragRect(saved_);
  controler_->RequestResize(index_, taken);
}

void FormFieldsPrediction::contextMenuEvent(QGraphicsSceneContextMenuEvent* event) {
  // A drag opens no menu, and each press allows one at most, since the mark is cleared here.
  if (moved_ || !pressed_) return;
  pressed_ = false;
  setCursor(Qt::ArrowCursor);
  controler_->RequestFormFieldContextMenu(event->screenPos());
}

// The base is not called, as its default would run mousePressEvent a second time.
void FormFieldsPrediction::mouseDoubleClickEvent(QGraphicsSceneMouseEvent*) { controler_->RequestPropertiesDialog(); }

bool CompareFramesByCenterX(const FormFieldsPrediction* a, const FormFieldsPrediction* b) {
  const QPointF ca = a->boundingRect().center(), cb = b->boundingRect().center();
  return ca.x() != cb.x() ? ca.x() < cb.x() : ca.y() < cb.y();
}

bool CompareFramesByCenterY(const FormFieldsPrediction* a, const FormFieldsPrediction* b) {
  const QPointF ca = a->boundingRect().center(), cb = b->boundingRect().center();
  return ca.y() != cb.y() ? ca.y() < cb.y() : ca.x() < cb.x();
}

}  // namespace Velmora::Kax
