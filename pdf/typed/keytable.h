#pragma once
// Key tables: a typed dictionary or stream class is declared by the list of keys it
// models. Each entry names the key, the member it is read into, how it is read and
// written, and the member's default; the constructor, SaveSerialize and the loader's
// acceptance test are generated from the table.
//
//   // header
//   class Dictionary_Example : public DictionaryBase {
//     SARN_TYPED_CLASS(Dictionary_Example, DictionaryBase)
//    public:
//     Dictionary_Example() = default;        // only for classes the library creates
//     SwapablePtr<Dictionary_Page> Page;
//     std::int32_t Count = 0;
//     String BaseFont;                       // a name
//     std::uint8_t Mode = 0;                 // an enumeration, 0 = absent or default
//   };
//   // source
//   SARN_DEFINE_TYPED(Dictionary_Example,
//                     Fixed("Type", "Example"),
//                     Key<&Self::Page>("P", kCheck),
//                     Key<&Self::Count>("Count", kStrict | kRequired | kWriteAlways),
//                     NameKey<&Self::BaseFont>("BaseFont"),
//                     EnumKey<&Self::Mode>("Mode", kModeNames))
//
// Reading runs the entries in table order; writing writes them in table order, then the
// keys the table does not model, as they were read (see UnmodelledKeys). A key may stand
// twice with different members (one value of several kinds): each member is offered the
// value, and when written the key keeps its first position and the last set value.
//
// Carried values: when a key fed by a typed pointer or container member is present and
// no member of the key took its value (a kind the class has no member for), the value is
// kept as read and written back at the key's place, until one of the key's members
// writes a value of its own. Plain members (numbers, flags, names, enumerations) do not
// carry: the class normalises them.
#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>

#include "pdf/cos/object.h"
#include "pdf/string.h"
#include "pdf/typed/list.h"
#include "pdf/typed/loaders.h"
#include "pdf/typed/readers.h"
#include "pdf/typed/typename.h"
#include "pdf/typed/writers.h"

namespace Velmora::Mosk::Sarn {

// Flags of a key-table entry.
enum KeyFlag : std::uint16_t {
  kStrict = 1,       // a value of the wrong kind aborts the constructor (ERR_PDF_SYNTAX)
  kCheck = 2,        // typed members: resolve and test a reference before binding it
  kRequired = 4,     // absent: ERR_PDF_OBJECT_DAMAGED when kStrict; Fixed: must be present
  kWriteAlways = 8,  // write the member even when it holds its default or is empty
};

struct MemberInfo;

// How one kind of member is read and written. `read` returns false when the value was
// not taken; `write` returns an empty pointer when nothing is to be written.
struct MemberCodec {
  bool (*read)(ObjectStore* document, void* member, const COS::ObjectPtr& value, const MemberInfo& info);
  COS::ObjectPtr (*write)(const void* member, const MemberInfo& info);
  // A value no member of the key took is carried (typed pointers and containers).
  bool carries = false;
};

class UnmodelledKeys;

struct MemberInfo {
  const char* key = nullptr;
  void* (*locate)(Memory::Swapable* object) = nullptr;  // null for a Fixed entry
  const MemberCodec* codec = nullptr;                   // null for a Fixed entry
  std::uint16_t flags = 0;
  double defaultValue = 0;             // numbers and booleans are written when different
  const char* const* names = nullptr;  // enumerations: names[v] is value v; names[0] may be null
  std::uint32_t nameCount = 0;
  const char* fixedValue = nullptr;  // Fixed: the name the key must hold

  bool Has(KeyFlag flag) const { return (flags & flag) != 0; }
};

struct KeyTable {
  KeyTable(const char* typeName, const MemberInfo* first, std::size_t count) noexcept
      : typeName(typeName), members(first, count) {}

  // True when some entry's key is `key`.
  bool Models(std::string_view key) const;
  // "<typeName>::<last part of typeName>", the constructor's name in error records.
  const char* ConstructorName() const;

  const char* typeName;
  std::span<const MemberInfo> members;
};

// Reads every entry of `table` from `value` (a dictionary, or a stream's dictionary) into
// `object`; with `keep`, values that no member took are carried there.
void ReadKeyTable(ObjectStore* document, const COS::ObjectPtr& value, const KeyTable& table,
                  Memory::Swapable* object, UnmodelledKeys* keep = nullptr);
// Writes every entry of `table` from `object` into `out`, with the values `kept` carries
// for keys whose members wrote nothing.
void WriteKeyTable(const KeyTable& table, const Memory::Swapable* object, COS::Dictionary& out,
                   const UnmodelledKeys* kept = nullptr);
// True when every Fixed entry of `table` passes a lenient name check on `value`
// (absence allowed unless the entry has kRequired).
bool AcceptsKeyTable(ObjectStore* document, const COS::ObjectPtr& value, const KeyTable& table);

namespace Codec {

template <class M>
bool ReadPlain(ObjectStore* document, void* member, const COS::ObjectPtr& value, const MemberInfo& info);
template <class M>
COS::ObjectPtr WritePlain(const void* member, const MemberInfo& info);

bool ReadName(ObjectStore* document, void* member, const COS::ObjectPtr& value, const MemberInfo& info);
COS::ObjectPtr WriteName(const void* member, const MemberInfo& info);
bool ReadNameList(ObjectStore* document, void* member, const COS::ObjectPtr& value, const MemberInfo& info);
COS::ObjectPtr WriteNameList(const void* member, const MemberInfo& info);
template <class M>
bool ReadEnum(ObjectStore* document, void* member, const COS::ObjectPtr& value, const MemberInfo& info);
template <class M>
COS::ObjectPtr WriteEnum(const void* member, const MemberInfo& info);
// The enumeration value of `name` in `info.names`; -1 when it is not listed.
int FindEnumName(const MemberInfo& info, std::string_view name);

template <class M>
constexpr bool CarriesUntaken();

template <class M>
inline constexpr MemberCodec kPlain{&ReadPlain<M>, &WritePlain<M>, CarriesUntaken<M>()};
inline constexpr MemberCodec kName{&ReadName, &WriteName};
inline constexpr MemberCodec kNameList{&ReadNameList, &WriteNameList};
template <class M>
inline constexpr MemberCodec kEnum{&ReadEnum<M>, &WriteEnum<M>};

}  // namespace Codec

template <class>
struct MemberPointerTraits;
template <class C, class M>
struct MemberPointerTraits<M C::*> {
  using Owner = C;
  using Member = M;
};

template <auto MemberPtr>
void* LocateMember(Memory::Swapable* object) {
  using Owner = typename MemberPointerTraits<decltype(MemberPtr)>::Owner;
  return &(static_cast<Owner*>(object)->*MemberPtr);
}

// A member read and written by its type: bool, integers, double, String (a PDF string),
// WString (a text string), lists of numbers and strings, fixed arrays of doubles, typed
// pointers and containers held by value.
template <auto MemberPtr>
constexpr MemberInfo Key(const char* key, std::uint16_t flags = 0, double defaultValue = 0) {
  using M = typename MemberPointerTraits<decltype(MemberPtr)>::Member;
  MemberInfo info;
  info.key = key;
  info.locate = &LocateMember<MemberPtr>;
  info.codec = &Codec::kPlain<M>;
  info.flags = flags;
  info.defaultValue = defaultValue;
  return info;
}

// A String or List<String> member holding a name (or names).
template <auto MemberPtr>
constexpr MemberInfo NameKey(const char* key, std::uint16_t flags = 0) {
  using M = typename MemberPointerTraits<decltype(MemberPtr)>::Member;
  static_assert(std::is_same_v<M, Mosk::String> || std::is_same_v<M, List<Mosk::String>>,
                "a name is held as String");
  MemberInfo info;
  info.key = key;
  info.locate = &LocateMember<MemberPtr>;
  info.codec = std::is_same_v<M, Mosk::String> ? &Codec::kName : &Codec::kNameList;
  info.flags = flags;
  return info;
}

// An integral member holding a name of a fixed list: names[v] is the name of value v;
// names[0] is the absent or default name (never written) and may be null. A name outside
// the list leaves the member as it is.
template <auto MemberPtr, std::size_t N>
constexpr MemberInfo EnumKey(const char* key, const char* const (&names)[N], std::uint16_t flags = 0) {
  using M = typename MemberPointerTraits<decltype(MemberPtr)>::Member;
  static_assert(std::is_integral_v<M>, "an enumeration is held as an integer");
  MemberInfo info;
  info.key = key;
  info.locate = &LocateMember<MemberPtr>;
  info.codec = &Codec::kEnum<M>;
  info.flags = flags;
  info.names = names;
  info.nameCount = static_cast<std::uint32_t>(N);
  return info;
}

// A key whose value is fixed (/Type, /Subtype, /S): checked when read, written as that
// name. Absence is allowed unless kRequired.
constexpr MemberInfo Fixed(const char* key, const char* name, std::uint16_t flags = 0) {
  MemberInfo info;
  info.key = key;
  info.flags = flags;
  info.fixedValue = name;
  return info;
}

}  // namespace Velmora::Mosk::Sarn

// In the class body: the name, the constructor from an untyped value, SaveSerialize, the
// acceptance test and the key table. `Base` is DictionaryBase, StreamBase or a typed class
// derived from one of them.
#define SARN_TYPED_CLASS_AS(Class, Base, QualifiedName)                                              \
 public:                                                                                             \
  using TypedBase = Base;                                                                            \
  static const char* GetTypeName() { return QualifiedName; }                                         \
  Class(::Velmora::Mosk::Sarn::ObjectStore* document, const ::Velmora::Mosk::COS::ObjectPtr& value); \
  ::Velmora::Mosk::COS::ObjectPtr SaveSerialize() const override;                                    \
  static bool Accepts(::Velmora::Mosk::Sarn::ObjectStore* document,                                  \
                      const ::Velmora::Mosk::COS::ObjectPtr& value);                                 \
  static const ::Velmora::Mosk::Sarn::KeyTable& GetKeyTable();

#define SARN_TYPED_CLASS(Class, Base) SARN_TYPED_CLASS_AS(Class, Base, "Velmora::Mosk::Sarn::" #Class)

// In a source file: the key table alone (entries use `Self` for the class).
#define SARN_KEY_TABLE(Class, ...)                                                 \
  const ::Velmora::Mosk::Sarn::KeyTable& Class::GetKeyTable() {                    \
    using Self [[maybe_unused]] = Class;                                           \
    using namespace ::Velmora::Mosk::Sarn;                                         \
    static const MemberInfo members[] = {__VA_ARGS__ __VA_OPT__(, ) MemberInfo{}}; \
    static const KeyTable table(GetTypeName(), members, std::size(members) - 1);   \
    return table;                                                                  \
  }

// In a source file: the constructor, SaveSerialize and acceptance test built from the table.
#define SARN_TABLE_READ_WRITE(Class)                                                                       \
  Class::Class(::Velmora::Mosk::Sarn::ObjectStore* document, const ::Velmora::Mosk::COS::ObjectPtr& value) \
      : TypedBase(document, value) {                                                                       \
    this->ReadTable(document, value, GetKeyTable());                                                       \
  }                                                                                                        \
  ::Velmora::Mosk::COS::ObjectPtr Class::SaveSerialize() const { return this->WriteTable(GetKeyTable()); } \
  bool Class::Accepts(::Velmora::Mosk::Sarn::ObjectStore* document,                                        \
                      const ::Velmora::Mosk::COS::ObjectPtr& value) {                                      \
    return TypedBase::AcceptsTable(document, value, GetKeyTable());                                        \
  }

#define SARN_DEFINE_TYPED(Class, ...) \
  SARN_KEY_TABLE(Class, __VA_ARGS__)  \
  SARN_TABLE_READ_WRITE(Class)

#include "pdf/typed/keytable_codecs.h"
