/*
 * Keeps a rectangle in step with a form field, along with eight handle squares and two state
 * values. The handles are recomputed when the rectangle changes, not when painting.
 */
#include "Kax/AcroForms/borderrectangle.h"

#include <QPainter>
#include <QPen>

namespace Velmora::Kax {

// The squares lie inside the bounds: for 106 x 56 at the origin the columns start at 0, 50 and
// 100, the rows at 0, 25 and 50.
std::array<QRectF, 8> MakeHandleSquares(const QRectF& b) {
  const double x = b.x(), y = b.y(), w = b.width(), h = b.height();
  return {QRectF(x, y, 6, 6),
          QRectF(x + w * 0.5 - 3, y, 6, 6),
          QRectF(x + w - 6, y, 6, 6),
          QRectF(x, y + h - 6, 6, 6),
          QRectF(x + w * 0.5 - 3, y + h - 6, 6, 6),
          QRectF(x + w - 6, y + h - 6, 6, 6),
          QRectF(x, y + h * 0.5 - 3, 6, 6),
          QRectF(x + w - 6, y + h * 0.5 - 3, 6, 6)};
}

BorderRectangle::BorderRectangle(QGraphicsItem* parent) : QGraphicsRectItem(parent) {
  setAcceptHoverEvents(false);
  // Accepting no buttons lets mouse presses go on to the items beneath.
  setAcceptedMouseButtons(Qt::NoButton);
  setFlag(QGraphicsItem::ItemIsFocusable);
}

void BorderRectangle::SetBorderRect(const QRectF& rect) {
  if (rect == this->rect()) return;
  prepareGeometryChange();
  setRect(rect);
  // Built on the grown bounds, which centres the squares on the rectangle's own edges: a corner at
  // 0 gets a square from -3 to 3.
  handles_ = MakeHandleSquares(boundingRect());
}

void BorderRectangle::SetRequired(bool required) {
  required_ = required;
  update();
}

void BorderRectangle::SetSubMode(int subMode) {
  subMode_ = subMode;
  update();
}

QRectF BorderRectangle::boundingRect() const { return rect().adjusted(-3, -3, 3, 3); }

void BorderRectangle::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
  const QRectF r = rect();
  painter->fillRect(r, Qt::transparent);
  painter->save();
  QPen pen(Qt::transparent, 1);
  pen.setJoinStyle(Qt::MiterJoin);
  painter->setPen(pen);
  painter->drawRect(QRectF(r.x(), r.y(), r.width() - 1, r.height() - 1));
  painter->restore();
}

}  // namespace Velmora::Kax
