/*
 * Guards typed arrays by kind: Accepts answers false for a null value, while the constructor
 * dereferences it and needs one.
 */
#include "pdf/typed/arraybase.h"

#include "pdf/error.h"

namespace Velmora::Mosk::Sarn {

ArrayBase::ArrayBase(ObjectStore*, const COS::ObjectPtr& value) : CommonProperties(kSwapEarly, value) {
  if (!value->IsArray()) throw Error(ERR_WRONG_PARAM, "Velmora::Mosk::Sarn::ArrayBase::ArrayBase", __LINE__);
}

bool ArrayBase::Accepts(ObjectStore*, const COS::ObjectPtr& value) { return value && value->IsArray(); }

}  // namespace Velmora::Mosk::Sarn
