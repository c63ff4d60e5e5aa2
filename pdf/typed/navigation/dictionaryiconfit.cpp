#include "pdf/typed/navigation/dictionaryiconfit.h"

#include "pdf/typed/customkey.h"
#include "pdf/typed/navigation/defaultedenum.h"

namespace Velmora::Mosk::Sarn {

namespace {

const char* const kScaleWhen[] = {"A", "B", "S", "N"};
const char* const kScaleType[] = {"A", "P"};

// Two numbers (a pair not wholly read changes nothing); when both were read and one lies outside 0 to 1, the pair goes back to the
// centre. Written unless it is the centre.
bool ReadPlacement(ObjectStore* document, void* member, const COS::ObjectPtr& value, const MemberInfo&) {
  std::array<double, 2> read{};
  if (!GetArrayOfDoubleT2(document, read.data(), 2, false, value)) return false;
  for (double v : read) {
    if (!(v >= 0 && v <= 1)) read = {0.5, 0.5};
  }
  *static_cast<std::array<double, 2>*>(member) = read;
  return true;
}

COS::ObjectPtr WritePlacement(const void* member, const MemberInfo&) {
  const auto& placement = *static_cast<const std::array<double, 2>*>(member);
  if (placement[0] == 0.5 && placement[1] == 0.5) return nullptr;
  return MakeArrayOfDouble(2, placement.data());
}

constexpr MemberCodec kPlacement{&ReadPlacement, &WritePlacement};

}  // namespace

SARN_DEFINE_TYPED(Dictionary_IconFit,
                  EnumKey<&Self::SW>("SW", kScaleWhen),
                  DefaultedEnumKey<&Self::S>("S", kScaleType, Self::kProportional),
                  CustomKey<&Self::A>("A", kPlacement),
                  Key<&Self::FB>("FB"))

}  // namespace Velmora::Mosk::Sarn
