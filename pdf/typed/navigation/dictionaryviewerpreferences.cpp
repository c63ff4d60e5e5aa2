/*
 * Converts the viewer preferences between dictionary entries and plain members through one key
 * table. Choices are held as indexes into the name arrays below, while the tray, the page ranges
 * and the copies go through read and write functions of their own, paired in codecs. A read
 * function that returns false has left its member untouched.
 */
#include "pdf/typed/navigation/dictionaryviewerpreferences.h"

#include <limits>

#include "pdf/typed/customkey.h"
#include "pdf/typed/navigation/defaultedenum.h"

namespace Velmora::Mosk::Sarn {

namespace {

using Self = Dictionary_ViewerPreferences;

// The index of a name is the enum value held, so each array must keep the order of its enum:
// "UseThumbs" is at 2, which is kUseThumbs. A null holds the place of a value that has no name
// here, such as kUseNone.
const char* const kPageModes[] = {nullptr, "UseOutlines", "UseThumbs", "UseOC"};
const char* const kDirections[] = {nullptr, "R2L"};
// The null is at 1, the place of kCropBox, so "BleedBox" stays at 2.
const char* const kBoundaries[] = {"MediaBox", nullptr, "BleedBox", "TrimBox", "ArtBox"};
const char* const kScalings[] = {"None", nullptr};
const char* const kDuplexModes[] = {nullptr, "Simplex", "DuplexFlipShortEdge", "DuplexFlipLongEdge"};

// PickTrayByPDFSize: a boolean, held as not set, true or false.
bool ReadTray(ObjectStore* document, void* member, const COS::ObjectPtr& value, const MemberInfo&) {
  bool flag = false;
  if (!GetBoolean(document, flag, false, value)) return false;
  *static_cast<std::uint8_t*>(member) = flag ? Self::kTrayByPDFSize : Self::kTrayNotByPDFSize;
  return true;
}

COS::ObjectPtr WriteTray(const void* member, const MemberInfo&) {
  switch (*static_cast<const std::uint8_t*>(member)) {
    case Self::kTrayByPDFSize:
      return MakeBoolean(true);
    case Self::kTrayNotByPDFSize:
      return MakeBoolean(false);
    // Reached for kTrayNotSet, which has no boolean to stand for it.
    default:
      return nullptr;
  }
}

// The numbers up to the first element that is not one, cut to an even count; a negative
// number among them, or one beyond 32 bits, drops the whole list.
bool ReadPageRanges(ObjectStore* document, void* member, const COS::ObjectPtr& value, const MemberInfo&) {
  List<std::int64_t> numbers;
  GetArrayOfIntegerT1(document, numbers, false, value);
  auto& ranges = *static_cast<List<std::uint32_t>*>(member);
  ranges.clear();
  // Rounds down to whole pairs: 5 numbers give 5 - 1 = 4. The number cut off is not tested for
  // range either, and an empty list gives 0.
  const std::size_t used = numbers.size() - numbers.size() % 2;
  for (std::size_t i = 0; i < used; ++i) {
    // Tested while still 64 bits wide, because the cast below would wrap: 4294967296 would become
    // page 0.
    if (numbers[i] < 0 || numbers[i] > std::numeric_limits<std::uint32_t>::max()) {
      // Takes back the numbers already added: with 1, 3, -2, 5 the list holds 1 and 3 when -2 is
      // met.
      ranges.clear();
      return true;
    }
    ranges.push_back(static_cast<std::uint32_t>(numbers[i]));
  }
  return true;
}

COS::ObjectPtr WritePageRanges(const void* member, const MemberInfo&) {
  return MakeArrayOfInteger(*static_cast<const List<std::uint32_t>*>(member));
}

bool ReadCopies(ObjectStore* document, void* member, const COS::ObjectPtr& value, const MemberInfo&) {
  std::int64_t copies = 0;
  // A 1 is refused too, which changes nothing in a new object, whose member starts at 1. The
  // numbers let through, 2 to 5, fit the 8-bit member.
  if (!GetInteger(document, copies, false, value) || copies < 2 || copies > 5) return false;
  *static_cast<std::uint8_t*>(member) = static_cast<std::uint8_t>(copies);
  return true;
}

COS::ObjectPtr WriteCopies(const void* member, const MemberInfo&) {
  const std::uint8_t copies = *static_cast<const std::uint8_t*>(member);
  // The same range as in reading, so the default 1 gives null, as does a 9 set by code.
  return copies >= 2 && copies <= 5 ? MakeInteger(std::int64_t{copies}) : nullptr;
}

constexpr MemberCodec kTray{&ReadTray, &WriteTray};
constexpr MemberCodec kPageRanges{&ReadPageRanges, &WritePageRanges};
constexpr MemberCodec kCopies{&ReadCopies, &WriteCopies};

}  // namespace

// EnumKey serves the arrays whose null is at 0; the boundaries and the scaling have theirs at 1
// and pass that value as their default.
SARN_DEFINE_TYPED(Dictionary_ViewerPreferences,
                  Key<&Self::HideToolbar>("HideToolbar"),
                  Key<&Self::HideMenubar>("HideMenubar"),
                  Key<&Self::HideWindowUI>("HideWindowUI"),
                  Key<&Self::FitWindow>("FitWindow"),
                  Key<&Self::CenterWindow>("CenterWindow"),
                  Key<&Self::DisplayDocTitle>("DisplayDocTitle"),
                  EnumKey<&Self::NonFullScreenPageMode>("NonFullScreenPageMode", kPageModes),
                  EnumKey<&Self::Direction>("Direction", kDirections),
                  DefaultedEnumKey<&Self::ViewArea>("ViewArea", kBoundaries, Self::kCropBox),
                  DefaultedEnumKey<&Self::ViewClip>("ViewClip", kBoundaries, Self::kCropBox),
                  DefaultedEnumKey<&Self::PrintArea>("PrintArea", kBoundaries, Self::kCropBox),
                  DefaultedEnumKey<&Self::PrintClip>("PrintClip", kBoundaries, Self::kCropBox),
                  DefaultedEnumKey<&Self::PrintScaling>("PrintScaling", kScalings, Self::kAppDefault),
                  EnumKey<&Self::Duplex>("Duplex", kDuplexModes),
                  CustomKey<&Self::PickTrayByPDFSize>("PickTrayByPDFSize", kTray),
                  CustomKey<&Self::PrintPageRange>("PrintPageRange", kPageRanges),
                  CustomKey<&Self::NumCopies>("NumCopies", kCopies))

}  // namespace Velmora::Mosk::Sarn
