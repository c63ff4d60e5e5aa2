#pragma once
// The evaluator of PDF functions: sampled (type 0), exponential interpolation (2),
// stitching (3) and PostScript calculator (4). One call evaluates a batch of input tuples
// laid one after another into output tuples in the same order.
//
// Every call asks ValidateFunction first and evaluates only a usable function, with the
// input and output counts it gives (ERR_PDF_STRUCTURE otherwise). The evaluator keeps its
// own guards as well, for functions built in memory: sub-functions nest at most
// Limits::kMaxResourceDepth deep and never lead back to a function on their own path,
// a sampled function has at most Limits::kMaxSampledFunctionInputs inputs and a sample
// table its data holds in full.
#include <cstdint>
#include <vector>

#include "pdf/memory.h"
#include "pdf/typed/resources/function.h"
#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk::DAL {

class Functions : public Memory::MemCountable {
 public:
  using FunctionPtr = Sarn::SwapablePtr<Sarn::Function>;

  Functions() = default;
  virtual ~Functions() = default;

  // Evaluates the `inputCount / m` tuples of `input` into `output`. With `outputCapacity` 0
  // nothing is evaluated and the count of output values the call would write is returned.
  // ERR_WRONG_PARAM: an empty handle, a null pointer, an input count that is no multiple of
  // m, a domain error of an exponential function, no stitching subdomain; ERR_SMALL_BUFFER:
  // a capacity below the output count; ERR_PDF_STRUCTURE: an unusable function.
  std::uint32_t Execute(FunctionPtr function, const double* input, std::uint32_t inputCount, double* output,
                        std::uint32_t outputCapacity) const;
  // One tuple: `output` is resized to n values and filled.
  void Execute(FunctionPtr function, const std::vector<double>& input, std::vector<double>& output) const;
  // One tuple of a one-output function; another n is ERR_OBJ_NOT_SUPPORTED_OPERATION.
  double Execute(FunctionPtr function, const std::vector<double>& input) const;
};

// The number of inputs and outputs of a usable function. An empty handle is
// ERR_WRONG_PARAM, a FunctionType other than 0, 2, 3 and 4 ERR_INCONSISTENCY (the type as
// secondary code), an unusable function ERR_PDF_STRUCTURE.
std::uint32_t GetFuncM(Functions::FunctionPtr function);
std::uint32_t GetFuncN(Functions::FunctionPtr function);

}  // namespace Velmora::Mosk::DAL
