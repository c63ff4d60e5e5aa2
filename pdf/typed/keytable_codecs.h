/*
 * Converts between untyped PDF values and the C++ members of typed dictionaries, choosing the
 * conversion at compile time from the member's type. A read function stores into the member and
 * reports whether the value was taken. A write function gives an empty pointer when there is
 * nothing to write, such as a number equal to its default. Members arrive as untyped pointers, so
 * M must be the member's exact type. Enumerations held as integers go through the name table in
 * MemberInfo instead.
 */
#pragma once
// The member codecs behind Key<>: one pair of read and write functions per member type.
// Included at the end of keytable.h.
#include <array>
#include <concepts>
#include <type_traits>

#include "pdf/typed/pdfdocencoding.h"

namespace Velmora::Mosk::Sarn::Codec {

// Both conditions are needed: the base class alone does not provide the element_type that
// ReadPlain passes to GetSwapablePtr.
template <class M>
concept TypedPointer = std::is_base_of_v<Memory::SwapablePtrBase, M> && requires {
  typename M::element_type;
};

// A container held by value (Array<T>, Dictionary<T> ...).
template <class M>
concept FillableContainer = requires(M& m, const M& c, ObjectStore* d, const COS::ObjectPtr& v) {
  { m.Fill(d, true, v) } -> std::same_as<bool>;
  { c.IsEmpty() } -> std::same_as<bool>;
  c.SaveSerialize();
};

// True for the types handled by the last two branches of ReadPlain, typed pointers and containers;
// scalars, text and plain lists give false.
template <class M>
constexpr bool CarriesUntaken() {
  return TypedPointer<M> || FillableContainer<M>;
}

template <class M>
struct IsDoubleArray : std::false_type {};
template <std::size_t N>
struct IsDoubleArray<std::array<double, N>> : std::true_type {};

// It depends on M so that the static_assert in a final else branch fires only when a member type
// really reaches that branch.
template <class M>
inline constexpr bool kUnsupported = false;

// Reads an integer of any width through the nearest reader.
template <class M>
bool ReadIntegral(ObjectStore* document, M& out, bool strict, const COS::ObjectPtr& value) {
  // The test is on exact types, not widths: a 16-bit integer takes the fallback below.
  if constexpr (std::is_same_v<M, std::int64_t> || std::is_same_v<M, std::int32_t> ||
                std::is_same_v<M, std::uint32_t> || std::is_same_v<M, std::uint8_t> ||
                std::is_same_v<M, std::int8_t>) {
    return GetInteger(document, out, strict, value);
  } else {
    // Reading into a local first leaves `out` untouched when GetInteger fails.
    std::int64_t wide = 0;
    if (!GetInteger(document, wide, strict, value)) return false;
    out = static_cast<M>(wide);
    return true;
  }
}

bool ReadText(ObjectStore* document, WString& out, bool strict, const COS::ObjectPtr& value);

// WritePlain covers the same member types, so a type added here needs a matching branch there.
template <class M>
bool ReadPlain(ObjectStore* document, void* member, const COS::ObjectPtr& value, const MemberInfo& info) {
  M& m = *static_cast<M*>(member);
  const bool strict = info.Has(kStrict);
  // bool is itself an integral type, so it must be tested before the integral branch or it would
  // be read as an integer.
  if constexpr (std::is_same_v<M, bool>) {
    return GetBoolean(document, m, strict, value);
  } else if constexpr (std::is_integral_v<M>) {
    return ReadIntegral(document, m, strict, value);
  } else if constexpr (std::is_same_v<M, double>) {
    return GetDouble(document, m, strict, value);
  } else if constexpr (std::is_same_v<M, Mosk::String>) {
    return GetString(document, m, strict, value);
  } else if constexpr (std::is_same_v<M, WString>) {
    return ReadText(document, m, strict, value);
  } else if constexpr (std::is_same_v<M, List<double>>) {
    return GetArrayOfDoubleT1(document, m, strict, value);
  } else if constexpr (std::is_same_v<M, List<std::int32_t>> || std::is_same_v<M, List<std::int64_t>>) {
    return GetArrayOfIntegerT1(document, m, strict, value);
  } else if constexpr (std::is_same_v<M, List<Mosk::String>>) {
    return GetArrayOfString(document, m, strict, value);
  } else if constexpr (IsDoubleArray<M>::value) {
    return GetArrayOfDoubleT2(document, m.data(), static_cast<std::uint32_t>(m.size()), strict, value);
  } else if constexpr (TypedPointer<M>) {
    // The member is assigned in either case, so a value that is not taken leaves it empty rather
    // than as it was. This branch looks at kCheck, not kStrict.
    m = GetSwapablePtr<typename M::element_type>(document, value, info.Has(kCheck));
    return m.IsNotNull();
  } else if constexpr (FillableContainer<M>) {
    return m.Fill(document, strict, value);
  } else {
    static_assert(kUnsupported<M>, "no codec for this member type");
  }
}

template <class M>
COS::ObjectPtr WritePlain(const void* member, const MemberInfo& info) {
  const M& m = *static_cast<const M*>(member);
  const bool always = info.Has(kWriteAlways);
  if constexpr (std::is_same_v<M, bool>) {
    // The condition groups as (always || differs) ? value : nothing. With a default of 1, true
    // gives nothing and false is written.
    return always || m != (info.defaultValue != 0) ? MakeBoolean(m) : nullptr;
  } else if constexpr (std::is_integral_v<M>) {
    // The default is converted to M first, so both sides are compared in the member's own type.
    return always || m != static_cast<M>(info.defaultValue) ? MakeInteger(static_cast<std::int64_t>(m))
                                                            : nullptr;
  } else if constexpr (std::is_same_v<M, double>) {
    return always || m != info.defaultValue ? MakeDouble(m) : nullptr;
  } else if constexpr (std::is_same_v<M, Mosk::String>) {
    return always || !m.empty() ? MakeString(m) : nullptr;
  } else if constexpr (std::is_same_v<M, WString>) {
    return always || !m.empty() ? MakeString(EncodeTextString(m)) : nullptr;
  } else if constexpr (std::is_same_v<M, List<double>> || std::is_same_v<M, List<std::int32_t>> ||
                       std::is_same_v<M, List<std::int64_t>> || std::is_same_v<M, List<Mosk::String>>) {
    COS::ObjectPtr array;
    if constexpr (std::is_same_v<M, List<double>>) {
      array = MakeArrayOfDouble(m);
    } else if constexpr (std::is_same_v<M, List<Mosk::String>>) {
      array = MakeArrayOfString(m);
    } else {
      array = MakeArrayOfInteger(m);
    }
    // When the helper gives no array, kWriteAlways replaces it with a new empty one; without the
    // flag nothing is written.
    return !array && always ? COS::Object::NewArray() : array;
  } else if constexpr (IsDoubleArray<M>::value) {
    // One differing element is enough to write the whole array. With a default of 0, {0, 0, 612,
    // 792} is written, while four zeros give nothing unless kWriteAlways is set.
    bool differs = always;
    for (double v : m) differs = differs || v != info.defaultValue;
    return differs ? MakeArrayOfDouble(static_cast<std::uint32_t>(m.size()), m.data()) : nullptr;
  } else if constexpr (TypedPointer<M>) {
    // An empty pointer gives nothing even under kWriteAlways, unlike the other branches.
    return m.IsNull() ? nullptr : MakeObject(m);
  } else if constexpr (FillableContainer<M>) {
    return always || !m.IsEmpty() ? m.SaveSerialize() : nullptr;
  } else {
    static_assert(kUnsupported<M>, "no codec for this member type");
  }
}

// The stored number is the name's index in the table. The member is set only after both lookups
// succeed, so an unknown name leaves its earlier value.
template <class M>
bool ReadEnum(ObjectStore* document, void* member, const COS::ObjectPtr& value, const MemberInfo& info) {
  Mosk::String name;
  if (!GetName(document, name, info.Has(kStrict), value)) return false;
  const int index = FindEnumName(info, name);
  if (index < 0) return false;
  *static_cast<M*>(member) = static_cast<M>(index);
  return true;
}

template <class M>
COS::ObjectPtr WriteEnum(const void* member, const MemberInfo& info) {
  const auto v = static_cast<std::int64_t>(*static_cast<const M*>(member));
  // Value 0 counts as the default and is not written, whatever kWriteAlways says. The range tests
  // must come before the table access. With four names, 1 to 3 can be written, while -1, 0 and 4
  // give nothing.
  if (v <= 0 || v >= static_cast<std::int64_t>(info.nameCount) || info.names[v] == nullptr) return nullptr;
  return MakeName(info.names[v]);
}

}  // namespace Velmora::Mosk::Sarn::Codec
