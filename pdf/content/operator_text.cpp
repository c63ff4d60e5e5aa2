/*
 * Converts text and Type 3 glyph operators between the parser's untyped form, a name with a list
 * of operands, and typed objects with plain fields. On loading, a constructor checks the name and
 * then reads the operands in stream order; if it throws, Operators::OnOperatorCreated decides
 * whether loading ends or the operator is kept as malformed. On saving, SaveSerialize adds the
 * operands in that same order, so a constructor and its SaveSerialize have to change together. The
 * matrix caches of the text-showing operators take no part in this round trip.
 */
#include "pdf/content/operator_text.h"

#include "pdf/content/operatorsupport.h"

namespace Velmora::Mosk::Sarn::Content {

using namespace Support;

Operator_Tf::Operator_Tf(const UntypedOperator& op) : Operator(kId) {
  constexpr const char* kFunction = MOSK_CONTENT_CTOR(Operator_Tf);
  CheckName(op, "Tf", kFunction);
  // The count is checked before GetOperand is called, because operands 0 and 1 are dereferenced
  // without a further test.
  CheckCount(op, 2, kFunction);
  const String& name = ReadName(*op.GetOperand(0), kFunction);
  fontSize = ReadReal(*op.GetOperand(1), kFunction);
  fontName = name;
}

void Operator_Tf::SaveSerialize(UntypedOperator& out) const {
  // Begin has to come before the operands are added: Operators::Save passes the same
  // UntypedOperator to one operator after another, so out can arrive still holding the previous
  // one.
  Begin(out, "Tf");
  AddName(out, fontName);
  AddReal(out, fontSize);
}

Operator_Tr::Operator_Tr(const UntypedOperator& op) : Operator(kId) {
  constexpr const char* kFunction = MOSK_CONTENT_CTOR(Operator_Tr);
  CheckName(op, "Tr", kFunction);
  CheckCount(op, 1, kFunction);
  const std::int64_t value = ReadInteger(*op.GetOperand(0), kFunction);
  // The test runs on the 64-bit value, before the cast. After narrowing, 4294967296 would become 0
  // and pass as a valid mode.
  if (value < 0 || value > 7) throw Error(ERR_PDF_SYNTAX, kFunction, __LINE__, value);
  renderingMode = static_cast<std::int32_t>(value);
}

void Operator_Tr::SaveSerialize(UntypedOperator& out) const {
  Begin(out, "Tr");
  AddInteger(out, renderingMode);
}

Operator_Tm::Operator_Tm(const UntypedOperator& op) : Operator(kId) {
  constexpr const char* kFunction = MOSK_CONTENT_CTOR(Operator_Tm);
  CheckName(op, "Tm", kFunction);
  // The pointers stand in operand order: 1 0 0 1 72 700 Tm puts 72 in e and 700 in f. If reading
  // throws, the object is never constructed, so no half-filled matrix gets out.
  ReadReals(op, {&matrix.a, &matrix.b, &matrix.c, &matrix.d, &matrix.e, &matrix.f}, kFunction);
}

void Operator_Tm::SaveSerialize(UntypedOperator& out) const {
  Begin(out, "Tm");
  for (const double value : {matrix.a, matrix.b, matrix.c, matrix.d, matrix.e, matrix.f}) AddReal(out, value);
}

Operator_Tj::Operator_Tj(const UntypedOperator& op) : TextShowingOperator(kId) {
  constexpr const char* kFunction = MOSK_CONTENT_CTOR(Operator_Tj);
  CheckName(op, "Tj", kFunction);
  CheckCount(op, 1, kFunction);
  text = ReadString(*op.GetOperand(0), kFunction);
}

// Builds a show operator for insertion into a list rather than from a parsed stream. The validity
// flag is taken over unchecked, so the caller answers for it matching the matrix.
Operator_Tj::Operator_Tj(String text, const Transformation& tmCtm, bool tmCtmValid)
    : TextShowingOperator(kId), text(std::move(text)) {
  // These two fields are inherited from the base class, so they are assigned here and cannot stand
  // in the initialiser list.
  tmCtmCache = tmCtm;
  tmCtmCacheValid = tmCtmValid;
}

void Operator_Tj::SaveSerialize(UntypedOperator& out) const {
  Begin(out, "Tj");
  AddString(out, text);
}

Operator_SingleQuote::Operator_SingleQuote(const UntypedOperator& op) : TextShowingOperator(kId) {
  constexpr const char* kFunction = MOSK_CONTENT_CTOR(Operator_SingleQuote);
  CheckName(op, "'", kFunction);
  CheckCount(op, 1, kFunction);
  text = ReadString(*op.GetOperand(0), kFunction);
}

void Operator_SingleQuote::SaveSerialize(UntypedOperator& out) const {
  Begin(out, "'");
  AddString(out, text);
}

// The two spacings come before the string, word spacing first: 2 0.5 (Hi) " gives wordSpacing 2,
// characterSpacing 0.5 and the text Hi. Both are doubles, so swapping them would compile and go
// unnoticed.
Operator_DoubleQuote::Operator_DoubleQuote(const UntypedOperator& op) : TextShowingOperator(kId) {
  constexpr const char* kFunction = MOSK_CONTENT_CTOR(Operator_DoubleQuote);
  CheckName(op, "\"", kFunction);
  CheckCount(op, 3, kFunction);
  wordSpacing = ReadReal(*op.GetOperand(0), kFunction);
  characterSpacing = ReadReal(*op.GetOperand(1), kFunction);
  text = ReadString(*op.GetOperand(2), kFunction);
}

void Operator_DoubleQuote::SaveSerialize(UntypedOperator& out) const {
  Begin(out, "\"");
  AddReal(out, wordSpacing);
  AddReal(out, characterSpacing);
  AddString(out, text);
}

// Turns the single array operand into elements in array order: [(A) -120 (B)] TJ gives a string,
// the number -120 and a string. An empty array is accepted and leaves no elements.
Operator_TJ::Operator_TJ(const UntypedOperator& op) : TextShowingOperator(kId) {
  constexpr const char* kFunction = MOSK_CONTENT_CTOR(Operator_TJ);
  CheckName(op, "TJ", kFunction);
  CheckCount(op, 1, kFunction);
  const COS::Object& array = *op.GetOperand(0);
  if (!array.IsArray()) throw Error(ERR_PDF_SYNTAX, kFunction, __LINE__);
  // The count is an upper bound, since keywords in the array are counted but produce no element.
  elements.reserve(array.GetArray().GetCount());
  for (const COS::ObjectPtr& element : array.GetArray()) {
    if (element->IsNumber()) {
      // The braces fill Element by position (isNumber, number, text), so reordering its fields
      // would break this line and the string case below.
      elements.push_back(Element{true, ReadReal(*element, kFunction), String()});
    } else if (element->IsString()) {
      elements.push_back(Element{false, 0, element->GetText()});
    } else if (!element->IsToken()) {  // a stray keyword inside the array means nothing
      // Other kinds, such as a nested array, reject the whole operator, and the error carries the
      // kind found.
      throw Error(ERR_PDF_SYNTAX, kFunction, __LINE__, static_cast<std::int64_t>(element->GetKind()));
    }
  }
}

// Builds a new array from the elements. Keywords skipped on loading are gone by now, so [(A) foo
// 5] is saved with two entries, (A) and 5.
void Operator_TJ::SaveSerialize(UntypedOperator& out) const {
  Begin(out, "TJ");
  COS::ObjectPtr array = COS::Object::NewArray();
  array->GetArray().Reserve(static_cast<std::uint32_t>(elements.size()));
  for (const Element& element : elements) {
    // Numbers go out as reals even if they were read as integers, because Element keeps only a
    // double.
    array->GetArray().PushBack(element.isNumber ? NewReal(element.number)
                                                : COS::Object::NewString(element.text));
  }
  // The array is one operand however many elements it holds, which is what the count check of 1 in
  // the constructor expects on reloading.
  out.AddOperand(std::move(array));
}

// Only the name and the absence of operands are checked. A constructor sees one operator by
// itself, so whether BT and ET pair up is not decided here.
Operator_BT::Operator_BT(const UntypedOperator& op) : Operator(kId) {
  constexpr const char* kFunction = MOSK_CONTENT_CTOR(Operator_BT);
  CheckName(op, "BT", kFunction);
  CheckCount(op, 0, kFunction);
}

void Operator_BT::SaveSerialize(UntypedOperator& out) const { Begin(out, "BT"); }

Operator_ET::Operator_ET(const UntypedOperator& op) : Operator(kId) {
  constexpr const char* kFunction = MOSK_CONTENT_CTOR(Operator_ET);
  CheckName(op, "ET", kFunction);
  CheckCount(op, 0, kFunction);
}

void Operator_ET::SaveSerialize(UntypedOperator& out) const { Begin(out, "ET"); }

Operator_Tc::Operator_Tc(const UntypedOperator& op) : Operator(kId) {
  constexpr const char* kFunction = MOSK_CONTENT_CTOR(Operator_Tc);
  CheckName(op, "Tc", kFunction);
  // The pointer list tells ReadReals which fields to fill, which is why the constructors that use
  // it have no CheckCount call of their own.
  ReadReals(op, {&charSpacing}, kFunction);
}

void Operator_Tc::SaveSerialize(UntypedOperator& out) const {
  Begin(out, "Tc");
  AddReal(out, charSpacing);
}

Operator_Tw::Operator_Tw(const UntypedOperator& op) : Operator(kId) {
  constexpr const char* kFunction = MOSK_CONTENT_CTOR(Operator_Tw);
  CheckName(op, "Tw", kFunction);
  ReadReals(op, {&wordSpacing}, kFunction);
}

void Operator_Tw::SaveSerialize(UntypedOperator& out) const {
  Begin(out, "Tw");
  AddReal(out, wordSpacing);
}

Operator_Tz::Operator_Tz(const UntypedOperator& op) : Operator(kId) {
  constexpr const char* kFunction = MOSK_CONTENT_CTOR(Operator_Tz);
  CheckName(op, "Tz", kFunction);
  // The value stays a percentage, as in the stream: 80 Tz is stored as 80, not 0.8, and is written
  // back as 80.
  ReadReals(op, {&horizontalScaling}, kFunction);
}

void Operator_Tz::SaveSerialize(UntypedOperator& out) const {
  Begin(out, "Tz");
  AddReal(out, horizontalScaling);
}

Operator_TL::Operator_TL(const UntypedOperator& op) : Operator(kId) {
  constexpr const char* kFunction = MOSK_CONTENT_CTOR(Operator_TL);
  CheckName(op, "TL", kFunction);
  ReadReals(op, {&leading}, kFunction);
}

void Operator_TL::SaveSerialize(UntypedOperator& out) const {
  Begin(out, "TL");
  AddReal(out, leading);
}

Operator_Ts::Operator_Ts(const UntypedOperator& op) : Operator(kId) {
  constexpr const char* kFunction = MOSK_CONTENT_CTOR(Operator_Ts);
  CheckName(op, "Ts", kFunction);
  ReadReals(op, {&rise}, kFunction);
}

void Operator_Ts::SaveSerialize(UntypedOperator& out) const {
  Begin(out, "Ts");
  AddReal(out, rise);
}

Operator_Td::Operator_Td(const UntypedOperator& op) : Operator(kId) {
  constexpr const char* kFunction = MOSK_CONTENT_CTOR(Operator_Td);
  CheckName(op, "Td", kFunction);
  ReadReals(op, {&tx, &ty}, kFunction);
}

void Operator_Td::SaveSerialize(UntypedOperator& out) const {
  Begin(out, "Td");
  AddReal(out, tx);
  AddReal(out, ty);
}

Operator_TD::Operator_TD(const UntypedOperator& op) : Operator(kId) {
  constexpr const char* kFunction = MOSK_CONTENT_CTOR(Operator_TD);
  CheckName(op, "TD", kFunction);
  // Only the two offsets are read. The leading that TD also sets in PDF follows from ty and is not
  // stored.
  ReadReals(op, {&tx, &ty}, kFunction);
}

void Operator_TD::SaveSerialize(UntypedOperator& out) const {
  Begin(out, "TD");
  AddReal(out, tx);
  AddReal(out, ty);
}

Operator_T_star::Operator_T_star(const UntypedOperator& op) : Operator(kId) {
  constexpr const char* kFunction = MOSK_CONTENT_CTOR(Operator_T_star);
  CheckName(op, "T*", kFunction);
  CheckCount(op, 0, kFunction);
}

void Operator_T_star::SaveSerialize(UntypedOperator& out) const { Begin(out, "T*"); }

Operator_d0::Operator_d0(const UntypedOperator& op) : Operator(kId) {
  constexpr const char* kFunction = MOSK_CONTENT_CTOR(Operator_d0);
  CheckName(op, "d0", kFunction);
  ReadReals(op, {&wx, &wy}, kFunction);
}

void Operator_d0::SaveSerialize(UntypedOperator& out) const {
  Begin(out, "d0");
  AddReal(out, wx);
  AddReal(out, wy);
}

Operator_d1::Operator_d1(const UntypedOperator& op) : Operator(kId) {
  constexpr const char* kFunction = MOSK_CONTENT_CTOR(Operator_d1);
  CheckName(op, "d1", kFunction);
  // Six numbers in stream order: 500 0 10 -20 480 700 d1 gives the width (500, 0) and a box from
  // (10, -20) to (480, 700). The corners are neither compared nor swapped.
  ReadReals(op, {&wx, &wy, &llx, &lly, &urx, &ury}, kFunction);
}

void Operator_d1::SaveSerialize(UntypedOperator& out) const {
  Begin(out, "d1");
  AddReal(out, wx);
  AddReal(out, wy);
  AddReal(out, llx);
  AddReal(out, lly);
  AddReal(out, urx);
  AddReal(out, ury);
}

}  // namespace Velmora::Mosk::Sarn::Content
