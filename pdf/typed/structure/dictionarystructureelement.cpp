/*
 * Maps the keys of a structure element and sorts direct /K dictionaries by /Type. KidKey swaps in
 * a codec whose reader, ReadKid, asks IsKidOf before the plain reader runs; writing stays plain.
 */
#include "pdf/typed/structure/dictionarystructureelement.h"

#include <string_view>

#include "pdf/typed/structure/dictionarystructuretreeroot.h"

namespace Velmora::Mosk::Sarn {

namespace {

// Whether a direct kid dictionary belongs to kid class T, by its /Type.
template <class T>
bool IsKidOf(ObjectStore* document, const COS::ObjectPtr& value) {
  auto typeIs = [&](std::string_view name, bool mayBeAbsent) {
    try {
      return CheckDictionaryNameValue(document, value, "Type", name, false, mayBeAbsent);
    } catch (const Error&) {
      // An Error from the check counts as no match, so this member declines the kid and the
      // exception does not leave the reader.
      return false;
    }
  };
  if constexpr (std::is_same_v<T, Dictionary_MarkedContentReference>) {
    return typeIs("MCR", false);
  } else if constexpr (std::is_same_v<T, Dictionary_ObjectReference>) {
    return typeIs("OBJR", false);
  } else {
    // Only an element may lack /Type, so an untyped direct kid matches this kind alone.
    return typeIs("StructElem", true);
  }
}

// The reader of a dictionary kid: a direct dictionary only when it is of the member's
// kind, anything else as the member's loader takes it.
template <class T>
bool ReadKid(ObjectStore* document, void* member, const COS::ObjectPtr& value, const MemberInfo& info) {
  // A direct kid with /Type /OBJR is declined here for the element and marked-content members and
  // goes on only for K_ObjectReference.
  if (value->IsDictionary() && !IsKidOf<T>(document, value)) return false;
  return Codec::ReadPlain<SwapablePtr<T>>(document, member, value, info);
}

template <class T>
inline constexpr MemberCodec kKid{&ReadKid<T>, &Codec::WritePlain<SwapablePtr<T>>, true};

template <auto MemberPtr>
MemberInfo KidKey(std::uint16_t flags = 0) {
  using M = typename MemberPointerTraits<decltype(MemberPtr)>::Member;
  MemberInfo info = Key<MemberPtr>("K", flags);
  // The member's element type selects the kid class to test; the rest of the entry stays as Key
  // made it.
  info.codec = &kKid<typename M::element_type>;
  return info;
}

}  // namespace

// K_MCID keeps the plain Key, since an integer kid has no /Type to test.
SARN_DEFINE_TYPED(Dictionary_StructureElement, Fixed("Type", "StructElem", kStrict), Key<&Self::S>("S"),
                  Key<&Self::P_Root>("P"), Key<&Self::P_Element>("P"), Key<&Self::ID>("ID"), Key<&Self::Pg>("Pg"),
                  KidKey<&Self::K_Element>(kCheck), Key<&Self::K_MCID>("K", kCheck),
                  KidKey<&Self::K_MarkedContentReference>(), KidKey<&Self::K_ObjectReference>(),
                  Key<&Self::A>("A", kCheck), Key<&Self::C>("C", kCheck), Key<&Self::R>("R"), Key<&Self::T>("T"),
                  Key<&Self::Lang>("Lang"), Key<&Self::Alt>("Alt"), Key<&Self::E>("E"),
                  Key<&Self::ActualText>("ActualText"))

}  // namespace Velmora::Mosk::Sarn
