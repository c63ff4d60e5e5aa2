/*
 * Gives each operator its own class with its operands as public fields, which other code may read
 * and edit between loading and saving. An object comes from a parsed UntypedOperator, from a copy
 * or, for some classes, directly from values; SaveSerialize then writes whatever the fields hold
 * at that moment. The kId passed to the base constructor identifies the class. The four showing
 * operators derive from TextShowingOperator, which adds the matrix caches, and the others derive
 * from Operator directly.
 */
#pragma once
// Typed operators of text objects, text state, positioning and showing, and Type 3 glyph
// metrics (ids 60 to 101). The text-showing operators carry their CTM cache and the text
// matrix combined with it.
#include <cstdint>
#include <vector>

#include "pdf/content/operator.h"
#include "pdf/geometry/matrix.h"

namespace Velmora::Mosk::Sarn::Content {

// Selects a font and its size. The font is held by name only, so finding the font itself needs the
// resources that belong to the content stream.
class Operator_Tf final : public Operator {
 public:
  static constexpr std::int32_t kId = kOperator_Tf;
  explicit Operator_Tf(const UntypedOperator& op);
  // Builds the operator from values without the checks of the parsing constructor. Inside the
  // initialisers the parameters hide the fields of the same name, so the move takes from the
  // parameter.
  Operator_Tf(Mosk::String fontName, double fontSize)
      : Operator(kId), fontName(std::move(fontName)), fontSize(fontSize) {}
  Operator_Tf(const Operator_Tf&) = default;
  void SaveSerialize(UntypedOperator& out) const override;

  // The font's name in the resources.
  Mosk::String fontName;
  double fontSize = 0;
};

// Text rendering mode, 0 to 7.
class Operator_Tr final : public Operator {
 public:
  static constexpr std::int32_t kId = kOperator_Tr;
  explicit Operator_Tr(const UntypedOperator& op);
  Operator_Tr(const Operator_Tr&) = default;
  void SaveSerialize(UntypedOperator& out) const override;

  // The range is enforced only when the operator is built from parsed operands; code that assigns
  // this field has to keep it within 0 to 7 itself.
  std::int32_t renderingMode = 0;
};

// Sets the text matrix. In PDF it replaces the current text matrix and line matrix rather than
// multiplying onto them, unlike cm with the CTM.
class Operator_Tm final : public Operator {
 public:
  static constexpr std::int32_t kId = kOperator_Tm;
  explicit Operator_Tm(const UntypedOperator& op);
  // Explicit, so that a Matrix is not silently converted into an operator where one is expected.
  explicit Operator_Tm(const Matrix& matrix) : Operator(kId), matrix(matrix) {}
  Operator_Tm(const Operator_Tm&) = default;
  void SaveSerialize(UntypedOperator& out) const override;

  Matrix matrix;
};

// Shows one string. On loading, Operators::OnOperatorCreated stores the current CTM in the
// operator if GetCTMCache returns a cache; after q, Q or cm is inserted or removed earlier in the
// list, Operators::CalcCTMCache has to be called to bring it up to date.
class Operator_Tj final : public TextShowingOperator {
 public:
  static constexpr std::int32_t kId = kOperator_Tj;
  explicit Operator_Tj(const UntypedOperator& op);
  // `tmCtm` becomes the TM CTM cache, `tmCtmValid` its flag; the CTM cache is the identity.
  Operator_Tj(Mosk::String text, const Transformation& tmCtm, bool tmCtmValid);
  Operator_Tj(const Operator_Tj&) = default;
  void SaveSerialize(UntypedOperator& out) const override;

  // The string to show, as bytes.
  Mosk::String text;
};

// In PDF this moves to the next line and then shows the string, so it equals T* followed by Tj.
// The move uses the current leading, which is not stored here.
class Operator_SingleQuote final : public TextShowingOperator {
 public:
  static constexpr std::int32_t kId = kOperator_SingleQuote;
  explicit Operator_SingleQuote(const UntypedOperator& op);
  Operator_SingleQuote(const Operator_SingleQuote&) = default;
  void SaveSerialize(UntypedOperator& out) const override;

  Mosk::String text;
};

// Like the single quote operator, but it first sets both spacings, and in PDF they stay in force
// for later text too.
class Operator_DoubleQuote final : public TextShowingOperator {
 public:
  static constexpr std::int32_t kId = kOperator_DoubleQuote;
  explicit Operator_DoubleQuote(const UntypedOperator& op);
  Operator_DoubleQuote(const Operator_DoubleQuote&) = default;
  void SaveSerialize(UntypedOperator& out) const override;

  double wordSpacing = 0;       // aw
  double characterSpacing = 0;  // ac
  Mosk::String text;
};

// Shows several strings with individual position adjustments between them. The class name differs
// from Operator_Tj only in case.
class Operator_TJ final : public TextShowingOperator {
 public:
  // A string to show, or a position adjustment in thousandths of text space units.
  struct Element {
    // Tells which of the next two fields counts; the constructor leaves the other at 0 or empty,
    // and saving ignores it.
    bool isNumber = false;
    // PDF subtracts this from the position: in horizontal text at font size 12 and normal scaling,
    // -250 moves the next string 3 units forward (250 / 1000 × 12).
    double number = 0;
    Mosk::String text;
  };
  using ElementList = std::vector<Element, Mosk::Memory::Allocator<Element>>;

  static constexpr std::int32_t kId = kOperator_TJ;
  explicit Operator_TJ(const UntypedOperator& op);
  // No elements yet.
  Operator_TJ() : TextShowingOperator(kId) {}
  Operator_TJ(const Operator_TJ&) = default;
  void SaveSerialize(UntypedOperator& out) const override;

  // Order is meaningful, as it is the order of showing. Adjacent strings or adjacent numbers are
  // allowed and are saved as separate entries.
  ElementList elements;
};

class Operator_BT final : public Operator {
 public:
  static constexpr std::int32_t kId = kOperator_BT;
  explicit Operator_BT(const UntypedOperator& op);
  Operator_BT() : Operator(kId) {}
  Operator_BT(const Operator_BT&) = default;
  void SaveSerialize(UntypedOperator& out) const override;
};

class Operator_ET final : public Operator {
 public:
  static constexpr std::int32_t kId = kOperator_ET;
  explicit Operator_ET(const UntypedOperator& op);
  Operator_ET() : Operator(kId) {}
  Operator_ET(const Operator_ET&) = default;
  void SaveSerialize(UntypedOperator& out) const override;
};

class Operator_Tc final : public Operator {
 public:
  static constexpr std::int32_t kId = kOperator_Tc;
  explicit Operator_Tc(const UntypedOperator& op);
  Operator_Tc(const Operator_Tc&) = default;
  void SaveSerialize(UntypedOperator& out) const override;

  double charSpacing = 0;
};

class Operator_Tw final : public Operator {
 public:
  static constexpr std::int32_t kId = kOperator_Tw;
  explicit Operator_Tw(const UntypedOperator& op);
  Operator_Tw(const Operator_Tw&) = default;
  void SaveSerialize(UntypedOperator& out) const override;

  double wordSpacing = 0;
};

class Operator_Tz final : public Operator {
 public:
  static constexpr std::int32_t kId = kOperator_Tz;
  explicit Operator_Tz(const UntypedOperator& op);
  Operator_Tz(const Operator_Tz&) = default;
  void SaveSerialize(UntypedOperator& out) const override;

  // In percent, where 100 is the normal width. The 0 is just the value before the constructor
  // reads the operand, not the PDF default.
  double horizontalScaling = 0;
};

class Operator_TL final : public Operator {
 public:
  static constexpr std::int32_t kId = kOperator_TL;
  explicit Operator_TL(const UntypedOperator& op);
  Operator_TL(const Operator_TL&) = default;
  void SaveSerialize(UntypedOperator& out) const override;

  // Distance between baselines, used by T* and both quote operators, and set by TD as well.
  double leading = 0;
};

class Operator_Ts final : public Operator {
 public:
  static constexpr std::int32_t kId = kOperator_Ts;
  explicit Operator_Ts(const UntypedOperator& op);
  Operator_Ts(const Operator_Ts&) = default;
  void SaveSerialize(UntypedOperator& out) const override;

  double rise = 0;
};

class Operator_Td final : public Operator {
 public:
  static constexpr std::int32_t kId = kOperator_Td;
  explicit Operator_Td(const UntypedOperator& op);
  Operator_Td(double tx, double ty) : Operator(kId), tx(tx), ty(ty) {}
  Operator_Td(const Operator_Td&) = default;
  void SaveSerialize(UntypedOperator& out) const override;

  double tx = 0, ty = 0;
};

// Moves like Td and in PDF also sets the leading to -ty: 0 -14 TD makes it 14. Replacing it with
// Td therefore changes later T* moves.
class Operator_TD final : public Operator {
 public:
  static constexpr std::int32_t kId = kOperator_TD;
  explicit Operator_TD(const UntypedOperator& op);
  Operator_TD(const Operator_TD&) = default;
  void SaveSerialize(UntypedOperator& out) const override;

  double tx = 0, ty = 0;
};

// Has no operands, since its distance comes from the current leading.
class Operator_T_star final : public Operator {
 public:
  static constexpr std::int32_t kId = kOperator_T_star;
  explicit Operator_T_star(const UntypedOperator& op);
  Operator_T_star(const Operator_T_star&) = default;
  void SaveSerialize(UntypedOperator& out) const override;
};

class Operator_d0 final : public Operator {
 public:
  static constexpr std::int32_t kId = kOperator_d0;
  explicit Operator_d0(const UntypedOperator& op);
  Operator_d0(const Operator_d0&) = default;
  void SaveSerialize(UntypedOperator& out) const override;

  double wx = 0, wy = 0;
};

class Operator_d1 final : public Operator {
 public:
  static constexpr std::int32_t kId = kOperator_d1;
  explicit Operator_d1(const UntypedOperator& op);
  Operator_d1(const Operator_d1&) = default;
  void SaveSerialize(UntypedOperator& out) const override;

  // The width vector, then the lower left and upper right corners of the glyph box, in operand
  // order.
  double wx = 0, wy = 0, llx = 0, lly = 0, urx = 0, ury = 0;
};

}  // namespace Velmora::Mosk::Sarn::Content
