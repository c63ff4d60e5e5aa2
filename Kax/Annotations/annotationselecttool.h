#pragma once
// The annotation editing tool that selects: the annotation items take their own clicks, so a
// press that reaches the page item through this tool fell outside every item and clears the
// selection. It draws nothing and covers nothing of the page.
#include <QGraphicsObject>
#include <QPointer>

namespace Velmora::Kax {

class AnnotationController;

class AnnotationSelectTool : public QGraphicsObject {
  Q_OBJECT

 public:
  // A child of `pageItem`, which deletes it with itself.
  AnnotationSelectTool(AnnotationController* controller, QGraphicsItem* pageItem);

  QRectF boundingRect() const override { return QRectF(); }
  void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}

 protected:
  void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
  void mouseMoveEvent(QGraphicsSceneMouseEvent*) override {}
  void mouseReleaseEvent(QGraphicsSceneMouseEvent*) override {}

 private:
  QPointer<AnnotationController> controller_;
};

}  // namespace Velmora::Kax
