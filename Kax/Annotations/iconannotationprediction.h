#pragma once
// The preview of the icon annotations (sticky notes, file attachments): a blue outline of the
// icon's rectangle that follows the mouse while the icon is dragged.
#include "Kax/Annotations/annotationviewprediciton.h"

namespace Velmora::Kax {

class IconAnnotationPrediction : public AnnotationViewPrediciton {
  Q_OBJECT

 public:
  // Takes the border rectangle of a parent annotation item as its rectangle.
  explicit IconAnnotationPrediction(QGraphicsItem* parent);

  QRectF boundingRect() const override { return rect_; }
  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
  void SetBoundingRect(const QRectF& rect) override;

 private:
  QRectF rect_;
};

}  // namespace Velmora::Kax
