#include "Kax/AcroForms/acroformpageitemkeyhandler.h"

#include "Kax/maindocviewpageitem.h"

namespace Velmora::Kax {

AcroFormPageItemKeyHandler::AcroFormPageItemKeyHandler(MainDocViewPageItem* pageItem)
    : AbstractPageItemKeyHandler(pageItem) {}

}  // namespace Velmora::Kax
