#include "Kax/Dialogs/bubblehintdialog.h"

#include <QPainter>
#include <QPainterPath>

namespace Velmora::Kax {

namespace {

QString BubbleStepText(int step) {
  switch (step) {
    case 0:
      return BubbleHintDialog::tr("Step 1: open a PDF or text file.");
    case 1:
      return BubbleHintDialog::tr("Step 2: select what to convert on the page.");
    default:
      return BubbleHintDialog::tr("Step 3: choose the format to convert to.");
  }
}

}  // namespace

BubbleHintDialog::BubbleHintDialog(int radius, int pointerWidth, int pointerHeight, int step, QWidget* parent)
    : QWidget(parent),
      radius_(radius),
      pointerWidth_(pointerWidth),
      pointerHeight_(pointerHeight),
      step_(step),
      text_(BubbleStepText(step)) {
  setObjectName(QStringLiteral("BubbleHintDialog%1").arg(step));
  setAttribute(Qt::WA_TranslucentBackground);
  const QFontMetrics metrics(font());
  setFixedSize(metrics.horizontalAdvance(text_) + 2 * radius_ + 16,
               metrics.height() + 2 * radius_ + 8 + pointerHeight_);
}

void BubbleHintDialog::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF box(0.5, pointerHeight_ + 0.5, width() - 1.0, height() - pointerHeight_ - 1.0);
  QPainterPath path;
  path.addRoundedRect(box, radius_, radius_);
  // The pointer: at the left end for the first step, in the middle for the others.
  const qreal tipX = step_ == 0 ? radius_ + pointerWidth_ / 2.0 : width() / 2.0;
  QPainterPath pointer;
  pointer.moveTo(tipX - pointerWidth_ / 2.0, box.top() + 1);
  pointer.lineTo(tipX, 0.5);
  pointer.lineTo(tipX + pointerWidth_ / 2.0, box.top() + 1);
  pointer.closeSubpath();
  path = path.united(pointer);
  painter.fillPath(path, QColor(255, 255, 225));
  painter.setPen(QColor(90, 90, 90));
  painter.drawPath(path);
  painter.setPen(Qt::black);
  painter.drawText(box, Qt::AlignCenter, text_);
}

}  // namespace Velmora::Kax
