/*
 * Reads and writes a page-label dictionary, with a table of style names for S and a custom codec
 * that keeps the start number in range.
 */
#include "pdf/typed/navigation/dictionarypagelabel.h"

#include <limits>

#include "pdf/typed/customkey.h"

namespace Velmora::Mosk::Sarn {

namespace {

// Indexed by Style; entry 0 is null because kPrefixOnly has no name.
const char* const kDictionarypagelabelStyles[] = {nullptr, "D", "R", "r", "A", "a"};

bool ReadStart(ObjectStore* document, void* member, const COS::ObjectPtr& value, const MemberInfo&) {
  std::int64_t start = 0;
  // The range is tested in 64 bits before narrowing: 0, -3 and 4294967296 are refused and leave
  // the member untouched, while 4294967295 is accepted.
  if (!GetInteger(document, start, false, value) || start < 1 || start > std::numeric_limits<std::uint32_t>::max())
    return false;
  *static_cast<std::uint32_t*>(member) = static_cast<std::uint32_t>(start);
  return true;
}

COS::ObjectPtr WriteStart(const void* member, const MemberInfo&) {
  const std::uint32_t start = *static_cast<const std::uint32_t*>(member);
  // A start of 1 is the default and gives null instead of an integer; 5 gives 5.
  return start > 1 ? MakeInteger(start) : nullptr;
}

constexpr MemberCodec kStart{&ReadStart, &WriteStart};

}  // namespace

SARN_DEFINE_TYPED(Dictionary_PageLabel, Fixed("Type", "PageLabel", kStrict),
                  EnumKey<&Self::S>("S", kDictionarypagelabelStyles), Key<&Self::P>("P"),
                  CustomKey<&Self::St>("St", kStart))

}  // namespace Velmora::Mosk::Sarn
