#pragma once
// The picture under a form field's widget: one of the field's three appearance images (normal,
// rollover, down) as the library renders them, stretched over the field's rectangle.
#include <QGraphicsItem>
#include <QImage>
#include <QVector>

namespace Velmora::Kax {

class BackgroundWidgetItem : public QGraphicsItem {
 public:
  explicit BackgroundWidgetItem(QGraphicsItem* parent = nullptr);

  void SetRect(const QRectF& rect);
  // Keeps a copy of the images and shows the first.
  void SetImages(const QVector<QImage>& images);
  // Shows image 0, 1 or 2; another state, or no images yet, keeps what is shown.
  void ShowState(int state);
  bool HasImages() const { return hasImages_; }
  const QVector<QImage>& GetImages() const { return images_; }
  const QImage& GetShownImage() const { return shown_; }

  QRectF boundingRect() const override { return rect_; }
  // A null image or an empty rectangle draws nothing.
  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

 private:
  bool hasImages_ = false;
  QRectF rect_;
  QImage shown_;
  QVector<QImage> images_;
};

}  // namespace Velmora::Kax
