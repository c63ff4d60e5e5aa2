/*
 * Creates a MainDocViewPageItem for each request, passing on page, view and parent; the mode
 * manager is not used.
 */
#include "Kax/Views/maindocviewpageitemfactory.h"

#include "Kax/Views/maindocviewpageitem.h"

namespace Velmora::Kax {

BasicPageItem* MainDocViewPageItemFactory::CreatePageItem(IPage* page, BasicDocView* view, ModeManager*,
                                                          QGraphicsItem* parent) {
  return new MainDocViewPageItem(page, view, parent);
}

}  // namespace Velmora::Kax
