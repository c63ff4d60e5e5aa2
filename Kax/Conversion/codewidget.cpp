/*
 * Shows a short code in a frame: SetCode computes the text position once, and paintEvent draws
 * from the stored position, so a later resize or font change needs another SetCode.
 */
#include "Kax/Conversion/codewidget.h"

#include <QFontMetrics>
#include <QPainter>

namespace Velmora::Kax {

CodeWidget::CodeWidget(QWidget* parent) : QFrame(parent) { setFixedSize(80, 30); }

void CodeWidget::SetCode(const QString& code) {
  code_ = code;
  const QFontMetrics metrics(font());
  textX_ = (width() - metrics.horizontalAdvance(code_)) / 2;
  // drawText takes the base line, not the top: an "M" 9 high in a widget of 22 gives (9 + 22) / 2
  // + 1 = 16.
  textY_ = (metrics.boundingRect(QStringLiteral("M")).height() + height()) / 2 + 1;
  update();
}

void CodeWidget::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  if (code_.isNull()) return;
  QPainter painter(this);
  painter.drawText(textX_, textY_, code_);
}

}  // namespace Velmora::Kax
