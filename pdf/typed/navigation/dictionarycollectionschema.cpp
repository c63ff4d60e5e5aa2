/*
 * Sorts the entries of a dictionary with free key names into two stores: those that load as
 * fields, and those carried as read. Saving writes Type first and then merges both stores.
 */
#include "pdf/typed/navigation/dictionarycollectionschema.h"

#include "pdf/typed/loaders.h"

namespace Velmora::Mosk::Sarn {

Dictionary_CollectionSchema::Dictionary_CollectionSchema(ObjectStore* document, const COS::ObjectPtr& value)
    : DictionaryBase(document, value) {
  const COS::Dictionary& entries = value->GetDictionary();
  Type = GetObject<Name>(document, entries.Get("Type"));
  for (const COS::Dictionary::Entry& entry : entries) {
    // Type is skipped only if it was read as a name; otherwise the entry is handled like any other
    // and may become a field called Type.
    if (entry.GetKey() == "Type" && Type.IsNotNull()) continue;
    // A reference is bound only when it leads to a dictionary (the field's loader checks).
    bool failed = false;
    auto field =
        LoadElement<SwapablePtr<Dictionary_CollectionField>>(document, entry.GetValue(), true, failed);
    if (field.IsNotNull()) {
      // Each key stays in one store only, so a repeated key ends with its last value and is not
      // written twice.
      carried_.Drop(entry.GetKey());
      Fields.insert_or_assign(entry.GetKey(), std::move(field));
    } else {
      Fields.erase(entry.GetKey());
      carried_.Keep(entry.GetKey(), entry.GetValue());
    }
  }
}

COS::ObjectPtr Dictionary_CollectionSchema::SaveSerialize() const {
  COS::ObjectPtr out = COS::Object::NewDictionary();
  COS::Dictionary& entries = out->GetDictionary();
  SetEntry(Type, "Type", entries);
  WriteMapCarrying(Fields, carried_, entries);
  return out;
}

bool Dictionary_CollectionSchema::Accepts(ObjectStore* document, const COS::ObjectPtr& value) {
  return DictionaryBase::Accepts(document, value);
}

}  // namespace Velmora::Mosk::Sarn
