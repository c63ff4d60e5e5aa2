/*
 * Holds a PDF name as a typed object, taking its text on reading and making a name from it on
 * writing.
 */
#include "pdf/typed/name.h"

#include "pdf/error.h"
#include "pdf/typed/writers.h"

namespace Velmora::Mosk::Sarn {

Name::Name(ObjectStore*, const COS::ObjectPtr& value) : CommonProperties(kSwapNormal, value) {
  // `value` must not be null here; Accepts tests for that first.
  if (!value->IsName()) throw Error(ERR_PDF_SYNTAX, "Velmora::Mosk::Sarn::Name::Name", __LINE__);
  Value = value->GetText();
}

COS::ObjectPtr Name::SaveSerialize() const { return MakeName(Value); }

bool Name::Accepts(ObjectStore*, const COS::ObjectPtr& value) { return value && value->IsName(); }

}  // namespace Velmora::Mosk::Sarn
