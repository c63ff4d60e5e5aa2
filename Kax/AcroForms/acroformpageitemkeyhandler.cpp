/*
 * Hands the page item to the base handler and sets up nothing else.
 */
#include "Kax/AcroForms/acroformpageitemkeyhandler.h"

#include "Kax/Views/maindocviewpageitem.h"

namespace Velmora::Kax {

AcroFormPageItemKeyHandler::AcroFormPageItemKeyHandler(MainDocViewPageItem* pageItem)
    : AbstractPageItemKeyHandler(pageItem) {}

}  // namespace Velmora::Kax
