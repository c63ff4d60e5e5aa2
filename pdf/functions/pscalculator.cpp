/*
 * Turns the text of a PostScript calculator program into a tree of operators and runs it on an
 * operand stack. Text is first split into lexes, then parsed, with the blocks of if and ifelse
 * stored inside their operator, and then executed any number of times without further parsing. A
 * position shared by all levels of the recursive parser carries it through the lexes, and the
 * caller's stack carries inputs in and results out. Nesting is bounded in parsing, running and
 * copying alike, since each of them recurses. Malformed programs and bad operands are reported by
 * exceptions.
 */
#include "pdf/functions/pscalculator.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "pdf/error.h"
#include "pdf/limits.h"

namespace Velmora::Mosk::DAL {

namespace {

constexpr const char* kLexesToOps = "Velmora::Mosk::DAL::LexesToOps";
constexpr const char* kExecuteOps = "Velmora::Mosk::DAL::ExecuteOps";
constexpr const char* kAsReal = "Velmora::Mosk::DAL::PSOperand::AsReal";
constexpr const char* kCopyName = "Velmora::Mosk::DAL::PSOperator::PSOperator";

// Indexed by operator code, so the order here must match the codes in PSOperator. The assertion
// below compares only the number of names and would not notice two of them swapped.
constexpr const char* kPscalculatorNames[] = {
    "abs",      "add", "atan",     "ceiling", "cos",  "cvi", "cvr",   "div",   "exp",  "floor",
    "idiv",     "ln",  "log",      "mod",     "mul",  "neg", "round", "sin",   "sqrt", "sub",
    "truncate", "and", "bitshift", "eq",      "ge",   "gt",  "le",    "lt",    "ne",   "not",
    "or",       "xor", "if",       "ifelse",  "copy", "dup", "exch",  "index", "pop",  "roll",
};
static_assert(sizeof(kPscalculatorNames) / sizeof(kPscalculatorNames[0]) == PSOperator::kLiteral);

// Shared by the depth checks of the parser, the interpreter and the copying of operators.
const std::string kTooDeep = "blocks nested deeper than Limits::kMaxCalculatorBlockDepth (" +
                             std::to_string(Limits::kMaxCalculatorBlockDepth) + ")";

// Exact, case-sensitive search. The result is the index into the table and -1 for anything else,
// which the parser then tries as a boolean or a number.
int OperatorCode(std::string_view lex) {
  for (int code = 0; code < PSOperator::kLiteral; ++code)
    if (lex == kPscalculatorNames[code]) return code;
  return -1;
}

bool IsSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

// A whole-text integer in `base` with an optional sign, saturated to 32 bits.
bool ParseInteger(std::string_view text, int base, std::int32_t& value) {
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  // A sign with nothing after it, or a second sign, is not a number.
  if (text.empty() || text[0] == '+' || text[0] == '-') return false;
  std::uint64_t magnitude = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
  // from_chars stops at the first character it cannot use, so "12x" would pass as 12 without this
  // test. For a number that is too large it still moves past all the digits, so the test works
  // there too.
  if (end != text.data() + text.size()) return false;
  // from_chars leaves the variable unchanged on overflow; the largest magnitude makes the code
  // below saturate.
  if (ec == std::errc::result_out_of_range) magnitude = std::numeric_limits<std::uint64_t>::max();
  else if (ec != std::errc()) return false;
  if (negative) {
    // A magnitude of 2^31 has no positive 32-bit counterpart to negate, so it goes to the minimum
    // directly. "-3000000000" ends there too, while "3000000000" becomes 2147483647.
    value = magnitude >= std::uint64_t{1} << 31 ? std::numeric_limits<std::int32_t>::min()
                                                : -static_cast<std::int32_t>(magnitude);
  } else {
    value = magnitude > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())
                ? std::numeric_limits<std::int32_t>::max()
                : static_cast<std::int32_t>(magnitude);
  }
  return true;
}

// A number lex: radix (base#digits), integer or real.
PSOperand ParseNumber(const std::string& lex) {
  auto syntax = [&](int line) {
    return Error(ERR_PS_SYNTAX, kLexesToOps, line, 0, "not a calculator operator or number: " + lex.substr(0, 64));
  };
  // Tried first because the digits of a radix number may contain an E, which would look like an
  // exponent below: 16#1E is 30.
  if (const std::size_t hash = lex.find('#'); hash != std::string::npos) {
    std::int32_t base = 0;
    std::int32_t value = 0;
    if (!ParseInteger(std::string_view(lex).substr(0, hash), 10, base) || base < 2 || base > 36 ||
        !ParseInteger(std::string_view(lex).substr(hash + 1), base, value))
      throw syntax(__LINE__);
    return PSOperand::Integer(value);
  }
  if (lex.find_first_of(".eE") == std::string::npos) {
    std::int32_t value = 0;
    if (!ParseInteger(lex, 10, value)) throw syntax(__LINE__);
    return PSOperand::Integer(value);
  }
  std::string_view text(lex);
  // Turns "5." into "5". A lone "." keeps its point and is refused by from_chars.
  if (text.size() > 1 && text.back() == '.') text.remove_suffix(1);
  bool negative = false;
  // from_chars accepts no leading plus, so the sign is taken off here and applied at the end.
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  // Only digits, one point and an exponent: no "inf" or "nan" spelled out.
  if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '.'))
    throw syntax(__LINE__);
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (end != text.data() + text.size() || (ec != std::errc() && ec != std::errc::result_out_of_range))
    throw syntax(__LINE__);
  return PSOperand::Real(negative ? -value : value);
}

// Parses one block up to its closing brace and returns with `position` on that brace, not past it.
// In "{ dup 0 lt { neg } if }" the inner call starts at neg and returns at the inner brace, the
// shared increment steps over it, and the next lex is if.
void Parse(const std::vector<std::string>& lexes, std::size_t& position, PSOperators& ops, int depth) {
  if (depth > Limits::kMaxCalculatorBlockDepth) throw Error(ERR_PS_STRUCTURE, kLexesToOps, __LINE__, 0, kTooDeep);
  // The number of finished blocks still waiting for their if or ifelse. While it is not 0, only
  // another block or one of those two words may follow.
  int blocks = 0;
  while (true) {
    if (position >= lexes.size())
      throw Error(ERR_PS_STRUCTURE, kLexesToOps, __LINE__, 0, "program ends before its closing brace");
    const std::string& lex = lexes[position];
    if (lex == "{") {
      if (position == 0) {
        // The program's own opening brace.
      } else if (blocks == 0) {
        // Blocks come before their operator in the text, so an entry is added with a provisional
        // code, which the if or ifelse read later sets for good.
        ops.emplace_back(PSOperator::kIf);
        ++position;
        blocks = 1;
        // The reference into ops.back() stays valid during the call, because the recursion adds to
        // the block and not to `ops`.
        Parse(lexes, position, ops.back().block1, depth + 1);
      } else if (blocks == 1) {
        ++position;
        blocks = 2;
        Parse(lexes, position, ops.back().block2, depth + 1);
      } else {
        throw Error(ERR_PS_STRUCTURE, kLexesToOps, __LINE__, 0, "a third block");
      }
    } else if (lex == "if") {
      // These two words are also in the name table, but are caught here first, so an if or ifelse
      // without its blocks never gets into the program.
      if (blocks != 1) throw Error(ERR_PS_STRUCTURE, kLexesToOps, __LINE__, 0, "if without one block");
      ops.back().code = PSOperator::kIf;
      blocks = 0;
    } else if (lex == "ifelse") {
      if (blocks != 2) throw Error(ERR_PS_STRUCTURE, kLexesToOps, __LINE__, 0, "ifelse without two blocks");
      ops.back().code = PSOperator::kIfelse;
      blocks = 0;
    } else if (blocks != 0) {
      // This also catches a closing brace after a block that was never used, as in "{ {1} }".
      throw Error(ERR_PS_STRUCTURE, kLexesToOps, __LINE__, 0, "a block not followed by if or ifelse");
    } else if (lex == "}") {
      return;
    } else if (const int code = OperatorCode(lex); code >= 0) {
      ops.emplace_back(code);
    } else if (lex == "true" || lex == "false") {
      ops.emplace_back(PSOperator::kLiteral).literal = PSOperand::Boolean(lex == "true");
    } else {
      // Unknown words end up here as well and fail as ERR_PS_SYNTAX.
      ops.emplace_back(PSOperator::kLiteral).literal = ParseNumber(lex);
    }
    ++position;
  }
}

// The interpreter over one stack.
class Machine {
 public:
  explicit Machine(PSStack& stack) : stack_(stack) {}

  void Run(const PSOperators& ops, int depth) {
    if (depth > Limits::kMaxCalculatorBlockDepth)
      throw Error(ERR_PS_STRUCTURE, kExecuteOps, __LINE__, 0, kTooDeep);
    for (const PSOperator& op : ops) Step(op, depth);
  }

 private:
  [[noreturn]] static void Fail(ErrorCode code, int line, const char* what) {
    throw Error(code, kExecuteOps, line, 0, what);
  }

  // Must come before each Pop, which does not check and would be undefined on an empty stack.
  void Need(std::size_t count, const char* op) {
    if (stack_.size() < count) Fail(ERR_PS_STACK_UNDERFLOW, __LINE__, op);
  }
  // Keeps the stack within Limits::kMaxCalculatorStack. The copy operator bypasses it and makes
  // its own check for the whole group.
  void Push(const PSOperand& value) {
    if (stack_.size() >= static_cast<std::size_t>(Limits::kMaxCalculatorStack))
      throw Error(ERR_PS_STACK_OVERFLOW, kExecuteOps, __LINE__, 0,
                  "more than Limits::kMaxCalculatorStack (" + std::to_string(Limits::kMaxCalculatorStack) +
                      ") operands");
    stack_.push_back(value);
  }
  PSOperand Pop() {
    PSOperand top = stack_.back();
    stack_.pop_back();
    return top;
  }
  static bool IsNumber(const PSOperand& o) { return o.type == PSOperand::kInteger || o.type == PSOperand::kReal; }
  static void NeedNumber(const PSOperand& o, const char* op) {
    if (!IsNumber(o)) Fail(ERR_PS_TYPE_CHECK, __LINE__, op);
  }
  static void NeedInteger(const PSOperand& o, const char* op) {
    if (o.type != PSOperand::kInteger) Fail(ERR_PS_TYPE_CHECK, __LINE__, op);
  }
  // Meant for numbers only: any type but integer is read as a real, so callers rule out booleans
  // first.
  static double Real(const PSOperand& o) { return o.type == PSOperand::kInteger ? o.intValue : o.realValue; }
  // An integer result when it fits 32 bits, else the real.
  static PSOperand FromWide(std::int64_t value) {
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
      return PSOperand::Real(static_cast<double>(value));
    return PSOperand::Integer(static_cast<std::int32_t>(value));
  }
  static constexpr double kPi = 3.14159265358979323846;

  void Step(const PSOperator& op, int depth);

  // The caller's stack, changed in place. After an error it lacks the operands already popped by
  // the failing operator.
  PSStack& stack_;
};

// Executes one operator. The last operand is on top, so binary operators pop b before a. Types are
// checked after popping, and a failure ends the whole program.
void Machine::Step(const PSOperator& op, int depth) {
  const char* name = op.code >= 0 && op.code < PSOperator::kLiteral ? kPscalculatorNames[op.code] : "literal";
  switch (op.code) {
    case PSOperator::kLiteral:
      Push(op.literal);
      return;
    case PSOperator::kAbs:
    case PSOperator::kNeg: {
      Need(1, name);
      const PSOperand a = Pop();
      NeedNumber(a, name);
      if (a.type == PSOperand::kInteger) {
        // Widened because the negative of -2147483648 does not fit 32 bits; FromWide then gives
        // the real 2147483648.
        const std::int64_t v = a.intValue;
        Push(FromWide(op.code == PSOperator::kAbs ? (v < 0 ? -v : v) : -v));
      } else {
        Push(PSOperand::Real(op.code == PSOperator::kAbs ? std::fabs(a.realValue) : -a.realValue));
      }
      return;
    }
    case PSOperator::kAdd:
    case PSOperator::kSub:
    case PSOperator::kMul: {
      Need(2, name);
      const PSOperand b = Pop();
      const PSOperand a = Pop();
      NeedNumber(a, name);
      NeedNumber(b, name);
      if (a.type == PSOperand::kInteger && b.type == PSOperand::kInteger) {
        // Sums, differences and products of two 32-bit integers all fit 64 bits. 65536 times 65536
        // is 4294967296, which FromWide pushes as a real.
        const std::int64_t x = a.intValue, y = b.intValue;
        Push(FromWide(op.code == PSOperator::kAdd ? x + y : op.code == PSOperator::kSub ? x - y : x * y));
      } else {
        const double x = Real(a), y = Real(b);
        Push(PSOperand::Real(op.code == PSOperator::kAdd ? x + y : op.code == PSOperator::kSub ? x - y : x * y));
      }
      return;
    }
    case PSOperator::kDiv: {
      Need(2, name);
      const PSOperand b = Pop();
      const PSOperand a = Pop();
      NeedNumber(a, name);
      NeedNumber(b, name);
      // The result is real even for integers: 6 2 div gives 3.0, which idiv would not accept. A
      // zero divisor throws nothing here, unlike in idiv.
      Push(PSOperand::Real(Real(a) / Real(b)));
      return;
    }
    case PSOperator::kIdiv:
    case PSOperator::kMod: {
      Need(2, name);
      const PSOperand b = Pop();
      const PSOperand a = Pop();
      NeedInteger(a, name);
      NeedInteger(b, name);
      if (b.intValue == 0) Fail(ERR_PS_UNDEFINED_RESULT, __LINE__, "division by zero");
      if (b.intValue == -1) {
        // INT_MIN / -1 does not fit; the remainder by -1 is always 0.
        if (op.code == PSOperator::kMod) {
          Push(PSOperand::Integer(0));
          return;
        }
        if (a.intValue == std::numeric_limits<std::int32_t>::min())
          Fail(ERR_PS_UNDEFINED_RESULT, __LINE__, "idiv quotient outside 32 bits");
      }
      // C++ division cuts toward zero and the remainder takes the sign of the dividend: -7 2 idiv
      // gives -3 and -7 2 mod gives -1.
      Push(PSOperand::Integer(op.code == PSOperator::kIdiv ? a.intValue / b.intValue : a.intValue % b.intValue));
      return;
    }
    case PSOperator::kAtan: {
      Need(2, name);
      const PSOperand den = Pop();
      const PSOperand num = Pop();
      NeedNumber(num, name);
      NeedNumber(den, name);
      if (Real(num) == 0 && Real(den) == 0) Fail(ERR_PS_RANGE_CHECK, __LINE__, "atan of 0 and 0");
      // atan2 picks the quadrant from both signs and covers -180 to 180 degrees; negative angles
      // are then moved up by a full turn. Operands 1 and 0 give 90, and -1 and 0 give 270.
      double angle = std::atan2(Real(num), Real(den)) * 180.0 / kPi;
      if (angle < 0) angle += 360.0;
      // A tiny negative angle plus 360 can round to exactly 360, which has to be 0 to keep the
      // result below a full turn.
      if (angle >= 360.0) angle = 0.0;
      Push(PSOperand::Real(angle));
      return;
    }
    case PSOperator::kCos:
    case PSOperator::kSin: {
      Need(1, name);
      const PSOperand a = Pop();
      NeedNumber(a, name);
      // Angles are in degrees in the program, while the library functions take radians.
      const double radians = Real(a) * kPi / 180.0;
      Push(PSOperand::Real(op.code == PSOperator::kCos ? std::cos(radians) : std::sin(radians)));
      return;
    }
    case PSOperator::kExp: {
      Need(2, name);
      const PSOperand e = Pop();
      const PSOperand b = Pop();
      NeedNumber(b, name);
      NeedNumber(e, name);
      const double base = Real(b), exponent = Real(e);
      // Such a power has no real value. A whole exponent is fine: -2 3 exp gives -8.
      if (base < 0 && exponent != std::floor(exponent))
        Fail(ERR_PS_UNDEFINED_RESULT, __LINE__, "negative base with a fractional exponent");
      Push(PSOperand::Real(std::pow(base, exponent)));
      return;
    }
    case PSOperator::kLn:
    case PSOperator::kLog: {
      Need(1, name);
      const PSOperand a = Pop();
      NeedNumber(a, name);
      // Written as a negation so that NaN is refused too.
      if (!(Real(a) > 0)) Fail(ERR_PS_RANGE_CHECK, __LINE__, "logarithm of a value not above 0");
      Push(PSOperand::Real(op.code == PSOperator::kLn ? std::log(Real(a)) : std::log10(Real(a))));
      return;
    }
    case PSOperator::kSqrt: {
      Need(1, name);
      const PSOperand a = Pop();
      NeedNumber(a, name);
      if (Real(a) < 0) Fail(ERR_PS_RANGE_CHECK, __LINE__, "square root of a negative value");
      Push(PSOperand::Real(std::sqrt(Real(a))));
      return;
    }
    case PSOperator::kCeiling:
    case PSOperator::kFloor:
    case PSOperator::kRound:
    case PSOperator::kTruncate: {
      Need(1, name);
      const PSOperand a = Pop();
      NeedNumber(a, name);
      // An integer is already whole and keeps its type. Reals stay real even when rounded, so 3.7
      // floor gives 3.0 and still needs cvi before an integer operator.
      if (a.type == PSOperand::kInteger) {
        Push(a);
        return;
      }
      const double v = a.realValue;
      double r = 0;
      switch (op.code) {
        case PSOperator::kCeiling: r = std::ceil(v); break;
        case PSOperator::kFloor: r = std::floor(v); break;
        // Halves go up, toward positive infinity: 2.5 becomes 3 and -2.5 becomes -2, where
        // std::round would give -3.
        case PSOperator::kRound: r = std::floor(v + 0.5); break;
        default: r = std::trunc(v); break;
      }
      Push(PSOperand::Real(r));
      return;
    }
    case PSOperator::kCvi: {
      Need(1, name);
      const PSOperand a = Pop();
      NeedNumber(a, name);
      if (a.type == PSOperand::kInteger) {
        Push(a);
        return;
      }
      // The fraction goes first, so 2147483647.9 still converts. The negated test below also
      // catches NaN, whose conversion to an integer would be undefined.
      const double t = std::trunc(a.realValue);
      if (!(t >= -2147483648.0 && t <= 2147483647.0)) Fail(ERR_PS_RANGE_CHECK, __LINE__, "cvi of a value outside 32 bits");
      Push(PSOperand::Integer(static_cast<std::int32_t>(t)));
      return;
    }
    case PSOperator::kCvr: {
      Need(1, name);
      const PSOperand a = Pop();
      NeedNumber(a, name);
      Push(PSOperand::Real(Real(a)));
      return;
    }
    case PSOperator::kAnd:
    case PSOperator::kOr:
    case PSOperator::kXor: {
      Need(2, name);
      const PSOperand b = Pop();
      const PSOperand a = Pop();
      // Two integers are combined bit by bit and two booleans logically; a mix of the two, or a
      // real, is a type error.
      if (a.type == PSOperand::kInteger && b.type == PSOperand::kInteger) {
        const std::uint32_t x = static_cast<std::uint32_t>(a.intValue), y = static_cast<std::uint32_t>(b.intValue);
        const std::uint32_t r = op.code == PSOperator::kAnd ? x & y : op.code == PSOperator::kOr ? x | y : x ^ y;
        Push(PSOperand::Integer(static_cast<std::int32_t>(r)));
      } else if (a.type == PSOperand::kBoolean && b.type == PSOperand::kBoolean) {
        const bool x = a.boolValue != 0, y = b.boolValue != 0;
        Push(PSOperand::Boolean(op.code == PSOperator::kAnd ? x && y : op.code == PSOperator::kOr ? x || y : x != y));
      } else {
        Fail(ERR_PS_TYPE_CHECK, __LINE__, name);
      }
      return;
    }
    case PSOperator::kNot: {
      Need(1, name);
      const PSOperand a = Pop();
      // Flips all bits of an integer, so 5 becomes -6, but inverts a boolean logically.
      if (a.type == PSOperand::kInteger) Push(PSOperand::Integer(~a.intValue));
      else if (a.type == PSOperand::kBoolean) Push(PSOperand::Boolean(a.boolValue == 0));
      else Fail(ERR_PS_TYPE_CHECK, __LINE__, name);
      return;
    }
    case PSOperator::kBitshift: {
      Need(2, name);
      const PSOperand shift = Pop();
      const PSOperand a = Pop();
      NeedInteger(a, name);
      NeedInteger(shift, name);
      // Shifted as unsigned, so that a right shift brings in zeros instead of copies of the sign:
      // -1 -28 bitshift gives 15.
      const std::uint32_t bits = static_cast<std::uint32_t>(a.intValue);
      std::uint32_t r = bits;
      // C++ leaves shifts by 32 or more undefined, so they are answered with 0 here. This also
      // keeps the smallest integer away from the negation below.
      if (shift.intValue >= 32 || shift.intValue <= -32) r = 0;
      else if (shift.intValue > 0) r = bits << shift.intValue;
      else if (shift.intValue < 0) r = bits >> -shift.intValue;
      Push(PSOperand::Integer(static_cast<std::int32_t>(r)));
      return;
    }
    case PSOperator::kEq:
    case PSOperator::kNe:
    case PSOperator::kGe:
    case PSOperator::kGt:
    case PSOperator::kLe:
    case PSOperator::kLt: {
      Need(2, name);
      const PSOperand b = Pop();
      const PSOperand a = Pop();
      const bool equality = op.code == PSOperator::kEq || op.code == PSOperator::kNe;
      bool result = false;
      // Booleans can only be tested for equality, and only with each other.
      if (a.type == PSOperand::kBoolean || b.type == PSOperand::kBoolean) {
        if (!equality || a.type != b.type) Fail(ERR_PS_TYPE_CHECK, __LINE__, name);
        result = (a.boolValue != 0) == (b.boolValue != 0);
        if (op.code == PSOperator::kNe) result = !result;
      } else if (a.type == PSOperand::kInteger && b.type == PSOperand::kInteger) {
        const std::int32_t x = a.intValue, y = b.intValue;
        switch (op.code) {
          case PSOperator::kEq: result = x == y; break;
          case PSOperator::kNe: result = x != y; break;
          case PSOperator::kGe: result = x >= y; break;
          case PSOperator::kGt: result = x > y; break;
          case PSOperator::kLe: result = x <= y; break;
          default: result = x < y; break;
        }
      } else {
        // Mixed operands are compared as doubles, which hold every 32-bit integer exactly: 1 1.0
        // eq is true.
        const double x = Real(a), y = Real(b);
        switch (op.code) {
          case PSOperator::kEq: result = x == y; break;
          case PSOperator::kNe: result = x != y; break;
          case PSOperator::kGe: result = x >= y; break;
          case PSOperator::kGt: result = x > y; break;
          case PSOperator::kLe: result = x <= y; break;
          default: result = x < y; break;
        }
      }
      Push(PSOperand::Boolean(result));
      return;
    }
    case PSOperator::kIf:
    case PSOperator::kIfelse: {
      Need(1, name);
      const PSOperand condition = Pop();
      if (condition.type != PSOperand::kBoolean) Fail(ERR_PS_TYPE_CHECK, __LINE__, name);
      // An if whose condition is false does nothing. The chosen block works on the same stack, so
      // what it leaves there is seen by the operators that follow.
      if (condition.boolValue != 0) Run(op.block1, depth + 1);
      else if (op.code == PSOperator::kIfelse) Run(op.block2, depth + 1);
      return;
    }
    case PSOperator::kCopy: {
      Need(1, name);
      const PSOperand count = Pop();
      NeedInteger(count, name);
      if (count.intValue < 0) Fail(ERR_PS_RANGE_CHECK, __LINE__, "copy of a negative count");
      const std::size_t n = static_cast<std::size_t>(count.intValue);
      // The count itself is already off the stack, so n is compared with the entries below it.
      Need(n, name);
      if (stack_.size() + n > static_cast<std::size_t>(Limits::kMaxCalculatorStack))
        throw Error(ERR_PS_STACK_OVERFLOW, kExecuteOps, __LINE__, 0,
                    "more than Limits::kMaxCalculatorStack (" + std::to_string(Limits::kMaxCalculatorStack) +
                        ") operands");
      // The group is addressed by index because push_back may move the storage. With a b on the
      // stack, 2 copy leaves a b a b.
      const std::size_t first = stack_.size() - n;
      for (std::size_t i = 0; i < n; ++i) stack_.push_back(stack_[first + i]);
      return;
    }
    case PSOperator::kDup:
      Need(1, name);
      Push(stack_.back());
      return;
    case PSOperator::kExch:
      Need(2, name);
      std::swap(stack_[stack_.size() - 1], stack_[stack_.size() - 2]);
      return;
    case PSOperator::kIndex: {
      Need(1, name);
      const PSOperand n = Pop();
      NeedInteger(n, name);
      // Counted from the top after n is removed: with 10 20 30, 0 index repeats 30 and 2 index
      // brings 10. An n of 3 reaches past the bottom.
      if (n.intValue < 0 || static_cast<std::size_t>(n.intValue) >= stack_.size())
        Fail(ERR_PS_STACK_UNDERFLOW, __LINE__, name);
      Push(stack_[stack_.size() - 1 - static_cast<std::size_t>(n.intValue)]);
      return;
    }
    case PSOperator::kPop:
      Need(1, name);
      stack_.pop_back();
      return;
    case PSOperator::kRoll: {
      Need(2, name);
      const PSOperand j = Pop();
      const PSOperand n = Pop();
      NeedInteger(j, name);
      NeedInteger(n, name);
      if (n.intValue < 0) Fail(ERR_PS_RANGE_CHECK, __LINE__, "roll of a negative count");
      const std::size_t count = static_cast<std::size_t>(n.intValue);
      Need(count, name);
      // Nothing to move, and the remainder below would divide by zero.
      if (count == 0) return;
      // j > 0 moves the top entry down j times: a right rotation of the top n by j mod n.
      std::int64_t shift = static_cast<std::int64_t>(j.intValue) % static_cast<std::int64_t>(count);
      // C++ gives the remainder the sign of j, so a negative one is turned into the equal positive
      // rotation: for 3 entries, j = -1 becomes 2.
      if (shift < 0) shift += static_cast<std::int64_t>(count);
      const auto first = stack_.end() - static_cast<std::ptrdiff_t>(count);
      // With a b c, 3 1 roll leaves c a b and 3 -1 roll leaves b c a.
      std::rotate(first, stack_.end() - shift, stack_.end());
      return;
    }
    default:
      // The parser produces no such code; an operator list built by other means could.
      Fail(ERR_PS_SYNTAX, __LINE__, "unknown operator code");
  }
}

}  // namespace

// A boolean is refused rather than read as 0 or 1, so a program that leaves one as an output
// fails.
double PSOperand::AsReal() const {
  if (type == kInteger) return intValue;
  if (type == kReal) return realValue;
  throw Error(ERR_PS_TYPE_CHECK, kAsReal, __LINE__, type, "a boolean where a number is needed");
}

PSOperator::PSOperator(const PSOperator& other) { CopyFrom(other, 0); }

PSOperator& PSOperator::operator=(const PSOperator& other) {
  if (this != &other) {
    // The copy is finished before this operator changes, so a failed copy leaves it as it was, and
    // `other` may even lie inside one of its own blocks.
    PSOperator copy(other);
    *this = std::move(copy);
  }
  return *this;
}

// Copies the operator with its whole tree of blocks, replacing what was there.
void PSOperator::CopyFrom(const PSOperator& other, int depth) {
  if (depth > Limits::kMaxCalculatorBlockDepth) throw Error(ERR_PS_STRUCTURE, kCopyName, __LINE__, 0, kTooDeep);
  code = other.code;
  literal = other.literal;
  auto copyBlock = [&](const std::vector<PSOperator>& from, std::vector<PSOperator>& to) {
    to.clear();
    to.reserve(from.size());
    // Each operator is created empty and filled by CopyFrom to carry the depth along. Copying the
    // vectors directly would use the copy constructor, which starts again at depth 0, and the
    // limit would never be reached.
    for (const PSOperator& op : from) to.emplace_back().CopyFrom(op, depth + 1);
  };
  copyBlock(other.block1, block1);
  copyBlock(other.block2, block2);
}

// Literals and codes outside the table give an empty string, not null.
const char* PSOperatorName(std::int32_t code) {
  return code >= 0 && code < PSOperator::kLiteral ? kPscalculatorNames[code] : "";
}

// Cuts the text at white space and makes each brace a lex of its own, spaced or not: "{dup mul}"
// gives "{", "dup", "mul" and "}". The lexes are copies, so they do not depend on `text`
// afterwards.
void SplitToLexes(std::string_view text, std::vector<std::string>& lexes) {
  lexes.clear();
  std::size_t i = 0;
  while (true) {
    while (i < text.size() && IsSpace(text[i])) ++i;
    if (i >= text.size()) return;
    if (text[i] == '{' || text[i] == '}') {
      lexes.emplace_back(1, text[i]);
      ++i;
      continue;
    }
    const std::size_t start = i;
    while (i < text.size() && !IsSpace(text[i]) && text[i] != '{' && text[i] != '}') ++i;
    lexes.emplace_back(text.substr(start, i - start));
  }
}

// `position` must be 0 for a whole program, because only there is a brace taken as the program's
// own and not as the start of a block. It ends on the closing brace, and lexes after that are not
// read. Operators are appended to `ops`, which is not cleared.
void LexesToOps(const std::vector<std::string>& lexes, std::size_t& position, PSOperators& ops) {
  Parse(lexes, position, ops, 0);
}

// The stack must already hold the inputs, and the results are left on it. `ops` is not changed, so
// one parsed program can serve many tuples.
void ExecuteOps(const PSOperators& ops, PSStack& stack) { Machine(stack).Run(ops, 0); }

}  // namespace Velmora::Mosk::DAL
