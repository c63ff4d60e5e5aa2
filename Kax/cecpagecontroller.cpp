#include "Kax/cecpagecontroller.h"

#include "Kax/maindocviewpageitem.h"

namespace Velmora::Kax {

CECPageController::CECPageController(MainDocViewPageItem* pageItem)
    : QObject(pageItem), pageItem_(pageItem) {}

}  // namespace Velmora::Kax
