#include "pdf/colour/colors.h"

// The colour manager's set-up: its working and output profiles, the transforms it keeps
// between them, embedded profiles cached per document, component counts and default colours.
// The conversions stand in colors_convert.cpp, the image conversion in colors_image.cpp.
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "pdf/colour/colorssupport.h"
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

using ColorsSupport::IccRange;
using ColorsSupport::kConvert;
using ColorsSupport::kEightBitFlags;
using ColorsSupport::OwnedProfile;
using ColorsSupport::ProfileCloser;
using Sarn::ColorSpace;
using Sarn::ICCProfileCheck;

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

}  // namespace Velmora::Mosk::DAL
