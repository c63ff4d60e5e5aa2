/*
 * Turns a left-button drag on a page item into a table rectangle in page units. The press looks up
 * the section under the pointer and stores its band in the tool's own coordinates. Each move cuts
 * the drag to that band, and the release emits what is left and clears it. The section positions
 * come in page units, so the mapping functions are used in both directions.
 */
#include "Kax/CustomExcelConversion/basecectool.h"

#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <algorithm>

#include "Kax/Views/maindocviewpageitem.h"
#include "Kax/Wrappers/basicconversionpage.h"

namespace Velmora::Kax {

BaseCECTool::BaseCECTool(int tool, MainDocViewPageItem* pageItem, QGraphicsItem* parent)
    : QGraphicsObject(parent), pageItem_(pageItem), tool_(tool) {}

QPointF BaseCECTool::MapToPageUnits(const QPointF& point) const {
  if (!pageItem_) return point;
  return pageItem_->MapPointToPage(mapToItem(pageItem_, point));
}

QPointF BaseCECTool::MapFromPageUnits(const QPointF& point) const {
  if (!pageItem_) return point;
  return mapFromItem(pageItem_, pageItem_->MapPointFromPage(point));
}

QRectF BaseCECTool::MapRectToPageUnits(const QRectF& rect) const {
  if (!pageItem_) return rect;
  // Only two opposite corners are mapped. On a turned page they can come out in swapped order,
  // which normalized() puts right.
  return QRectF(MapToPageUnits(rect.topLeft()), MapToPageUnits(rect.bottomRight())).normalized();
}

NoOpCECTool::NoOpCECTool(MainDocViewPageItem* pageItem, QGraphicsItem* parent)
    : BaseCECTool(10, pageItem, parent) {}

DrawTableTool::DrawTableTool(MainDocViewPageItem* pageItem, QGraphicsItem* parent)
    : BaseCECTool(0, pageItem, parent) {}

QRectF DrawTableTool::boundingRect() const { return rubberBand_.adjusted(-3, -3, 3, 3); }

void DrawTableTool::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
  painter->setClipRect(boundingRect().adjusted(-1, -1, 1, 1));
  QPen pen(Qt::DashLine);
  pen.setCosmetic(true);
  painter->setPen(pen);
  painter->setBrush(Qt::NoBrush);
  painter->drawRect(rubberBand_);
}

void DrawTableTool::mousePressEvent(QGraphicsSceneMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  pressPoint_ = event->pos();
  // Must come before the band changes, because boundingRect() is derived from it and the scene has
  // to drop the old area first.
  prepareGeometryChange();
  rubberBand_ = QRectF(0, 0, 0, 0);
  auto* page = pageItem_ ? qobject_cast<BasicConversionPage*>(pageItem_->GetPage()) : nullptr;
  if (!page) return;
  const quint64 sections = page->GetNumberOfSections();
  const QPointF at = MapToPageUnits(pressPoint_);
  const int rotation = page->GetTolkRotation();
  const QRectF pageRect = mapRectFromItem(pageItem_, pageItem_->boundingRect());
  for (quint64 s = 0; s < sections; ++s) {
    const double top = page->GetSectionTopPos(s);
    const double bottom = page->GetSectionBottomPos(s);
    bool inside = false;
    // At 180 and 270 degrees the top has the larger coordinate: with top 500 and bottom 300, a
    // press at 400 passes as 500 > 400 > 300.
    switch (rotation) {
      case 0: inside = top < at.y() && at.y() < bottom; break;
      case 90: inside = top < at.x() && at.x() < bottom; break;
      case 180: inside = top > at.y() && at.y() > bottom; break;
      case 270: inside = top > at.x() && at.x() > bottom; break;
      default: break;
    }
    if (!inside) continue;
    if (rotation == 0 || rotation == 180) {
      // The mapping may reverse the two edges, so they are sorted first: 100 and 40 give a band
      // from 42 to 98.
      const double a = MapFromPageUnits(QPointF(0, top)).y();
      const double b = MapFromPageUnits(QPointF(0, bottom)).y();
      allowedBand_ = QRectF(QPointF(pageRect.left(), std::min(a, b) + 2), QPointF(pageRect.right(), std::max(a, b) - 2))
                         .normalized();
    } else {
      const double a = MapFromPageUnits(QPointF(top, 0)).x();
      const double b = MapFromPageUnits(QPointF(bottom, 0)).x();
      allowedBand_ = QRectF(QPointF(std::min(a, b) + 1, pageRect.top()), QPointF(std::max(a, b) - 1, pageRect.bottom()))
                         .normalized();
    }
    break;
  }
}

void DrawTableTool::mouseMoveEvent(QGraphicsSceneMouseEvent* event) {
  // Compares the whole button set, so a move with a second button held is ignored.
  if (event->buttons() != Qt::LeftButton) return;
  dragRect_ = QRectF(pressPoint_, event->pos()).normalized();
  prepareGeometryChange();
  const QRectF cut = allowedBand_.intersected(dragRect_);
  // A cut without width or height counts as empty, but isNull() in the release needs both to be
  // zero. Storing the zero rectangle keeps a flat drag from asking for a table.
  rubberBand_ = cut.isEmpty() ? QRectF(0, 0, 0, 0) : cut;
  update();
}

void DrawTableTool::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
  if (event->button() == Qt::LeftButton && !rubberBand_.isNull())
    emit AddNewCECTable(MapRectToPageUnits(rubberBand_.normalized()));
  prepareGeometryChange();
  rubberBand_ = QRectF(0, 0, 0, 0);
  update();
}

}  // namespace Velmora::Kax
