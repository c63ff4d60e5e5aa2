#pragma once
// Reading and writing operands, shared by the typed operator classes. Every check throws
// the library error naming `function`, the constructor that makes it.
#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "pdf/content/operator.h"
#include "pdf/cos/object.h"
#include "pdf/error.h"

namespace Velmora::Mosk::Sarn::Content::Support {

// The full name of a constructor of class `cls` of this namespace, as errors name it.
#define MOSK_CONTENT_CTOR(cls) "Velmora::Mosk::Sarn::Content::" #cls "::" #cls

// Error 8 unless the operator's name is `name` (or `other`, when given).
void CheckName(const UntypedOperator& op, std::string_view name, const char* function,
               std::string_view other = {});
// Error 20 unless the operator has exactly `count` operands.
void CheckCount(const UntypedOperator& op, std::uint32_t count, const char* function);
// Error 24 when strict mode is on and the PDF minor version is below `minimum`.
void CheckVersion(bool strict, std::int32_t version, std::int32_t minimum, const char* function);
// Error 20 unless `value` is a number.
void CheckNumber(const COS::Object& value, const char* function);

// A number operand as a real (error 20 for another kind, or for a number too long to be
// finite).
double ReadReal(const COS::Object& value, const char* function);
// A number operand's integer part.
std::int64_t ReadInteger(const COS::Object& value, const char* function);
// The text of a name or a string operand (error 20 for another kind).
const Mosk::String& ReadName(const COS::Object& value, const char* function);
const Mosk::String& ReadString(const COS::Object& value, const char* function);
// Reads the operator's operands, all numbers, into `targets` (count checked first).
void ReadReals(const UntypedOperator& op, std::initializer_list<double*> targets, const char* function);

void AddReal(UntypedOperator& out, double value);
void AddInteger(UntypedOperator& out, std::int64_t value);
void AddName(UntypedOperator& out, std::string_view name);
void AddString(UntypedOperator& out, std::string_view text);
COS::ObjectPtr NewReal(double value);
// Sets the name of the emptied `out`.
void Begin(UntypedOperator& out, std::string_view name);

}  // namespace Velmora::Mosk::Sarn::Content::Support
