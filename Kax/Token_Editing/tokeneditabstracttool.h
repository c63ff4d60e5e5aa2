#pragma once
// The base of the page-content editing tools: a scene item over the page item's content layer
// that receives the page item's mouse events through the content-editing handler.
#include <QGraphicsObject>

namespace Velmora::Kax {

class MainDocViewPageItem;

class TokenEditAbstractTool : public QGraphicsObject {
  Q_OBJECT

 public:
  TokenEditAbstractTool(MainDocViewPageItem* pageItem, QGraphicsItem* parent);

 protected:
  MainDocViewPageItem* pageItem_;
};

}  // namespace Velmora::Kax
