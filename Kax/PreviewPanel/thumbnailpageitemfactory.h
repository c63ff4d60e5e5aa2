#pragma once
// Makes the page items of the thumbnail view.
#include "Kax/Views/abstractpageitemfactory.h"

namespace Velmora::Kax {

class ThumbnailPageItemFactory : public AbstractPageItemFactory {
 public:
  BasicPageItem* CreatePageItem(IPage* page, BasicDocView* view, ModeManager* modeManager,
                                QGraphicsItem* parent) override;
};

}  // namespace Velmora::Kax
