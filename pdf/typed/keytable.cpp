/*
 * Moves values between a PDF dictionary and the members of a typed object by walking a table of
 * entries in order. Each entry locates its member and hands the work to its codec, while an entry
 * without a codec stands for a fixed name. Reading also notes the values that no member took, and
 * writing puts them back where the members produce nothing. The functions at the end are codec
 * parts for names, name lists, enumerations and text.
 */
#include "pdf/typed/keytable.h"

#include <vector>

#include "pdf/error.h"
#include "pdf/typed/unmodelledkeys.h"

namespace Velmora::Mosk::Sarn {

bool KeyTable::Models(std::string_view key) const {
  for (const MemberInfo& info : members) {
    if (key == info.key) return true;
  }
  return false;
}

const char* KeyTable::ConstructorName() const {
  const std::string_view name(typeName);
  const std::size_t colon = name.rfind("::");
  // Skips both colons, so "A::B" gives "B" and the constructor is reported as "A::B::B".
  const std::string_view last = colon == std::string_view::npos ? name : name.substr(colon + 2);
  return MakeFunctionName(typeName, std::string("::").append(last));
}

void ReadKeyTable(ObjectStore* document, const COS::ObjectPtr& value, const KeyTable& table,
                  Memory::Swapable* object, UnmodelledKeys* keep) {
  const COS::Dictionary& entries = value->GetDictionary();
  // Keys that a carrying member was offered, and whether some member of the key took it.
  struct Offer {
    const char* key;
    COS::ObjectPtr value;
    bool carrying;
    bool taken;
  };
  std::vector<Offer> offers;
  auto offerOf = [&](const char* key) -> Offer* {
    for (Offer& offer : offers) {
      if (std::string_view(offer.key) == key) return &offer;
    }
    return nullptr;
  };
  for (const MemberInfo& info : table.members) {
    const bool strict = info.Has(kStrict);
    if (info.codec == nullptr) {
      // The result is dropped, so a mismatch that does not throw leaves the remaining entries to
      // be read.
      CheckDictionaryNameValue(document, value, info.key, info.fixedValue, strict, !info.Has(kRequired));
      continue;
    }
    COS::ObjectPtr entry = entries.Get(info.key);
    if (!entry) {
      if (strict && info.Has(kRequired))
        throw Error(ERR_PDF_OBJECT_DAMAGED, table.ConstructorName(), __LINE__);
      continue;
    }
    const bool taken = info.codec->read(document, info.locate(object), entry, info);
    if (keep == nullptr) continue;
    Offer* offer = offerOf(info.key);
    if (offer == nullptr) {
      offers.push_back({info.key, entry, false, false});
      // Taken again after push_back, which may move the elements; pointers from offerOf do not
      // survive it.
      offer = &offers.back();
    }
    // Both flags add up over all entries of a key: if a pointer member refuses the value and a
    // later plain member takes it, carrying and taken are both true and nothing is carried.
    offer->carrying = offer->carrying || info.codec->carries;
    offer->taken = offer->taken || taken;
  }
  // Runs only after the whole table, since a later entry of the same key may still take the value.
  for (const Offer& offer : offers) {
    if (offer.carrying && !offer.taken) keep->Carry(offer.key, offer.value);
  }
}

void WriteKeyTable(const KeyTable& table, const Memory::Swapable* object, COS::Dictionary& out,
                   const UnmodelledKeys* kept) {
  // The codecs only read the members; locate is shared with the reading side.
  auto* self = const_cast<Memory::Swapable*>(object);
  for (const MemberInfo& info : table.members) {
    if (info.codec == nullptr) {
      out.Set(info.key, MakeName(info.fixedValue));
      continue;
    }
    COS::ObjectPtr value = info.codec->write(info.locate(self), info);
    if (value) {
      // A later entry that writes nothing leaves this value alone, because the carried one is used
      // only while the key is not set.
      out.Set(info.key, std::move(value));
    } else if (kept != nullptr && !out.Contains(info.key)) {
      // Set at the key's place; a later member of the key that writes replaces it.
      if (COS::ObjectPtr carried = kept->GetCarried().Get(info.key)) out.Set(info.key, carried->Clone());
    }
  }
}

bool AcceptsKeyTable(ObjectStore* document, const COS::ObjectPtr& value, const KeyTable& table) {
  // Only fixed entries decide; a table without them accepts every value.
  for (const MemberInfo& info : table.members) {
    if (info.codec != nullptr) continue;
    if (!CheckDictionaryNameValue(document, value, info.key, info.fixedValue, false, !info.Has(kRequired))) {
      return false;
    }
  }
  return true;
}

namespace Codec {

bool ReadName(ObjectStore* document, void* member, const COS::ObjectPtr& value, const MemberInfo& info) {
  return GetName(document, *static_cast<Mosk::String*>(member), info.Has(kStrict), value);
}

COS::ObjectPtr WriteName(const void* member, const MemberInfo& info) {
  const Mosk::String& name = *static_cast<const Mosk::String*>(member);
  return info.Has(kWriteAlways) || !name.empty() ? MakeName(name) : nullptr;
}

bool ReadNameList(ObjectStore* document, void* member, const COS::ObjectPtr& value, const MemberInfo& info) {
  return GetArrayOfName(document, *static_cast<List<Mosk::String>*>(member), info.Has(kStrict), value);
}

COS::ObjectPtr WriteNameList(const void* member, const MemberInfo& info) {
  COS::ObjectPtr array = MakeArrayOfName(*static_cast<const List<Mosk::String>*>(member));
  // An empty pointer means the key is left out, so kWriteAlways needs a real empty array.
  return !array && info.Has(kWriteAlways) ? COS::Object::NewArray() : array;
}

int FindEnumName(const MemberInfo& info, std::string_view name) {
  for (std::uint32_t i = 0; i < info.nameCount; ++i) {
    // The null test must come first, as comparing with a null name is undefined. With names {null,
    // "A", "B"}, "B" gives 2.
    if (info.names[i] != nullptr && name == info.names[i]) return static_cast<int>(i);
  }
  return -1;
}

bool ReadText(ObjectStore* document, WString& out, bool strict, const COS::ObjectPtr& value) {
  Mosk::String bytes;
  if (!GetString(document, bytes, strict, value)) return false;
  // Decoded into a local, so a failed decode leaves the member's earlier text in place.
  WString text;
  if (DecodeTextString(bytes, text) != TextDecodeResult::Ok) {
    if (strict) throw Error(ERR_PDF_SYNTAX, "Velmora::Mosk::Sarn::TextString::Fill", __LINE__);
    return false;
  }
  out = std::move(text);
  return true;
}

}  // namespace Codec

}  // namespace Velmora::Mosk::Sarn
