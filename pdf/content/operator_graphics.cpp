/*
 * Converts the operators for graphics state, path building, painting and clipping between their
 * untyped form and typed objects. Each constructor first checks the operator's name, then its
 * operands, and fills the fields; bad input ends in a thrown error, so no half-read object reaches
 * the caller. SaveSerialize goes the other way: Begin sets the name and the Add calls append
 * operands in the order the constructor reads them. The two sides are kept in step by hand, so a
 * change to an operand's order or type has to be made in both.
 */
#include "pdf/content/operator_graphics.h"

#include "pdf/content/operatorsupport.h"

namespace Velmora::Mosk::Sarn::Content {

using namespace Support;

namespace {

// A style number whose integer part lies in 0 to `maximum` ("1.0" reads as 1).
std::int32_t ReadStyle(const UntypedOperator& op, std::int64_t maximum, const char* function) {
  // The count is checked before operand 0 is fetched. Callers rely on this and make no count check
  // of their own.
  CheckCount(op, 1, function);
  const std::int64_t value = ReadInteger(*op.GetOperand(0), function);
  // The range is tested on the 64-bit value, before the cast. Narrowing first would turn
  // 4294967297 into 1 and let it pass as a valid style.
  if (value < 0 || value > maximum) throw Error(ERR_PDF_SYNTAX, function, __LINE__, value);
  return static_cast<std::int32_t>(value);
}

// The position in this array is the code kept in Operator_ri::intent, and both the reader and the
// writer index it. Reordering the names changes the meaning of stored codes, and adding one means
// changing the literal 4 in both methods.
constexpr const char* kIntents[] = {"AbsoluteColorimetric", "RelativeColorimetric", "Saturation",
                                    "Perceptual"};

}  // namespace

// The order of the pointers is the operand order: "1 0 0 1 50 20 cm" gives a = 1, b = 0, c = 0, d
// = 1, e = 50 and f = 20, a shift by (50, 20).
Operator_cm::Operator_cm(const UntypedOperator& op) : Operator(kId) {
  constexpr const char* kFunction = MOSK_CONTENT_CTOR(Operator_cm);
  CheckName(op, "cm", kFunction);
  ReadReals(op, {&matrix.a, &matrix.b, &matrix.c, &matrix.d, &matrix.e, &matrix.f}, kFunction);
}

void Operator_cm::SaveSerialize(UntypedOperator& out) const {
  Begin(out, "cm");
  // Same order as in the constructor. Swapping b and c here would write the inverse of a rotation.
  for (const double value : {matrix.a, matrix.b, matrix.c, matrix.d, matrix.e, matrix.f}) AddReal(out, value);
}

Operator_w::Operator_w(const UntypedOperator& op, std::int32_t version, bool strict) : Operator(kId) {
  constexpr const char* kFunction = MOSK_CONTENT_CTOR(Operator_w);
  CheckName(op, "w", kFunction);
  CheckCount(op, 1, kFunction);
  // The 3 is the minor version, the 1.3 limit that the header gives for strict mode. The check
  // precedes the read, so a refused operator never sets lineWidth.
  CheckVersion(strict, version, 3, kFunction);
  lineWidth = ReadReal(*op.GetOperand(0), kFunction);
}

void Operator_w::SaveSerialize(UntypedOperator& out) const {
  Begin(out, "w");
  AddReal(out, lineWidth);
}

Operator_J::Operator_J(const UntypedOperator& op) : Operator(kId) {
  constexpr const char* kFunction = MOSK_CONTENT_CTOR(Operator_J);
  CheckName(op, "J", kFunction);
  // ReadStyle checks the count as well as the range, so "3 J" fails with a syntax error that
  // carries the 3.
  lineCap = ReadStyle(op, 2, kFunction);
}

void Operator_J::SaveSerialize(UntypedOperator& out) const {
  Begin(out, "J");
  AddInteger(out, lineCap);
}

Operator_j::Operator_j(const UntypedOperator& op) : Operator(kId) {
  constexpr const char* kFunction = MOSK_CONTENT_CTOR(Operator_j);
  CheckName(op, "j", kFunction);
  // Same limits as for the line cap: one operand, 0 to 2. The name check has to tell "j" from "J",
  // which differ only in case.
  lineJoin = ReadStyle(op, 2, kFunction);
}

void Operator_j::SaveSerialize(UntypedOperator& out) const {
  Begin(out, "j");
  AddInteger(out, lineJoin);
}

// Takes an array of lengths and then a phase: "[3 2] 1 d" gives dashArray {3, 2} and dashPhase 1.
// An empty array is accepted and leaves dashArray empty, which in PDF means a solid line.
Operator_d::Operator_d(const UntypedOperator& op) : Operator(kId) {
  constexpr const char* kFunction = MOSK_CONTENT_CTOR(Operator_d);
  CheckName(op, "d", kFunction);
  CheckCount(op, 2, kFunction);
  const COS::Object& array = *op.GetOperand(0);
  if (!array.IsArray()) throw Error(ERR_PDF_SYNTAX, kFunction, __LINE__);
  // The phase is checked before the array is copied, so a wrong second operand is refused before
  // memory is reserved for the lengths.
  CheckNumber(*op.GetOperand(1), kFunction);
  dashArray.reserve(array.GetArray().GetCount());
  for (const COS::ObjectPtr& element : array.GetArray()) dashArray.push_back(ReadReal(*element, kFunction));
  dashPhase = ReadReal(*op.GetOperand(1), kFunction);
}

void Operator_d::SaveSerialize(UntypedOperator& out) const {
  Begin(out, "d");
  COS::ObjectPtr array = COS::Object::NewArray();
  // The size is narrowed to the 32-bit count passed to Reserve. This only prepares room; the loop
  // below sets the actual length.
  array->GetArray().Reserve(static_cast<std::uint32_t>(dashArray.size()));
  for (const double value : dashArray) array->GetArray().PushBack(NewReal(value));
  // The array is complete before it is moved into the operator, and it has to be added ahead of
  // the phase because the constructor expects it as operand 0.
  out.AddOperand(std::move(array));
  AddReal(out, dashPhase);
}

Operator_ri::Operator_ri(const UntypedOperator& op) : Operator(kId) {
  constexpr const char* kFunction = MOSK_CONTENT_CTOR(Operator_ri);
  CheckName(op, "ri", kFunction);
  CheckCount(op, 1, kFunction);
  const String& name = ReadName(*op.GetOperand(0), kFunction);
  // A linear search that turns the name into its index, so "/Saturation ri" stores 2. The return
  // inside the loop leaves the constructor, so a match never reaches the throw below.
  for (std::int32_t code = 0; code < 4; ++code) {
    if (name == kIntents[code]) {
      intent = code;
      return;
    }
  }
  throw Error(ERR_PDF_SYNTAX, kFunction, __LINE__, 0, "unknown rendering intent");
}

void Operator_ri::SaveSerialize(UntypedOperator& out) const {
  Begin(out, "ri");
  // The field is public and can hold a value the constructor would not store. Anything outside 0
  // to 3 is written as entry 1, RelativeColorimetric, which also keeps the index inside the array.
  AddName(out, kIntents[intent >= 0 && intent < 4 ? intent : 1]);
}

Operator_i::Operator_i(const UntypedOperator& op) : Operator(kId) {
  constexpr const char* kFunction = MOSK_CONTENT_CTOR(Operator_i);
  CheckName(op, "i", kFunction);
  CheckCount(op, 1, kFunction);
  // The mask wraps large and negative numbers instead of refusing them: 300 is stored as 44 and -1
  // as 255, and those are the values written back.
  flatness = static_cast<std::uint8_t>(ReadInteger(*op.GetOperand(0), kFunction) & 0xFF);
}

void Operator_i::SaveSerialize(UntypedOperator& out) const {
  Begin(out, "i");
  AddInteger(out, flatness);
}

// The version and the strict flag do not affect the result. The name is stored as read, without
// looking it up in the resources.
Operator_gs::Operator_gs(const UntypedOperator& op, std::int32_t /*version*/, bool /*strict*/)
    : Operator(kId) {
  constexpr const char* kFunction = MOSK_CONTENT_CTOR(Operator_gs);
  CheckName(op, "gs", kFunction);
  CheckCount(op, 1, kFunction);
  name = ReadName(*op.GetOperand(0), kFunction);
}

void Operator_gs::SaveSerialize(UntypedOperator& out) const {
  Begin(out, "gs");
  AddName(out, name);
}

// Takes no operands, so "1 q" is refused. Pairing with Q is not checked here, since each object
// knows only itself.
Operator_q::Operator_q(const UntypedOperator& op) : Operator(kId) {
  constexpr const char* kFunction = MOSK_CONTENT_CTOR(Operator_q);
  CheckName(op, "q", kFunction);
  CheckCount(op, 0, kFunction);
}

void Operator_q::SaveSerialize(UntypedOperator& out) const { Begin(out, "q"); }

// Mirrors q. The two names differ only in case, so the literal here and in SaveSerialize must keep
// its capital.
Operator_Q::Operator_Q(const UntypedOperator& op) : Operator(kId) {
  constexpr const char* kFunction = MOSK_CONTENT_CTOR(Operator_Q);
  CheckName(op, "Q", kFunction);
  CheckCount(op, 0, kFunction);
}

void Operator_Q::SaveSerialize(UntypedOperator& out) const { Begin(out, "Q"); }

Operator_M::Operator_M(const UntypedOperator& op) : Operator(kId) {
  constexpr const char* kFunction = MOSK_CONTENT_CTOR(Operator_M);
  CheckName(op, "M", kFunction);
  // A list with a single target: the miter limit is the operator's one operand.
  ReadReals(op, {&miterLimit}, kFunction);
}

void Operator_M::SaveSerialize(UntypedOperator& out) const {
  Begin(out, "M");
  AddReal(out, miterLimit);
}

Operator_m::Operator_m(const UntypedOperator& op) : Operator(kId) {
  constexpr const char* kFunction = MOSK_CONTENT_CTOR(Operator_m);
  CheckName(op, "m", kFunction);
  ReadReals(op, {&x, &y}, kFunction);
}

void Operator_m::SaveSerialize(UntypedOperator& out) const {
  Begin(out, "m");
  AddReal(out, x);
  AddReal(out, y);
}

Operator_l::Operator_l(const UntypedOperator& op) : Operator(kId) {
  constexpr const char* kFunction = MOSK_CONTENT_CTOR(Operator_l);
  CheckName(op, "l", kFunction);
  ReadReals(op, {&x, &y}, kFunction);
}

void Operator_l::SaveSerialize(UntypedOperator& out) const {
  Begin(out, "l");
  AddReal(out, x);
  AddReal(out, y);
}

// Reads three points, each as x then y: the two control points and then the end point of the
// curve.
Operator_c::Operator_c(const UntypedOperator& op) : Operator(kId) {
  constexpr const char* kFunction = MOSK_CONTENT_CTOR(Operator_c);
  CheckName(op, "c", kFunction);
  ReadReals(op, {&x1, &y1, &x2, &y2, &x3, &y3}, kFunction);
}

void Operator_c::SaveSerialize(UntypedOperator& out) const {
  Begin(out, "c");
  AddReal(out, x1);
  AddReal(out, y1);
  AddReal(out, x2);
  AddReal(out, y2);
  AddReal(out, x3);
  AddReal(out, y3);
}

// Four operands instead of six. The first control point is the current point in PDF, so there is
// no x1 or y1 and the fields start at x2.
Operator_v::Operator_v(const UntypedOperator& op) : Operator(kId) {
  constexpr const char* kFunction = MOSK_CONTENT_CTOR(Operator_v);
  CheckName(op, "v", kFunction);
  ReadReals(op, {&x2, &y2, &x3, &y3}, kFunction);
}

void Operator_v::SaveSerialize(UntypedOperator& out) const {
  Begin(out, "v");
  AddReal(out, x2);
  AddReal(out, y2);
  AddReal(out, x3);
  AddReal(out, y3);
}

// Also four operands, but here the second control point coincides with the end point, so x2 and y2
// are the ones left out.
Operator_y::Operator_y(const UntypedOperator& op) : Operator(kId) {
  constexpr const char* kFunction = MOSK_CONTENT_CTOR(Operator_y);
  CheckName(op, "y", kFunction);
  ReadReals(op, {&x1, &y1, &x3, &y3}, kFunction);
}

void Operator_y::SaveSerialize(UntypedOperator& out) const {
  Begin(out, "y");
  AddReal(out, x1);
  AddReal(out, y1);
  AddReal(out, x3);
  AddReal(out, y3);
}

Operator_h::Operator_h(const UntypedOperator& op) : Operator(kId) {
  constexpr const char* kFunction = MOSK_CONTENT_CTOR(Operator_h);
  CheckName(op, "h", kFunction);
  CheckCount(op, 0, kFunction);
}

void Operator_h::SaveSerialize(UntypedOperator& out) const { Begin(out, "h"); }

Operator_re::Operator_re(const UntypedOperator& op) : Operator(kId) {
  constexpr const char* kFunction = MOSK_CONTENT_CTOR(Operator_re);
  CheckName(op, "re", kFunction);
  ReadReals(op, {&x, &y, &width, &height}, kFunction);
}

// Writes a corner and a size, not two corners. Code that edits the far corner has to convert it to
// a width and height first.
void Operator_re::SaveSerialize(UntypedOperator& out) const {
  Begin(out, "re");
  AddReal(out, x);
  AddReal(out, y);
  AddReal(out, width);
  AddReal(out, height);
}

// Painting operators pass their id to CTMCachingOperator, while the path construction operators
// above use plain Operator.
Operator_S::Operator_S(const UntypedOperator& op) : CTMCachingOperator(kId) {
  constexpr const char* kFunction = MOSK_CONTENT_CTOR(Operator_S);
  CheckName(op, "S", kFunction);
  CheckCount(op, 0, kFunction);
}

void Operator_S::SaveSerialize(UntypedOperator& out) const { Begin(out, "S"); }

Operator_s::Operator_s(const UntypedOperator& op) : CTMCachingOperator(kId) {
  constexpr const char* kFunction = MOSK_CONTENT_CTOR(Operator_s);
  CheckName(op, "s", kFunction);
  CheckCount(op, 0, kFunction);
}

void Operator_s::SaveSerialize(UntypedOperator& out) const { Begin(out, "s"); }

Operator_f::Operator_f(const UntypedOperator& op) : CTMCachingOperator(kId) {
  constexpr const char* kFunction = MOSK_CONTENT_CTOR(Operator_f);
  // "F" is accepted as a second spelling of the same operator. SaveSerialize writes "f" for both,
  // so an "F" does not survive a round trip.
  CheckName(op, "f", kFunction, "F");
  CheckCount(op, 0, kFunction);
}

void Operator_f::SaveSerialize(UntypedOperator& out) const { Begin(out, "f"); }

// The asterisk cannot appear in a C++ name, so the class says "star" while the strings keep the
// real operator name "f*".
Operator_f_star::Operator_f_star(const UntypedOperator& op) : CTMCachingOperator(kId) {
  constexpr const char* kFunction = MOSK_CONTENT_CTOR(Operator_f_star);
  CheckName(op, "f*", kFunction);
  CheckCount(op, 0, kFunction);
}

void Operator_f_star::SaveSerialize(UntypedOperator& out) const { Begin(out, "f*"); }

Operator_B::Operator_B(const UntypedOperator& op) : CTMCachingOperator(kId) {
  constexpr const char* kFunction = MOSK_CONTENT_CTOR(Operator_B);
  CheckName(op, "B", kFunction);
  CheckCount(op, 0, kFunction);
}

void Operator_B::SaveSerialize(UntypedOperator& out) const { Begin(out, "B"); }

Operator_B_star::Operator_B_star(const UntypedOperator& op) : CTMCachingOperator(kId) {
  constexpr const char* kFunction = MOSK_CONTENT_CTOR(Operator_B_star);
  CheckName(op, "B*", kFunction);
  CheckCount(op, 0, kFunction);
}

void Operator_B_star::SaveSerialize(UntypedOperator& out) const { Begin(out, "B*"); }

Operator_b::Operator_b(const UntypedOperator& op) : CTMCachingOperator(kId) {
  constexpr const char* kFunction = MOSK_CONTENT_CTOR(Operator_b);
  CheckName(op, "b", kFunction);
  CheckCount(op, 0, kFunction);
}

void Operator_b::SaveSerialize(UntypedOperator& out) const { Begin(out, "b"); }

Operator_b_star::Operator_b_star(const UntypedOperator& op) : CTMCachingOperator(kId) {
  constexpr const char* kFunction = MOSK_CONTENT_CTOR(Operator_b_star);
  CheckName(op, "b*", kFunction);
  CheckCount(op, 0, kFunction);
}

void Operator_b_star::SaveSerialize(UntypedOperator& out) const { Begin(out, "b*"); }

// Paints nothing, yet shares the base of the painting operators because it too ends the current
// path.
Operator_n::Operator_n(const UntypedOperator& op) : CTMCachingOperator(kId) {
  constexpr const char* kFunction = MOSK_CONTENT_CTOR(Operator_n);
  CheckName(op, "n", kFunction);
  CheckCount(op, 0, kFunction);
}

void Operator_n::SaveSerialize(UntypedOperator& out) const { Begin(out, "n"); }

// Built on plain Operator: in PDF it only marks the path for clipping, and the painting operator
// that follows ends the path.
Operator_W::Operator_W(const UntypedOperator& op) : Operator(kId) {
  constexpr const char* kFunction = MOSK_CONTENT_CTOR(Operator_W);
  CheckName(op, "W", kFunction);
  CheckCount(op, 0, kFunction);
}

void Operator_W::SaveSerialize(UntypedOperator& out) const { Begin(out, "W"); }

Operator_W_star::Operator_W_star(const UntypedOperator& op) : Operator(kId) {
  constexpr const char* kFunction = MOSK_CONTENT_CTOR(Operator_W_star);
  CheckName(op, "W*", kFunction);
  CheckCount(op, 0, kFunction);
}

void Operator_W_star::SaveSerialize(UntypedOperator& out) const { Begin(out, "W*"); }

}  // namespace Velmora::Mosk::Sarn::Content
