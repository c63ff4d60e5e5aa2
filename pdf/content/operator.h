#pragma once
// Typed content operators: one class per content-stream operator, each with a numeric id
// and its operands as typed members, built from a parsed (untyped) operator and written
// back into one. The ids are the one table every reader of page content switches on:
// 40 to 49 are the path-painting operators, 90 to 93 the text-showing ones, and the
// path-painting, text-showing, inline-image and Do operators carry the transformation in
// force when they run (their CTM cache).
//
// The classes live in namespace Velmora::Mosk::Sarn::Content and are named Operator_ and
// the operator text ("*" as _star, ' as SingleQuote, " as DoubleQuote, the inline image
// as BI_ID_EI). Their members are public: callers read and edit them directly.
#include <cstdint>
#include <string_view>

#include "pdf/cos/object.h"
#include "pdf/cos/operator.h"
#include "pdf/geometry/transformation.h"
#include "pdf/memory.h"
#include "pdf/string.h"

namespace Velmora::Mosk::Sarn::Content {

// The file layer's operator: a name and untyped operands.
using UntypedOperator = COS::Content::Operator;

enum OperatorId : std::int32_t {
  kOperatorNull = 0,
  kOperatorUndocumented = 1,
  // general graphics state
  kOperator_q = 10,
  kOperator_Q = 11,
  kOperator_cm = 12,
  kOperator_w = 13,
  kOperator_J = 14,
  kOperator_j = 15,
  kOperator_M = 16,
  kOperator_d = 17,
  kOperator_ri = 18,
  kOperator_i = 19,
  kOperator_gs = 20,
  // path construction
  kOperator_m = 30,
  kOperator_l = 31,
  kOperator_c = 32,
  kOperator_v = 33,
  kOperator_y = 34,
  kOperator_h = 35,
  kOperator_re = 36,
  // path painting (43 is not used)
  kOperator_S = 40,
  kOperator_s = 41,
  kOperator_f = 42,
  kOperator_f_star = 44,
  kOperator_B = 45,
  kOperator_B_star = 46,
  kOperator_b = 47,
  kOperator_b_star = 48,
  kOperator_n = 49,
  // clipping paths
  kOperator_W = 50,
  kOperator_W_star = 51,
  // text objects, state, positioning and showing
  kOperator_BT = 60,
  kOperator_ET = 61,
  kOperator_Tc = 70,
  kOperator_Tw = 71,
  kOperator_Tz = 72,
  kOperator_TL = 73,
  kOperator_Tf = 74,
  kOperator_Tr = 75,
  kOperator_Ts = 76,
  kOperator_Td = 80,
  kOperator_TD = 81,
  kOperator_Tm = 82,
  kOperator_T_star = 83,
  kOperator_Tj = 90,
  kOperator_SingleQuote = 91,
  kOperator_DoubleQuote = 92,
  kOperator_TJ = 93,
  // Type 3 glyphs
  kOperator_d0 = 100,
  kOperator_d1 = 101,
  // colour
  kOperator_CS = 110,
  kOperator_cs = 111,
  kOperator_SC = 112,
  kOperator_SCN = 113,
  kOperator_sc = 114,
  kOperator_scn = 115,
  kOperator_G = 116,
  kOperator_g = 117,
  kOperator_RG = 118,
  kOperator_rg = 119,
  kOperator_K = 120,
  kOperator_k = 121,
  kOperator_sh = 130,
  kOperator_BI_ID_EI = 140,
  kOperator_Do = 150,
  // marked content
  kOperator_MP = 160,
  kOperator_DP = 161,
  kOperator_BMC = 162,
  kOperator_BDC = 163,
  kOperator_EMC = 164,
  // compatibility sections
  kOperator_BX = 170,
  kOperator_EX = 171,
};

class Operator : public Mosk::Memory::MemCountable {
 public:
  Operator& operator=(const Operator&) = delete;
  virtual ~Operator() = default;

  // Fills the emptied `out` with the operator text and the operands, in the order read.
  virtual void SaveSerialize(UntypedOperator& out) const = 0;

  // A new typed operator for `op` (the caller owns it). Names are matched exactly ("F"
  // counts as "f"); any other name gives an Operator_Undocumented. The constructor's
  // operand errors pass through: 8 for a wrong name, 20 for a wrong count, kind or value,
  // 24 for a version that strict mode refuses. `version` is the PDF minor version.
  static Operator* Create(const UntypedOperator& op, bool strict, std::int32_t version);
  // A new operator of the same class with equal members (the caller owns it).
  Operator* Clone() const;

  std::int32_t GetId() const { return id_; }
  bool IsPathPainting() const { return id_ >= 40 && id_ <= 49; }
  bool IsTextShowing() const { return id_ >= 90 && id_ <= 93; }
  // True for the ids whose operators carry a CTM cache: 40 to 42, 44 to 49, 90 to 93,
  // 140 and 150.
  static bool CarriesCTMCache(std::int32_t id) {
    return (id >= 40 && id <= 49 && id != 43) || (id >= 90 && id <= 93) || id == 140 || id == 150;
  }
  // The CTM cache, or null for an operator that has none.
  Transformation* GetCTMCache();
  const Transformation* GetCTMCache() const;

 protected:
  explicit Operator(std::int32_t id) : id_(id) {}
  Operator(const Operator&) = default;

 private:
  std::int32_t id_;
};

// Base of the operators that carry the transformation in force when they run.
class CTMCachingOperator : public Operator {
 public:
  Transformation ctmCache;

 protected:
  using Operator::Operator;
};

// Base of the text-showing operators: besides the CTM cache, the text matrix combined
// with the CTM, which the text token computes on first use.
class TextShowingOperator : public CTMCachingOperator {
 public:
  Transformation tmCtmCache;
  bool tmCtmCacheValid = false;

 protected:
  using CTMCachingOperator::CTMCachingOperator;
};

// A placeholder that keeps a list position alive without content: it writes nothing.
class Operator_Null final : public Operator {
 public:
  static constexpr std::int32_t kId = kOperatorNull;
  Operator_Null() : Operator(kId) {}
  Operator_Null(const Operator_Null&) = default;
  void SaveSerialize(UntypedOperator& out) const override;
};

// Any operator kept as read: its name and deep copies of its operands, written back
// unchanged. Unknown names come here, and so (in the operator list) do known operators
// whose operands fail their checks; those are flagged `malformed`.
class Operator_Undocumented final : public Operator {
 public:
  static constexpr std::int32_t kId = kOperatorUndocumented;
  explicit Operator_Undocumented(const UntypedOperator& op, bool malformed = false);
  Operator_Undocumented(const Operator_Undocumented& other);
  void SaveSerialize(UntypedOperator& out) const override;

  Mosk::String name;
  COS::ObjectList operands;
  bool malformed = false;
};

// A real as content-stream text: fixed notation, at most six decimals, no trailing zeros
// and no trailing point ("2", "0.5", "0.123457"); values that round to zero, "-0" among
// them, print as "0", and so do NaNs and infinities. Never an exponent, for any double,
// and independent of the process locale.
Mosk::String FormatReal(double value);

}  // namespace Velmora::Mosk::Sarn::Content
