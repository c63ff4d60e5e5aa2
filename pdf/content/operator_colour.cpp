/*
 * Reads and writes the colour operators and the shading operator. Each constructor checks the
 * operator name first, then takes its operands through the support helpers or one of the two local
 * readers, and an error from any of these leaves no object behind. SaveSerialize runs the other
 * way: Begin with the operator text, then the operands in the order they were read. The stroking
 * and non-stroking classes of a pair differ in name and id but share the same reading and writing
 * steps.
 */
#include "pdf/content/operator_colour.h"

#include "pdf/content/operatorsupport.h"

namespace Velmora::Mosk::Sarn::Content {

using namespace Support;

namespace {

// Shared by SC and sc. The count is tested before the version, so two operands on PDF 1.0 in
// strict mode report the count, not the version.
void ReadComponents(const UntypedOperator& op, std::int32_t version, bool strict, std::uint8_t& count,
                    double (&values)[4], const char* function) {
  const std::uint32_t given = op.GetOperandCount();
  // Two components are refused as well as none or more than four; the upper limit also keeps the
  // loop below inside values[4].
  if (given != 1 && given != 3 && given != 4) throw Error(ERR_PDF_SYNTAX, function, __LINE__, given);
  CheckVersion(strict, version, 1, function);
  // Goes through the whole list before the first value is stored.
  for (const COS::ObjectPtr& operand : op.GetOperands()) CheckNumber(*operand, function);
  // Entries from given onwards keep the zeros of the member initialiser.
  for (std::uint32_t i = 0; i < given; ++i) values[i] = ReadReal(*op.GetOperand(i), function);
  // given is 1, 3 or 4 here, so the narrowing loses nothing.
  count = static_cast<std::uint8_t>(given);
}

// Shared by SCN and scn. Operands 0.2 0.4 /P1 give components {0.2, 0.4} and the pattern name P1;
// /P1 alone gives no components, and plain numbers leave patternName empty.
void ReadComponentsAndPattern(const UntypedOperator& op, std::int32_t version, bool strict,
                              RealList& components, String& patternName, const char* function) {
  const std::uint32_t given = op.GetOperandCount();
  if (given == 0) throw Error(ERR_PDF_SYNTAX, function, __LINE__, given);
  // The 2 is the minor version, so strict mode needs PDF 1.2 here, against 1.1 in ReadComponents.
  CheckVersion(strict, version, 2, function);
  // One slot more than needed when the last operand is a name.
  components.reserve(given);
  for (std::uint32_t i = 0; i < given; ++i) {
    const COS::Object& operand = *op.GetOperand(i);
    // Only the last operand may be the pattern name; a name in an earlier place goes to ReadReal
    // like any component.
    if (operand.IsName() && i + 1 == given) {
      patternName = operand.GetText();
    } else {
      components.push_back(ReadReal(operand, function));
    }
  }
}

}  // namespace

// Checks the count before fetching operand 0, so GetOperand is not asked for an operand that is
// absent.
Operator_CS::Operator_CS(const UntypedOperator& op, std::int32_t version, bool strict) : Operator(kId) {
  constexpr const char* kFunction = MOSK_CONTENT_CTOR(Operator_CS);
  CheckName(op, "CS", kFunction);
  CheckCount(op, 1, kFunction);
  CheckVersion(strict, version, 1, kFunction);
  name = ReadName(*op.GetOperand(0), kFunction);
}

void Operator_CS::SaveSerialize(UntypedOperator& out) const {
  Begin(out, "CS");
  AddName(out, name);
}

Operator_cs::Operator_cs(const UntypedOperator& op, std::int32_t version, bool strict) : Operator(kId) {
  constexpr const char* kFunction = MOSK_CONTENT_CTOR(Operator_cs);
  CheckName(op, "cs", kFunction);
  CheckCount(op, 1, kFunction);
  CheckVersion(strict, version, 1, kFunction);
  name = ReadName(*op.GetOperand(0), kFunction);
}

void Operator_cs::SaveSerialize(UntypedOperator& out) const {
  Begin(out, "cs");
  AddName(out, name);
}

Operator_SC::Operator_SC(const UntypedOperator& op, std::int32_t version, bool strict) : Operator(kId) {
  constexpr const char* kFunction = MOSK_CONTENT_CTOR(Operator_SC);
  CheckName(op, "SC", kFunction);
  ReadComponents(op, version, strict, count, values, kFunction);
}

void Operator_SC::SaveSerialize(UntypedOperator& out) const {
  Begin(out, "SC");
  // count is a public member that callers can change, so the second condition keeps the loop
  // inside the array.
  for (std::uint8_t i = 0; i < count && i < 4; ++i) AddReal(out, values[i]);
}

Operator_sc::Operator_sc(const UntypedOperator& op, std::int32_t version, bool strict) : Operator(kId) {
  constexpr const char* kFunction = MOSK_CONTENT_CTOR(Operator_sc);
  CheckName(op, "sc", kFunction);
  ReadComponents(op, version, strict, count, values, kFunction);
}

void Operator_sc::SaveSerialize(UntypedOperator& out) const {
  Begin(out, "sc");
  // Bounded by 4 for the same reason as in Operator_SC.
  for (std::uint8_t i = 0; i < count && i < 4; ++i) AddReal(out, values[i]);
}

Operator_SCN::Operator_SCN(const UntypedOperator& op, std::int32_t version, bool strict) : Operator(kId) {
  constexpr const char* kFunction = MOSK_CONTENT_CTOR(Operator_SCN);
  CheckName(op, "SCN", kFunction);
  ReadComponentsAndPattern(op, version, strict, components, patternName, kFunction);
}

void Operator_SCN::SaveSerialize(UntypedOperator& out) const {
  Begin(out, "SCN");
  for (const double value : components) AddReal(out, value);
  // The name goes last, where the reading helper expects it. An empty name means none was given,
  // so no operand is added for it.
  if (!patternName.empty()) AddName(out, patternName);
}

Operator_scn::Operator_scn(const UntypedOperator& op, std::int32_t version, bool strict) : Operator(kId) {
  constexpr const char* kFunction = MOSK_CONTENT_CTOR(Operator_scn);
  CheckName(op, "scn", kFunction);
  ReadComponentsAndPattern(op, version, strict, components, patternName, kFunction);
}

void Operator_scn::SaveSerialize(UntypedOperator& out) const {
  Begin(out, "scn");
  for (const double value : components) AddReal(out, value);
  // As in Operator_SCN, the name has to follow the components to be read back as a pattern.
  if (!patternName.empty()) AddName(out, patternName);
}

// Takes no version, so unlike CS and cs it is not refused for an old PDF version.
Operator_sh::Operator_sh(const UntypedOperator& op) : Operator(kId) {
  constexpr const char* kFunction = MOSK_CONTENT_CTOR(Operator_sh);
  CheckName(op, "sh", kFunction);
  CheckCount(op, 1, kFunction);
  name = ReadName(*op.GetOperand(0), kFunction);
}

void Operator_sh::SaveSerialize(UntypedOperator& out) const {
  Begin(out, "sh");
  AddName(out, name);
}

Operator_G::Operator_G(const UntypedOperator& op) : Operator(kId) {
  constexpr const char* kFunction = MOSK_CONTENT_CTOR(Operator_G);
  CheckName(op, "G", kFunction);
  // Braces pass a list with a single target; the wider colour operators use the same call with
  // more pointers.
  ReadReals(op, {&gray}, kFunction);
}

void Operator_G::SaveSerialize(UntypedOperator& out) const {
  Begin(out, "G");
  AddReal(out, gray);
}

Operator_g::Operator_g(const UntypedOperator& op) : Operator(kId) {
  constexpr const char* kFunction = MOSK_CONTENT_CTOR(Operator_g);
  CheckName(op, "g", kFunction);
  ReadReals(op, {&gray}, kFunction);
}

void Operator_g::SaveSerialize(UntypedOperator& out) const {
  Begin(out, "g");
  AddReal(out, gray);
}

Operator_RG::Operator_RG(const UntypedOperator& op) : Operator(kId) {
  constexpr const char* kFunction = MOSK_CONTENT_CTOR(Operator_RG);
  CheckName(op, "RG", kFunction);
  // The pointers stand in operand order, and SaveSerialize must add the values in that same order
  // or the colour changes on a round trip.
  ReadReals(op, {&red, &green, &blue}, kFunction);
}

void Operator_RG::SaveSerialize(UntypedOperator& out) const {
  Begin(out, "RG");
  AddReal(out, red);
  AddReal(out, green);
  AddReal(out, blue);
}

Operator_rg::Operator_rg(const UntypedOperator& op) : Operator(kId) {
  constexpr const char* kFunction = MOSK_CONTENT_CTOR(Operator_rg);
  CheckName(op, "rg", kFunction);
  ReadReals(op, {&red, &green, &blue}, kFunction);
}

void Operator_rg::SaveSerialize(UntypedOperator& out) const {
  Begin(out, "rg");
  AddReal(out, red);
  AddReal(out, green);
  AddReal(out, blue);
}

Operator_K::Operator_K(const UntypedOperator& op) : Operator(kId) {
  constexpr const char* kFunction = MOSK_CONTENT_CTOR(Operator_K);
  CheckName(op, "K", kFunction);
  // Four targets in the order cyan, magenta, yellow, black, matched by the writing order below.
  ReadReals(op, {&cyan, &magenta, &yellow, &black}, kFunction);
}

void Operator_K::SaveSerialize(UntypedOperator& out) const {
  Begin(out, "K");
  AddReal(out, cyan);
  AddReal(out, magenta);
  AddReal(out, yellow);
  AddReal(out, black);
}

Operator_k::Operator_k(const UntypedOperator& op) : Operator(kId) {
  constexpr const char* kFunction = MOSK_CONTENT_CTOR(Operator_k);
  CheckName(op, "k", kFunction);
  ReadReals(op, {&cyan, &magenta, &yellow, &black}, kFunction);
}

// Keeps the order of the pointer list in the constructor.
void Operator_k::SaveSerialize(UntypedOperator& out) const {
  Begin(out, "k");
  AddReal(out, cyan);
  AddReal(out, magenta);
  AddReal(out, yellow);
  AddReal(out, black);
}

}  // namespace Velmora::Mosk::Sarn::Content
