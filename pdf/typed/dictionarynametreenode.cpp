/*
 * Holds the parts of name tree reading and writing that do not depend on the value class, shared
 * by both node templates. Their constructors fetch Kids and Names through ArrayEntry and try each
 * key with TryReadKey; a pair without a usable key goes to CarryMalformedPair and returns through
 * WriteMalformedPair on saving. Limits gets no such leniency: a malformed one throws.
 */
#include "pdf/typed/dictionarynametreenode.h"

#include "pdf/typed/readers.h"

namespace Velmora::Mosk::Sarn {

const KeyTable& NameTreeNodeKeys() {
  static const MemberInfo members[] = {Fixed("Kids", ""), Fixed("Names", ""), Fixed("Limits", "")};
  static const KeyTable table("Velmora::Mosk::Sarn::Dictionary_NameTreeNode", members, std::size(members));
  return table;
}

namespace NameTree {

namespace {

// `value` with one reference followed strictly; a reference to nothing is ERR_OBJECT_NOT_FOUND.
COS::ObjectPtr Follow(ObjectStore* document, const COS::ObjectPtr& value, NameGetter constructorName) {
  // A null or direct value passes through unchanged, so callers must still test for null.
  if (!value || !value->IsReference()) return value;
  COS::ObjectPtr target = ResolveReference(document, true, value);
  if (!target) throw Error(ERR_OBJECT_NOT_FOUND, constructorName(), __LINE__);
  return target;
}

}  // namespace

COS::ObjectPtr ArrayEntry(ObjectStore* document, const COS::Dictionary& entries, const char* key,
                          NameGetter constructorName) {
  COS::ObjectPtr value = entries.Get(key);
  if (!value) return nullptr;
  value = Follow(document, value, constructorName);
  if (!value->IsArray()) throw Error(ERR_PDF_SYNTAX, constructorName(), __LINE__);
  return value;
}

Mosk::String ReadKey(ObjectStore* document, const COS::ObjectPtr& key, NameGetter constructorName) {
  const COS::ObjectPtr value = Follow(document, key, constructorName);
  if (!value || !value->IsString()) throw Error(ERR_PDF_SYNTAX, constructorName(), __LINE__);
  return value->GetText();
}

bool TryReadKey(ObjectStore* document, const COS::ObjectPtr& key, Mosk::String& out) {
  COS::ObjectPtr value = key;
  if (value && value->IsReference()) {
    try {
      value = ResolveReference(document, true, value);
    } catch (const Error& e) {
      // Running out of memory says nothing about the key, so it must not turn a good pair into a
      // malformed one.
      if (e.GetCode() == ERR_NOT_ENOUGH_MEMORY) throw;
      return false;
    }
  }
  if (!value || !value->IsString()) return false;
  out = value->GetText();
  return true;
}

void CarryMalformedPair(const COS::Array& elements, std::uint32_t index, COS::ObjectPtr& key,
                        COS::ObjectPtr& value) {
  const COS::ObjectPtr& first = elements.Get(index);
  // A missing element becomes a null object, because IsMalformed recognises the pair by a non-null
  // key.
  key = first ? first->Clone() : COS::Object::NewNull();
  // With 5 elements and index 4, 5 < 5 fails and value stays null; WriteMalformedPair then appends
  // one element, keeping the odd length.
  if (index + 1 < elements.GetCount()) {
    const COS::ObjectPtr& second = elements.Get(index + 1);
    value = second ? second->Clone() : COS::Object::NewNull();
  }
}

void WriteMalformedPair(const COS::ObjectPtr& key, const COS::ObjectPtr& value, COS::Array& out) {
  out.PushBack(key->Clone());
  if (value) out.PushBack(value->Clone());
}

void ReadLimits(ObjectStore* document, const COS::ObjectPtr& value, List<Mosk::String>& out,
                NameGetter constructorName) {
  const COS::ObjectPtr array = Follow(document, value, constructorName);
  if (!array->IsArray() || array->GetArray().GetCount() != 2)
    throw Error(ERR_PDF_SYNTAX, constructorName(), __LINE__);
  out.clear();
  for (const COS::ObjectPtr& element : array->GetArray())
    out.push_back(ReadKey(document, element, constructorName));
}

COS::ObjectPtr WriteLimits(const List<Mosk::String>& limits, NameGetter saveName) {
  // A null result makes the node omit the Limits key.
  if (limits.empty()) return nullptr;
  if (limits.size() != 2) throw Error(ERR_INCONSISTENCY, saveName(), __LINE__);
  return MakeArrayOfString(limits);
}

}  // namespace NameTree

}  // namespace Velmora::Mosk::Sarn
