/*
 * Renders the sample by painting a widget that is never shown: GeneratePixmap sizes a temporary
 * one, gives it the pattern and has render run paintEvent into the pixmap.
 */
#include "Kax/Annotations/dashlineimagegenerator.h"

#include <QPainter>

namespace Velmora::Kax {

void DashLineImageGenerator::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QPen pen(QColor(Qt::black), 1);
  ApplyDashPattern(pen, pattern_);
  painter.setPen(pen);
  const QRect area = rect();
  // For a height of 21, top 0 and bottom 20 give row 10.
  const int y = (area.top() + area.bottom()) / 2;
  painter.drawLine(area.left(), y, area.right(), y);
}

QPixmap DashLineImageGenerator::GeneratePixmap(const DashPattern& pattern, QSizeF size) {
  DashLineImageGenerator generator;
  generator.setGeometry(0, 0, int(size.width()), int(size.height()));
  generator.SetDashPattern(pattern);
  QPixmap pixmap(generator.size());
  generator.render(&pixmap, QPoint(0, 0), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
  return pixmap;
}

}  // namespace Velmora::Kax
