#pragma once
// What the colour manager's own sources (colors.cpp, colors_convert.cpp, colors_image.cpp)
// share: the checks a space passes before it is converted, the ranges of ICCBased components,
// the device space of a component count and the owned Little CMS profile.
#include <lcms2.h>

#include <cstdint>
#include <memory>

#include "pdf/colour/colors.h"
#include "pdf/string.h"
#include "pdf/typed/resources/colorspace.h"
#include "pdf/typed/resources/validators.h"

namespace Velmora::Mosk::DAL::ColorsSupport {

inline constexpr const char* kConvert = "Velmora::Mosk::DAL::Colors::ConvertColor";

struct ProfileCloser {
  void operator()(void* profile) const {
    if (profile) cmsCloseProfile(profile);
  }
};
using OwnedProfile = std::unique_ptr<void, ProfileCloser>;

// Transforms on 8-bit samples: no one-pixel cache (threads share them), and the profiles'
// own pipeline evaluated for every pixel: Little CMS's precalculated device-link tables
// would be faster but move CMYK colours by up to a dozen steps from the double path.
inline constexpr cmsUInt32Number kEightBitFlags = cmsFLAGS_NOCACHE | cmsFLAGS_NOOPTIMIZE;

// The validator's answer on a usable space of 1 to Limits::kMaxColorComponents components
// nested no deeper than Limits::kMaxColorSpaceDepth; otherwise the error, named after kConvert.
Sarn::ColorSpaceCheck Checked(const Colors::SpacePtr& space, int depth);
// A base or alternate that may stand under another space.
void CheckNested(const Sarn::ColorSpaceCheck& check, bool alternate);

inline double Clamp(double v, double lo, double hi) {
  const double raised = lo <= v ? v : (v < lo ? lo : v);
  return raised <= hi ? raised : (raised > hi ? hi : raised);
}

// The Range pair of component i of an ICCBased space, 0..1 when it has none.
void IccRange(const Sarn::ColorSpace& space, std::uint32_t components, std::uint32_t i, double& lo,
              double& hi);

// The fresh device space of 1, 3 or 4 components.
Colors::SpacePtr DeviceSpace(std::uint32_t components);

// The lookup bytes of an Indexed space (stream data or string), pinned by the caller.
inline const Mosk::String& LookupOf(const Sarn::ColorSpace& space) {
  if (space.LookupStream.IsNotNull()) return space.LookupStream->Data;
  return space.LookupBytes;
}

}  // namespace Velmora::Mosk::DAL::ColorsSupport
