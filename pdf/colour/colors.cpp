/*
 * Builds and keeps the Little CMS profiles and transforms that one document's conversions share,
 * and answers how many components a colour space has and which colour it starts with. A conversion
 * takes output and working profiles from TargetProfile and an ICCBased space's profile from
 * Embedded, then hands them through ReadColor to helpers that receive the manager as their source
 * of transforms. Get serves just the profiles the manager itself holds, so short-lived ones stay
 * out of its map. Kept profiles and transforms live until the destructor, and separate mutexes
 * guard the target profiles, the embedded profiles and the transforms.
 */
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

constexpr const char* kColorsConstructor = "Velmora::Mosk::DAL::Colors::Colors";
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
  // Little CMS takes the length as a 32-bit number, so longer data is refused instead of being cut
  // short by the cast below.
  if (data.empty() || data.size() > UINT32_MAX) return nullptr;
  // Little CMS copies the block when it opens it for reading, so the profile stays usable after
  // the pin on the stream is gone.
  OwnedProfile profile(cmsOpenProfileFromMem(data.data(), static_cast<cmsUInt32Number>(data.size())));
  if (!profile) return nullptr;
  cmsUInt32Number format = 0;
  // An Error from GetFormat becomes a null result, which lets the caller fall back on another
  // space; OwnedProfile closes the handle on the way out.
  try {
    format = GetFormat(profile.get());
  } catch (const Error&) {
    return nullptr;
  }
  // A four-component profile in a space of N = 3 is refused here, because the conversions size
  // their arrays and read their input by N.
  if (GetFormatComponents(format) != components) return nullptr;
  return profile;
}

}  // namespace

// Both pointers are borrowed: the destructor frees neither, so the function evaluator must outlive
// the conversions that use it.
Colors::Colors(Sarn::ObjectStore* document, const Functions* functions)
    : document_(document), functions_(functions) {
  grayChoice_ = GetDefaultGrayProfile();
  rgbChoice_ = GetDefaultRGBProfile();
  cmykChoice_ = GetDefaultCMYKProfile();
}

// Takes no lock, so no conversion may still be running. Handles that Embedded gave out for kept
// profiles dangle afterwards, since they do not own what they point to.
Colors::~Colors() {
  for (auto& entry : transforms_) cmsDeleteTransform(entry.second);
  for (auto& entry : embedded_)
    if (entry.second.profile) cmsCloseProfile(entry.second.profile);
  for (auto& p : profiles_)
    if (Profile profile = p.load()) cmsCloseProfile(profile);
}

bool Colors::OwnProfile(Profile p) const {
  // Slots whose profile is not made yet hold null, so without this test a null handle would match
  // one of them.
  if (p == nullptr) return false;
  for (const auto& own : profiles_)
    if (own.load(std::memory_order_acquire) == p) return true;
  return false;
}

cmsHTRANSFORM Colors::Get(Profile source, cmsUInt32Number sourceFormat, Profile target,
                          cmsUInt32Number targetFormat) {
  const auto kept = [&](Profile p) {
    std::lock_guard<std::mutex> lock(embeddedLock_);
    for (const auto& entry : embedded_)
      if (entry.second.profile == p) return true;
    return false;
  };
  // A profile made for one call is turned away with nullptr. Its address can be reused once it is
  // closed, and a transform kept under that address would then be found for a different profile.
  if ((!OwnProfile(source) && !kept(source)) || (!OwnProfile(target) && !kept(target))) return nullptr;
  const auto key = std::make_tuple(source, sourceFormat, target, targetFormat);
  // The lock spans the search and the insertion, so two threads asking for the same key cannot
  // both create its transform.
  std::lock_guard<std::mutex> lock(cacheLock_);
  if (auto it = transforms_.find(key); it != transforms_.end()) return it->second;
  cmsHTRANSFORM transform =
      cmsCreateTransform(source, sourceFormat, target, targetFormat, INTENT_RELATIVE_COLORIMETRIC,
                         T_FLOAT(sourceFormat) ? cmsFLAGS_NOCACHE : kEightBitFlags);
  // A failed creation is not recorded, so the next request with this key tries again.
  if (transform) transforms_.emplace(key, transform);
  return transform;
}

std::shared_ptr<void> Colors::Embedded(const ColorSpace& space, std::uint32_t components) const {
  const auto fresh = [&]() -> std::shared_ptr<void> {
    OwnedProfile profile = OpenEmbedded(space, components);
    if (!profile) return nullptr;
    return std::shared_ptr<void>(profile.release(), ProfileCloser());
  };
  // This handle closes its profile when the last copy goes, unlike the handle of a kept profile.
  if (!cacheOn_ || space.ICCProfile.IsNull()) return fresh();
  const Sarn::SwapablePtr<Sarn::Stream_ICC_Profile> stream = space.ICCProfile;
  Sarn::Memory::AutoLockPtr pin(stream);
  const bool indirect = stream.IsIndirect();
  // The two kinds of key cannot meet: an indirect stream leaves the address null, while a direct
  // one has zero for both numbers and a real address.
  const auto key = indirect ? std::make_tuple(stream.GetObjNum(), stream.GetGenNum(), static_cast<const void*>(nullptr))
                            : std::make_tuple(std::int64_t{0}, std::uint16_t{0}, static_cast<const void*>(&*stream));
  const Mosk::String& data = stream->Data;
  const std::size_t size = data.size();
  // The hash covers the whole data on each call and is worked out before the lock is taken, so a
  // large profile does not hold up other threads here.
  const std::size_t hash = std::hash<std::string_view>()(std::string_view(data.data(), data.size()));
  // Held until the new entry is in the map, so that two threads cannot open the same stream twice.
  // The mutex is not recursive: nothing called below may take it again.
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
  // The entry is stored even when the profile is null, which spares later calls another attempt at
  // the same data. The profile is released only after the insertion, so an exception from emplace
  // still closes it.
  embedded_.emplace(key, EmbeddedProfile{indirect ? Sarn::SwapablePtr<Sarn::Stream_ICC_Profile>() : stream, size,
                                         hash, components, profile.get()});
  Profile kept = profile.release();
  return kept ? std::shared_ptr<void>(kept, [](void*) {}) : nullptr;
}

Profile Colors::TargetProfile(std::int32_t choice) const {
  if (choice < 1 || choice > 6) throw Error(ERR_WRONG_PARAM, kConvert, __LINE__, choice, "profile choice");
  // The acquire pairs with the release store below: a thread that sees the pointer also sees the
  // finished profile, and needs no lock once it exists.
  if (Profile made = profiles_[choice].load(std::memory_order_acquire)) return made;
  std::lock_guard<std::mutex> lock(profileLock_);
  // Another thread may have made the profile while this one waited for the lock.
  if (Profile made = profiles_[choice].load(std::memory_order_relaxed)) return made;
  Profile profile = nullptr;
  switch (choice) {
    case 1: profile = CreateProfile_GrayGamma18(); break;
    case 2: profile = CreateProfile_GrayGamma22(); break;
    case 3: profile = cmsCreate_sRGBProfile(); break;
    case 4: profile = CreateProfile_AdobeRGB1998(); break;
    case 5: profile = CreateProfile_AppleRGB(); break;
    default: profile = CreateProfile_CMYKISOcoated_v2_bas(); break;
  }
  // Nothing is stored on failure, so the slot stays empty and a later call tries again.
  if (!profile) throw Error(ERR_UNKNOWN, kColorsConstructor, __LINE__, choice, "Little CMS made no profile");
  profiles_[choice].store(profile, std::memory_order_release);
  return profile;
}

// The output format picks the helper, and `target` must be a profile of that format. `values` are
// in the units of `source`, so callers scale CMYK to 0..100 beforehand.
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
    // An Indexed colour is a single index, however many components its base has.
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
  // Picks the value of the range nearest to zero: -100..100 gives 0, 20..80 gives 20 and -50..-5
  // gives -5.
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
      // Black ink alone, so this starts as black like the zeros of gray and RGB.
      result = {0.0, 0.0, 0.0, 1.0};
      return;
    case ColorSpace::kLab:
      result = {0.0, initial(s.CIEParameters[0], s.CIEParameters[1]), initial(s.CIEParameters[2], s.CIEParameters[3])};
      return;
    case ColorSpace::kICCBased: {
      // Throws for a profile without a usable component count; `result` is already empty by then.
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
      // Tints are subtractive, so 1.0 is the full colorant and not its absence.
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
