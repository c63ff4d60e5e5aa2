#pragma once
// The base of the drag previews: the outline that follows the mouse while an annotation is
// dragged or resized. The item itself never moves during a gesture; its preview does.
#include <QGraphicsObject>

namespace Velmora::Kax {

class AnnotationViewPrediciton : public QGraphicsObject {
  Q_OBJECT

 public:
  explicit AnnotationViewPrediciton(QGraphicsItem* parent) : QGraphicsObject(parent) {}

  virtual void SetRectSize(qreal width, qreal height) {
    Q_UNUSED(width);
    Q_UNUSED(height);
  }
  virtual void SetBoundingRect(const QRectF& rect) { Q_UNUSED(rect); }
  virtual void SetVisible(bool visible) { setVisible(visible); }
};

}  // namespace Velmora::Kax
