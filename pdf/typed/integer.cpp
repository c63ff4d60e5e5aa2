/*
 * Turns a PDF number into an integer member and back; a fraction is lost on reading, so 7.9 is
 * saved as 7. Only Accepts tolerates a null value.
 */
#include "pdf/typed/integer.h"

#include "pdf/error.h"
#include "pdf/typed/writers.h"

namespace Velmora::Mosk::Sarn {

Integer::Integer(ObjectStore*, const COS::ObjectPtr& value) : CommonProperties(kSwapNormal, value) {
  if (!value->IsNumber()) throw Error(ERR_PDF_SYNTAX, "Velmora::Mosk::Sarn::Integer::Integer", __LINE__);
  Value = value->ToInt();
}

COS::ObjectPtr Integer::SaveSerialize() const { return MakeInteger(Value); }

bool Integer::Accepts(ObjectStore*, const COS::ObjectPtr& value) { return value && value->IsNumber(); }

}  // namespace Velmora::Mosk::Sarn
