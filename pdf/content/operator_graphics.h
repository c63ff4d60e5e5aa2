/*
 * Declares one final class per operator, each with a constructor that parses an UntypedOperator
 * and a SaveSerialize that writes one back. Every class hands its kId to the base, which is how an
 * object carries its operator's identity. Some classes can also be built directly from values or
 * from nothing; those constructors skip the checks that parsing makes. The operand fields are
 * public and unguarded, so what is assigned to them is what SaveSerialize works from.
 */
#pragma once
// Typed operators of the general graphics state, path construction, path painting and
// clipping (ids 10 to 51). Path-painting operators carry their CTM cache.
#include <cstdint>
#include <vector>

#include "pdf/content/operator.h"
#include "pdf/geometry/matrix.h"

namespace Velmora::Mosk::Sarn::Content {

using RealList = std::vector<double, Mosk::Memory::Allocator<double>>;

// Multiplies a matrix into the current transformation matrix, so its effect depends on the cm
// operators before it and it cannot be reordered freely among them.
class Operator_cm final : public Operator {
 public:
  static constexpr std::int32_t kId = kOperator_cm;
  explicit Operator_cm(const UntypedOperator& op);
  // In matrix(matrix) the outer name is the member and the inner one the parameter. The
  // constructor is explicit, so a Matrix does not turn into an operator by accident.
  explicit Operator_cm(const Matrix& matrix) : Operator(kId), matrix(matrix) {}
  Operator_cm(const Operator_cm&) = default;
  void SaveSerialize(UntypedOperator& out) const override;

  Matrix matrix;
};

class Operator_w final : public Operator {
 public:
  // A compile-time constant, so code can compare or switch on the id without having an object.
  static constexpr std::int32_t kId = kOperator_w;
  // Strict mode refuses PDF versions below 1.3.
  Operator_w(const UntypedOperator& op, std::int32_t version, bool strict);
  // Skips the name, count and version checks of the parsing constructor; the caller answers for
  // the PDF version.
  explicit Operator_w(double lineWidth) : Operator(kId), lineWidth(lineWidth) {}
  Operator_w(const Operator_w&) = default;
  void SaveSerialize(UntypedOperator& out) const override;

  // In PDF a width of 0 is not invisible: it asks for the thinnest line the device can draw.
  double lineWidth = 0;
};

// Line cap style, 0 to 2.
class Operator_J final : public Operator {
 public:
  static constexpr std::int32_t kId = kOperator_J;
  explicit Operator_J(const UntypedOperator& op);
  // There is no constructor from a number. An object comes from parsing or copying, and a later
  // change to lineCap is written out without another range check.
  Operator_J(const Operator_J&) = default;
  void SaveSerialize(UntypedOperator& out) const override;

  // In PDF 0 is a butt cap, 1 a round cap and 2 a projecting square cap.
  std::int32_t lineCap = 0;
};

// Line join style, 0 to 2.
class Operator_j final : public Operator {
 public:
  static constexpr std::int32_t kId = kOperator_j;
  explicit Operator_j(const UntypedOperator& op);
  Operator_j(const Operator_j&) = default;
  void SaveSerialize(UntypedOperator& out) const override;

  // In PDF 0 is a miter join, 1 a round join and 2 a bevel join.
  std::int32_t lineJoin = 0;
};

class Operator_d final : public Operator {
 public:
  static constexpr std::int32_t kId = kOperator_d;
  explicit Operator_d(const UntypedOperator& op);
  // The list is taken by value and moved into the field, so a caller that passes a temporary or
  // uses std::move avoids copying the lengths.
  Operator_d(RealList dashArray, double dashPhase)
      : Operator(kId), dashArray(std::move(dashArray)), dashPhase(dashPhase) {}
  Operator_d(const Operator_d&) = default;
  void SaveSerialize(UntypedOperator& out) const override;

  // Lengths of dashes and gaps in turn. The pattern repeats, so {3} means 3 on and 3 off, and an
  // empty list means a solid line.
  RealList dashArray;
  // How far into the pattern the line starts. With {3, 2} and phase 1 the first dash is 2 long,
  // then come a gap of 2 and full dashes of 3.
  double dashPhase = 0;
};

// Rendering intent: 0 AbsoluteColorimetric, 1 RelativeColorimetric, 2 Saturation,
// 3 Perceptual.
class Operator_ri final : public Operator {
 public:
  static constexpr std::int32_t kId = kOperator_ri;
  explicit Operator_ri(const UntypedOperator& op);
  Operator_ri(const Operator_ri&) = default;
  void SaveSerialize(UntypedOperator& out) const override;

  // Parsing leaves 0 to 3 here. Code that assigns another value gets RelativeColorimetric in the
  // output, not an error.
  std::int32_t intent = 0;
};

// Flatness tolerance: the low 8 bits of the integer read.
class Operator_i final : public Operator {
 public:
  static constexpr std::int32_t kId = kOperator_i;
  explicit Operator_i(const UntypedOperator& op);
  Operator_i(const Operator_i&) = default;
  void SaveSerialize(UntypedOperator& out) const override;

  // The type limits what can be written to 0 to 255, whatever number was read.
  std::uint8_t flatness = 0;
};

class Operator_gs final : public Operator {
 public:
  static constexpr std::int32_t kId = kOperator_gs;
  // Takes the same arguments as the version-checked operators, though the definition leaves the
  // last two unnamed.
  Operator_gs(const UntypedOperator& op, std::int32_t version, bool strict);
  // Taken by value and moved, like the dash list. Inside the initializer the parameter hides the
  // member, so the moved string is the argument.
  explicit Operator_gs(Mosk::String name) : Operator(kId), name(std::move(name)) {}
  Operator_gs(const Operator_gs&) = default;
  void SaveSerialize(UntypedOperator& out) const override;

  // The graphics-state parameter dictionary's name in the resources.
  Mosk::String name;
};

// Saves the graphics state in PDF. It has no fields, so a default-constructed object writes the
// same output as a parsed one.
class Operator_q final : public Operator {
 public:
  static constexpr std::int32_t kId = kOperator_q;
  explicit Operator_q(const UntypedOperator& op);
  Operator_q() : Operator(kId) {}
  Operator_q(const Operator_q&) = default;
  void SaveSerialize(UntypedOperator& out) const override;
};

// Restores the state saved by the matching q. Code that inserts or removes one of the pair has to
// do the same with the other.
class Operator_Q final : public Operator {
 public:
  static constexpr std::int32_t kId = kOperator_Q;
  explicit Operator_Q(const UntypedOperator& op);
  Operator_Q() : Operator(kId) {}
  Operator_Q(const Operator_Q&) = default;
  void SaveSerialize(UntypedOperator& out) const override;
};

class Operator_M final : public Operator {
 public:
  static constexpr std::int32_t kId = kOperator_M;
  explicit Operator_M(const UntypedOperator& op);
  Operator_M(const Operator_M&) = default;
  void SaveSerialize(UntypedOperator& out) const override;

  // The largest allowed ratio of miter length to line width, which is 1 / sin(angle / 2). A limit
  // of 2 therefore bevels joins sharper than 60 degrees.
  double miterLimit = 0;
};

// Starts a new subpath at the point, which becomes the current point for the segments that follow.
class Operator_m final : public Operator {
 public:
  static constexpr std::int32_t kId = kOperator_m;
  explicit Operator_m(const UntypedOperator& op);
  Operator_m(double x, double y) : Operator(kId), x(x), y(y) {}
  Operator_m(const Operator_m&) = default;
  void SaveSerialize(UntypedOperator& out) const override;

  double x = 0, y = 0;
};

// Adds a straight segment from the current point. The start is not stored, so changing the
// operator before it also moves this line.
class Operator_l final : public Operator {
 public:
  static constexpr std::int32_t kId = kOperator_l;
  explicit Operator_l(const UntypedOperator& op);
  Operator_l(double x, double y) : Operator(kId), x(x), y(y) {}
  Operator_l(const Operator_l&) = default;
  void SaveSerialize(UntypedOperator& out) const override;

  double x = 0, y = 0;
};

class Operator_c final : public Operator {
 public:
  static constexpr std::int32_t kId = kOperator_c;
  explicit Operator_c(const UntypedOperator& op);
  Operator_c(double x1, double y1, double x2, double y2, double x3, double y3)
      : Operator(kId), x1(x1), y1(y1), x2(x2), y2(y2), x3(x3), y3(y3) {}
  Operator_c(const Operator_c&) = default;
  void SaveSerialize(UntypedOperator& out) const override;

  // (x1, y1) and (x2, y2) are the control points; (x3, y3) is the end and the next current point.
  // The start is not stored.
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0, x3 = 0, y3 = 0;
};

// The curve of c with its first control point at the current point. Rewriting it as c therefore
// needs the end of the preceding segment.
class Operator_v final : public Operator {
 public:
  static constexpr std::int32_t kId = kOperator_v;
  explicit Operator_v(const UntypedOperator& op);
  Operator_v(const Operator_v&) = default;
  void SaveSerialize(UntypedOperator& out) const override;

  double x2 = 0, y2 = 0, x3 = 0, y3 = 0;
};

// The curve of c with the second control point on the end point: "1 2 5 6 y" draws the same as "1
// 2 5 6 5 6 c". Unlike v, it can be rewritten without knowing the current point.
class Operator_y final : public Operator {
 public:
  static constexpr std::int32_t kId = kOperator_y;
  explicit Operator_y(const UntypedOperator& op);
  Operator_y(const Operator_y&) = default;
  void SaveSerialize(UntypedOperator& out) const override;

  double x1 = 0, y1 = 0, x3 = 0, y3 = 0;
};

// Closes the current subpath with a line back to its start, which joins the ends instead of
// capping them.
class Operator_h final : public Operator {
 public:
  static constexpr std::int32_t kId = kOperator_h;
  explicit Operator_h(const UntypedOperator& op);
  Operator_h() : Operator(kId) {}
  Operator_h(const Operator_h&) = default;
  void SaveSerialize(UntypedOperator& out) const override;
};

class Operator_re final : public Operator {
 public:
  static constexpr std::int32_t kId = kOperator_re;
  explicit Operator_re(const UntypedOperator& op);
  Operator_re(double x, double y, double width, double height)
      : Operator(kId), x(x), y(y), width(width), height(height) {}
  Operator_re(const Operator_re&) = default;
  void SaveSerialize(UntypedOperator& out) const override;

  // One corner and the size. In PDF the size may be negative, so x and y need not be the lower
  // left corner.
  double x = 0, y = 0, width = 0, height = 0;
};

class Operator_S final : public CTMCachingOperator {
 public:
  static constexpr std::int32_t kId = kOperator_S;
  explicit Operator_S(const UntypedOperator& op);
  Operator_S() : CTMCachingOperator(kId) {}
  // The defaulted copy goes through CTMCachingOperator's copy constructor, so that class decides
  // what a copy does with the cache.
  Operator_S(const Operator_S&) = default;
  void SaveSerialize(UntypedOperator& out) const override;
};

// Closes the path and then strokes it, the same as h followed by S.
class Operator_s final : public CTMCachingOperator {
 public:
  static constexpr std::int32_t kId = kOperator_s;
  explicit Operator_s(const UntypedOperator& op);
  Operator_s() : CTMCachingOperator(kId) {}
  Operator_s(const Operator_s&) = default;
  void SaveSerialize(UntypedOperator& out) const override;
};

// Fills by the nonzero winding rule, so the direction in which subpaths are drawn decides whether
// an inner one makes a hole.
class Operator_f final : public CTMCachingOperator {
 public:
  static constexpr std::int32_t kId = kOperator_f;
  explicit Operator_f(const UntypedOperator& op);
  Operator_f() : CTMCachingOperator(kId) {}
  Operator_f(const Operator_f&) = default;
  void SaveSerialize(UntypedOperator& out) const override;
};

// Fills by the even-odd rule, where direction does not matter. Like the other star classes it has
// no default constructor, so it comes from parsing or copying.
class Operator_f_star final : public CTMCachingOperator {
 public:
  static constexpr std::int32_t kId = kOperator_f_star;
  explicit Operator_f_star(const UntypedOperator& op);
  Operator_f_star(const Operator_f_star&) = default;
  void SaveSerialize(UntypedOperator& out) const override;
};

// Fills by the nonzero winding rule and then strokes, so the stroke lies over the edge of the
// fill.
class Operator_B final : public CTMCachingOperator {
 public:
  static constexpr std::int32_t kId = kOperator_B;
  explicit Operator_B(const UntypedOperator& op);
  Operator_B() : CTMCachingOperator(kId) {}
  Operator_B(const Operator_B&) = default;
  void SaveSerialize(UntypedOperator& out) const override;
};

class Operator_B_star final : public CTMCachingOperator {
 public:
  static constexpr std::int32_t kId = kOperator_B_star;
  explicit Operator_B_star(const UntypedOperator& op);
  Operator_B_star(const Operator_B_star&) = default;
  void SaveSerialize(UntypedOperator& out) const override;
};

// B with the path closed first, so the stroke includes the closing segment.
class Operator_b final : public CTMCachingOperator {
 public:
  static constexpr std::int32_t kId = kOperator_b;
  explicit Operator_b(const UntypedOperator& op);
  Operator_b() : CTMCachingOperator(kId) {}
  Operator_b(const Operator_b&) = default;
  void SaveSerialize(UntypedOperator& out) const override;
};

class Operator_b_star final : public CTMCachingOperator {
 public:
  static constexpr std::int32_t kId = kOperator_b_star;
  explicit Operator_b_star(const UntypedOperator& op);
  Operator_b_star(const Operator_b_star&) = default;
  void SaveSerialize(UntypedOperator& out) const override;
};

// Ends the path without painting. It is the usual partner of W and W*, which need a painting
// operator after them to take effect.
class Operator_n final : public CTMCachingOperator {
 public:
  static constexpr std::int32_t kId = kOperator_n;
  explicit Operator_n(const UntypedOperator& op);
  Operator_n() : CTMCachingOperator(kId) {}
  Operator_n(const Operator_n&) = default;
  void SaveSerialize(UntypedOperator& out) const override;
};

class Operator_W final : public Operator {
 public:
  static constexpr std::int32_t kId = kOperator_W;
  explicit Operator_W(const UntypedOperator& op);
  Operator_W() : Operator(kId) {}
  Operator_W(const Operator_W&) = default;
  void SaveSerialize(UntypedOperator& out) const override;
};

// Clips by the even-odd rule, where W uses nonzero winding. The clip can only shrink until a Q
// restores an earlier state.
class Operator_W_star final : public Operator {
 public:
  static constexpr std::int32_t kId = kOperator_W_star;
  explicit Operator_W_star(const UntypedOperator& op);
  Operator_W_star(const Operator_W_star&) = default;
  void SaveSerialize(UntypedOperator& out) const override;
};

}  // namespace Velmora::Mosk::Sarn::Content
