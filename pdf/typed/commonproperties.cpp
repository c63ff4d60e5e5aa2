/*
 * Stops an empty value in the base constructor, before a derived class's member initialisers or
 * body can dereference it.
 */
#include "pdf/typed/commonproperties.h"

#include "pdf/error.h"

namespace Velmora::Mosk::Sarn {

CommonProperties::CommonProperties(std::int32_t swapPriority, const COS::ObjectPtr& value)
    : swapPriority_(swapPriority) {
  if (!value)
    throw Error(ERR_WRONG_PARAM, "Velmora::Mosk::Sarn::CommonProperties::CommonProperties", __LINE__);
}

}  // namespace Velmora::Mosk::Sarn
