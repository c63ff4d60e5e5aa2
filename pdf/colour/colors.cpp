#include "pdf/colour/colors.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <thread>

#include "pdf/error.h"
#include "pdf/library/startup.h"
#include "pdf/limits.h"
#include "pdf/typed/autolockptr.h"
#include "pdf/typed/resources/validators.h"

namespace Velmora::Mosk::DAL {

namespace {

constexpr const char* kConstructor = "Velmora::Mosk::DAL::Colors::Colors";
constexpr const char* kComponents = "Velmora::Mosk::DAL::Colors::GetNumberOfComponents";
constexpr const char* kDefaultColor = "Velmora::Mosk::DAL::Colors::GetDefaultColor";
constexpr const char* kConvert = "Velmora::Mosk::DAL::Colors::ConvertColor";

using Sarn::ColorSpace;
using Sarn::ColorSpaceCheck;
using Sarn::ICCProfileCheck;

struct ProfileCloser {
  void operator()(void* profile) const {
    if (profile) cmsCloseProfile(profile);
  }
};
using OwnedProfile = std::unique_ptr<void, ProfileCloser>;

// Transforms on 8-bit samples: no one-pixel cache (threads share them), and the profiles'
// own pipeline evaluated for every pixel: Little CMS's precalculated device-link tables
// would be faster but move CMYK colours by up to a dozen steps from the double path.
constexpr cmsUInt32Number kEightBitFlags = cmsFLAGS_NOCACHE | cmsFLAGS_NOOPTIMIZE;

// ERR_PDF_STRUCTURE for a space the validator refuses, its reason kept behind.
[[noreturn]] void ThrowUnusable(int line, const Error& reason) {
  Error error(ERR_PDF_STRUCTURE, kConvert, line, 0, "unusable colour space");
  Error chain = reason;
  chain.Prepend(error);
  throw chain;
}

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
  if (check.family == ColorSpace::kIndexed || check.family == ColorSpace::kPattern ||
      (alternate && (check.family == ColorSpace::kSeparation || check.family == ColorSpace::kDeviceN)))
    throw Error(ERR_PDF_STRUCTURE, kConvert, __LINE__, check.family, "a special colour space under another");
}

double Clamp(double v, double lo, double hi) {
  const double raised = lo <= v ? v : (v < lo ? lo : v);
  return raised <= hi ? raised : (raised > hi ? hi : raised);
}

// The Range pair of component i of an ICCBased space, 0..1 when it has none.
void IccRange(const ColorSpace& space, std::uint32_t components, std::uint32_t i, double& lo, double& hi) {
  lo = 0.0;
  hi = 1.0;
  if (space.ICCProfile.IsNull()) return;
  const auto& range = space.ICCProfile->Range;
  if (range.size() == 2 * std::size_t{components} && range[2 * i] <= range[2 * i + 1]) {
    lo = range[2 * i];
    hi = range[2 * i + 1];
  }
}

// The range of component i of `space` that a lookup byte spans.
void ComponentRange(const ColorSpace& space, std::uint32_t components, std::uint32_t i, double& lo, double& hi) {
  lo = 0.0;
  hi = 1.0;
  if (space.FamilyCode == ColorSpace::kLab) {
    if (i == 0) hi = 100.0;
    else {
      lo = space.CIEParameters[2 * (i - 1)];
      hi = space.CIEParameters[2 * (i - 1) + 1];
    }
  } else if (space.FamilyCode == ColorSpace::kICCBased) {
    IccRange(space, components, i, lo, hi);
  }
}

// The embedded profile of an ICCBased space when it opens as a profile of its N.
OwnedProfile OpenEmbedded(const ColorSpace& space, std::uint32_t components) {
  if (space.ICCProfile.IsNull()) return nullptr;
  const Sarn::SwapablePtr<Sarn::Stream_ICC_Profile> stream = space.ICCProfile;
  Sarn::Memory::AutoLockPtr pin(stream);
  const Mosk::String& data = stream->Data;
  if (data.empty() || data.size() > UINT32_MAX) return nullptr;
  OwnedProfile profile(cmsOpenProfileFromMem(data.data(), static_cast<cmsUInt32Number>(data.size())));
  if (!profile) return nullptr;
  cmsUInt32Number format = 0;
  try {
    format = GetFormat(profile.get());
  } catch (const Error&) {
    return nullptr;
  }
  if (GetFormatComponents(format) != components) return nullptr;
  return profile;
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

// The lookup bytes of an Indexed space (stream data or string), pinned by the caller.
const Mosk::String& LookupOf(const ColorSpace& space) {
  if (space.LookupStream.IsNotNull()) return space.LookupStream->Data;
  return space.LookupBytes;
}

// The base colour of index `value`: the index rounded and clamped into 0..hival (NaN 0),
// bytes past the table's real length read as 0, each scaled into the base's range.
void IndexedEntry(const ColorSpace& space, const ColorSpaceCheck& check, const ColorSpace& base,
                  const Mosk::String& lookup, double value, double* out) {
  double index = std::isnan(value) ? 0.0 : std::floor(value + 0.5);
  if (index < 0) index = 0;
  if (index > space.HiVal) index = space.HiVal;
  const std::uint64_t start = static_cast<std::uint64_t>(index) * check.baseComponents;
  for (std::uint32_t i = 0; i < check.baseComponents; ++i) {
    const std::uint64_t at = start + i;
    const unsigned byte =
        at < check.lookupBytes && at < lookup.size() ? static_cast<unsigned char>(lookup[at]) : 0u;
    double lo = 0, hi = 1;
    ComponentRange(base, check.baseComponents, i, lo, hi);
    out[i] = lo + byte * (hi - lo) / 255.0;
  }
}

}  // namespace

Colors::Colors(Sarn::ObjectStore* document, const Functions* functions)
    : document_(document), functions_(functions) {
  grayChoice_ = GetDefaultGrayProfile();
  rgbChoice_ = GetDefaultRGBProfile();
  cmykChoice_ = GetDefaultCMYKProfile();
  // The working profiles are the target profiles of the same choices, each made once.
  try {
    gray18_ = CreateProfile_GrayGamma18();
    gray22_ = CreateProfile_GrayGamma22();
    workingGray_ = grayChoice_ == 1 ? gray18_ : grayChoice_ == 2 ? gray22_ : nullptr;
    if (!workingGray_ || !gray18_ || !gray22_) throw Error(ERR_UNKNOWN, kConstructor, __LINE__, 0, "gray profiles");
    srgb_ = cmsCreate_sRGBProfile();
    adobeRgb_ = CreateProfile_AdobeRGB1998();
    appleRgb_ = CreateProfile_AppleRGB();
    workingRgb_ = rgbChoice_ == 3 ? srgb_ : rgbChoice_ == 4 ? adobeRgb_ : rgbChoice_ == 5 ? appleRgb_ : nullptr;
    if (!workingRgb_ || !srgb_ || !adobeRgb_ || !appleRgb_)
      throw Error(ERR_UNKNOWN, kConstructor, __LINE__, 0, "RGB profiles");
    isoCoated_ = CreateProfile_CMYKISOcoated_v2_bas();
    workingCmyk_ = cmykChoice_ == 6 ? isoCoated_ : nullptr;
    if (!workingCmyk_ || !isoCoated_) throw Error(ERR_UNKNOWN, kConstructor, __LINE__, 0, "CMYK profiles");
  } catch (...) {
    for (Profile p : {isoCoated_, appleRgb_, adobeRgb_, srgb_, gray22_, gray18_})
      if (p) cmsCloseProfile(p);
    throw;
  }
}

Colors::~Colors() {
  for (auto& entry : transforms_) cmsDeleteTransform(entry.second);
  for (auto& entry : embedded_)
    if (entry.second.profile) cmsCloseProfile(entry.second.profile);
  for (Profile p : {isoCoated_, appleRgb_, adobeRgb_, srgb_, gray22_, gray18_})
    if (p) cmsCloseProfile(p);
}

cmsHTRANSFORM Colors::Get(Profile source, cmsUInt32Number sourceFormat, Profile target,
                          cmsUInt32Number targetFormat) {
  auto own = [&](Profile p) {
    return p == workingGray_ || p == gray18_ || p == gray22_ || p == workingRgb_ || p == srgb_ || p == adobeRgb_ ||
           p == appleRgb_ || p == workingCmyk_ || p == isoCoated_;
  };
  const auto kept = [&](Profile p) {
    std::lock_guard<std::mutex> lock(embeddedLock_);
    for (const auto& entry : embedded_)
      if (entry.second.profile == p) return true;
    return false;
  };
  if ((!own(source) && !kept(source)) || (!own(target) && !kept(target))) return nullptr;
  const auto key = std::make_tuple(source, sourceFormat, target, targetFormat);
  std::lock_guard<std::mutex> lock(cacheLock_);
  if (auto it = transforms_.find(key); it != transforms_.end()) return it->second;
  cmsHTRANSFORM transform =
      cmsCreateTransform(source, sourceFormat, target, targetFormat, INTENT_RELATIVE_COLORIMETRIC,
                         T_FLOAT(sourceFormat) ? cmsFLAGS_NOCACHE : kEightBitFlags);
  if (transform) transforms_.emplace(key, transform);
  return transform;
}

std::shared_ptr<void> Colors::Embedded(const ColorSpace& space, std::uint32_t components) const {
  const auto fresh = [&]() -> std::shared_ptr<void> {
    OwnedProfile profile = OpenEmbedded(space, components);
    if (!profile) return nullptr;
    return std::shared_ptr<void>(profile.release(), ProfileCloser());
  };
  if (!cacheOn_ || space.ICCProfile.IsNull()) return fresh();
  const Sarn::SwapablePtr<Sarn::Stream_ICC_Profile> stream = space.ICCProfile;
  Sarn::Memory::AutoLockPtr pin(stream);
  const bool indirect = stream.IsIndirect();
  const auto key = indirect ? std::make_tuple(stream.GetObjNum(), stream.GetGenNum(), static_cast<const void*>(nullptr))
                            : std::make_tuple(std::int64_t{0}, std::uint16_t{0}, static_cast<const void*>(&*stream));
  const Mosk::String& data = stream->Data;
  const std::size_t size = data.size();
  const std::size_t hash = std::hash<std::string_view>()(std::string_view(data.data(), data.size()));
  std::lock_guard<std::mutex> lock(embeddedLock_);
  auto it = embedded_.find(key);
  if (it != embedded_.end() && it->second.size == size && it->second.hash == hash &&
      it->second.components == components)
    return it->second.profile ? std::shared_ptr<void>(it->second.profile, [](void*) {}) : nullptr;
  // A changed stream or another use of it: opened for this call only, the kept entry stays
  // (transforms made from it may be in use on other threads).
  if (it != embedded_.end() || embedded_.size() >= static_cast<std::size_t>(Limits::kMaxCachedIccProfiles))
    return fresh();
  OwnedProfile profile = OpenEmbedded(space, components);
  embedded_.emplace(key, EmbeddedProfile{indirect ? Sarn::SwapablePtr<Sarn::Stream_ICC_Profile>() : stream, size,
                                         hash, components, profile.get()});
  Profile kept = profile.release();
  return kept ? std::shared_ptr<void>(kept, [](void*) {}) : nullptr;
}

Profile Colors::TargetProfile(std::int32_t choice) const {
  switch (choice) {
    case 1: return gray18_;
    case 2: return gray22_;
    case 3: return srgb_;
    case 4: return adobeRgb_;
    case 5: return appleRgb_;
    case 6: return isoCoated_;
    default: throw Error(ERR_WRONG_PARAM, kConvert, __LINE__, choice, "profile choice");
  }
}

void Colors::ReadColor(std::int32_t format, std::vector<double>& result, Profile target, Profile source,
                       const double* values) const {
  switch (format) {
    case kFormatGray: GetGrayColor(result, target, source, values, Cache()); break;
    case kFormatRGB: GetRGBColor(result, target, source, values, Cache()); break;
    case kFormatCMYK: GetCMYKColor(result, target, source, values, Cache()); break;
    default: throw Error(ERR_WRONG_PARAM, kConvert, __LINE__, format, "output format");
  }
}

std::uint32_t Colors::GetNumberOfComponents(const SpacePtr& space) const {
  if (space.IsNull()) throw Error(ERR_WRONG_PARAM, kComponents, __LINE__, 0, "empty colour space");
  const SpacePtr held = space;
  Sarn::Memory::AutoLockPtr pin(held);
  const ColorSpace& s = *held;
  switch (s.FamilyCode) {
    case ColorSpace::kDeviceGray:
    case ColorSpace::kCalGray:
    case ColorSpace::kIndexed:
    case ColorSpace::kSeparation:
      return 1;
    case ColorSpace::kDeviceRGB:
    case ColorSpace::kCalRGB:
    case ColorSpace::kLab:
      return 3;
    case ColorSpace::kDeviceCMYK:
      return 4;
    case ColorSpace::kICCBased: {
      const ICCProfileCheck check = Sarn::ValidateICCProfile(s.ICCProfile);
      if (!check.usable || check.components == 0)
        throw Error(ERR_WRONG_PARAM, kComponents, __LINE__, 0, "ICCBased space of no usable component count");
      return check.components;
    }
    case ColorSpace::kPattern:
      throw Error(ERR_WRONG_PARAM, kComponents, __LINE__, ColorSpace::kPattern, "Pattern space");
    case ColorSpace::kDeviceN:
      if (s.ColorantNames.empty()) throw Error(ERR_WRONG_PARAM, kComponents, __LINE__, 0, "DeviceN of no colorants");
      return static_cast<std::uint32_t>(s.ColorantNames.size());
    default:
      throw Error(ERR_INCONSISTENCY, kComponents, __LINE__, s.FamilyCode, "colour space family");
  }
}

std::uint32_t Colors::GetNumberOfComponents(std::int32_t format) {
  switch (format) {
    case kFormatGray: return 1;
    case kFormatRGB: return 3;
    case kFormatCMYK: return 4;
    default: throw Error(ERR_WRONG_PARAM, kComponents, __LINE__, format, "output format");
  }
}

void Colors::GetDefaultColor(const SpacePtr& space, std::vector<double>& result) const {
  result.clear();
  if (space.IsNull()) throw Error(ERR_WRONG_PARAM, kDefaultColor, __LINE__, 0, "empty colour space");
  const SpacePtr held = space;
  Sarn::Memory::AutoLockPtr pin(held);
  const ColorSpace& s = *held;
  auto initial = [](double lo, double hi) { return lo >= 0 ? lo : hi <= 0 ? hi : 0.0; };
  switch (s.FamilyCode) {
    case ColorSpace::kDeviceGray:
    case ColorSpace::kCalGray:
    case ColorSpace::kIndexed:
      result = {0.0};
      return;
    case ColorSpace::kDeviceRGB:
    case ColorSpace::kCalRGB:
      result = {0.0, 0.0, 0.0};
      return;
    case ColorSpace::kDeviceCMYK:
      result = {0.0, 0.0, 0.0, 1.0};
      return;
    case ColorSpace::kLab:
      result = {0.0, initial(s.CIEParameters[0], s.CIEParameters[1]), initial(s.CIEParameters[2], s.CIEParameters[3])};
      return;
    case ColorSpace::kICCBased: {
      const std::uint32_t n = GetNumberOfComponents(held);
      for (std::uint32_t i = 0; i < n; ++i) {
        double lo = 0, hi = 1;
        IccRange(s, n, i, lo, hi);
        result.push_back(initial(lo, hi));
      }
      return;
    }
    case ColorSpace::kPattern:
      throw Error(ERR_NOT_IMPLEMENTED, kDefaultColor, __LINE__, 0, "Pattern space");
    case ColorSpace::kSeparation:
      result = {1.0};
      return;
    case ColorSpace::kDeviceN:
      result.assign(s.ColorantNames.size(), 1.0);
      return;
    default:
      throw Error(ERR_INCONSISTENCY, kDefaultColor, __LINE__, s.FamilyCode, "colour space family");
  }
}

// ---- Forward, one colour ----

bool Colors::ConvertColor(const SpacePtr& space, const std::vector<double>& input, std::int32_t format,
                          std::int32_t choice, std::vector<double>& result, const FunctionPtr&,
                          const FunctionPtr&) const {
  result.clear();
  if (space.IsNull()) throw Error(ERR_WRONG_PARAM, kConvert, __LINE__, 0, "empty colour space");
  if (input.empty()) throw Error(ERR_WRONG_PARAM, kConvert, __LINE__, 0, "no input");
  if (!IsValidProfileChoice(format, choice))
    throw Error(ERR_WRONG_PARAM, kConvert, __LINE__, choice, "profile choice for the output format");
  if (input.size() != GetNumberOfComponents(space))
    throw Error(ERR_WRONG_PARAM, kConvert, __LINE__, static_cast<std::int64_t>(input.size()), "input size");
  Forward(space, input.data(), format, choice, result, 0);
  return true;
}

void Colors::Forward(const SpacePtr& space, const double* input, std::int32_t format, std::int32_t choice,
                     std::vector<double>& result, int depth) const {
  const ColorSpaceCheck check = Checked(space, depth);
  const SpacePtr held = space;
  Sarn::Memory::AutoLockPtr pin(held);
  const ColorSpace& s = *held;
  const Profile target = TargetProfile(choice);
  const std::uint32_t outComponents = GetNumberOfComponents(format);
  switch (s.FamilyCode) {
    case ColorSpace::kDeviceGray:
      if (format == kFormatGray && choice == grayChoice_) result.assign(input, input + 1);
      else ReadColor(format, result, target, workingGray_, input);
      return;
    case ColorSpace::kDeviceRGB:
      if (format == kFormatRGB && choice == rgbChoice_) result.assign(input, input + 3);
      else ReadColor(format, result, target, workingRgb_, input);
      return;
    case ColorSpace::kDeviceCMYK: {
      if (format == kFormatCMYK && cmykChoice_ == 6) {
        result.assign(input, input + 4);
        return;
      }
      const double scaled[4] = {input[0] * 100, input[1] * 100, input[2] * 100, input[3] * 100};
      ReadColor(format, result, target, workingCmyk_, scaled);
      return;
    }
    case ColorSpace::kCalGray:
    case ColorSpace::kCalRGB: {
      const OwnedProfile profile(s.FamilyCode == ColorSpace::kCalGray ? CreateProfile_CalGray(held)
                                                                       : CreateProfile_CalRGB(held));
      ReadColor(format, result, target, profile.get(), input);
      return;
    }
    case ColorSpace::kLab: {
      const OwnedProfile profile(CreateProfile_CalLab(held));
      const double lab[3] = {input[0], Clamp(input[1], s.CIEParameters[0], s.CIEParameters[1]),
                             Clamp(input[2], s.CIEParameters[2], s.CIEParameters[3])};
      ReadColor(format, result, target, profile.get(), lab);
      return;
    }
    case ColorSpace::kICCBased: {
      const std::uint32_t n = check.components;
      if (check.profile.source == ICCProfileCheck::kProfile) {
        if (const std::shared_ptr<void> profile = Embedded(s, n)) {
          double values[4];
          for (std::uint32_t i = 0; i < n; ++i) {
            double lo = 0, hi = 1;
            IccRange(s, n, i, lo, hi);
            values[i] = Clamp(input[i], lo, hi) * (n == 4 ? 100.0 : 1.0);
          }
          ReadColor(format, result, target, profile.get(), values);
          return;
        }
      }
      // No usable profile: the Alternate space, else the device space of N.
      const auto& stream = s.ICCProfile;
      if (check.profile.source != ICCProfileCheck::kDevice && stream->Alternate.IsNotNull()) {
        const ColorSpaceCheck alternate = Sarn::ValidateColorSpace(stream->Alternate);
        if (alternate.usable && alternate.components == n) {
          CheckNested(alternate, false);
          Forward(stream->Alternate, input, format, choice, result, depth + 1);
          return;
        }
      }
      Forward(DeviceSpace(n), input, format, choice, result, depth + 1);
      return;
    }
    case ColorSpace::kIndexed: {
      const ColorSpaceCheck base = Checked(s.IndexedBase, depth + 1);
      CheckNested(base, false);
      Sarn::Memory::AutoLockPtr basePin(s.IndexedBase);
      std::unique_ptr<Sarn::Memory::AutoLockPtr> lookupPin;
      if (s.LookupStream.IsNotNull()) lookupPin = std::make_unique<Sarn::Memory::AutoLockPtr>(s.LookupStream);
      std::vector<double> entry(check.baseComponents);
      IndexedEntry(s, check, *s.IndexedBase, LookupOf(s), input[0], entry.data());
      Forward(s.IndexedBase, entry.data(), format, choice, result, depth + 1);
      return;
    }
    case ColorSpace::kSeparation:
    case ColorSpace::kDeviceN: {
      const bool separation = s.FamilyCode == ColorSpace::kSeparation;
      const SpacePtr& alternate = separation ? s.SeparationAlternate : s.DeviceNAlternate;
      if (separation && s.ColorantName == "All") {
        result.assign(outComponents, format == kFormatCMYK ? input[0] : 1.0 - input[0]);
        return;
      }
      if (separation && s.ColorantName == "None") {
        result.assign(outComponents, GetNoneColorValue(format));
        return;
      }
      const ColorSpaceCheck under = Checked(alternate, depth + 1);
      CheckNested(under, true);
      if (!separation) {
        std::vector<std::uint32_t> indices;
        if (under.family == ColorSpace::kDeviceCMYK && GetProcessColorantIndices(s.ColorantNames, indices)) {
          std::vector<double> cmyk;
          SpreadProcessColorants(indices, input, cmyk);
          Forward(alternate, cmyk.data(), format, choice, result, depth + 1);
          return;
        }
        if (AreAllColorantsNone(s.ColorantNames)) {
          result.assign(outComponents, GetNoneColorValue(format));
          return;
        }
      }
      if (!functions_) throw Error(ERR_WRONG_PARAM, kConvert, __LINE__, 0, "no function evaluator");
      const FunctionPtr& tint = separation ? s.SeparationTintTransform : s.DeviceNTintTransform;
      if (GetFuncM(tint) != check.components || GetFuncN(tint) < under.components)
        throw Error(ERR_PDF_STRUCTURE, kConvert, __LINE__, 0, "tint transform does not fit the spaces");
      std::vector<double> in(input, input + check.components), out;
      functions_->Execute(tint, in, out);
      Forward(alternate, out.data(), format, choice, result, depth + 1);
      return;
    }
    default:
      throw Error(ERR_WRONG_PARAM, kConvert, __LINE__, s.FamilyCode, "colour space family");
  }
}

// ---- Forward, arrays ----

bool Colors::ConvertColor(const double* input, std::uint32_t count, std::int32_t format, std::int32_t choice,
                          double* output, std::uint32_t capacity, const SpacePtr& space, const FunctionPtr&,
                          const FunctionPtr&) const {
  if (space.IsNull()) throw Error(ERR_WRONG_PARAM, kConvert, __LINE__, 0, "empty colour space");
  if (!input) throw Error(ERR_WRONG_PARAM, kConvert, __LINE__, 0, "no input");
  if (!IsValidProfileChoice(format, choice))
    throw Error(ERR_WRONG_PARAM, kConvert, __LINE__, choice, "profile choice for the output format");
  if (!output) throw Error(ERR_WRONG_PARAM, kConvert, __LINE__, 0, "no output");
  const std::uint32_t components = GetNumberOfComponents(space);
  if (count % components != 0) throw Error(ERR_WRONG_PARAM, kConvert, __LINE__, count, "count not whole colours");
  const std::uint32_t pixels = count / components;
  if (pixels == 0) throw Error(ERR_WRONG_PARAM, kConvert, __LINE__, 0, "no colours");
  if (capacity < std::uint64_t{pixels} * GetNumberOfComponents(format))
    throw Error(ERR_WRONG_PARAM, kConvert, __LINE__, capacity, "output capacity");
  ForwardArray(space, input, pixels, format, choice, output, 0);
  return true;
}

void Colors::ForwardArray(const SpacePtr& space, const double* input, std::uint32_t pixels, std::int32_t format,
                          std::int32_t choice, double* output, int depth) const {
  const ColorSpaceCheck check = Checked(space, depth);
  const SpacePtr held = space;
  Sarn::Memory::AutoLockPtr pin(held);
  const ColorSpace& s = *held;
  const Profile target = TargetProfile(choice);
  const std::uint32_t outComponents = GetNumberOfComponents(format);
  const std::uint32_t n = check.components;
  const std::uint64_t values = std::uint64_t{pixels} * n;
  const std::uint64_t outValues = std::uint64_t{pixels} * outComponents;
  auto convert = [&](Profile source, const double* in) {
    GetColorArray(source, static_cast<std::uint32_t>(values), in, target, output, Cache());
  };
  switch (s.FamilyCode) {
    case ColorSpace::kDeviceGray:
      if (format == kFormatGray && choice == grayChoice_) std::copy(input, input + values, output);
      else convert(workingGray_, input);
      return;
    case ColorSpace::kDeviceRGB:
      if (format == kFormatRGB && choice == rgbChoice_) std::copy(input, input + values, output);
      else convert(workingRgb_, input);
      return;
    case ColorSpace::kDeviceCMYK: {
      if (format == kFormatCMYK && cmykChoice_ == 6) {
        std::copy(input, input + values, output);
        return;
      }
      std::vector<double> scaled(input, input + values);
      for (double& v : scaled) v *= 100.0;
      convert(workingCmyk_, scaled.data());
      return;
    }
    case ColorSpace::kCalGray:
    case ColorSpace::kCalRGB: {
      const OwnedProfile profile(s.FamilyCode == ColorSpace::kCalGray ? CreateProfile_CalGray(held)
                                                                       : CreateProfile_CalRGB(held));
      convert(profile.get(), input);
      return;
    }
    case ColorSpace::kLab: {
      const OwnedProfile profile(CreateProfile_CalLab(held));
      std::vector<double> lab(input, input + values);
      for (std::uint64_t p = 0; p < pixels; ++p) {
        lab[3 * p + 1] = Clamp(lab[3 * p + 1], s.CIEParameters[0], s.CIEParameters[1]);
        lab[3 * p + 2] = Clamp(lab[3 * p + 2], s.CIEParameters[2], s.CIEParameters[3]);
      }
      convert(profile.get(), lab.data());
      return;
    }
    case ColorSpace::kICCBased: {
      std::vector<double> clamped(input, input + values);
      for (std::uint64_t v = 0; v < values; ++v) {
        double lo = 0, hi = 1;
        IccRange(s, n, static_cast<std::uint32_t>(v % n), lo, hi);
        clamped[v] = Clamp(clamped[v], lo, hi);
      }
      if (check.profile.source == ICCProfileCheck::kProfile) {
        if (const std::shared_ptr<void> profile = Embedded(s, n)) {
          if (n == 4)
            for (double& v : clamped) v *= 100.0;
          convert(profile.get(), clamped.data());
          return;
        }
      }
      const auto& stream = s.ICCProfile;
      if (check.profile.source != ICCProfileCheck::kDevice && stream->Alternate.IsNotNull()) {
        const ColorSpaceCheck alternate = Sarn::ValidateColorSpace(stream->Alternate);
        if (alternate.usable && alternate.components == n) {
          CheckNested(alternate, false);
          ForwardArray(stream->Alternate, clamped.data(), pixels, format, choice, output, depth + 1);
          return;
        }
      }
      ForwardArray(DeviceSpace(n), clamped.data(), pixels, format, choice, output, depth + 1);
      return;
    }
    case ColorSpace::kIndexed: {
      const ColorSpaceCheck base = Checked(s.IndexedBase, depth + 1);
      CheckNested(base, false);
      Sarn::Memory::AutoLockPtr basePin(s.IndexedBase);
      std::unique_ptr<Sarn::Memory::AutoLockPtr> lookupPin;
      if (s.LookupStream.IsNotNull()) lookupPin = std::make_unique<Sarn::Memory::AutoLockPtr>(s.LookupStream);
      const Mosk::String& lookup = LookupOf(s);
      std::vector<double> entries(std::size_t{pixels} * check.baseComponents);
      for (std::uint32_t p = 0; p < pixels; ++p)
        IndexedEntry(s, check, *s.IndexedBase, lookup, input[p], entries.data() + std::size_t{p} * check.baseComponents);
      ForwardArray(s.IndexedBase, entries.data(), pixels, format, choice, output, depth + 1);
      return;
    }
    case ColorSpace::kSeparation:
    case ColorSpace::kDeviceN: {
      const bool separation = s.FamilyCode == ColorSpace::kSeparation;
      const SpacePtr& alternate = separation ? s.SeparationAlternate : s.DeviceNAlternate;
      if (separation && s.ColorantName == "All") {
        FillAllSeparationArray(input, pixels, format, output);
        return;
      }
      if (separation && s.ColorantName == "None") {
        FillNoneSeparationArray(format, output, static_cast<std::uint32_t>(outValues));
        return;
      }
      const ColorSpaceCheck under = Checked(alternate, depth + 1);
      CheckNested(under, true);
      if (!separation) {
        std::vector<std::uint32_t> indices;
        if (under.family == ColorSpace::kDeviceCMYK && GetProcessColorantIndices(s.ColorantNames, indices)) {
          std::vector<double> cmyk(std::size_t{pixels} * 4);
          SpreadProcessColorantsArray(pixels * 4, cmyk.data(), input, indices);
          ForwardArray(alternate, cmyk.data(), pixels, format, choice, output, depth + 1);
          return;
        }
        if (AreAllColorantsNone(s.ColorantNames)) {
          FillNoneSeparationArray(format, output, static_cast<std::uint32_t>(outValues));
          return;
        }
      }
      if (!functions_) throw Error(ERR_WRONG_PARAM, kConvert, __LINE__, 0, "no function evaluator");
      const FunctionPtr& tint = separation ? s.SeparationTintTransform : s.DeviceNTintTransform;
      const std::uint32_t tintOutputs = GetFuncN(tint);
      if (GetFuncM(tint) != n || tintOutputs < under.components)
        throw Error(ERR_PDF_STRUCTURE, kConvert, __LINE__, 0, "tint transform does not fit the spaces");
      std::vector<double> evaluated(std::size_t{pixels} * tintOutputs);
      functions_->Execute(tint, input, static_cast<std::uint32_t>(values), evaluated.data(),
                          static_cast<std::uint32_t>(evaluated.size()));
      // Extra outputs beyond the alternate's components are left out.
      std::vector<double> colours(std::size_t{pixels} * under.components);
      for (std::uint32_t p = 0; p < pixels; ++p)
        for (std::uint32_t c = 0; c < under.components; ++c)
          colours[std::size_t{p} * under.components + c] = evaluated[std::size_t{p} * tintOutputs + c];
      ForwardArray(alternate, colours.data(), pixels, format, choice, output, depth + 1);
      return;
    }
    default:
      throw Error(ERR_WRONG_PARAM, kConvert, __LINE__, s.FamilyCode, "colour space family");
  }
}

// ---- Reverse ----

bool Colors::ConvertColor(std::int32_t format, std::int32_t choice, const std::vector<double>& input,
                          const SpacePtr& space, std::vector<double>& result, const FunctionPtr&,
                          const FunctionPtr&) const {
  result.clear();
  if (!IsValidProfileChoice(format, choice))
    throw Error(ERR_WRONG_PARAM, kConvert, __LINE__, choice, "profile choice for the output format");
  if (input.empty()) throw Error(ERR_WRONG_PARAM, kConvert, __LINE__, 0, "no input");
  if (space.IsNull()) throw Error(ERR_WRONG_PARAM, kConvert, __LINE__, 0, "empty colour space");
  const std::uint32_t family = space->FamilyCode;
  if (family == ColorSpace::kIndexed || family == ColorSpace::kPattern || family == ColorSpace::kSeparation ||
      family == ColorSpace::kDeviceN)
    throw Error(ERR_WRONG_PARAM, kConvert, __LINE__, family, "special colour space as the target");
  if (input.size() != GetNumberOfComponents(format))
    throw Error(ERR_WRONG_PARAM, kConvert, __LINE__, static_cast<std::int64_t>(input.size()), "input size");
  Reverse(format, choice, input.data(), space, result, 0);
  return true;
}

void Colors::Reverse(std::int32_t format, std::int32_t choice, const double* input, const SpacePtr& space,
                     std::vector<double>& result, int depth) const {
  const ColorSpaceCheck check = Checked(space, depth);
  const SpacePtr held = space;
  Sarn::Memory::AutoLockPtr pin(held);
  const ColorSpace& s = *held;
  const Profile source = TargetProfile(choice);
  double values[4] = {input[0], 0, 0, 0};
  const std::uint32_t inComponents = GetNumberOfComponents(format);
  for (std::uint32_t i = 0; i < inComponents; ++i) values[i] = input[i] * (format == kFormatCMYK ? 100.0 : 1.0);
  switch (s.FamilyCode) {
    case ColorSpace::kDeviceGray:
      if (format == kFormatGray && choice == grayChoice_) result.assign(input, input + 1);
      else GetGrayColor(result, workingGray_, source, values, Cache());
      return;
    case ColorSpace::kDeviceRGB:
      if (format == kFormatRGB && choice == rgbChoice_) result.assign(input, input + 3);
      else GetRGBColor(result, workingRgb_, source, values, Cache());
      return;
    case ColorSpace::kDeviceCMYK:
      if (format == kFormatCMYK && cmykChoice_ == 6) result.assign(input, input + 4);
      else GetCMYKColor(result, workingCmyk_, source, values, Cache());
      return;
    case ColorSpace::kCalGray: {
      const OwnedProfile profile(CreateProfile_CalGray(held));
      GetGrayColor(result, profile.get(), source, values);
      return;
    }
    case ColorSpace::kCalRGB: {
      const OwnedProfile profile(CreateProfile_CalRGB(held));
      GetRGBColor(result, profile.get(), source, values);
      return;
    }
    case ColorSpace::kLab: {
      const OwnedProfile profile(CreateProfile_CalLab(held));
      GetLABColor(result, profile.get(), source, values);
      // Into the space's own ranges.
      result[1] = Clamp(result[1], s.CIEParameters[0], s.CIEParameters[1]);
      result[2] = Clamp(result[2], s.CIEParameters[2], s.CIEParameters[3]);
      return;
    }
    case ColorSpace::kICCBased: {
      const std::uint32_t n = check.components;
      if (check.profile.source == ICCProfileCheck::kProfile) {
        if (const std::shared_ptr<void> profile = Embedded(s, n)) {
          GetIccColor(n, result, source, values, profile.get(), Cache());
          // Gray, RGB and CMYK results run 0..1 and are spread over the Range; Lab results
          // are in L*a*b* units already and are kept inside it.
          const bool lab = GetFormat(profile.get()) == TYPE_Lab_DBL;
          for (std::uint32_t i = 0; i < n; ++i) {
            double lo = 0, hi = 1;
            IccRange(s, n, i, lo, hi);
            result[i] = lab ? Clamp(result[i], lo, hi) : lo + result[i] * (hi - lo);
          }
          return;
        }
      }
      const auto& stream = s.ICCProfile;
      if (check.profile.source != ICCProfileCheck::kDevice && stream->Alternate.IsNotNull()) {
        const ColorSpaceCheck alternate = Sarn::ValidateColorSpace(stream->Alternate);
        if (alternate.usable && alternate.components == n) {
          const std::uint32_t family = alternate.family;
          if (family == ColorSpace::kIndexed || family == ColorSpace::kPattern || family == ColorSpace::kSeparation ||
              family == ColorSpace::kDeviceN)
            throw Error(ERR_WRONG_PARAM, kConvert, __LINE__, family, "special colour space as the target");
          Reverse(format, choice, input, stream->Alternate, result, depth + 1);
          return;
        }
      }
      Reverse(format, choice, input, DeviceSpace(n), result, depth + 1);
      return;
    }
    default:
      throw Error(ERR_WRONG_PARAM, kConvert, __LINE__, s.FamilyCode, "special colour space as the target");
  }
}

}  // namespace Velmora::Mosk::DAL

// ---- Images ----

namespace Velmora::Mosk::DAL {

namespace {

constexpr const char* kImage = "Velmora::Mosk::DAL::Colors::ConvertImage";

std::atomic<int> imageThreads{0};
std::atomic<Colors::RowHook> rowHook{nullptr};

// The alternate samples a tint job hands to the nested conversion are packed at 16 bits
// whatever the image's depth, so a 1-bit tint still reaches its alternate colour exactly.
constexpr std::uint32_t kAlternateBits = 16;

// 0..1 for each of `components` components.
std::vector<double> UnitRanges(std::uint32_t components) {
  std::vector<double> ranges;
  for (std::uint32_t i = 0; i < components; ++i) ranges.insert(ranges.end(), {0.0, 1.0});
  return ranges;
}

bool IsDefaultDecode(const std::vector<double>& decode) {
  for (std::size_t i = 0; i < decode.size(); ++i)
    if (decode[i] != (i % 2 == 0 ? 0.0 : 1.0)) return false;
  return true;
}

#if defined(__SANITIZE_THREAD__)
// Depth of the row loops running on this thread (see RunRows).
thread_local int loopLevel = 0;
#endif

// Runs job(r) for rows 0..rows-1 spread statically over the loop's threads. No exception
// leaves a row: every failure is collected into one record, thrown once all rows are done.
template <class Job>
void RunRows(std::uint32_t rows, std::mutex& lock, const Job& job) {
  Error record;
  const int configured = imageThreads.load();
  const int threads = configured > 0 ? configured : omp_get_num_procs();
  const Colors::RowHook hook = rowHook.load();
  const std::int64_t count = rows;
  auto row = [&](std::int64_t r, int level) {
    try {
      // The hook sees the rows of the outermost loop only.
      if (hook && level == 1) hook(static_cast<std::uint32_t>(r));
      job(static_cast<std::uint32_t>(r));
    } catch (const Error& e) {
      CollectRowError(lock, record, e);
    } catch (const std::bad_alloc&) {
      CollectRowMemoryError(lock, record, __LINE__);
    } catch (...) {
      CollectRowUnknownError(lock, record, __LINE__);
    }
  };
#if defined(__SANITIZE_THREAD__)
  // ThreadSanitizer does not see the OpenMP runtime's barriers, so under it the rows run on
  // threads of our own, split into the same contiguous blocks.
  const int outer = loopLevel;
  const std::int64_t workers = threads > 1 && outer == 0 ? std::min<std::int64_t>(threads, count) : 1;
  auto block = [&](std::int64_t t) {
    loopLevel = outer + 1;
    for (std::int64_t r = count * t / workers; r < count * (t + 1) / workers; ++r) row(r, loopLevel);
    loopLevel = outer;
  };
  std::vector<std::thread> pool;
  for (std::int64_t t = 1; t < workers; ++t) pool.emplace_back(block, t);
  block(0);
  for (std::thread& worker : pool) worker.join();
#else
  // A loop started inside a row (a nested conversion) runs on that row's thread.
#pragma omp parallel for schedule(static) num_threads(threads) if (threads > 1 && omp_get_level() == 0)
  for (std::int64_t r = 0; r < count; ++r) row(r, omp_get_level());
#endif
  if (!record.IsEmpty() && record.GetCode() != ERR_SUCCESS) throw record;
}

// A vector of `count` values for a row; a byte size past 32 bits counts as no memory.
template <class T>
std::vector<T> RowBuffer(std::uint64_t count) {
  if (count * sizeof(T) > UINT32_MAX) throw std::bad_alloc();
  return std::vector<T>(static_cast<std::size_t>(count));
}

struct TransformDeleter {
  void operator()(void* transform) const {
    if (transform) cmsDeleteTransform(transform);
  }
};
using OwnedTransform = std::unique_ptr<void, TransformDeleter>;

std::atomic<bool> eightBitTransforms{true};

// Ranges empty or each pair 0..high.
bool IsDefaultRange(const std::vector<double>& ranges, double high) {
  for (std::size_t i = 0; i + 1 < ranges.size(); i += 2)
    if (ranges[i] != 0.0 || ranges[i + 1] != high) return false;
  return true;
}

}  // namespace

// Every argument of one conversion, as checked.
struct Colors::ImageCall {
  std::uint32_t width, height, x0, columns, y0, rows;
  SpacePtr space;
  std::vector<double> decode;
  std::uint32_t bits;
  std::uint32_t inputStride;
  const unsigned char* input;
  std::uint64_t inputSize;
  std::int32_t format, choice, depth;
  std::uint32_t outputStride;
  unsigned char* output;
  std::uint64_t outputSize;
  SampleTable* cache;
  // Filled by the checks.
  std::uint32_t components = 0, outComponents = 0, outRowBytes = 0;

  unsigned char* OutRow(std::uint32_t r) const { return output + std::uint64_t{r} * outputStride; }
  const unsigned char* InRow(std::uint32_t r) const { return input + std::uint64_t{y0 + r} * inputStride; }
};

void CollectRowError(std::mutex& lock, Error& record, const Error& error) {
  try {
    std::lock_guard<std::mutex> guard(lock);
    record.Prepend(error);
  } catch (...) {
  }
}

void CollectRowMemoryError(std::mutex& lock, Error& record, int line) {
  try {
    const Error error(ERR_NOT_ENOUGH_MEMORY, kImage, line, 0, "out of memory in an image row");
    std::lock_guard<std::mutex> guard(lock);
    record.Prepend(error);
  } catch (...) {
  }
}

void CollectRowUnknownError(std::mutex& lock, Error& record, int line) {
  try {
    const Error error(ERR_UNKNOWN, kImage, line, 0, "unexpected failure in an image row");
    std::lock_guard<std::mutex> guard(lock);
    record.Prepend(error);
  } catch (...) {
  }
}

void Colors::SetImageThreads(int threads) { imageThreads.store(threads < 0 ? 0 : threads); }
int Colors::GetImageThreads() {
  const int configured = imageThreads.load();
  return configured > 0 ? configured : omp_get_num_procs();
}
void Colors::SetRowHook(RowHook hook) { rowHook.store(hook); }

void Colors::SetEightBitTransforms(bool on) { eightBitTransforms.store(on); }

bool Colors::ConvertImage(std::uint32_t width, std::uint32_t height, std::uint32_t firstColumn,
                          std::uint32_t columns, std::uint32_t firstRow, std::uint32_t rows, SpacePtr space,
                          const std::vector<double>& decode, std::uint8_t bitsPerComponent,
                          std::uint32_t inputStride, const unsigned char* input, std::uint64_t inputSize,
                          std::int32_t format, std::int32_t choice, std::int32_t outputDepth,
                          std::uint32_t outputStride, unsigned char* output, std::uint64_t outputSize,
                          FunctionPtr, FunctionPtr, SampleTable* paletteCache) const {
  SampleTable local;
  const ImageCall call{width,       height, firstColumn, columns, firstRow, rows,   space,
                       decode,      bitsPerComponent,    inputStride,       input,  inputSize,
                       format,      choice, outputDepth, outputStride,      output, outputSize,
                       paletteCache ? paletteCache : &local};
  Image(call, 0);
  return true;
}

bool Colors::ConvertImage(std::uint32_t width, std::uint32_t height, SpacePtr space, const std::vector<double>& decode,
                          std::uint8_t bitsPerComponent, std::uint32_t inputStride, const unsigned char* input,
                          std::uint64_t inputSize, std::int32_t format, std::int32_t choice, std::int32_t outputDepth,
                          std::uint32_t outputStride, unsigned char* output, std::uint64_t outputSize,
                          FunctionPtr blackGeneration, FunctionPtr undercolorRemoval, SampleTable* paletteCache) const {
  return ConvertImage(width, height, 0, width, 0, height, std::move(space), decode, bitsPerComponent, inputStride,
                      input, inputSize, format, choice, outputDepth, outputStride, output, outputSize,
                      std::move(blackGeneration), std::move(undercolorRemoval), paletteCache);
}

bool ConvertImageRow(const Colors& colors, std::uint32_t firstColumn, Colors::SpacePtr space,
                     const std::vector<double>& decode, std::uint8_t bitsPerComponent, const unsigned char* input,
                     std::uint64_t inputSize, std::int32_t choice, unsigned char* output, std::uint64_t outputSize,
                     Colors::FunctionPtr blackGeneration, Colors::FunctionPtr undercolorRemoval,
                     SampleTable* paletteCache, std::int32_t outputDepth, std::int32_t format, std::uint32_t pixels) {
  const std::uint32_t inStride = GetBytesPerLine(colors.GetNumberOfComponents(space), bitsPerComponent, pixels);
  const std::uint32_t outStride =
      GetBytesPerLine(Colors::GetNumberOfComponents(format), static_cast<std::uint32_t>(outputDepth), pixels);
  return colors.ConvertImage(pixels, 1, firstColumn, pixels, 0, 1, std::move(space), decode, bitsPerComponent,
                             inStride, input, inputSize, format, choice, outputDepth, outStride, output, outputSize,
                             std::move(blackGeneration), std::move(undercolorRemoval), paletteCache);
}

void Colors::Image(const ImageCall& given, int depth) const {
  ImageCall call = given;
  if (call.space.IsNull()) throw Error(ERR_WRONG_PARAM, kImage, __LINE__, 0, "empty colour space");
  call.components = GetNumberOfComponents(call.space);
  call.outComponents = GetNumberOfComponents(call.format);
  if (!call.decode.empty() && call.decode.size() != 2 * std::size_t{call.components})
    throw Error(ERR_WRONG_PARAM, kImage, __LINE__, static_cast<std::int64_t>(call.decode.size()),
                "Decode of another length than two numbers per component");
  const std::uint32_t bits = call.bits;
  if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16)
    throw Error(ERR_WRONG_PARAM, kImage, __LINE__, bits, "bits per component");
  if (!call.input || call.width == 0 || call.height == 0)
    throw Error(ERR_WRONG_PARAM, kImage, __LINE__, 0, "no input or an empty image");
  if (call.columns == 0 || std::uint64_t{call.x0} + call.columns > call.width)
    throw Error(ERR_WRONG_PARAM, kImage, __LINE__, call.columns, "columns outside the image");
  if (call.rows == 0 || std::uint64_t{call.y0} + call.rows > call.height)
    throw Error(ERR_WRONG_PARAM, kImage, __LINE__, call.rows, "rows outside the image");
  if (!IsValidProfileChoice(call.format, call.choice))
    throw Error(ERR_WRONG_PARAM, kImage, __LINE__, call.choice, "profile choice for the output format");
  if (!call.output) throw Error(ERR_WRONG_PARAM, kImage, __LINE__, 0, "no output");
  if (call.depth != 8 && call.depth != 16) throw Error(ERR_WRONG_PARAM, kImage, __LINE__, call.depth, "output depth");
  // Both buffers must hold every row the rectangle touches, whatever the strides claim.
  const std::uint64_t inRowBytes = GetBytesPerLine(call.components, bits, call.width);
  if (call.inputStride < inRowBytes)
    throw Error(ERR_SMALL_BUFFER, kImage, __LINE__, call.inputStride, "input stride below the row");
  if ((std::uint64_t{call.y0} + call.rows - 1) * call.inputStride + inRowBytes > call.inputSize)
    throw Error(ERR_SMALL_BUFFER, kImage, __LINE__, static_cast<std::int64_t>(call.inputSize),
                "input shorter than the rows");
  call.outRowBytes =
      GetBytesPerLine(call.outComponents, static_cast<std::uint32_t>(call.depth), call.columns);
  if (call.outputStride < call.outRowBytes)
    throw Error(ERR_SMALL_BUFFER, kImage, __LINE__, call.outputStride, "output stride below the row");
  if (std::uint64_t{call.rows - 1} * call.outputStride + call.outRowBytes > call.outputSize)
    throw Error(ERR_SMALL_BUFFER, kImage, __LINE__, static_cast<std::int64_t>(call.outputSize),
                "output smaller than the rows");

  const ColorSpaceCheck check = Checked(call.space, depth);
  const SpacePtr held = call.space;
  Sarn::Memory::AutoLockPtr pin(held);
  const ColorSpace& s = *held;
  switch (s.FamilyCode) {
    case ColorSpace::kIndexed:
      ImageIndexed(call, check, s, depth);
      return;
    case ColorSpace::kSeparation:
    case ColorSpace::kDeviceN:
      ImageSeparation(call, check, s, depth);
      return;
    default:
      ImageDirect(call, check, s, depth);
      return;
  }
}

// The device, CIE-based and ICCBased families: a copy, a table of every sample combination,
// or a transform row by row.
void Colors::ImageDirect(const ImageCall& call, const ColorSpaceCheck& check, const ColorSpace& s, int depth) const {
  const std::uint32_t n = call.components;
  const std::vector<double> own = IsDefaultDecode(call.decode) ? std::vector<double>{} : call.decode;
  std::vector<double> decode, ranges;
  OwnedProfile profile;
  std::shared_ptr<void> keptAlive;
  Profile source = nullptr;
  bool copy = false;
  switch (s.FamilyCode) {
    case ColorSpace::kDeviceGray:
      source = workingGray_;
      decode = own;
      copy = call.format == kFormatGray && call.choice == grayChoice_;
      break;
    case ColorSpace::kDeviceRGB:
      source = workingRgb_;
      decode = own;
      copy = call.format == kFormatRGB && call.choice == rgbChoice_;
      break;
    case ColorSpace::kDeviceCMYK:
      source = workingCmyk_;
      decode = call.decode.empty() ? std::vector<double>{0, 100, 0, 100, 0, 100, 0, 100} : call.decode;
      if (!call.decode.empty())
        for (double& v : decode) v *= 100.0;
      copy = call.format == kFormatCMYK && call.choice == cmykChoice_;
      break;
    case ColorSpace::kCalGray:
    case ColorSpace::kCalRGB:
      profile.reset(s.FamilyCode == ColorSpace::kCalGray ? CreateProfile_CalGray(call.space)
                                                         : CreateProfile_CalRGB(call.space));
      source = profile.get();
      decode = own;
      break;
    case ColorSpace::kLab:
      profile.reset(CreateProfile_CalLab(call.space));
      source = profile.get();
      ranges = {0, 100, s.CIEParameters[0], s.CIEParameters[1], s.CIEParameters[2], s.CIEParameters[3]};
      decode = call.decode.empty() ? ranges : call.decode;
      break;
    case ColorSpace::kICCBased: {
      std::shared_ptr<void> embedded;
      if (check.profile.source == ICCProfileCheck::kProfile) embedded = Embedded(s, n);
      if (!embedded) {
        // No usable profile: the Alternate space, else the device space of N, with the
        // image's own Decode.
        ImageCall again = call;
        const auto& stream = s.ICCProfile;
        again.space = DeviceSpace(n);
        if (check.profile.source != ICCProfileCheck::kDevice && stream->Alternate.IsNotNull()) {
          const ColorSpaceCheck alternate = Sarn::ValidateColorSpace(stream->Alternate);
          if (alternate.usable && alternate.components == n) {
            CheckNested(alternate, false);
            again.space = stream->Alternate;
          }
        }
        Image(again, depth + 1);
        return;
      }
      keptAlive = embedded;
      source = embedded.get();
      // The samples are decoded into the Range (the image's Decode, or the Range itself)
      // and kept inside it; CMYK profiles take 0..100.
      const double scale = GetFormat(source) == TYPE_CMYK_DBL ? 100.0 : 1.0;
      for (std::uint32_t i = 0; i < n; ++i) {
        double lo = 0, hi = 1;
        IccRange(s, n, i, lo, hi);
        ranges.insert(ranges.end(), {lo * scale, hi * scale});
      }
      decode = call.decode.empty() ? ranges : call.decode;
      if (!call.decode.empty())
        for (double& v : decode) v *= scale;
      break;
    }
    default:
      throw Error(ERR_WRONG_PARAM, kImage, __LINE__, s.FamilyCode, "colour space family");
  }

  if (copy) {
    for (std::uint32_t r = 0; r < call.rows; ++r)
      SamplesIntToInt(call.width, call.height, call.x0, call.columns, call.y0 + r, 1, n, own, call.bits,
                      call.inputStride, call.input, static_cast<std::uint32_t>(call.depth), call.outRowBytes,
                      call.OutRow(r), call.outRowBytes);
    return;
  }

  const Profile target = TargetProfile(call.choice);
  const std::vector<double> outRanges =
      call.format == kFormatCMYK ? std::vector<double>{0, 100, 0, 100, 0, 100, 0, 100} : std::vector<double>{};
  const cmsUInt32Number sourceFormat = GetFormat(source);
  const cmsUInt32Number targetFormat = GetFormat(target);

  // Few sample combinations: one table, made once and kept in the caller's cache.
  if (call.depth == 8 && std::uint64_t{n} * call.bits <= 8) {
    SampleTable& table = *call.cache;
    auto byTable = n == 1 ? &ConvertSamplesByTable1 : n == 3 ? &ConvertSamplesByTable3 : &ConvertSamplesByTable4;
    if (GetFormatComponents(sourceFormat) != n)
      throw Error(ERR_WRONG_PARAM, kImage, __LINE__, static_cast<std::int64_t>(sourceFormat), "profile format");
    for (std::uint32_t r = 0; r < call.rows; ++r)
      byTable(call.width, call.height, call.x0, call.columns, call.y0 + r, 1, decode, ranges, call.bits,
              call.inputStride, call.input, call.format, call.OutRow(r), call.outRowBytes, source, target,
              outRanges, table);
    return;
  }

  // Whole 8-bit samples over the full default range (gray, RGB or CMYK): Little CMS works on
  // the bytes themselves, no double in between.
  const bool bytes = eightBitTransforms.load() && call.bits == 8 && call.depth == 8 && call.decode.empty() &&
                     (sourceFormat == TYPE_GRAY_DBL || sourceFormat == TYPE_RGB_DBL || sourceFormat == TYPE_CMYK_DBL) &&
                     IsDefaultRange(ranges, sourceFormat == TYPE_CMYK_DBL ? 100.0 : 1.0);
  if (bytes) {
    const cmsUInt32Number in8 = sourceFormat == TYPE_GRAY_DBL ? TYPE_GRAY_8 : sourceFormat == TYPE_RGB_DBL ? TYPE_RGB_8 : TYPE_CMYK_8;
    const cmsUInt32Number out8 = call.format == kFormatGray ? TYPE_GRAY_8 : call.format == kFormatRGB ? TYPE_RGB_8 : TYPE_CMYK_8;
    cmsHTRANSFORM transform = Cache() ? Cache()->Get(source, in8, target, out8) : nullptr;
    OwnedTransform owned;
    if (!transform) {
      owned.reset(cmsCreateTransform(source, in8, target, out8, INTENT_RELATIVE_COLORIMETRIC, kEightBitFlags));
      transform = owned.get();
    }
    if (!transform) throw Error(ERR_WRONG_PARAM, kImage, __LINE__, 0, "Little CMS made no transform");
    std::mutex lock;
    RunRows(call.rows, lock, [&](std::uint32_t r) {
      cmsDoTransform(transform, call.InRow(r) + std::uint64_t{call.x0} * n, call.OutRow(r), call.columns);
    });
    return;
  }

  // A transform shared by all rows: the manager's own, kept, or one made for the call; both
  // without Little CMS's one-pixel cache, which threads may not share.
  cmsHTRANSFORM transform = Cache() ? Cache()->Get(source, sourceFormat, target, targetFormat) : nullptr;
  OwnedTransform owned;
  if (!transform) {
    owned.reset(cmsCreateTransform(source, sourceFormat, target, targetFormat, INTENT_RELATIVE_COLORIMETRIC,
                                   cmsFLAGS_NOCACHE));
    transform = owned.get();
  }
  if (!transform) throw Error(ERR_WRONG_PARAM, kImage, __LINE__, 0, "Little CMS made no transform");
  std::mutex lock;
  RunRows(call.rows, lock, [&](std::uint32_t r) {
    std::vector<double> in = RowBuffer<double>(std::uint64_t{call.columns} * n);
    std::vector<double> out = RowBuffer<double>(std::uint64_t{call.columns} * call.outComponents);
    SamplesIntToDouble(call.width, call.InRow(r), call.x0, call.columns, n, decode, ranges, call.bits,
                       call.inputStride, in.data(), in.size());
    cmsDoTransform(transform, in.data(), out.data(), call.columns);
    SamplesDoubleToInt(call.columns, call.outComponents, outRanges, out.data(),
                       static_cast<std::uint32_t>(call.depth), call.outRowBytes, call.OutRow(r), call.outRowBytes);
  });
}

// Indexed: the palette is converted once through the base space, then every index (through
// the Decode, rounded and kept inside 0..hival) picks its entry.
void Colors::ImageIndexed(const ImageCall& call, const ColorSpaceCheck& check, const ColorSpace& s,
                          int depth) const {
  if (call.bits > 8) throw Error(ERR_WRONG_PARAM, kImage, __LINE__, call.bits, "Indexed image of more than 8 bits");
  const ColorSpaceCheck base = Checked(s.IndexedBase, depth + 1);
  CheckNested(base, false);
  const std::uint32_t entries = std::uint32_t{s.HiVal} + 1;
  const std::uint32_t nb = check.baseComponents;
  // The lookup as the validator sizes it: bytes the file does not give read as 0.
  std::vector<unsigned char> lookup(std::size_t{nb} * entries, 0);
  {
    std::unique_ptr<Sarn::Memory::AutoLockPtr> lookupPin;
    if (s.LookupStream.IsNotNull()) lookupPin = std::make_unique<Sarn::Memory::AutoLockPtr>(s.LookupStream);
    const Mosk::String& bytes = LookupOf(s);
    const std::uint64_t given = std::min<std::uint64_t>({check.lookupBytes, bytes.size(), lookup.size()});
    std::copy(bytes.data(), bytes.data() + given, lookup.begin());
  }
  const std::uint32_t paletteBytes = GetBytesPerLine(call.outComponents, static_cast<std::uint32_t>(call.depth), entries);
  std::vector<unsigned char> palette(paletteBytes);
  ImageCall table{entries, 1, 0, entries, 0, 1, s.IndexedBase, {}, 8, nb * entries, lookup.data(), lookup.size(),
                  call.format, call.choice, call.depth, paletteBytes, palette.data(), paletteBytes, call.cache};
  Image(table, depth + 1);

  // Index of every sample value.
  const std::uint32_t values = 1u << call.bits;
  const double max = values - 1;
  std::vector<std::uint32_t> remap(values);
  for (std::uint32_t v = 0; v < values; ++v) {
    double index = v;
    if (!call.decode.empty()) index = call.decode[0] + v * (call.decode[1] - call.decode[0]) / max;
    index = std::isnan(index) ? 0.0 : std::floor(index + 0.5);
    remap[v] = index <= 0 ? 0u : index >= s.HiVal ? std::uint32_t{s.HiVal} : static_cast<std::uint32_t>(index);
  }
  const std::size_t entryBytes = std::size_t{call.outComponents} * (call.depth / 8);
  std::vector<unsigned char> samples(call.columns);
  for (std::uint32_t r = 0; r < call.rows; ++r) {
    SamplesIntExactlyToInt8(call.width, call.height, call.x0, call.columns, call.y0 + r, 1, 1, call.bits,
                            call.inputStride, call.input, 8, call.columns, samples.data(), samples.size());
    unsigned char* out = call.OutRow(r);
    for (std::uint32_t p = 0; p < call.columns; ++p)
      std::memcpy(out + p * entryBytes, palette.data() + remap[samples[p]] * entryBytes, entryBytes);
  }
}

// Separation and DeviceN: "All" and "None" by rule, process colorants spread into CMYK,
// anything else through the tint transform, each row's alternate samples converted by a
// nested one-row conversion.
void Colors::ImageSeparation(const ImageCall& call, const ColorSpaceCheck& check, const ColorSpace& s,
                             int depth) const {
  const bool separation = s.FamilyCode == ColorSpace::kSeparation;
  const std::uint32_t nc = call.components;
  // The tints through the Decode, kept inside 0..1.
  const std::vector<double> tintRanges = call.decode.empty() ? std::vector<double>{} : UnitRanges(nc);
  auto unpack = [&](std::uint32_t r) {
    std::vector<double> tints = RowBuffer<double>(std::uint64_t{call.columns} * nc);
    SamplesIntToDouble(call.width, call.InRow(r), call.x0, call.columns, nc, call.decode, tintRanges, call.bits,
                       call.inputStride, tints.data(), tints.size());
    return tints;
  };
  const std::uint32_t outDepth = static_cast<std::uint32_t>(call.depth);
  auto pack = [&](std::uint32_t r, const std::vector<double>& values) {
    SamplesDoubleToInt(call.columns, call.outComponents, {}, values.data(), outDepth, call.outRowBytes,
                       call.OutRow(r), call.outRowBytes);
  };
  std::mutex lock;
  auto none = [&](std::uint32_t r) {
    std::vector<double> values = RowBuffer<double>(std::uint64_t{call.columns} * call.outComponents);
    FillNoneSeparationArray(call.format, values.data(), static_cast<std::uint32_t>(values.size()));
    pack(r, values);
  };
  if (separation && s.ColorantName == "All") {
    RunRows(call.rows, lock, [&](std::uint32_t r) {
      const std::vector<double> tints = unpack(r);
      std::vector<double> values = RowBuffer<double>(std::uint64_t{call.columns} * call.outComponents);
      FillAllSeparationArray(tints.data(), call.columns, call.format, values.data());
      pack(r, values);
    });
    return;
  }
  if (separation && s.ColorantName == "None") {
    RunRows(call.rows, lock, none);
    return;
  }

  const SpacePtr& alternate = separation ? s.SeparationAlternate : s.DeviceNAlternate;
  const ColorSpaceCheck under = Checked(alternate, depth + 1);
  CheckNested(under, true);
  const std::uint32_t na = under.components;
  // The alternate samples are packed against the ranges the nested conversion decodes
  // them with, and that conversion is given those same ranges as its Decode.
  std::vector<double> altRanges;
  {
    Sarn::Memory::AutoLockPtr altPin(alternate);
    const ColorSpace& a = *alternate;
    if (a.FamilyCode == ColorSpace::kLab) {
      altRanges = {0, 100, a.CIEParameters[0], a.CIEParameters[1], a.CIEParameters[2], a.CIEParameters[3]};
    } else if (a.FamilyCode == ColorSpace::kICCBased) {
      for (std::uint32_t i = 0; i < na; ++i) {
        double lo = 0, hi = 1;
        IccRange(a, na, i, lo, hi);
        altRanges.insert(altRanges.end(), {lo, hi});
      }
    }
  }
  const std::uint32_t altRowBytes = GetBytesPerLine(na, kAlternateBits, call.columns);
  // One row of alternate values through the whole conversion of the alternate space.
  auto nested = [&](std::uint32_t r, const std::vector<double>& values) {
    std::vector<unsigned char> samples = RowBuffer<unsigned char>(altRowBytes);
    SamplesDoubleToInt(call.columns, na, altRanges, values.data(), kAlternateBits, altRowBytes, samples.data(),
                       samples.size());
    std::lock_guard<std::mutex> guard(lock);
    ImageCall row{call.columns, 1, 0, call.columns, 0, 1, alternate, altRanges, kAlternateBits, altRowBytes,
                  samples.data(), samples.size(), call.format, call.choice, call.depth, call.outRowBytes,
                  call.OutRow(r), call.outRowBytes, call.cache};
    Image(row, depth + 1);
  };

  if (!separation) {
    std::vector<std::uint32_t> indices;
    if (under.family == ColorSpace::kDeviceCMYK && GetProcessColorantIndices(s.ColorantNames, indices)) {
      RunRows(call.rows, lock, [&](std::uint32_t r) {
        const std::vector<double> tints = unpack(r);
        std::vector<double> cmyk = RowBuffer<double>(std::uint64_t{call.columns} * 4);
        SpreadProcessColorantsArray(static_cast<std::uint32_t>(cmyk.size()), cmyk.data(), tints.data(), indices);
        nested(r, cmyk);
      });
      return;
    }
    if (AreAllColorantsNone(s.ColorantNames)) {
      RunRows(call.rows, lock, none);
      return;
    }
  }

  if (!functions_) throw Error(ERR_WRONG_PARAM, kImage, __LINE__, 0, "no function evaluator");
  const FunctionPtr& tint = separation ? s.SeparationTintTransform : s.DeviceNTintTransform;
  const std::uint32_t tintOutputs = GetFuncN(tint);
  if (GetFuncM(tint) != check.components || tintOutputs < na)
    throw Error(ERR_PDF_STRUCTURE, kImage, __LINE__, 0, "tint transform does not fit the spaces");
  RunRows(call.rows, lock, [&](std::uint32_t r) {
    const std::vector<double> tints = unpack(r);
    std::vector<double> evaluated = RowBuffer<double>(std::uint64_t{call.columns} * tintOutputs);
    {
      std::lock_guard<std::mutex> guard(lock);
      functions_->Execute(tint, tints.data(), static_cast<std::uint32_t>(tints.size()), evaluated.data(),
                          static_cast<std::uint32_t>(evaluated.size()));
    }
    if (tintOutputs == na) {
      nested(r, evaluated);
      return;
    }
    // Outputs beyond the alternate's components are left out.
    std::vector<double> values = RowBuffer<double>(std::uint64_t{call.columns} * na);
    for (std::uint32_t p = 0; p < call.columns; ++p)
      for (std::uint32_t c = 0; c < na; ++c)
        values[std::size_t{p} * na + c] = evaluated[std::size_t{p} * tintOutputs + c];
    nested(r, values);
  });
}

}  // namespace Velmora::Mosk::DAL
