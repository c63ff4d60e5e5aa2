#pragma once
// The tools of the custom spreadsheet mode: graphics objects on a page item's tables layer that
// the page item's mouse handler feeds with the events no table item took. The drawing tool asks
// for a new table with a rectangle dragged inside one section; the no-op tool stands for every
// other tool. Event positions are taken as the tool's own coordinates.
#include <QGraphicsObject>
#include <QRectF>

namespace Velmora::Kax {

class MainDocViewPageItem;

class BaseCECTool : public QGraphicsObject {
  Q_OBJECT

 public:
  BaseCECTool(int tool, MainDocViewPageItem* pageItem, QGraphicsItem* parent);

  int GetToolType() const { return tool_; }
  MainDocViewPageItem* GetPageItem() const { return pageItem_; }

  // Between the tool's coordinates and page units, through the page item; unchanged without one.
  QPointF MapToPageUnits(const QPointF& point) const;
  QPointF MapFromPageUnits(const QPointF& point) const;
  QRectF MapRectToPageUnits(const QRectF& rect) const;

 protected:
  void hoverEnterEvent(QGraphicsSceneHoverEvent*) override {}
  void hoverMoveEvent(QGraphicsSceneHoverEvent*) override {}
  void hoverLeaveEvent(QGraphicsSceneHoverEvent*) override {}
  void mousePressEvent(QGraphicsSceneMouseEvent*) override {}
  void mouseMoveEvent(QGraphicsSceneMouseEvent*) override {}
  void mouseReleaseEvent(QGraphicsSceneMouseEvent*) override {}

  MainDocViewPageItem* pageItem_;
  int tool_;
};

// Draws nothing and takes no event of its own.
class NoOpCECTool : public BaseCECTool {
  Q_OBJECT

 public:
  NoOpCECTool(MainDocViewPageItem* pageItem, QGraphicsItem* parent);

  QRectF boundingRect() const override { return QRectF(); }
  void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}
};

// A left-button drag shows a dashed rubber band cut to the band of the section the press fell
// in (2 units inside its edges, 1 on a page turned by a quarter turn) and, on release, asks for
// a table over it. A press exactly on a section edge lies in no section and keeps the band of
// the press before.
class DrawTableTool : public BaseCECTool {
  Q_OBJECT

 public:
  DrawTableTool(MainDocViewPageItem* pageItem, QGraphicsItem* parent);

  QRectF GetRubberBand() const { return rubberBand_; }
  QRectF GetAllowedBand() const { return allowedBand_; }

  QRectF boundingRect() const override;
  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

 signals:
  // Page units.
  void AddNewCECTable(QRectF selectionRect);

 protected:
  void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
  void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
  void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

 private:
  QPointF pressPoint_;
  QRectF rubberBand_;
  QRectF allowedBand_;
  QRectF dragRect_;
};

}  // namespace Velmora::Kax
