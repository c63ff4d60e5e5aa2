#pragma once
// The PostScript calculator of type 4 functions: the program text is split into lexes,
// parsed into an operator list (numbers, booleans, 40 operators and if / ifelse blocks)
// and run on an operand stack, once per input tuple.
//
// Hostile programs are bounded: the stack holds at most Limits::kMaxCalculatorStack
// entries (ERR_PS_STACK_OVERFLOW beyond), blocks nest at most
// Limits::kMaxCalculatorBlockDepth deep when parsed, copied and run (ERR_PS_STRUCTURE
// beyond), roll costs O(n) whatever its count, and no operator divides by zero, shifts
// past the width of an integer or converts a real that does not fit.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Velmora::Mosk::DAL {

struct PSOperand {
  static constexpr std::int32_t kInteger = 0;
  static constexpr std::int32_t kReal = 1;
  static constexpr std::int32_t kBoolean = 2;

  std::int32_t type = kInteger;
  std::int32_t intValue = 0;
  double realValue = 0.0;
  std::uint8_t boolValue = 0;

  static PSOperand Integer(std::int32_t value) { return {kInteger, value, 0.0, 0}; }
  static PSOperand Real(double value) { return {kReal, 0, value, 0}; }
  static PSOperand Boolean(bool value) { return {kBoolean, 0, 0.0, static_cast<std::uint8_t>(value)}; }

  // The integer as a real, the real unchanged; a boolean is ERR_PS_TYPE_CHECK (the type as
  // secondary code).
  double AsReal() const;
};

struct PSOperator {
  // Codes 0 to 39 in the order of the operator names below; kLiteral pushes `literal`.
  enum Code : std::int32_t {
    kAbs, kAdd, kAtan, kCeiling, kCos, kCvi, kCvr, kDiv, kExp, kFloor,
    kIdiv, kLn, kLog, kMod, kMul, kNeg, kRound, kSin, kSqrt, kSub,
    kTruncate, kAnd, kBitshift, kEq, kGe, kGt, kLe, kLt, kNe, kNot,
    kOr, kXor, kIf, kIfelse, kCopy, kDup, kExch, kIndex, kPop, kRoll,
    kLiteral,
  };

  std::int32_t code = kLiteral;
  PSOperand literal;
  std::vector<PSOperator> block1;  // kIf: the body; kIfelse: the branch run when true
  std::vector<PSOperator> block2;  // kIfelse: the branch run when false

  PSOperator() = default;
  explicit PSOperator(std::int32_t c) : code(c) {}
  // Copies the blocks deeply; blocks nested deeper than Limits::kMaxCalculatorBlockDepth
  // are ERR_PS_STRUCTURE.
  PSOperator(const PSOperator& other);
  PSOperator& operator=(const PSOperator& other);
  PSOperator(PSOperator&&) noexcept = default;
  PSOperator& operator=(PSOperator&&) noexcept = default;
  ~PSOperator() = default;

 private:
  void CopyFrom(const PSOperator& other, int depth);
};

using PSOperators = std::vector<PSOperator>;
using PSStack = std::vector<PSOperand>;

// The operator name of `code` ("abs" to "roll"); "" for other codes.
const char* PSOperatorName(std::int32_t code);

// Splits `text` at spaces, line feeds, carriage returns and tabs; "{" and "}" are lexes of
// their own. `lexes` is emptied first.
void SplitToLexes(std::string_view text, std::vector<std::string>& lexes);

// Parses lexes from `position` into `ops` (appended to) up to the closing "}", on which
// `position` is left. An opening "{" at position 0 is the program's own and skipped.
// ERR_PS_STRUCTURE for a missing "}", misplaced blocks, or blocks nested deeper than
// Limits::kMaxCalculatorBlockDepth; ERR_PS_SYNTAX for a lex that is no operator, boolean
// or number.
void LexesToOps(const std::vector<std::string>& lexes, std::size_t& position, PSOperators& ops);

// Runs `ops` on `stack`. ERR_PS_STACK_UNDERFLOW, ERR_PS_STACK_OVERFLOW (more than
// Limits::kMaxCalculatorStack entries), ERR_PS_TYPE_CHECK, ERR_PS_RANGE_CHECK,
// ERR_PS_UNDEFINED_RESULT; ERR_PS_STRUCTURE for blocks nested deeper than
// Limits::kMaxCalculatorBlockDepth.
void ExecuteOps(const PSOperators& ops, PSStack& stack);

}  // namespace Velmora::Mosk::DAL
