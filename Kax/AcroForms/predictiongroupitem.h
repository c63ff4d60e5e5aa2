#pragma once
// The item that carries the selected drag frames of a page while they are moved together: it
// follows the pointer from the press position while armed, records whether it moved, and hands
// the end of the drag back to the page controller.
#include <QGraphicsRectItem>

namespace Velmora::Kax {

class FormFieldsControler;

class PredictionGroupItem : public QGraphicsRectItem {
 public:
  PredictionGroupItem(FormFieldsControler* controler, QGraphicsItem* parent);

  // Starts a drag: the item is placed at the rectangle's top-left corner; `press` is in the
  // parent's coordinates.
  void Begin(bool armed, const QPointF& press, const QRectF& rect);
  bool IsDragging() const { return dragging_; }
  bool IsArmed() const { return armed_; }
  bool HasMoved() const { return moved_; }
  // The pointer at `point` (parent coordinates); nothing unless armed.
  void DragTo(const QPointF& point);
  // Ends the drag through the page controller's EndGroupDrag.
  void Release();

 protected:
  void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
  void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

 private:
  FormFieldsControler* controler_;
  bool dragging_ = false;
  bool armed_ = false;
  bool moved_ = false;
  QPointF press_;
  QPointF start_;
};

}  // namespace Velmora::Kax
