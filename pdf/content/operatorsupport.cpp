/*
 * Checks the name, operand count, PDF version and operand kinds of an untyped operator, and builds
 * operators in the other direction. The checks return nothing and throw an Error carrying the
 * caller's function name, so a reader that returns has a valid operand. For writing, Begin empties
 * and names the operator, then the Add functions append operands in call order.
 */
#include "pdf/content/operatorsupport.h"

#include <cmath>

namespace Velmora::Mosk::Sarn::Content::Support {

// An empty `other` means that only `name` is accepted. Without the emptiness test, an operator
// with an empty name would match the default `other` and pass.
void CheckName(const UntypedOperator& op, std::string_view name, const char* function,
               std::string_view other) {
  const std::string_view given(op.GetName().data(), op.GetName().size());
  if (given != name && (other.empty() || given != other)) throw Error(ERR_WRONG_PARAM, function, __LINE__);
}

void CheckCount(const UntypedOperator& op, std::uint32_t count, const char* function) {
  if (op.GetOperandCount() != count) throw Error(ERR_PDF_SYNTAX, function, __LINE__, op.GetOperandCount());
}

// With `strict` off no version is refused. With it on, version 3 against minimum 4 throws and the
// error carries the 3, while version 4 passes.
void CheckVersion(bool strict, std::int32_t version, std::int32_t minimum, const char* function) {
  if (strict && version < minimum) throw Error(ERR_PDF_UNSUPPORTED_FEATURE, function, __LINE__, version);
}

void CheckNumber(const COS::Object& value, const char* function) {
  if (!value.IsNumber()) throw Error(ERR_PDF_SYNTAX, function, __LINE__);
}

double ReadReal(const COS::Object& value, const char* function) {
  CheckNumber(value, function);
  const double real = value.ToDouble();
  // Hundreds of digits read as an infinity; nothing downstream is to see one.
  if (!std::isfinite(real)) throw Error(ERR_PDF_SYNTAX, function, __LINE__, 0, "number out of range");
  return real;
}

std::int64_t ReadInteger(const COS::Object& value, const char* function) {
  CheckNumber(value, function);
  return value.ToInt();
}

const String& ReadName(const COS::Object& value, const char* function) {
  if (!value.IsName()) throw Error(ERR_PDF_SYNTAX, function, __LINE__);
  return value.GetText();
}

const String& ReadString(const COS::Object& value, const char* function) {
  if (!value.IsString()) throw Error(ERR_PDF_SYNTAX, function, __LINE__);
  return value.GetText();
}

// The count check comes first because the second loop indexes the operands by target. A number
// that is not finite shows up only in that loop, so targets before it may already be written when
// the error is thrown.
void ReadReals(const UntypedOperator& op, std::initializer_list<double*> targets, const char* function) {
  CheckCount(op, static_cast<std::uint32_t>(targets.size()), function);
  // Every kind first, then the values: nothing is kept from a rejected operator anyway,
  // but the first wrong operand is the one reported.
  const COS::ObjectList& operands = op.GetOperands();
  for (const COS::ObjectPtr& operand : operands) CheckNumber(*operand, function);
  std::size_t i = 0;
  for (double* target : targets) *target = ReadReal(*operands[i++], function);
}

// The number object is made from the text FormatReal returns, so that function decides how the
// real is spelled.
COS::ObjectPtr NewReal(double value) { return COS::Object::NewNumber(FormatReal(value)); }

void AddReal(UntypedOperator& out, double value) { out.AddOperand(NewReal(value)); }
void AddInteger(UntypedOperator& out, std::int64_t value) { out.AddOperand(COS::Object::NewInteger(value)); }
void AddName(UntypedOperator& out, std::string_view name) { out.AddOperand(COS::Object::NewName(name)); }
void AddString(UntypedOperator& out, std::string_view text) { out.AddOperand(COS::Object::NewString(text)); }

// Call this before the Add functions, since clearing drops what `out` held. The name is copied
// with its length because a string_view need not end in a null character.
void Begin(UntypedOperator& out, std::string_view name) {
  out.Clear();
  out.SetName(String(name.data(), name.size()));
}

}  // namespace Velmora::Mosk::Sarn::Content::Support
