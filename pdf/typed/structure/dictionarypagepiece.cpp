/*
 * Builds the map by handing document and value unchanged to the generic dictionary base.
 */
#include "pdf/typed/structure/dictionarypagepiece.h"

namespace Velmora::Mosk::Sarn {

Dictionary_PagePiece::Dictionary_PagePiece(ObjectStore* document, const COS::ObjectPtr& value)
    : Dictionary<SwapablePtr<Dictionary_ApplicationData>>(document, value) {}

}  // namespace Velmora::Mosk::Sarn
