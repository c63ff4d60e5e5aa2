#pragma once
// A filled outline over a page item: the conversion selection or the snapshot area. Its path is
// filled with the winding rule, so overlapping rectangles paint as one region in one colour, and
// no outline is stroked.
#include <QColor>
#include <QGraphicsPathItem>
#include <QPainter>
#include <QPainterPath>

namespace Velmora::Kax {

class CustomGraphicsPathItem : public QGraphicsPathItem {
 public:
  CustomGraphicsPathItem(const QColor& color, QPainter::CompositionMode mode,
                         QGraphicsItem* parent = nullptr);
  ~CustomGraphicsPathItem() override;

  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

  // Takes the path with the winding fill rule.
  void SetPath(QPainterPath path);
  // While false the item draws nothing; the caller repaints it.
  void SetPaintingEnabled(bool enabled) { paintingEnabled_ = enabled; }
  bool IsPaintingEnabled() const { return paintingEnabled_; }

 private:
  QPainter::CompositionMode compositionMode_;
  bool paintingEnabled_ = true;
};

// The selection outline of a page item, made as a child of `parent`: a translucent blue.
CustomGraphicsPathItem* CreateSelectionOutlineItem(QGraphicsItem* parent);

}  // namespace Velmora::Kax
