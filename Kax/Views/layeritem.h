#pragma once
// An empty item that groups the items of one layer of a page item: showing, hiding, enabling
// or disabling it applies to all its children.
#include <QGraphicsItem>

namespace Velmora::Kax {

class LayerItem : public QGraphicsItem {
 public:
  explicit LayerItem(QGraphicsItem* parent) : QGraphicsItem(parent) {}

  QRectF boundingRect() const override { return QRectF(); }
  void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}
};

}  // namespace Velmora::Kax
