#pragma once
// The layer shown over the whole scene while a new form field waits to be placed: a rectangle
// of the new field's size whose top-left corner follows the mouse, with a dotted guide line
// through that corner each way. The mouse pointer is hidden while it hovers over the layer.
#include <QGraphicsObject>
#include <QRectF>

class QGraphicsLineItem;
class QGraphicsRectItem;

namespace Velmora::Kax {

class AddFormsOperationsLayer : public QGraphicsObject {
  Q_OBJECT

 public:
  explicit AddFormsOperationsLayer(QGraphicsItem* parent = nullptr);
  ~AddFormsOperationsLayer() override;

  // The rectangle is placed at r's top-left corner with r's size, the guides through that corner.
  void SetPlacementRect(const QRectF& r);
  void SetItemsVisible(bool rectangle, bool vertical, bool horizontal);
  bool IsRectangleVisible() const;
  bool IsVerticalVisible() const;
  bool IsHorizontalVisible() const;
  // The placement rectangle in layer coordinates; the guides' x and y.
  QRectF GetPlacementRect() const;
  // Whether the blank cursor the layer set is the application's override cursor now.
  bool HasBlankCursor() const { return blankCursorSet_; }
  // Takes back the blank cursor when the layer set it; an override cursor of anyone else stays.
  void RestoreCursor();
  qreal GetVerticalX() const;
  qreal GetHorizontalY() const;

  QRectF boundingRect() const override { return bounds_; }
  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

 public slots:
  // The area the layer covers; the guides span it.
  void SetBoundingRect(QRectF r);

 protected:
  void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
  void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;
  void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;

 private:
  void MoveTo(const QPointF& corner);

  QRectF bounds_;
  QGraphicsLineItem* vertical_;
  QGraphicsLineItem* horizontal_;
  QGraphicsRectItem* rectangle_;
  bool blankCursorSet_ = false;
};

}  // namespace Velmora::Kax
