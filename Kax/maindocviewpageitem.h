#pragma once
// The graphics item of one page in the main document view: it shows the page image the render
// thread drew, turned by the page's rotation, and maps between page units and its own pixels.
#include <QGraphicsObject>
#include <QImage>
#include <QTransform>

namespace Velmora::Kax {

class IPage;

class MainDocViewPageItem : public QGraphicsObject {
  Q_OBJECT

 public:
  // `pixelsPerUnit` turns page units into pixels (user unit in inches × screen resolution).
  MainDocViewPageItem(IPage* page, double pixelsPerUnit, QGraphicsItem* parent = nullptr);

  IPage* GetPage() const { return page_; }
  // The page drawn unturned, in pixels: what a render job asks for.
  QSize GetImageSize() const { return imageSize_; }
  bool HasImage() const { return !image_.isNull(); }
  void SetImage(const QImage& image);

  // Page units (scene coordinates of the page, y downwards) to item pixels and back.
  QRectF MapRectFromPage(const QRectF& rect) const;
  QPointF MapPointToPage(const QPointF& point) const;

  QRectF boundingRect() const override;
  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

 private:
  IPage* page_;
  QSize imageSize_;
  QRectF bounds_;
  // Unturned image pixels to item pixels.
  QTransform imageToItem_;
  // Page units to item pixels.
  QTransform pageToItem_;
  QImage image_;
};

}  // namespace Velmora::Kax
