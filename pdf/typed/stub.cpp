/*
 * Clones the value when it is built and again at each save, so neither the source nor the output
 * shares the kept copy.
 */
#include "pdf/typed/stub.h"

#include "pdf/error.h"

namespace Velmora::Mosk::Sarn {

Stub::Stub(ObjectStore*, const COS::ObjectPtr& value)
    : CommonProperties(kSwapEarly, value), Value(value->Clone()) {}

COS::ObjectPtr Stub::SaveSerialize() const {
  if (!Value) throw Error(ERR_INCONSISTENCY, "Velmora::Mosk::Sarn::Stub::SaveSerialize", __LINE__);
  return Value->Clone();
}

bool Stub::Accepts(ObjectStore*, const COS::ObjectPtr& value) { return value != nullptr; }

}  // namespace Velmora::Mosk::Sarn
