#pragma once
// Key-table entries with a codec of the class's own, for keys whose PDF form the member
// codecs of keytable.h do not cover (a width array of ranges, a differences array, a list
// that holds one element) or whose writing depends on other members.
//
//   CustomKey<&Self::Widths>("W", kWidthsCodec)  // the codec sees the member
//   ObjectKey<Self>("FirstChar", kFirstCharCodec) // the codec sees the whole object
//
// A codec's read returns whether it took the value; its write returns an empty pointer
// when nothing is to be written.
#include "pdf/typed/keytable.h"

namespace Velmora::Mosk::Sarn {

template <auto MemberPtr>
constexpr MemberInfo CustomKey(const char* key, const MemberCodec& codec, std::uint16_t flags = 0) {
  MemberInfo info;
  info.key = key;
  info.locate = &LocateMember<MemberPtr>;
  info.codec = &codec;
  info.flags = flags;
  return info;
}

template <class Owner>
void* LocateOwner(Memory::Swapable* object) {
  return static_cast<Owner*>(object);
}

template <class Owner>
constexpr MemberInfo ObjectKey(const char* key, const MemberCodec& codec, std::uint16_t flags = 0) {
  MemberInfo info;
  info.key = key;
  info.locate = &LocateOwner<Owner>;
  info.codec = &codec;
  info.flags = flags;
  return info;
}

}  // namespace Velmora::Mosk::Sarn
