/*
 * Takes the bytes through GetText only after the base constructor has received the value, and
 * writes them with MakeString.
 */
#include "pdf/typed/bytestring.h"

#include "pdf/typed/writers.h"

namespace Velmora::Mosk::Sarn {

ByteString::ByteString(ObjectStore* document, const COS::ObjectPtr& value)
    : StringBase(document, value), Value(value->GetText()) {}

COS::ObjectPtr ByteString::SaveSerialize() const { return MakeString(Value); }

}  // namespace Velmora::Mosk::Sarn
