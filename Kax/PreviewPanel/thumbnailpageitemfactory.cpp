/*
 * Makes a new ThumbnailPageItem on each call and passes its four arguments straight on, keeping
 * none of them itself.
 */
#include "Kax/PreviewPanel/thumbnailpageitemfactory.h"

#include "Kax/PreviewPanel/thumbnailpageitem.h"

namespace Velmora::Kax {

BasicPageItem* ThumbnailPageItemFactory::CreatePageItem(IPage* page, BasicDocView* view, ModeManager* modeManager,
                                                        QGraphicsItem* parent) {
  return new ThumbnailPageItem(page, view, modeManager, parent);
}

}  // namespace Velmora::Kax
