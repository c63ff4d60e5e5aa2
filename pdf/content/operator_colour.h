/*
 * Declares one small value class per colour operator, with upper-case names for stroking and
 * lower-case names for non-stroking colour. Each passes its kId to the Operator base, and Clone
 * later uses that id to find the class again. Objects come from a parsed operator, which is
 * checked, or for some classes directly from values, which are stored as given. The public members
 * can then be edited, and SaveSerialize writes whatever they hold at that moment.
 */
#pragma once
// Typed colour operators and the shading operator (ids 110 to 130).
#include <cstdint>

#include "pdf/content/operator.h"
#include "pdf/content/operator_graphics.h"

namespace Velmora::Mosk::Sarn::Content {

// Sets the stroking colour space by name. Strict mode refuses PDF 1.0.
class Operator_CS final : public Operator {
 public:
  // Must be the id whose case in Operator::Clone names this class, because the cast there relies
  // on it.
  static constexpr std::int32_t kId = kOperator_CS;
  // Version comes before strict, the reverse of Operator::Create.
  Operator_CS(const UntypedOperator& op, std::int32_t version, bool strict);
  // Used by Operator::Clone; copying the members is enough, as the class holds no operand objects.
  Operator_CS(const Operator_CS&) = default;
  void SaveSerialize(UntypedOperator& out) const override;

  // Only the name is kept; it is not looked up in the resources here.
  Mosk::String name;
};

// Sets the non-stroking colour space by name. Strict mode refuses PDF 1.0.
class Operator_cs final : public Operator {
 public:
  static constexpr std::int32_t kId = kOperator_cs;
  Operator_cs(const UntypedOperator& op, std::int32_t version, bool strict);
  Operator_cs(const Operator_cs&) = default;
  void SaveSerialize(UntypedOperator& out) const override;

  Mosk::String name;
};

// One, three or four colour components. Strict mode refuses PDF 1.0.
class Operator_SC final : public Operator {
 public:
  static constexpr std::int32_t kId = kOperator_SC;
  Operator_SC(const UntypedOperator& op, std::int32_t version, bool strict);
  Operator_SC(const Operator_SC&) = default;
  void SaveSerialize(UntypedOperator& out) const override;

  // How many entries of values are in use: 1, 3 or 4 after reading. Change it together with
  // values, since SaveSerialize writes just that many.
  std::uint8_t count = 0;
  // A single operand 0.5 gives {0.5, 0, 0, 0} with count 1, so the zeros past count are not
  // components.
  double values[4] = {};
};

// One, three or four colour components. Strict mode refuses PDF 1.0.
class Operator_sc final : public Operator {
 public:
  static constexpr std::int32_t kId = kOperator_sc;
  Operator_sc(const UntypedOperator& op, std::int32_t version, bool strict);
  Operator_sc(const Operator_sc&) = default;
  void SaveSerialize(UntypedOperator& out) const override;

  // Has the same meaning as in Operator_SC: 1, 3 or 4 after reading.
  std::uint8_t count = 0;
  double values[4] = {};
};

// Colour components, a pattern name, or both (the name last). Strict mode refuses PDF
// versions below 1.2.
class Operator_SCN final : public Operator {
 public:
  static constexpr std::int32_t kId = kOperator_SCN;
  Operator_SCN(const UntypedOperator& op, std::int32_t version, bool strict);
  // Builds the operator without a parsed source, so neither the version nor the presence of an
  // operand is checked. The arguments are taken by value and moved in, which lets callers give up
  // their list without a copy.
  Operator_SCN(RealList components, Mosk::String patternName)
      : Operator(kId), components(std::move(components)), patternName(std::move(patternName)) {}
  Operator_SCN(const Operator_SCN&) = default;
  void SaveSerialize(UntypedOperator& out) const override;

  // Not limited to four entries, unlike the array in Operator_SC. Keep at least one component or a
  // pattern name, because an operator without operands is refused when read.
  RealList components;
  // Empty when none was given.
  Mosk::String patternName;
};

// Colour components, a pattern name, or both (the name last). Strict mode refuses PDF
// versions below 1.2.
class Operator_scn final : public Operator {
 public:
  static constexpr std::int32_t kId = kOperator_scn;
  Operator_scn(const UntypedOperator& op, std::int32_t version, bool strict);
  // Performs no checks, like its counterpart in Operator_SCN.
  Operator_scn(RealList components, Mosk::String patternName)
      : Operator(kId), components(std::move(components)), patternName(std::move(patternName)) {}
  Operator_scn(const Operator_scn&) = default;
  void SaveSerialize(UntypedOperator& out) const override;

  // May be empty if patternName is set.
  RealList components;
  // Empty when none was given.
  Mosk::String patternName;
};

// Paints a shading named in the resources.
class Operator_sh final : public Operator {
 public:
  static constexpr std::int32_t kId = kOperator_sh;
  explicit Operator_sh(const UntypedOperator& op);
  Operator_sh(const Operator_sh&) = default;
  void SaveSerialize(UntypedOperator& out) const override;

  // The shading's resource name, stored without looking it up.
  Mosk::String name;
};

// Sets the stroking colour to a grey level, from 0 for black to 1 for white. It has no version
// check, so strict mode does not matter to it.
class Operator_G final : public Operator {
 public:
  static constexpr std::int32_t kId = kOperator_G;
  explicit Operator_G(const UntypedOperator& op);
  // Stores the level as given; explicit keeps a bare double from turning into an operator.
  explicit Operator_G(double gray) : Operator(kId), gray(gray) {}
  Operator_G(const Operator_G&) = default;
  void SaveSerialize(UntypedOperator& out) const override;

  double gray = 0;
};

// The non-stroking counterpart of Operator_G.
class Operator_g final : public Operator {
 public:
  static constexpr std::int32_t kId = kOperator_g;
  explicit Operator_g(const UntypedOperator& op);
  explicit Operator_g(double gray) : Operator(kId), gray(gray) {}
  Operator_g(const Operator_g&) = default;
  void SaveSerialize(UntypedOperator& out) const override;

  double gray = 0;
};

// Sets the stroking colour from red, green and blue, each from 0 to 1.
class Operator_RG final : public Operator {
 public:
  static constexpr std::int32_t kId = kOperator_RG;
  explicit Operator_RG(const UntypedOperator& op);
  // Three doubles in operand order; a mix-up compiles and only shows as a wrong colour.
  Operator_RG(double red, double green, double blue) : Operator(kId), red(red), green(green), blue(blue) {}
  Operator_RG(const Operator_RG&) = default;
  void SaveSerialize(UntypedOperator& out) const override;

  double red = 0, green = 0, blue = 0;
};

// The non-stroking counterpart of Operator_RG.
class Operator_rg final : public Operator {
 public:
  static constexpr std::int32_t kId = kOperator_rg;
  explicit Operator_rg(const UntypedOperator& op);
  Operator_rg(double red, double green, double blue) : Operator(kId), red(red), green(green), blue(blue) {}
  Operator_rg(const Operator_rg&) = default;
  void SaveSerialize(UntypedOperator& out) const override;

  double red = 0, green = 0, blue = 0;
};

// Sets the stroking colour from four ink amounts, where 0 means no ink and 1 full ink, so larger
// values darken, the opposite of the RGB classes.
class Operator_K final : public Operator {
 public:
  static constexpr std::int32_t kId = kOperator_K;
  explicit Operator_K(const UntypedOperator& op);
  Operator_K(double cyan, double magenta, double yellow, double black)
      : Operator(kId), cyan(cyan), magenta(magenta), yellow(yellow), black(black) {}
  Operator_K(const Operator_K&) = default;
  void SaveSerialize(UntypedOperator& out) const override;

  // The zeros last only until a constructor sets the values, as there is no default constructor.
  double cyan = 0, magenta = 0, yellow = 0, black = 0;
};

// The non-stroking counterpart of Operator_K.
class Operator_k final : public Operator {
 public:
  static constexpr std::int32_t kId = kOperator_k;
  explicit Operator_k(const UntypedOperator& op);
  Operator_k(double cyan, double magenta, double yellow, double black)
      : Operator(kId), cyan(cyan), magenta(magenta), yellow(yellow), black(black) {}
  Operator_k(const Operator_k&) = default;
  void SaveSerialize(UntypedOperator& out) const override;

  double cyan = 0, magenta = 0, yellow = 0, black = 0;
};

}  // namespace Velmora::Mosk::Sarn::Content
