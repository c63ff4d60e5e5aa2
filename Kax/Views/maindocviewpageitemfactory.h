#pragma once
// The page items of the main document view.
#include "Kax/Views/abstractpageitemfactory.h"

namespace Velmora::Kax {

class MainDocViewPageItemFactory : public AbstractPageItemFactory {
 public:
  BasicPageItem* CreatePageItem(IPage* page, BasicDocView* view, ModeManager* modeManager,
                                QGraphicsItem* parent) override;
};

}  // namespace Velmora::Kax
