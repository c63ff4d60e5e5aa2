/*
 * Reads a string's text into Value once StringBase has checked the kind, and writes it back
 * through MakeString.
 */
#include "pdf/typed/string.h"

#include "pdf/typed/writers.h"

namespace Velmora::Mosk::Sarn {

String::String(ObjectStore* document, const COS::ObjectPtr& value)
    : StringBase(document, value), Value(value->GetText()) {}

COS::ObjectPtr String::SaveSerialize() const { return MakeString(Value); }

}  // namespace Velmora::Mosk::Sarn
