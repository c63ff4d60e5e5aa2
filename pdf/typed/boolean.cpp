/*
 * Turns an untyped boolean into a typed one and back; the base constructor runs first and throws
 * on an empty value, so the kind test can dereference it.
 */
#include "pdf/typed/boolean.h"

#include "pdf/error.h"
#include "pdf/typed/writers.h"

namespace Velmora::Mosk::Sarn {

Boolean::Boolean(ObjectStore*, const COS::ObjectPtr& value) : CommonProperties(kSwapNormal, value) {
  if (!value->IsBoolean()) throw Error(ERR_PDF_SYNTAX, "Velmora::Mosk::Sarn::Boolean::Boolean", __LINE__);
  Value = value->ToBoolean();
}

COS::ObjectPtr Boolean::SaveSerialize() const { return MakeBoolean(Value); }

bool Boolean::Accepts(ObjectStore*, const COS::ObjectPtr& value) { return value && value->IsBoolean(); }

}  // namespace Velmora::Mosk::Sarn
