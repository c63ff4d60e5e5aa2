#pragma once
// The select tool: a click asks for the token at the point where the button went down, a drag
// for the tokens inside the band it draws (both in page units).
#include <QPen>
#include <QRectF>

#include "Kax/Token_Editing/tokeneditabstracttool.h"

class QGraphicsSceneMouseEvent;

namespace Velmora::Kax {

class TokenEditSelectTool : public TokenEditAbstractTool {
  Q_OBJECT

 public:
  TokenEditSelectTool(MainDocViewPageItem* pageItem, QGraphicsItem* parent);

  QRectF boundingRect() const override { return band_; }
  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
  QRectF GetBand() const { return band_; }

 signals:
  void AreaSelectionChanged(QGraphicsSceneMouseEvent* event, QRectF area);
  void AreaSelectionChanged(QGraphicsSceneMouseEvent* event, QPointF point);

 protected:
  void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
  void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
  void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

 private:
  QRectF band_;
  QPointF pressPos_;
  QPen pen_;
};

}  // namespace Velmora::Kax
