/*
 * Guards the way into colour conversion. Checked refuses a null, too deeply nested or unusable
 * space before the validator's answer is handed on, and CheckNested then judges the family in that
 * answer for a base or alternate. IccRange and DeviceSpace supply component limits and device
 * spaces. Errors raised here carry the name kConvert, and no state is kept between calls.
 */
#include "pdf/colour/colorssupport.h"

#include <string>

#include "pdf/error.h"
#include "pdf/limits.h"

namespace Velmora::Mosk::DAL::ColorsSupport {

namespace {

// ERR_PDF_STRUCTURE for a space the validator refuses, its reason kept behind.
[[noreturn]] void ThrowUnusable(int line, const Error& reason) {
  Error error(ERR_PDF_STRUCTURE, kConvert, line, 0, "unusable colour space");
  // The reason is const, so a copy takes the structure error in front of it.
  Error chain = reason;
  chain.Prepend(error);
  throw chain;
}

}  // namespace

using Sarn::ColorSpace;
using Sarn::ColorSpaceCheck;

ColorSpaceCheck Checked(const Colors::SpacePtr& space, int depth) {
  if (space.IsNull()) throw Error(ERR_WRONG_PARAM, kConvert, __LINE__, 0, "empty colour space");
  if (depth > Limits::kMaxColorSpaceDepth)
    throw Error(ERR_PDF_STRUCTURE, kConvert, __LINE__, 0,
                "colour spaces nested deeper than Limits::kMaxColorSpaceDepth (" +
                    std::to_string(Limits::kMaxColorSpaceDepth) + ")");
  ColorSpaceCheck check = Sarn::ValidateColorSpace(space);
  if (!check.usable) ThrowUnusable(__LINE__, check.reason);
  if (check.components == 0 || check.components > static_cast<std::uint32_t>(Limits::kMaxColorComponents))
    throw Error(ERR_WRONG_PARAM, kConvert, __LINE__, check.components, "colour space of no components");
  return check;
}

// A base or alternate that may stand under another space.
void CheckNested(const ColorSpaceCheck& check, bool alternate) {
  // Indexed and Pattern are refused in both roles, Separation and DeviceN just as an alternate, so
  // an Indexed space may have a Separation base.
  if (check.family == ColorSpace::kIndexed || check.family == ColorSpace::kPattern ||
      (alternate && (check.family == ColorSpace::kSeparation || check.family == ColorSpace::kDeviceN)))
    throw Error(ERR_PDF_STRUCTURE, kConvert, __LINE__, check.family, "a special colour space under another");
}

// The Range pair of component i of an ICCBased space, 0..1 when it has none.
void IccRange(const ColorSpace& space, std::uint32_t components, std::uint32_t i, double& lo, double& hi) {
  lo = 0.0;
  hi = 1.0;
  if (space.ICCProfile.IsNull()) return;
  const auto& range = space.ICCProfile->Range;
  // The size test comes first, so the indexing stays in bounds for i below components: with 3
  // components the list needs 6 numbers and i = 1 reads entries 2 and 3. A wrong size or a
  // reversed pair leaves 0..1.
  if (range.size() == 2 * std::size_t{components} && range[2 * i] <= range[2 * i + 1]) {
    lo = range[2 * i];
    hi = range[2 * i + 1];
  }
}

// The fresh device space of 1, 3 or 4 components.
Colors::SpacePtr DeviceSpace(std::uint32_t components) {
  const std::uint32_t family = components == 1   ? ColorSpace::kDeviceGray
                               : components == 3 ? ColorSpace::kDeviceRGB
                               : components == 4 ? ColorSpace::kDeviceCMYK
                                                 : 99;
  if (family == 99) throw Error(ERR_WRONG_PARAM, kConvert, __LINE__, components, "ICC profile of N not 1, 3 or 4");
  return Colors::SpacePtr(new ColorSpace(family));
}

}  // namespace Velmora::Mosk::DAL::ColorsSupport
