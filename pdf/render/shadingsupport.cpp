/*
 * Prepares function values and colours for shading painters. Resolution first settles whether a
 * shading has one function or an array, evaluation then fills a point-by-point table of
 * components, and conversion turns such a table into output channels. Both batch steps refuse
 * value counts beyond 32 bits.
 */
#include "pdf/render/shadingsupport.h"

#include <typeinfo>

#include "pdf/colour/colors.h"
#include "pdf/error.h"
#include "pdf/functions/functions.h"
#include "pdf/typed/array.h"
#include "pdf/typed/autolockptr.h"
#include "pdf/typed/resources/function.h"
#include "pdf/typed/resources/shading.h"

namespace Velmora::Mosk::DAL::Rendering {

namespace {
constexpr const char* kEvaluate = "Velmora::Mosk::DAL::Rendering::EvaluateShadingFunctions";
constexpr const char* kConvert = "Velmora::Mosk::DAL::Rendering::ConvertShadingColors";
}  // namespace

ShadingFunctions ResolveShadingFunctions(const Sarn::Shading& shading) {
  ShadingFunctions result;
  bool single = shading.Function.IsNotNull();
  bool several = shading.Functions.IsNotNull();
  // A reference fills both members: it is whichever of the two it loads as.
  if (single && several) {
    // Pinning forces the load, so a reference that is really an array fails here and the array
    // branch is taken. Other exception types pass through to the caller.
    try {
      Sarn::Memory::AutoLockPtr pin(shading.Function);
      several = false;
    } catch (const std::bad_cast&) {
      single = false;
    } catch (const Error&) {
      single = false;
    }
  }
  if (single) {
    result.Single = shading.Function;
  } else if (several) {
    const auto functions = shading.Functions;
    Sarn::Memory::AutoLockPtr pin(functions);
    for (const auto& function : *functions) result.Array.push_back(function);
  }
  return result;
}

void EvaluateShadingFunctions(const Functions& functions, const ShadingFunctions& shadingFunctions,
                              const double* input, std::uint32_t count, std::uint32_t inputs,
                              std::uint32_t components, double* output) {
  if (count == 0) return;
  // The product is taken in 64 bits because 65536 points of 65536 components would wrap to 0 in 32
  // bits and pass the check.
  const std::uint64_t values = std::uint64_t{count} * components;
  if (values > UINT32_MAX || std::uint64_t{count} * inputs > UINT32_MAX)
    throw Error(ERR_WRONG_PARAM, kEvaluate, __LINE__, count, "too many points");
  if (shadingFunctions.Single.IsNotNull() || shadingFunctions.Array.empty()) {
    // An empty handle is refused by the evaluator itself.
    functions.Execute(shadingFunctions.Single, input, count * inputs, output, static_cast<std::uint32_t>(values));
    return;
  }
  if (shadingFunctions.Array.size() != components)
    throw Error(ERR_WRONG_PARAM, kEvaluate, __LINE__, static_cast<std::int64_t>(shadingFunctions.Array.size()),
                "functions for the colour components");
  // Each function writes one value per point into this scratch column, which is then spread over
  // the interleaved output. With 3 components, point 2 of function 1 lands at output[2 * 3 + 1],
  // which is index 7.
  std::vector<double> one(count);
  for (std::uint32_t j = 0; j < components; ++j) {
    functions.Execute(shadingFunctions.Array[j], input, count * inputs, one.data(), count);
    for (std::uint32_t i = 0; i < count; ++i) output[std::size_t{i} * components + j] = one[i];
  }
}

void ConvertShadingColors(const Renderer& renderer, const Sarn::SwapablePtr<Sarn::ColorSpace>& space,
                          const double* input, std::uint32_t count, std::vector<double>& output) {
  if (!renderer.Colors) throw Error(ERR_WRONG_PARAM, kConvert, __LINE__, 0, "no colour management");
  const std::uint32_t channels = Colors::GetNumberOfComponents(renderer.OutputFormat);
  const std::uint32_t components = renderer.Colors->GetNumberOfComponents(space);
  const std::uint64_t inValues = std::uint64_t{count} * components;
  const std::uint64_t outValues = std::uint64_t{count} * channels;
  if (inValues > UINT32_MAX || outValues > UINT32_MAX)
    throw Error(ERR_WRONG_PARAM, kConvert, __LINE__, count, "too many colours");
  // Sizing comes before the zero-count return, so an empty batch also clears what a reused vector
  // held. For 100 colours of 4 components going to 3 channels, 400 values are read and 300
  // written.
  output.resize(outValues);
  if (count == 0) return;
  renderer.Colors->ConvertColor(input, static_cast<std::uint32_t>(inValues), renderer.OutputFormat,
                                renderer.OutputProfile, output.data(), static_cast<std::uint32_t>(outValues), space,
                                {}, {});
}

}  // namespace Velmora::Mosk::DAL::Rendering
