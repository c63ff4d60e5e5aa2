/*
 * Runs a rubber-band selection in this item's own coordinates. The press stores one corner, moves
 * stretch and repaint the band, and the release maps the result to the page and emits it as a
 * rectangle or a point before clearing the band.
 */
#include "Kax/Token_Editing/tokeneditselecttool.h"

#include <QGraphicsSceneMouseEvent>
#include <QLineF>
#include <QPainter>

#include "Kax/Views/maindocviewpageitem.h"

namespace Velmora::Kax {

TokenEditSelectTool::TokenEditSelectTool(MainDocViewPageItem* pageItem, QGraphicsItem* parent)
    : TokenEditAbstractTool(pageItem, parent) {
  pen_ = QPen(Qt::blue);
  pen_.setStyle(Qt::DashLine);
  // Keeps the line equally thin at every zoom.
  pen_.setCosmetic(true);
}

void TokenEditSelectTool::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
  painter->setPen(pen_);
  painter->drawRect(band_);
}

// The page item hands its own events over: positions are read in its coordinates and
// brought into this item's.
void TokenEditSelectTool::mousePressEvent(QGraphicsSceneMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  event->accept();
  pressPos_ = mapFromScene(event->scenePos());
}

void TokenEditSelectTool::mouseMoveEvent(QGraphicsSceneMouseEvent* event) {
  if (event->buttons() != Qt::LeftButton) return;
  event->accept();
  // boundingRect returns band_, so the scene must be told before it changes.
  prepareGeometryChange();
  band_ = QRectF(pressPos_, mapFromScene(event->scenePos())).normalized();
  update();
}

void TokenEditSelectTool::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  event->accept();
  const QPointF releasePos = mapFromScene(event->scenePos());
  // A shake of up to one unit counts as a click: from (10, 10) to (10.3, 10.4) is 0.5, while to
  // (13, 14) is 5 and selects a 3 by 4 band.
  if (QLineF(pressPos_, releasePos).length() > 1) {
    const QRectF band = QRectF(pressPos_, releasePos).normalized();
    emit AreaSelectionChanged(event, pageItem_->MapRectToPage(mapRectToItem(pageItem_, band)));
  } else {
    emit AreaSelectionChanged(event, pageItem_->MapPointToPage(mapToItem(pageItem_, pressPos_)));
  }
  prepareGeometryChange();
  band_ = QRectF();
  update();
}

}  // namespace Velmora::Kax
