#include "Kax/maindocviewpageitem.h"

#include <QPainter>
#include <cmath>

#include "Kax/ipage.h"

namespace Velmora::Kax {

namespace {

int PageItemPixels(double length) { return std::max(1, static_cast<int>(std::ceil(length - 1e-6))); }

}  // namespace

MainDocViewPageItem::MainDocViewPageItem(IPage* page, double pixelsPerUnit, QGraphicsItem* parent)
    : QGraphicsObject(parent), page_(page) {
  const QRectF crop = page->GetCropBox();
  imageSize_ =
      QSize(PageItemPixels(crop.width() * pixelsPerUnit), PageItemPixels(crop.height() * pixelsPerUnit));
  const int w = imageSize_.width();
  const int h = imageSize_.height();
  // The page's rotation turns clockwise; the item's axes are y downwards, as QPainter's.
  int rotation = ((page->GetRotation() % 360) + 360) % 360;
  rotation -= rotation % 90;
  switch (rotation) {
    case 90:
      imageToItem_ = QTransform(0, 1, -1, 0, h, 0);
      bounds_ = QRectF(0, 0, h, w);
      break;
    case 180:
      imageToItem_ = QTransform(-1, 0, 0, -1, w, h);
      bounds_ = QRectF(0, 0, w, h);
      break;
    case 270:
      imageToItem_ = QTransform(0, -1, 1, 0, 0, w);
      bounds_ = QRectF(0, 0, h, w);
      break;
    default:
      bounds_ = QRectF(0, 0, w, h);
      break;
  }
  pageToItem_ = QTransform::fromTranslate(-crop.left(), -crop.top()) *
                QTransform::fromScale(pixelsPerUnit, pixelsPerUnit) * imageToItem_;
}

void MainDocViewPageItem::SetImage(const QImage& image) {
  image_ = image;
  update();
}

QRectF MainDocViewPageItem::MapRectFromPage(const QRectF& rect) const { return pageToItem_.mapRect(rect); }

QPointF MainDocViewPageItem::MapPointToPage(const QPointF& point) const {
  return pageToItem_.inverted().map(point);
}

QRectF MainDocViewPageItem::boundingRect() const { return bounds_; }

void MainDocViewPageItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
  if (image_.isNull()) {
    painter->fillRect(bounds_, Qt::white);
    return;
  }
  painter->save();
  painter->setTransform(imageToItem_, true);
  painter->drawImage(QRectF(QPointF(0, 0), QSizeF(imageSize_)), image_);
  painter->restore();
}

}  // namespace Velmora::Kax
