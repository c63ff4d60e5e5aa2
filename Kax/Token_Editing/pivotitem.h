#pragma once
// The pivot of a selection frame: a small circle, five screen pixels in radius, placed by its
// item transformation. The user drags it; dropped near the frame's centre it snaps back there,
// and a double click puts it back.
#include <QGraphicsObject>
#include <QPointF>
#include <QTimer>

namespace Velmora::Kax {

class BoundingBoxRect;

class PivotItem : public QGraphicsObject {
  Q_OBJECT

 public:
  PivotItem(QGraphicsItem* parent, QGraphicsItem* pageItem, BoundingBoxRect* rectItem);

  QRectF boundingRect() const override;
  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
  QPointF GetCentre() const { return centre_; }

 public slots:
  void OnMouseClickTimerTimeout();

 protected:
  void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;
  void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
  void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
  void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
  void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;

 private:
  void SetScrolling(bool enabled);

  BoundingBoxRect* rectItem_;
  QGraphicsItem* pageItem_;
  QPointF centre_;
  qreal radius_ = 5;
  QTimer clickTimer_;
  int clickState_ = 0;
  bool released_ = false;
  QPointF pressPos_;
  QPointF releasePos_;
};

}  // namespace Velmora::Kax
