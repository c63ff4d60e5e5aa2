/*
 * Evaluates PDF functions of the four types over batches of input tuples, after the validator has
 * accepted them and given their input and output counts. An Evaluator lives for one call and keeps
 * a node for each function it reaches, so pins and parsed calculator programs serve the whole
 * batch. Control goes from the public call through Resolve, which finds or builds a node, to
 * Evaluate, which picks the routine by type; only stitching comes back into Resolve and Evaluate,
 * one level deeper. Nodes must be resolved before they are evaluated, since the output count is
 * worked out there. Errors leave as exceptions, and output values written before one stay written.
 */
#include "pdf/functions/functions.h"

#include <cmath>
#include <map>
#include <memory>
#include <string>

#include "pdf/error.h"
#include "pdf/functions/pscalculator.h"
#include "pdf/functions/readbits.h"
#include "pdf/limits.h"
#include "pdf/typed/autolockptr.h"
#include "pdf/typed/resources/validators.h"

namespace Velmora::Mosk::DAL {

namespace {

constexpr const char* kExecute = "Velmora::Mosk::DAL::Functions::Execute";
constexpr const char* kGetFuncM = "Velmora::Mosk::DAL::GetFuncM";
constexpr const char* kGetFuncN = "Velmora::Mosk::DAL::GetFuncN";

using Sarn::Function;

// Limits v to a..b, with results that callers lean on in odd cases: NaN becomes a, because a <=
// NaN is false, and when a is above b the result is b. Clip(NaN, 0, 1) is 0.
double Clip(double v, double a, double b) {
  const double low = a <= v ? v : a;
  return low <= b ? low : b;
}

// Maps x linearly from x0..x1 to y0..y1: 0.25 in 0..1 becomes 63.75 in 0..255. Equal x0 and x1
// divide by zero, so callers must deal with a source interval of no width.
double Interpolate(double x, double x0, double x1, double y0, double y1) {
  return y0 + (x - x0) * (y1 - y0) / (x1 - x0);
}

// ERR_PDF_STRUCTURE for a function the validator refuses, its reason kept behind.
[[noreturn]] void ThrowUnusable(const char* function, int line, const Error& reason) {
  Error error(ERR_PDF_STRUCTURE, function, line, 0, "unusable function");
  Error chain = reason;
  chain.Prepend(error);
  throw chain;
}

// Checks the handle and the function's type, then asks the validator.
Sarn::FunctionCheck CheckedFunction(const Functions::FunctionPtr& function, const char* name) {
  if (function.IsNull()) throw Error(ERR_WRONG_PARAM, name, __LINE__, 0, "empty function handle");
  // The type is tested before the validator runs, so an unknown type is reported as
  // ERR_INCONSISTENCY with the type as secondary code, not as an unusable function.
  const std::int32_t type = function->FunctionType;
  if (type != Function::kSampled && type != Function::kExponential && type != Function::kStitching &&
      type != Function::kPostScript)
    throw Error(ERR_INCONSISTENCY, name, __LINE__, type, "FunctionType " + std::to_string(type));
  Sarn::FunctionCheck check = Sarn::ValidateFunction(function);
  if (!check.usable) ThrowUnusable(name, __LINE__, check.reason);
  return check;
}

// One evaluation call: the functions it reaches stay pinned, and the programs of calculator
// functions are parsed once, until the call ends.
class Evaluator {
 public:
  // What one function needs during the call. The raw `function` pointer is taken through `held`
  // and used for as long as the node exists, so the pin must stay with it. `program` is filled on
  // the first calculator evaluation, and `parsed` tells that this has happened.
  struct Node {
    Functions::FunctionPtr held;
    std::unique_ptr<Sarn::Memory::AutoLockPtr> pin;
    const Function* function = nullptr;
    std::size_t outputs = 0;
    bool parsed = false;
    PSOperators program;
    std::vector<std::string> lexes;
  };

  // Gives the node of a function, building it on first sight. Nodes are keyed by the handle's
  // representation, so a sub-function named twice in one stitching function shares one pin and one
  // parsed program.
  Node& Resolve(const Functions::FunctionPtr& pointer, int depth) {
    if (pointer.IsNull()) throw Error(ERR_WRONG_PARAM, kExecute, __LINE__, 0, "empty function handle");
    const void* key = pointer.GetRep();
    auto it = nodes_.find(key);
    if (it != nodes_.end()) return it->second;
    Node node;
    node.held = pointer;
    node.pin = std::make_unique<Sarn::Memory::AutoLockPtr>(node.held);
    node.function = &*node.held;
    // The node is stored before its outputs are counted. A stitching function whose first
    // sub-functions lead back to it then finds its own entry, with outputs still 0, and the
    // recursion ends there.
    Node& stored = nodes_.emplace(key, std::move(node)).first->second;
    stored.outputs = Outputs(*stored.function, depth);
    return stored;
  }

  // The outputs of `f`: Range pairs, C0's length, or those of the first sub-function.
  std::size_t Outputs(const Function& f, int depth) {
    // Stitching takes its count from its first sub-function alone. The others are held to it
    // later, when Evaluate compares their outputs with the capacity it is given.
    switch (f.FunctionType) {
      case Function::kSampled:
      case Function::kPostScript:
        return f.Range.size() / 2;
      case Function::kExponential:
        return f.C0.size();
      case Function::kStitching:
        if (f.Functions.empty()) throw Error(ERR_PDF_STRUCTURE, kExecute, __LINE__, 0, "stitching without functions");
        // Resolve and Outputs call each other along a chain of first sub-functions, so the depth
        // has to be bounded here as well as in Stitching.
        if (depth + 1 > Limits::kMaxResourceDepth) throw TooDeep(__LINE__);
        return Resolve(f.Functions[0], depth + 1).outputs;
      default:
        throw Error(ERR_INCONSISTENCY, kExecute, __LINE__, f.FunctionType,
                    "FunctionType " + std::to_string(f.FunctionType));
    }
  }

  // Evaluates one tuple of `node`'s function into `out`, which has room for `capacity`.
  void Evaluate(Node& node, const double* in, double* out, std::size_t capacity, int depth) {
    const Function& f = *node.function;
    // For a sub-function the capacity is the output count of the stitching function above it. One
    // with 4 outputs under a stitching function of 3 is refused before anything is written.
    if (node.outputs > capacity)
      throw Error(ERR_SMALL_BUFFER, kExecute, __LINE__, static_cast<std::int64_t>(capacity),
                  "more outputs than the places given");
    switch (f.FunctionType) {
      case Function::kSampled: Sampled(f, in, out, node.outputs); break;
      case Function::kExponential: Exponential(f, in, out, node.outputs); break;
      case Function::kStitching: Stitching(node, in, out, depth); break;
      case Function::kPostScript: Calculator(node, in, out); break;
      default:
        throw Error(ERR_INCONSISTENCY, kExecute, __LINE__, f.FunctionType,
                    "FunctionType " + std::to_string(f.FunctionType));
    }
  }

 private:
  static Error TooDeep(int line) {
    return Error(ERR_PDF_STRUCTURE, kExecute, line, 0,
                 "functions nested deeper than Limits::kMaxResourceDepth (" +
                     std::to_string(Limits::kMaxResourceDepth) + ")");
  }

  void Sampled(const Function& f, const double* in, double* out, std::size_t n);
  void Exponential(const Function& f, const double* in, double* out, std::size_t n);
  void Stitching(Node& node, const double* in, double* out, int depth);
  void Calculator(Node& node, const double* in, double* out);

  // A std::map keeps references to its entries valid while others are inserted. Stitching depends
  // on that: it holds its own node while Resolve adds the sub-function's.
  std::map<const void*, Node> nodes_;
  // The stitching functions being evaluated, outermost first. Other types call no function, so
  // they never need to be on it. An exception skips the pop, which does no harm because Execute's
  // evaluator is destroyed with the call.
  std::vector<const Function*> path_;
};

// Looks up the sample grid around the input and interpolates linearly in each dimension,
// separately for each of the n outputs. All sizes are checked before the table is read.
void Evaluator::Sampled(const Function& f, const double* in, double* out, std::size_t n) {
  const std::size_t m = f.Domain.size() / 2;
  // This must come before the loops below, which fill arrays of fixed size with one entry per
  // input.
  if (m > static_cast<std::size_t>(Limits::kMaxSampledFunctionInputs))
    throw Error(ERR_PDF_STRUCTURE, kExecute, __LINE__, static_cast<std::int64_t>(m),
                std::to_string(m) + " inputs of a sampled function, more than Limits::kMaxSampledFunctionInputs (" +
                    std::to_string(Limits::kMaxSampledFunctionInputs) + ")");
  const unsigned bps = f.BitsPerSample;
  if (m == 0 || bps == 0 || bps > 32 || f.Size.size() != m)
    throw Error(ERR_PDF_STRUCTURE, kExecute, __LINE__, bps, "sampled function of unusable Size or BitsPerSample");
  // An empty Encode or Decode means the default: 0..Size-1 for each input and the Range for each
  // output. A length that is neither empty nor exact is an error.
  const bool ownEncode = f.SampledEncode.size() == 2 * m;
  const bool ownDecode = f.Decode.size() == 2 * n;
  if ((!ownEncode && !f.SampledEncode.empty()) || (!ownDecode && !f.Decode.empty()) || f.Range.size() < 2 * n)
    throw Error(ERR_WRONG_PARAM, kExecute, __LINE__, 0, "Encode, Decode or Range of the wrong length");
  // The sample table, counted in 64 bits, must lie inside the data.
  std::uint64_t samples = n;
  // How many samples apart two neighbours in dimension i lie. The outputs of one grid point are
  // stored together and the first dimension varies fastest: with 3 outputs and Size {4, 5} the
  // strides are 3 and 12, and the table has 60 samples.
  std::uint64_t stride[Limits::kMaxSampledFunctionInputs + 1];
  for (std::size_t i = 0; i < m; ++i) {
    stride[i] = samples;
    if (f.Size[i] < 1 || __builtin_mul_overflow(samples, std::uint64_t{f.Size[i]}, &samples))
      throw Error(ERR_PDF_STRUCTURE, kExecute, __LINE__, 0, "sample table too large");
  }
  std::uint64_t bits = 0;
  // The byte count is rounded up without an addition that could overflow: 5 samples of 12 bits are
  // 60 bits, 7 full bytes and a part, so 8 bytes are needed.
  if (__builtin_mul_overflow(samples, std::uint64_t{bps}, &bits) || bits / 8 + (bits % 8 != 0) > f.Data.size())
    throw Error(ERR_PDF_STRUCTURE, kExecute, __LINE__, static_cast<std::int64_t>(f.Data.size()),
                "sample data shorter than its table");
  const auto* data = reinterpret_cast<const unsigned char*>(f.Data.data());
  const std::uint64_t size = f.Data.size();
  // The largest sample value, 255 for 8 bits. It is computed as a double because bps may be 32,
  // where shifting a 32-bit one would be undefined.
  const double maxSample = std::ldexp(1.0, static_cast<int>(bps)) - 1.0;

  std::uint64_t lo[Limits::kMaxSampledFunctionInputs];
  std::uint64_t hi[Limits::kMaxSampledFunctionInputs];
  double frac[Limits::kMaxSampledFunctionInputs];
  for (std::size_t i = 0; i < m; ++i) {
    const double x = Clip(in[i], f.Domain[2 * i], f.Domain[2 * i + 1]);
    const double e0 = ownEncode ? f.SampledEncode[2 * i] : 0.0;
    const double e1 = ownEncode ? f.SampledEncode[2 * i + 1] : static_cast<double>(f.Size[i]) - 1.0;
    double enc = Interpolate(x, f.Domain[2 * i], f.Domain[2 * i + 1], e0, e1);
    // Keeps both neighbours inside the table whatever Encode says. A Domain of no width makes enc
    // NaN, which Clip turns into 0.
    enc = Clip(enc, 0.0, static_cast<double>(f.Size[i]) - 1.0);
    if (std::isnan(enc)) enc = 0.0;
    // The grid points on either side and the position between them. Size 5 with the default Encode
    // and x = 0.3 in 0..1 gives enc 1.2, so points 1 and 2 and a fraction of 0.2. On a whole
    // number both points are the same and the fraction is 0.
    lo[i] = static_cast<std::uint64_t>(std::floor(enc));
    hi[i] = static_cast<std::uint64_t>(std::ceil(enc));
    frac[i] = enc - static_cast<double>(lo[i]);
  }
  for (std::size_t j = 0; j < n; ++j) {
    const double d0 = ownDecode ? f.Decode[2 * j] : f.Range[2 * j];
    const double d1 = ownDecode ? f.Decode[2 * j + 1] : f.Range[2 * j + 1];
    auto sample = [&](std::uint64_t index) {
      // Cannot overflow: index is below the sample count, and the bits of the whole table were
      // shown above to fit 64 bits.
      const std::uint64_t start = index * bps;
      const std::uint32_t s = ReadBits(data, size, start, start + bps);
      return d0 + static_cast<double>(s) * (d1 - d0) / maxSample;
    };
    // Multilinear interpolation from the last dimension down to the first.
    auto interpolate = [&](auto&& self, std::size_t k, std::uint64_t base) -> double {
      const std::uint64_t atLo = base + stride[k] * lo[k];
      const std::uint64_t atHi = base + stride[k] * hi[k];
      const double vLo = k == 0 ? sample(atLo) : self(self, k - 1, atLo);
      const double vHi = k == 0 ? sample(atHi) : self(self, k - 1, atHi);
      return vLo + (vHi - vLo) * frac[k];
    };
    const double value = interpolate(interpolate, m - 1, j);
    out[j] = Clip(value, f.Range[2 * j], f.Range[2 * j + 1]);
  }
}

// Computes C0 + x^N * (C1 - C0) for each output. With C0 = 10, C1 = 20, N = 2 and x = 0.5 the
// power is 0.25 and the result 12.5.
void Evaluator::Exponential(const Function& f, const double* in, double* out, std::size_t n) {
  if (f.Domain.size() != 2) throw Error(ERR_WRONG_PARAM, kExecute, __LINE__, 0, "exponential function of more than one input");
  if (!f.Range.empty() && f.Range.size() != 2 * n)
    throw Error(ERR_PDF_STRUCTURE, kExecute, __LINE__, static_cast<std::int64_t>(f.Range.size()), "Range length");
  if (f.C1.size() != n) throw Error(ERR_WRONG_PARAM, kExecute, __LINE__, 0, "C0 and C1 differ in length");
  const double x = Clip(in[0], f.Domain[0], f.Domain[1]);
  // Both domain checks look at the clipped x, so an input outside them passes when Domain moves it
  // to a valid value. They stop std::pow from giving NaN or infinity.
  if (f.N != std::floor(f.N) && x < 0)
    throw Error(ERR_WRONG_PARAM, kExecute, __LINE__, 0, "negative input with a fractional exponent");
  if (f.N < 0 && x == 0) throw Error(ERR_WRONG_PARAM, kExecute, __LINE__, 0, "input 0 with a negative exponent");
  const double power = std::pow(x, f.N);
  for (std::size_t j = 0; j < n; ++j) {
    out[j] = f.C0[j] + power * (f.C1[j] - f.C0[j]);
    if (!f.Range.empty()) out[j] = Clip(out[j], f.Range[2 * j], f.Range[2 * j + 1]);
  }
}

// Finds the interval that holds the input, maps the input through that interval's Encode pair and
// lets its sub-function write straight into `out`.
void Evaluator::Stitching(Node& node, const double* in, double* out, int depth) {
  const Function& f = *node.function;
  const std::size_t n = node.outputs;
  const std::size_t k = f.Functions.size();
  if (f.Domain.size() != 2) throw Error(ERR_WRONG_PARAM, kExecute, __LINE__, 0, "stitching function of more than one input");
  if (!f.Range.empty() && f.Range.size() != 2 * n)
    throw Error(ERR_PDF_STRUCTURE, kExecute, __LINE__, static_cast<std::int64_t>(f.Range.size()), "Range length");
  if (k == 0 || f.Bounds.size() != k - 1 || f.StitchingEncode.size() != 2 * k)
    throw Error(ERR_PDF_STRUCTURE, kExecute, __LINE__, 0, "Bounds or Encode do not fit the sub-functions");
  const double x = Clip(in[0], f.Domain[0], f.Domain[1]);
  // The k + 1 interval edges as one sequence: Domain's start, the k - 1 Bounds, Domain's end.
  auto bound = [&](std::size_t i) {  // Bound(i - 1)
    return i == 0 ? f.Domain[0] : i == k ? f.Domain[1] : f.Bounds[i - 1];
  };
  std::size_t chosen = k;
  for (std::size_t i = 0; i < k; ++i) {
    const double low = bound(i), high = bound(i + 1);
    // Intervals are open at their upper edge except the last, which must take in Domain's end.
    // With Domain 0..1 and Bounds {0.4}, an input of 0.4 belongs to the second.
    if (i + 1 < k ? (low <= x && x < high) : (low <= x && x <= f.Domain[1])) {
      chosen = i;
      break;
    }
  }
  // Reached, for example, with one sub-function and Domain {1, 0}: Clip gives 0, and 1 <= 0 fails.
  if (chosen == k) throw Error(ERR_WRONG_PARAM, kExecute, __LINE__, 0, "no stitching subdomain holds the input");
  const double low = bound(chosen), high = bound(chosen + 1);
  const double e0 = f.StitchingEncode[2 * chosen], e1 = f.StitchingEncode[2 * chosen + 1];
  // An interval has no width when the last bound equals Domain's end and x lies there; its first
  // Encode value is taken rather than dividing by zero. Otherwise 0.7 in 0.4..1 with Encode {1, 0}
  // becomes 0.5.
  const double x2 = high == low ? e0 : Interpolate(x, low, high, e0, e1);

  if (depth + 1 > Limits::kMaxResourceDepth) throw TooDeep(__LINE__);
  Node& sub = Resolve(f.Functions[chosen], depth + 1);
  // Refuses a sub-function already being evaluated further up, which would otherwise recurse until
  // the depth limit.
  for (const Function* onPath : path_)
    if (onPath == sub.function || sub.function == &f)
      throw Error(ERR_PDF_STRUCTURE, kExecute, __LINE__, 0, "a stitching function among its own sub-functions");
  if (sub.function == &f)
    throw Error(ERR_PDF_STRUCTURE, kExecute, __LINE__, 0, "a stitching function among its own sub-functions");
  if (sub.function->Domain.size() != 2)
    throw Error(ERR_WRONG_PARAM, kExecute, __LINE__, 0, "sub-function of more than one input");
  // A sub-function may have fewer outputs than this one; the places it leaves alone then hold 0.
  for (std::size_t j = 0; j < n; ++j) out[j] = 0.0;
  path_.push_back(&f);
  Evaluate(sub, &x2, out, n, depth + 1);
  path_.pop_back();
  if (!f.Range.empty())
    for (std::size_t j = 0; j < n; ++j) out[j] = Clip(out[j], f.Range[2 * j], f.Range[2 * j + 1]);
}

// Runs the calculator program on a fresh stack for each tuple and takes the outputs from its top.
void Evaluator::Calculator(Node& node, const double* in, double* out) {
  const Function& f = *node.function;
  // Done for the first tuple only. The lexes are dropped afterwards because the operators no
  // longer need them.
  if (!node.parsed) {
    SplitToLexes(std::string_view(f.Data.data(), f.Data.size()), node.lexes);
    std::size_t position = 0;
    LexesToOps(node.lexes, position, node.program);
    node.lexes.clear();
    node.parsed = true;
  }
  const std::size_t m = f.Domain.size() / 2;
  const std::size_t n = node.outputs;
  PSStack stack;
  stack.reserve(static_cast<std::size_t>(Limits::kMaxCalculatorStack));
  for (std::size_t i = 0; i < m; ++i) {
    if (stack.size() >= static_cast<std::size_t>(Limits::kMaxCalculatorStack))
      throw Error(ERR_PS_STACK_OVERFLOW, kExecute, __LINE__, 0, "more inputs than Limits::kMaxCalculatorStack");
    // Inputs go in as reals with the last one on top. A program must therefore apply cvi before
    // using one with an operator that wants integers, such as idiv or index.
    stack.push_back(PSOperand::Real(Clip(in[i], f.Domain[2 * i], f.Domain[2 * i + 1])));
  }
  ExecuteOps(node.program, stack);
  if (stack.size() < n)
    throw Error(ERR_PS_STRUCTURE, kExecute, __LINE__, static_cast<std::int64_t>(stack.size()),
                "fewer results on the stack than outputs");
  // Entries below the top n are ignored: with 5 left and 3 outputs, those at 2, 3 and 4 are taken,
  // the deepest first.
  const std::size_t first = stack.size() - n;
  for (std::size_t j = 0; j < n; ++j)
    out[j] = Clip(stack[first + j].AsReal(), f.Range[2 * j], f.Range[2 * j + 1]);
}

}  // namespace

std::uint32_t Functions::Execute(FunctionPtr function, const double* input, std::uint32_t inputCount,
                                 double* output, std::uint32_t outputCapacity) const {
  if (function.IsNull()) throw Error(ERR_WRONG_PARAM, kExecute, __LINE__, 0, "empty function handle");
  if (input == nullptr || output == nullptr) throw Error(ERR_WRONG_PARAM, kExecute, __LINE__, 0, "null buffer");
  // The pin is taken on this call's own copy of the handle and before the validator reads the
  // function, so it covers both the check and the evaluation.
  const FunctionPtr held = function;
  Sarn::Memory::AutoLockPtr pin(held);
  const Sarn::FunctionCheck check = CheckedFunction(held, kExecute);
  const std::uint32_t m = check.inputs;
  if (m == 0 || inputCount % m != 0)
    throw Error(ERR_WRONG_PARAM, kExecute, __LINE__, inputCount, "input count not a multiple of the inputs");
  const std::uint64_t tuples = inputCount / m;
  const std::uint64_t n = check.outputs;
  // Both factors fit 32 bits, so the product cannot overflow 64. Six inputs to a function of 2
  // inputs and 3 outputs are 3 tuples and 9 values.
  const std::uint64_t total = tuples * n;
  if (total > UINT32_MAX) throw Error(ERR_SMALL_BUFFER, kExecute, __LINE__, outputCapacity, "output count past 32 bits");
  // A caller asking only for the count still has to pass non-null buffers and a usable function,
  // since those checks come first.
  if (outputCapacity == 0) return static_cast<std::uint32_t>(total);
  if (outputCapacity < total)
    throw Error(ERR_SMALL_BUFFER, kExecute, __LINE__, outputCapacity, "output capacity below the outputs");
  Evaluator evaluator;
  Evaluator::Node& root = evaluator.Resolve(held, 0);
  // The evaluator counts the outputs on its own; the output offsets below use n, so the two counts
  // must agree.
  if (root.outputs != n) throw Error(ERR_PDF_STRUCTURE, kExecute, __LINE__, 0, "outputs differ from the check");
  for (std::uint64_t t = 0; t < tuples; ++t) evaluator.Evaluate(root, input + t * m, output + t * n, n, 0);
  return static_cast<std::uint32_t>(total);
}

// The output is sized for one tuple, so input for two tuples of a function with outputs ends in
// ERR_SMALL_BUFFER.
void Functions::Execute(FunctionPtr function, const std::vector<double>& input, std::vector<double>& output) const {
  if (function.IsNull()) throw Error(ERR_WRONG_PARAM, kExecute, __LINE__, 0, "empty function handle");
  if (input.empty()) throw Error(ERR_WRONG_PARAM, kExecute, __LINE__, 0, "no input");
  // This overwrites `output` before the input is read, so the two must be different vectors. If
  // evaluation fails, the zeros or partial results remain.
  output.assign(GetFuncN(function), 0.0);
  Execute(function, input.data(), static_cast<std::uint32_t>(input.size()), output.data(),
          static_cast<std::uint32_t>(output.size()));
}

double Functions::Execute(FunctionPtr function, const std::vector<double>& input) const {
  if (function.IsNull()) throw Error(ERR_WRONG_PARAM, kExecute, __LINE__, 0, "empty function handle");
  if (input.empty()) throw Error(ERR_WRONG_PARAM, kExecute, __LINE__, 0, "no input");
  const std::uint32_t n = GetFuncN(function);
  if (n != 1) throw Error(ERR_OBJ_NOT_SUPPORTED_OPERATION, kExecute, __LINE__, n, "function of more than one output");
  double result = 0.0;
  // The capacity of 1 also limits the input to one tuple.
  Execute(function, input.data(), static_cast<std::uint32_t>(input.size()), &result, 1);
  return result;
}

// Runs the full validation on every call, so a caller with many tuples does better to ask once and
// keep the number.
std::uint32_t GetFuncM(Functions::FunctionPtr function) {
  const Functions::FunctionPtr held = function;
  if (held.IsNull()) throw Error(ERR_WRONG_PARAM, kGetFuncM, __LINE__, 0, "empty function handle");
  Sarn::Memory::AutoLockPtr pin(held);
  return CheckedFunction(held, kGetFuncM).inputs;
}

std::uint32_t GetFuncN(Functions::FunctionPtr function) {
  const Functions::FunctionPtr held = function;
  if (held.IsNull()) throw Error(ERR_WRONG_PARAM, kGetFuncN, __LINE__, 0, "empty function handle");
  Sarn::Memory::AutoLockPtr pin(held);
  return CheckedFunction(held, kGetFuncN).outputs;
}

}  // namespace Velmora::Mosk::DAL
