/*
 * Fills a path with one brush in a chosen composition mode, strokes no outline and accepts no
 * mouse buttons, so presses go to the items beneath.
 */
#include "Kax/Conversion/customgraphicspathitem.h"

#include <QBrush>

namespace Velmora::Kax {

CustomGraphicsPathItem::CustomGraphicsPathItem(const QColor& color, QPainter::CompositionMode mode,
                                               QGraphicsItem* parent)
    : QGraphicsPathItem(parent), compositionMode_(mode) {
  setBrush(QBrush(color));
  // Without a pen the bounding rectangle is that of the path, with no margin for a line width.
  setPen(Qt::NoPen);
  setAcceptedMouseButtons(Qt::NoButton);
}

CustomGraphicsPathItem::~CustomGraphicsPathItem() = default;

void CustomGraphicsPathItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
  if (!paintingEnabled_) return;
  // Keeps the composition mode from reaching items painted later.
  painter->save();
  painter->setCompositionMode(compositionMode_);
  painter->fillPath(path(), brush());
  painter->restore();
}

void CustomGraphicsPathItem::SetPath(QPainterPath path) {
  path.setFillRule(Qt::WindingFill);
  setPath(path);
}

CustomGraphicsPathItem* CreateSelectionOutlineItem(QGraphicsItem* parent) {
  return new CustomGraphicsPathItem(QColor(0, 100, 162, 102), QPainter::CompositionMode_SourceOver, parent);
}

}  // namespace Velmora::Kax
