#pragma once
// Enumerations whose default is not the value 0: a page boundary that defaults to the crop
// box (1) while 0 names the media box, a scale type that defaults to proportional (1).
//
//   DefaultedEnumKey<&Self::ViewArea>("ViewArea", kBoundaries, 1)
//
// names[v] is the name of value v (a null entry has no name). Reading takes a listed name
// and leaves the member as it is for any other name or kind; writing writes the name of
// the member's value unless it is the default or has no name.
#include <cstdint>
#include <type_traits>

#include "pdf/typed/keytable.h"

namespace Velmora::Mosk::Sarn {

namespace Codec {

template <class M>
bool ReadDefaultedEnum(ObjectStore* document, void* member, const COS::ObjectPtr& value,
                       const MemberInfo& info) {
  Mosk::String name;
  if (!GetName(document, name, false, value)) return false;
  const int index = FindEnumName(info, name);
  if (index < 0) return false;
  *static_cast<M*>(member) = static_cast<M>(index);
  return true;
}

template <class M>
COS::ObjectPtr WriteDefaultedEnum(const void* member, const MemberInfo& info) {
  const auto v = static_cast<std::int64_t>(*static_cast<const M*>(member));
  if (v == static_cast<std::int64_t>(info.defaultValue) || v < 0 ||
      v >= static_cast<std::int64_t>(info.nameCount) || info.names[v] == nullptr)
    return nullptr;
  return MakeName(info.names[v]);
}

template <class M>
inline constexpr MemberCodec kDefaultedEnum{&ReadDefaultedEnum<M>, &WriteDefaultedEnum<M>};

}  // namespace Codec

template <auto MemberPtr, std::size_t N>
constexpr MemberInfo DefaultedEnumKey(const char* key, const char* const (&names)[N], int defaultValue) {
  using M = typename MemberPointerTraits<decltype(MemberPtr)>::Member;
  static_assert(std::is_integral_v<M>, "an enumeration is held as an integer");
  MemberInfo info;
  info.key = key;
  info.locate = &LocateMember<MemberPtr>;
  info.codec = &Codec::kDefaultedEnum<M>;
  info.defaultValue = defaultValue;
  info.names = names;
  info.nameCount = static_cast<std::uint32_t>(N);
  return info;
}

}  // namespace Velmora::Mosk::Sarn
