#include "pdf/typed/resources/dictionarygroupattributes.h"

#include "pdf/error.h"
#include "pdf/typed/customkey.h"

namespace Velmora::Mosk::Sarn {

namespace {

constexpr const char* kDictionarygroupattributesConstructor =
    "Velmora::Mosk::Sarn::Dictionary_GroupAttributes::Dictionary_GroupAttributes";

bool IsTransparency(const void* object) {
  return static_cast<const Dictionary_GroupAttributes*>(object)->GroupKind ==
         Dictionary_GroupAttributes::kTransparency;
}

// S is tested by the constructor.
bool ReadKind(ObjectStore*, void* object, const COS::ObjectPtr&, const MemberInfo&) {
  // The value is not looked at, because the constructor has already thrown unless S is
  // Transparency.
  static_cast<Dictionary_GroupAttributes*>(object)->GroupKind = Dictionary_GroupAttributes::kTransparency;
  return true;
}

COS::ObjectPtr WriteKind(const void* object, const MemberInfo&) {
  // Null leaves S out, as for an object whose GroupKind is still kNone.
  return IsTransparency(object) ? MakeName("Transparency") : nullptr;
}

// CS, I and K: read only for a transparency group, written only for one.
template <auto Member>
bool ReadTransparency(ObjectStore* document, void* object, const COS::ObjectPtr& value,
                      const MemberInfo& info) {
  auto* group = static_cast<Dictionary_GroupAttributes*>(object);
  // While GroupKind is kNone nothing is stored, which is why S has to be read first.
  if (!IsTransparency(object)) return false;
  using Pointer = std::remove_reference_t<decltype(group->*Member)>;
  group->*Member = GetSwapablePtr<typename Pointer::element_type>(document, value, info.Has(kCheck));
  // An empty pointer is reported as a value the member did not take.
  return (group->*Member).IsNotNull();
}

template <auto Member>
COS::ObjectPtr WriteTransparency(const void* object, const MemberInfo&) {
  const auto* group = static_cast<const Dictionary_GroupAttributes*>(object);
  if (!IsTransparency(object) || (group->*Member).IsNull()) return nullptr;
  return MakeObject(group->*Member);
}

constexpr MemberCodec kDictionarygroupattributesKindCodec{&ReadKind, &WriteKind};
constexpr MemberCodec kCSCodec{&ReadTransparency<&Dictionary_GroupAttributes::CS>,
                               &WriteTransparency<&Dictionary_GroupAttributes::CS>, true};
constexpr MemberCodec kICodec{&ReadTransparency<&Dictionary_GroupAttributes::I>,
                              &WriteTransparency<&Dictionary_GroupAttributes::I>, true};
constexpr MemberCodec kKCodec{&ReadTransparency<&Dictionary_GroupAttributes::K>,
                              &WriteTransparency<&Dictionary_GroupAttributes::K>, true};

}  // namespace

SARN_KEY_TABLE(Dictionary_GroupAttributes, Fixed("Type", "Group", kStrict),
               ObjectKey<Self>("S", kDictionarygroupattributesKindCodec),
               ObjectKey<Self>("CS", kCSCodec, kCheck), ObjectKey<Self>("I", kICodec),
               ObjectKey<Self>("K", kKCodec))

Dictionary_GroupAttributes::Dictionary_GroupAttributes(ObjectStore* document, const COS::ObjectPtr& value)
    : DictionaryBase(document, value) {
  // Type first (the table's Fixed entry), then S, before any member is read.
  CheckDictionaryType(document, value, "Group", true, true);
  const COS::ObjectPtr s = value->GetDictionary().Get("S");
  if (!s) throw Error(ERR_PDF_SYNTAX, kDictionarygroupattributesConstructor, __LINE__, 0, "S missing");
  Mosk::String kind;
  // The result is not tested here: a kind left empty fails the comparison that follows.
  GetName(document, kind, true, s);
  if (kind != "Transparency")
    throw Error(ERR_PDF_SYNTAX, kDictionarygroupattributesConstructor, __LINE__, 0, "S is not Transparency");
  // Comes after the test of S, which lets ReadKind set kTransparency without looking at the value.
  ReadTable(document, value, GetKeyTable());
}

COS::ObjectPtr Dictionary_GroupAttributes::SaveSerialize() const { return WriteTable(GetKeyTable()); }

bool Dictionary_GroupAttributes::Accepts(ObjectStore* document, const COS::ObjectPtr& value) {
  return DictionaryBase::AcceptsTable(document, value, GetKeyTable());
}

}  // namespace Velmora::Mosk::Sarn
