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

namespace Velmora::Mosk::Sarn {

namespace Codec {

// A typed pointer whose direct value may fail to build (a text string with a cut UTF-16
// sequence, a date that does not parse): the failure leaves the member empty and the value
// is carried as read, instead of making the whole holder unreadable.
template <class M>
bool ReadTolerant(ObjectStore* document, void* member, const COS::ObjectPtr& value, const MemberInfo& info) {
  bool failed = false;
  M& m = *static_cast<M*>(member);
  m = LoadElement<M>(document, value, info.Has(kCheck), failed);
  return m.IsNotNull();
}

template <class M>
inline constexpr MemberCodec kTolerant{&ReadTolerant<M>, &WritePlain<M>, true};

}  // namespace Codec

template <auto MemberPtr>
constexpr MemberInfo TolerantKey(const char* key, std::uint16_t flags = 0) {
  using M = typename MemberPointerTraits<decltype(MemberPtr)>::Member;
  static_assert(Codec::TypedPointer<M>, "a tolerant key holds a typed pointer");
  return CustomKey<MemberPtr>(key, Codec::kTolerant<M>, flags);
}

}  // namespace Velmora::Mosk::Sarn
