/*
 * Turns parsed operators into typed ones and back. Create chooses the class from the operator's
 * name, while Clone and GetCTMCache go by the numeric id stored in the object, so name, class and
 * id have to agree for each operator. A name without a class ends up in Operator_Undocumented,
 * which keeps the name and its own copies of the operands and writes them back through
 * SaveSerialize. FormatReal stands apart from this and turns a double into the short decimal text
 * used in content streams.
 */
#include "pdf/content/operator.h"

#include <charconv>
#include <cmath>

#include "pdf/content/operator_colour.h"
#include "pdf/content/operator_graphics.h"
#include "pdf/content/operator_image.h"
#include "pdf/content/operator_markedcontent.h"
#include "pdf/content/operator_text.h"
#include "pdf/content/operatorsupport.h"
#include "pdf/cos/operators.h"

namespace Velmora::Mosk::Sarn::Content {

namespace {

// Names the function in the error that Clone throws for an id without a case.
constexpr const char* kClone = "Velmora::Mosk::Sarn::Content::Operator::Clone";

// For classes whose constructor needs nothing beyond the parsed operator. If that constructor
// throws, the new expression frees the memory and the error goes on to the caller of Create.
template <class T>
Operator* Make(const UntypedOperator& op) {
  return new T(op);
}

// The parameters arrive as strict, version but the constructors take version, strict. bool and
// std::int32_t convert to each other silently, so a swapped pair would still compile and test the
// wrong values.
template <class T>
Operator* MakeVersioned(const UntypedOperator& op, bool strict, std::int32_t version) {
  return new T(op, version, strict);
}

// The cast is unchecked: op must really be a T, which Clone derives from the id alone. T's copy
// constructor then decides how deep the copy goes.
template <class T>
Operator* CloneAs(const Operator& op) {
  return new T(static_cast<const T&>(op));
}

}  // namespace

// Tests names by exact bytes, so case matters: "Tj" and "TJ" are different classes. An operand
// error thrown by the chosen constructor is not caught here; only an unmatched name leads to the
// fallback at the end.
Operator* Operator::Create(const UntypedOperator& op, bool strict, std::int32_t version) {
  // Built from pointer and size, so the length in the switch and the comparisons below cover the
  // whole name without copying it.
  const std::string_view name(op.GetName().data(), op.GetName().size());
  // Switch on length and first byte first: most names settle after one comparison.
  switch (name.size()) {
    case 1:
      switch (name[0]) {
        case 'q':
          return Make<Operator_q>(op);
        case 'Q':
          return Make<Operator_Q>(op);
        case 'w':
          // The one single-byte operator that also needs the version and strict mode.
          return MakeVersioned<Operator_w>(op, strict, version);
        case 'J':
          return Make<Operator_J>(op);
        case 'j':
          return Make<Operator_j>(op);
        case 'M':
          return Make<Operator_M>(op);
        case 'd':
          return Make<Operator_d>(op);
        case 'i':
          return Make<Operator_i>(op);
        case 'm':
          return Make<Operator_m>(op);
        case 'l':
          return Make<Operator_l>(op);
        case 'c':
          return Make<Operator_c>(op);
        case 'v':
          return Make<Operator_v>(op);
        case 'y':
          return Make<Operator_y>(op);
        case 'h':
          return Make<Operator_h>(op);
        case 'S':
          return Make<Operator_S>(op);
        case 's':
          return Make<Operator_s>(op);
        // Both spellings build the same class, so its constructor can be handed an operator named
        // either "f" or "F".
        case 'f':
        case 'F':
          return Make<Operator_f>(op);
        case 'B':
          return Make<Operator_B>(op);
        case 'b':
          return Make<Operator_b>(op);
        case 'n':
          return Make<Operator_n>(op);
        case 'W':
          return Make<Operator_W>(op);
        case '\'':
          return Make<Operator_SingleQuote>(op);
        case '"':
          return Make<Operator_DoubleQuote>(op);
        case 'G':
          return Make<Operator_G>(op);
        case 'g':
          return Make<Operator_g>(op);
        case 'K':
          return Make<Operator_K>(op);
        case 'k':
          return Make<Operator_k>(op);
        default:
          break;
      }
      // An unmatched byte leaves the inner switch, then this one, and reaches the
      // Operator_Undocumented return.
      break;
    case 2:
      if (name == "cm") return Make<Operator_cm>(op);
      if (name == "ri") return Make<Operator_ri>(op);
      if (name == "gs") return MakeVersioned<Operator_gs>(op, strict, version);
      if (name == "re") return Make<Operator_re>(op);
      if (name == "f*") return Make<Operator_f_star>(op);
      if (name == "B*") return Make<Operator_B_star>(op);
      if (name == "b*") return Make<Operator_b_star>(op);
      if (name == "W*") return Make<Operator_W_star>(op);
      if (name == "BT") return Make<Operator_BT>(op);
      if (name == "ET") return Make<Operator_ET>(op);
      if (name == "Tc") return Make<Operator_Tc>(op);
      if (name == "Tw") return Make<Operator_Tw>(op);
      if (name == "Tz") return Make<Operator_Tz>(op);
      if (name == "TL") return Make<Operator_TL>(op);
      if (name == "Tf") return Make<Operator_Tf>(op);
      if (name == "Tr") return Make<Operator_Tr>(op);
      if (name == "Ts") return Make<Operator_Ts>(op);
      if (name == "Td") return Make<Operator_Td>(op);
      if (name == "TD") return Make<Operator_TD>(op);
      if (name == "Tm") return Make<Operator_Tm>(op);
      if (name == "T*") return Make<Operator_T_star>(op);
      if (name == "Tj") return Make<Operator_Tj>(op);
      if (name == "TJ") return Make<Operator_TJ>(op);
      if (name == "d0") return Make<Operator_d0>(op);
      if (name == "d1") return Make<Operator_d1>(op);
      // The colour operators from here to "sc" get version and strict because their constructors
      // can refuse them: "CS" with version 0 fails in strict mode and is accepted otherwise.
      if (name == "CS") return MakeVersioned<Operator_CS>(op, strict, version);
      if (name == "cs") return MakeVersioned<Operator_cs>(op, strict, version);
      if (name == "SC") return MakeVersioned<Operator_SC>(op, strict, version);
      if (name == "sc") return MakeVersioned<Operator_sc>(op, strict, version);
      if (name == "RG") return Make<Operator_RG>(op);
      if (name == "rg") return Make<Operator_rg>(op);
      if (name == "sh") return Make<Operator_sh>(op);
      if (name == "Do") return Make<Operator_Do>(op);
      if (name == "MP") return Make<Operator_MP>(op);
      if (name == "DP") return MakeVersioned<Operator_DP>(op, strict, version);
      if (name == "BX") return Make<Operator_BX>(op);
      if (name == "EX") return Make<Operator_EX>(op);
      break;
    case 3:
      if (name == "SCN") return MakeVersioned<Operator_SCN>(op, strict, version);
      if (name == "scn") return MakeVersioned<Operator_scn>(op, strict, version);
      if (name == "BMC") return Make<Operator_BMC>(op);
      if (name == "BDC") return MakeVersioned<Operator_BDC>(op, strict, version);
      if (name == "EMC") return Make<Operator_EMC>(op);
      break;
    default:
      // Reached for lengths other than 1, 2 and 3, so the constant has to stay outside those
      // lengths for inline images to be recognised.
      if (name == COS::Content::Operators::kInlineImage) return Make<Operator_BI_ID_EI>(op);
      break;
  }
  // The malformed flag keeps its default of false here: the name is unknown, which says nothing
  // about the operands.
  return new Operator_Undocumented(op);
}

// Not virtual: the id picks the class, and CloneAs calls its copy constructor. A new operator
// class therefore needs a case here as well as a branch in Create.
Operator* Operator::Clone() const {
  switch (id_) {
    // Create never produces this class, but lists can hold such placeholders, and they have to
    // survive copying too.
    case kOperatorNull:
      return CloneAs<Operator_Null>(*this);
    case kOperatorUndocumented:
      return CloneAs<Operator_Undocumented>(*this);
    case kOperator_q:
      return CloneAs<Operator_q>(*this);
    case kOperator_Q:
      return CloneAs<Operator_Q>(*this);
    case kOperator_cm:
      return CloneAs<Operator_cm>(*this);
    case kOperator_w:
      return CloneAs<Operator_w>(*this);
    case kOperator_J:
      return CloneAs<Operator_J>(*this);
    case kOperator_j:
      return CloneAs<Operator_j>(*this);
    case kOperator_M:
      return CloneAs<Operator_M>(*this);
    case kOperator_d:
      return CloneAs<Operator_d>(*this);
    case kOperator_ri:
      return CloneAs<Operator_ri>(*this);
    case kOperator_i:
      return CloneAs<Operator_i>(*this);
    case kOperator_gs:
      return CloneAs<Operator_gs>(*this);
    case kOperator_m:
      return CloneAs<Operator_m>(*this);
    case kOperator_l:
      return CloneAs<Operator_l>(*this);
    case kOperator_c:
      return CloneAs<Operator_c>(*this);
    case kOperator_v:
      return CloneAs<Operator_v>(*this);
    case kOperator_y:
      return CloneAs<Operator_y>(*this);
    case kOperator_h:
      return CloneAs<Operator_h>(*this);
    case kOperator_re:
      return CloneAs<Operator_re>(*this);
    case kOperator_S:
      return CloneAs<Operator_S>(*this);
    case kOperator_s:
      return CloneAs<Operator_s>(*this);
    case kOperator_f:
      return CloneAs<Operator_f>(*this);
    case kOperator_f_star:
      return CloneAs<Operator_f_star>(*this);
    case kOperator_B:
      return CloneAs<Operator_B>(*this);
    case kOperator_B_star:
      return CloneAs<Operator_B_star>(*this);
    case kOperator_b:
      return CloneAs<Operator_b>(*this);
    case kOperator_b_star:
      return CloneAs<Operator_b_star>(*this);
    case kOperator_n:
      return CloneAs<Operator_n>(*this);
    case kOperator_W:
      return CloneAs<Operator_W>(*this);
    case kOperator_W_star:
      return CloneAs<Operator_W_star>(*this);
    case kOperator_BT:
      return CloneAs<Operator_BT>(*this);
    case kOperator_ET:
      return CloneAs<Operator_ET>(*this);
    case kOperator_Tc:
      return CloneAs<Operator_Tc>(*this);
    case kOperator_Tw:
      return CloneAs<Operator_Tw>(*this);
    case kOperator_Tz:
      return CloneAs<Operator_Tz>(*this);
    case kOperator_TL:
      return CloneAs<Operator_TL>(*this);
    case kOperator_Tf:
      return CloneAs<Operator_Tf>(*this);
    case kOperator_Tr:
      return CloneAs<Operator_Tr>(*this);
    case kOperator_Ts:
      return CloneAs<Operator_Ts>(*this);
    case kOperator_Td:
      return CloneAs<Operator_Td>(*this);
    case kOperator_TD:
      return CloneAs<Operator_TD>(*this);
    case kOperator_Tm:
      return CloneAs<Operator_Tm>(*this);
    case kOperator_T_star:
      return CloneAs<Operator_T_star>(*this);
    case kOperator_Tj:
      return CloneAs<Operator_Tj>(*this);
    case kOperator_SingleQuote:
      return CloneAs<Operator_SingleQuote>(*this);
    case kOperator_DoubleQuote:
      return CloneAs<Operator_DoubleQuote>(*this);
    case kOperator_TJ:
      return CloneAs<Operator_TJ>(*this);
    case kOperator_d0:
      return CloneAs<Operator_d0>(*this);
    case kOperator_d1:
      return CloneAs<Operator_d1>(*this);
    case kOperator_CS:
      return CloneAs<Operator_CS>(*this);
    case kOperator_cs:
      return CloneAs<Operator_cs>(*this);
    case kOperator_SC:
      return CloneAs<Operator_SC>(*this);
    case kOperator_SCN:
      return CloneAs<Operator_SCN>(*this);
    case kOperator_sc:
      return CloneAs<Operator_sc>(*this);
    case kOperator_scn:
      return CloneAs<Operator_scn>(*this);
    case kOperator_G:
      return CloneAs<Operator_G>(*this);
    case kOperator_g:
      return CloneAs<Operator_g>(*this);
    case kOperator_RG:
      return CloneAs<Operator_RG>(*this);
    case kOperator_rg:
      return CloneAs<Operator_rg>(*this);
    case kOperator_K:
      return CloneAs<Operator_K>(*this);
    case kOperator_k:
      return CloneAs<Operator_k>(*this);
    case kOperator_sh:
      return CloneAs<Operator_sh>(*this);
    case kOperator_BI_ID_EI:
      return CloneAs<Operator_BI_ID_EI>(*this);
    case kOperator_Do:
      return CloneAs<Operator_Do>(*this);
    case kOperator_MP:
      return CloneAs<Operator_MP>(*this);
    case kOperator_DP:
      return CloneAs<Operator_DP>(*this);
    case kOperator_BMC:
      return CloneAs<Operator_BMC>(*this);
    case kOperator_BDC:
      return CloneAs<Operator_BDC>(*this);
    case kOperator_EMC:
      return CloneAs<Operator_EMC>(*this);
    case kOperator_BX:
      return CloneAs<Operator_BX>(*this);
    case kOperator_EX:
      return CloneAs<Operator_EX>(*this);
    default:
      break;
  }
  // id_ is a plain integer, not the enum, so compilers do not warn about an enumerator without a
  // case. A forgotten one, or an unused number such as 43, shows up only here at run time, with
  // the id in the error.
  throw Error(ERR_INCONSISTENCY, kClone, __LINE__, id_);
}

// The static_cast is valid only if every id accepted by CarriesCTMCache belongs to a class derived
// from CTMCachingOperator, so the two must change together. Id 42 yields the address of the
// member, 43 and 50 yield null. The pointer refers into this object and ends with it.
Transformation* Operator::GetCTMCache() {
  return CarriesCTMCache(id_) ? &static_cast<CTMCachingOperator*>(this)->ctmCache : nullptr;
}

// Same test and cast as the overload above, for read-only access.
const Transformation* Operator::GetCTMCache() const {
  return CarriesCTMCache(id_) ? &static_cast<const CTMCachingOperator*>(this)->ctmCache : nullptr;
}

// Sets no name after clearing, so the caller is left with an operator that has nothing to write.
void Operator_Null::SaveSerialize(UntypedOperator& out) const { out.Clear(); }

// The caller decides on the malformed flag; the operands are not examined here.
Operator_Undocumented::Operator_Undocumented(const UntypedOperator& op, bool malformed)
    : Operator(kId), name(op.GetName()), malformed(malformed) {
  operands.reserve(op.GetOperandCount());
  // Cloning gives this object operands of its own, so later edits to op do not reach it. The loop
  // dereferences each pointer, so op must not hold a null operand.
  for (const COS::ObjectPtr& operand : op.GetOperands()) operands.push_back(operand->Clone());
}

// Written out because the operands have to be cloned one by one; the original and the copy can
// then be edited separately. The base copy carries the id over.
Operator_Undocumented::Operator_Undocumented(const Operator_Undocumented& other)
    : Operator(other), name(other.name), malformed(other.malformed) {
  operands.reserve(other.operands.size());
  for (const COS::ObjectPtr& operand : other.operands) operands.push_back(operand->Clone());
}

// Clears first so that nothing from an earlier use of out remains, then hands over clones, which
// leaves this object's operands in place for another call. The malformed flag is not written.
void Operator_Undocumented::SaveSerialize(UntypedOperator& out) const {
  out.Clear();
  out.SetName(name);
  for (const COS::ObjectPtr& operand : operands) out.AddOperand(operand->Clone());
}

// Prints six decimals, then trims: 0.5 becomes "0.500000" and then "0.5", while 100 becomes
// "100.000000" and then "100", its own zeros protected by the point.
String FormatReal(double value) {
  // Without this, to_chars would give text such as "inf" or "nan", which is not a PDF number.
  if (!std::isfinite(value)) return String("0");
  // Room for the 309 integer digits of the largest double, a sign, a point and six
  // decimals.
  char buffer[400];
  // to_chars ignores the locale and writes no terminating zero, so result.ptr is the only mark of
  // where the text ends.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
  // The longest text is 309 + 1 + 1 + 6 = 317 characters, well within the 400 of the buffer; the
  // test matters if the buffer or the precision is changed.
  if (result.ec != std::errc()) {
    throw Error(ERR_INCONSISTENCY, "Velmora::Mosk::Sarn::Content::FormatReal", __LINE__);
  }
  // Points one past the last character, hence the end[-1] below.
  const char* end = result.ptr;
  while (end[-1] == '0') --end;  // six decimals are always there, so a point stops this
  // Whole numbers are left as "2." by the loop and lose the point here.
  if (end[-1] == '.') --end;
  const char* begin = buffer;
  // Has to follow the trimming: -0.0000001 prints as "-0.000000" and only now reads "-0". The
  // length test keeps the sign of values such as "-0.5".
  if (end - begin == 2 && begin[0] == '-' && begin[1] == '0') ++begin;
  return String(begin, end);
}

}  // namespace Velmora::Mosk::Sarn::Content
