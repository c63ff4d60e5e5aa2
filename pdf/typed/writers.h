#pragma once
// Writers from plain members and typed pointers to new untyped values, used by
// SaveSerialize. Numbers never depend on the process locale.
#include <cstdint>
#include <string_view>

#include "pdf/cos/object.h"
#include "pdf/string.h"
#include "pdf/typed/list.h"

namespace Velmora::Mosk::Sarn {

namespace Memory {
class SwapablePtrBase;
}

// The shortest fixed-notation text that reads back as `value` ("100", "0.5",
// "0.0000001"); a NaN or an infinity gives "0", and -0 gives "0".
Mosk::String FormatReal(double value);

COS::ObjectPtr MakeBoolean(bool value);
COS::ObjectPtr MakeInteger(std::int32_t value);
COS::ObjectPtr MakeInteger(std::int64_t value);
COS::ObjectPtr MakeInteger(std::uint8_t value);
COS::ObjectPtr MakeInteger(std::uint32_t value);
COS::ObjectPtr MakeDouble(double value);
COS::ObjectPtr MakeString(std::string_view bytes);
// A NUL byte in the name is ERR_WRONG_PARAM.
COS::ObjectPtr MakeName(std::string_view name);
COS::ObjectPtr MakeNull();
// Lists give an empty pointer when they are empty.
COS::ObjectPtr MakeArrayOfString(const List<Mosk::String>& values);
COS::ObjectPtr MakeArrayOfName(const List<Mosk::String>& values);
COS::ObjectPtr MakeArrayOfInteger(const List<std::uint32_t>& values);
COS::ObjectPtr MakeArrayOfInteger(const List<std::int32_t>& values);
COS::ObjectPtr MakeArrayOfInteger(const List<std::int64_t>& values);
COS::ObjectPtr MakeArrayOfDouble(const List<double>& values);
// Exactly `count` reals (an empty array for 0).
COS::ObjectPtr MakeArrayOfDouble(std::uint32_t count, const double* values);
COS::ObjectPtr MakeArrayOfBoolean(const bool (&values)[2]);

// Null for an empty handle, a reference for an indirect object, else the object's own
// serialization.
COS::ObjectPtr MakeObject(const Memory::SwapablePtrBase& pointer);
// Nothing for an empty handle; else `key` set to what MakeObject gives, replacing an
// earlier value of the key in place.
void SetEntry(const Memory::SwapablePtrBase& pointer, std::string_view key, COS::Dictionary& dictionary);

}  // namespace Velmora::Mosk::Sarn
