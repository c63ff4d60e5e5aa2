#include "Kax/AcroForms/backgroundwidgetitem.h"

#include <QPainter>
#include <cmath>

#include "Kax/Views/basicpageitem.h"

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
  // An image made at the field's size on the device (the usual case) goes on whole pixels, as
  // the page under it does; one made smaller (a field larger than the page) is stretched.
  const QSizeF device = painter->worldTransform().mapRect(rect_).size();
  const auto near = [](double a, int b) { return std::abs(a - b) < 1; };
  const bool fits = (near(device.width(), shown_.width()) && near(device.height(), shown_.height())) ||
                    (near(device.width(), shown_.height()) && near(device.height(), shown_.width()));
  if (!fits || !DrawImageOnWholePixels(painter, rect_, shown_)) painter->drawImage(rect_, shown_, QRectF(shown_.rect()));
}

}  // namespace Velmora::Kax
