/*
 * Draws a field's outline, label and handles from a few state flags. The state setters store a
 * flag and ask for a repaint, some also moving the item in z, and paint turns the flags into
 * colours through GetColors. The handle squares are worked out only when the rectangle changes, so
 * painting just fills them.
 */
#include "Kax/AcroForms/edithoverindicatorborder.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPen>

#include "Kax/AcroForms/borderrectangle.h"
#include "Kax/messageslogger.h"

namespace Velmora::Kax {

EditHoverIndicatorBorder::EditHoverIndicatorBorder(QGraphicsItem* parent) : QGraphicsRectItem(parent) {
  // The border takes no mouse input, leaving it to the items beneath; its hover state comes in
  // through SetHovered.
  setAcceptHoverEvents(false);
  setAcceptedMouseButtons(Qt::NoButton);
}

void EditHoverIndicatorBorder::SetBorderRect(const QRectF& rect) {
  const QRectF rounded = QRectF(rect.toRect());
  // The rounded rectangles are compared, so a move too small to change the rounding costs no
  // repaint.
  if (rounded == this->rect()) return;
  // Must precede setRect, because boundingRect follows from rect() and the scene needs to hear
  // before it changes.
  prepareGeometryChange();
  setRect(rounded);
  handles_ = MakeHandleSquares(boundingRect());
}

void EditHoverIndicatorBorder::SetCurrent(bool current) {
  current_ = current;
  setZValue(current ? 1 : 0);
  update();
}

void EditHoverIndicatorBorder::SetHovered(bool hovered) {
  hovered_ = hovered;
  // A current field keeps z 1 even under the mouse, while another hovered one rises above it to 2.
  if (!current_) setZValue(hovered ? 2 : 0);
  update();
}

void EditHoverIndicatorBorder::SetSelected(bool selected) {
  selected_ = selected;
  // This also ends a hover's z of 2 for a field that is not current, until SetHovered(true) comes
  // again.
  setZValue(current_ ? 1 : 0);
  update();
}

void EditHoverIndicatorBorder::SetRequired(bool required) {
  required_ = required;
  update();
}

void EditHoverIndicatorBorder::SetSubMode(int subMode) {
  subMode_ = subMode;
  update();
}

void EditHoverIndicatorBorder::SetLabel(const QString& label, bool repaint) {
  label_ = label;
  if (repaint) update();
}

EditHoverIndicatorBorder::Colors EditHoverIndicatorBorder::GetColors() const {
  // The order is the priority: a field that is selected, hovered and required gets the cyan border
  // and blue handles, and the red of a required field does not show.
  if (current_) return {Qt::blue, Qt::blue, Qt::blue};
  if (selected_) return {Qt::cyan, Qt::blue, hovered_ ? QColor(Qt::blue) : QColor(Qt::transparent)};
  if (hovered_ && required_) return {Qt::red, Qt::red, Qt::red};
  if (hovered_) return {Qt::black, Qt::black, Qt::blue};
  if (required_) return {Qt::red, Qt::red, Qt::transparent};
  return {Qt::transparent, Qt::black, Qt::transparent};
}

// The label is centred along each side where it fits and cut to the field where it does not. In a
// 100 x 20 field at the origin, a 40 x 10 label gets (30, 5, 40, 10) and a 120 x 10 label gets (0,
// 5, 100, 10).
QRectF EditHoverIndicatorBorder::LabelRect(const QRectF& r, const QSizeF& label) {
  const double tw = label.width(), th = label.height();
  const bool wide = r.width() > tw, tall = r.height() > th;
  if (wide && tall) return QRectF(r.x() + (r.width() - tw) * 0.5, r.y() + (r.height() - th) * 0.5, tw, th);
  if (!wide && !tall) return r;
  if (!wide) return QRectF(r.x(), r.y() + (r.height() - th) * 0.5, r.width(), th);
  return QRectF(r.x() + (r.width() - tw) * 0.5, r.y(), tw, r.height());
}

// The pen, 2 wide, reaches 1 unit outside rect(). SetBorderRect lays the handles out from this
// widened rectangle, so another margin would move them too.
QRectF EditHoverIndicatorBorder::boundingRect() const { return rect().adjusted(-3, -3, 3, 3); }

void EditHoverIndicatorBorder::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
  LogLine(BeginLogLine("Kax/AcroForms/edithoverindicatorborder", __LINE__,
                       "Velmora::Kax::EditHoverIndicatorBorder::paint"))
      << label_;
  QFont font("Arial");
  // The label grows with the horizontal scale: 8 points at 1, 16 at 2. The text is measured in
  // this same font, so the box follows.
  font.setPointSizeF(8 * scaleX_);
  painter->setFont(font);
  const QRect textBox = QFontMetrics(font).boundingRect(label_);
  const Colors colors = GetColors();

  QPen pen;
  pen.setWidth(2);
  pen.setStyle(Qt::SolidLine);
  pen.setJoinStyle(Qt::MiterJoin);
  painter->setPen(pen);
  const QRectF r = rect();
  // Drawn in the pen's default black in every state, so a field with a transparent state border
  // still has an outline.
  painter->drawRect(r);

  const QRectF labelRect = LabelRect(r, QSizeF(textBox.width(), textBox.height()));
  painter->fillRect(labelRect, colors.label);
  painter->save();
  painter->setPen(Qt::white);
  painter->drawText(labelRect, Qt::AlignCenter, label_);
  painter->restore();

  painter->save();
  // The state's border goes over the label box, which may fill the whole rectangle and cover the
  // black outline's inner half.
  if (colors.border.alpha() != 0) {
    QPen borderPen = pen;
    borderPen.setColor(colors.border);
    painter->setPen(borderPen);
    painter->drawRect(r);
  }
  painter->restore();
  for (const QRectF& handle : handles_) painter->fillRect(handle, colors.handle);
}

}  // namespace Velmora::Kax
