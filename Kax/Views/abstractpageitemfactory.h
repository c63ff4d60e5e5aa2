#pragma once
// Makes the page items of a document view; each kind of view has its own factory.
class QGraphicsItem;

namespace Velmora::Kax {

class BasicDocView;
class BasicPageItem;
class IPage;
class ModeManager;

class AbstractPageItemFactory {
 public:
  virtual ~AbstractPageItemFactory() = default;
  virtual BasicPageItem* CreatePageItem(IPage* page, BasicDocView* view, ModeManager* modeManager,
                                        QGraphicsItem* parent) = 0;
};

}  // namespace Velmora::Kax
