/*
 * Draws a small framed button around a coloured square and lets the user pick another colour. The
 * colour is kept in the inner square alone, so the getter, the setter and the dialog all go
 * through it. Mouse, focus and hover events set the flags that paintEvent reads, and a release
 * emits Clicked, which the constructor ties to the colour dialog.
 */
#include "Kax/AcroForms/colorbutton.h"

#include <QColorDialog>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>

#include "Kax/AcroForms/colorbuttoncontent.h"

namespace Velmora::Kax {

namespace {

constexpr int kButtonSide = 22;
constexpr int kContentOffset = 4;
constexpr int kContentSide = 15;
const QColor kHoverColor(255, 175, 56);

}  // namespace

ColorButton::ColorButton(QWidget* parent) : QWidget(parent), content_(new ColorButtonContent(this)) {
  // The square covers pixels 4 to 18 of the 22, which leaves a margin on every side for the frame
  // and the focus mark.
  content_->setGeometry(kContentOffset, kContentOffset, kContentSide, kContentSide);
  setMinimumSize(kButtonSide, kButtonSide);
  setMaximumSize(kButtonSide, kButtonSide);
  setFocusPolicy(Qt::StrongFocus);
  connect(this, &ColorButton::Clicked, this, &ColorButton::ShowColorDialog);
}

// Setting the colour from code emits no signal; ColorHasToBeChanged is kept for a choice made in
// the dialog.
void ColorButton::SetColor(const QColor& color) { content_->SetColor(color); }

QColor ColorButton::GetColor() const { return content_->GetColor(); }

void ColorButton::ShowColorDialog() {
  QColorDialog dialog(GetColor());
  dialog.setOption(QColorDialog::DontUseNativeDialog);
  if (dialog.exec() != QDialog::Accepted) return;
  const QColor chosen = dialog.selectedColor();
  // The square already shows the new colour when the signal goes out, so a receiver may call
  // GetColor.
  if (!chosen.isValid() || chosen == GetColor()) return;
  content_->SetColor(chosen);
  emit ColorHasToBeChanged(chosen);
}

void ColorButton::mousePressEvent(QMouseEvent* event) {
  QWidget::mousePressEvent(event);
  event->accept();
  focus_ = true;
  content_->SetPressed(true);
  repaint();
}

void ColorButton::mouseReleaseEvent(QMouseEvent* event) {
  QWidget::mouseReleaseEvent(event);
  event->accept();
  // A press that reached the content first left it held down.
  content_->setDown(false);
  content_->SetPressed(false);
  // Emitted last, because the connected dialog runs inside this call and the square must look
  // released while it is open.
  emit Clicked();
}

void ColorButton::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  focus_ = true;
  repaint();
}

void ColorButton::focusOutEvent(QFocusEvent*) {
  focus_ = false;
  repaint();
}

void ColorButton::enterEvent(QEnterEvent* event) {
  QWidget::enterEvent(event);
  hover_ = true;
  repaint();
}

void ColorButton::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  hover_ = false;
  repaint();
}

void ColorButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect frame = rect().adjusted(1, 1, -1, -1);
  painter.setBrush(Qt::white);
  painter.drawRoundedRect(frame, 6, 4, Qt::AbsoluteSize);
  QPen blue(Qt::blue, 1, Qt::SolidLine, Qt::SquareCap, Qt::RoundJoin);
  blue.setCosmetic(true);
  painter.save();
  painter.setPen(blue);
  painter.setBrush(Qt::NoBrush);
  painter.drawRoundedRect(frame, 6, 4, Qt::AbsoluteSize);
  painter.restore();
  // The restore brought back the painter's first pen, so this fill, orange under the mouse and
  // white otherwise, is not outlined in blue.
  painter.setBrush(hover_ ? kHoverColor : QColor(Qt::white));
  painter.drawRoundedRect(frame, 6, 4, Qt::AbsoluteSize);
  if (focus_) {
    blue.setStyle(Qt::DotLine);
    painter.setPen(blue);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect().adjusted(3, 3, -4, -4));
  }
}

}  // namespace Velmora::Kax
