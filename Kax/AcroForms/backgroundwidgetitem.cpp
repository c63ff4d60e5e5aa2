#include "Kax/AcroForms/backgroundwidgetitem.h"

#include <QPainter>

namespace Velmora::Kax {

BackgroundWidgetItem::BackgroundWidgetItem(QGraphicsItem* parent) : QGraphicsItem(parent) {}

void BackgroundWidgetItem::SetRect(const QRectF& rect) {
  prepareGeometryChange();
  rect_ = rect;
}

void BackgroundWidgetItem::SetImages(const QVector<QImage>& images) {
  hasImages_ = true;
  images_ = images;
  shown_ = images_.isEmpty() ? QImage() : images_.first();
  update();
}

void BackgroundWidgetItem::ShowState(int state) {
  if (!hasImages_) return;
  if (state >= 0 && state <= 2 && state < images_.size()) shown_ = images_[state];
  update();
}

void BackgroundWidgetItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
  if (shown_.isNull() || rect_.isEmpty()) return;
  painter->setRenderHint(QPainter::Antialiasing);
  painter->setRenderHint(QPainter::TextAntialiasing);
  painter->drawImage(rect_, shown_, QRectF(shown_.rect()));
}

}  // namespace Velmora::Kax
