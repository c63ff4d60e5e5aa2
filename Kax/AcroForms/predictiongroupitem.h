#pragma once
// The item that carries the selected drag frames of a page while they are moved together: it
// follows the pointer from the press position while active, stays inside the page, records
// whether it moved, and hands the end of the drag back to the page controller.
#include <QGraphicsRectItem>

namespace Velmora::Kax {

class FormFieldsControler;

class PredictionGroupItem : public QGraphicsRectItem {
 public:
  PredictionGroupItem(FormFieldsControler* controler, QGraphicsItem* parent);

  // Starts a drag: the item is placed at the rectangle's top-left corner; `press` is in the
  // parent's coordinates.
  void Begin(bool armed, const QPointF& press, const QRectF& rect);
  // The group's place and size when the drag begins, in the parent's coordinates.
  void SetBounds(qreal x, qreal y, qreal width, qreal height);
  void SetStartPoint(const QPointF& point) { last_ = point; }
  void SetActive(bool active) { active_ = active; }
  bool IsDragging() const { return dragging_; }
  bool IsArmed() const { return active_; }
  bool HasMoved() const { return moved_; }
  // The pointer at `point` (parent coordinates); nothing unless active. The group keeps to the
  // page: an edge the pointer has gone past holds it until the pointer has come back as far.
  void DragTo(const QPointF& point);
  // Ends the drag through the page controller's EndGroupDrag.
  void Release();

 protected:
  void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
  void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

 private:
  // The page item's rectangle in the parent's coordinates; unbounded without a page.
  QRectF PageBounds() const;

  FormFieldsControler* controler_;
  bool dragging_ = false;
  bool moved_ = false;
  bool active_ = false;
  QPointF last_;
  qreal top_ = 0, bottom_ = 0, left_ = 0, right_ = 0;
  // The sum of the pointer's steps since the drag began.
  QPointF offset_;
  qreal width_ = 0, height_ = 0;
};

}  // namespace Velmora::Kax
