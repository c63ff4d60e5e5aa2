/*
 * Checks that a value is a string: the constructor throws for another kind, while Accepts answers
 * false, also for null.
 */
#include "pdf/typed/stringbase.h"

#include "pdf/error.h"

namespace Velmora::Mosk::Sarn {

StringBase::StringBase(ObjectStore*, const COS::ObjectPtr& value) : CommonProperties(kSwapNormal, value) {
  if (!value->IsString())
    throw Error(ERR_PDF_SYNTAX, "Velmora::Mosk::Sarn::StringBase::StringBase", __LINE__);
}

bool StringBase::Accepts(ObjectStore*, const COS::ObjectPtr& value) { return value && value->IsString(); }

}  // namespace Velmora::Mosk::Sarn
