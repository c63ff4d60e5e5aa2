/*
 * Reads and writes a typed dictionary by its key table, while unmodelled_ carries the entries
 * outside that table from reading to writing.
 */
#include "pdf/typed/dictionarybase.h"

#include "pdf/error.h"
#include "pdf/typed/keytable.h"

namespace Velmora::Mosk::Sarn {

DictionaryBase::DictionaryBase(ObjectStore*, const COS::ObjectPtr& value)
    : CommonProperties(kSwapNormal, value) {
  // The value is dereferenced here without a null test, so callers must pass a real object;
  // Accepts makes that test itself.
  if (!value->IsDictionary()) {
    throw Error(ERR_PDF_SYNTAX, "Velmora::Mosk::Sarn::DictionaryBase::DictionaryBase", __LINE__);
  }
}

bool DictionaryBase::Accepts(ObjectStore*, const COS::ObjectPtr& value) {
  return value && value->IsDictionary();
}

bool DictionaryBase::AcceptsTable(ObjectStore* document, const COS::ObjectPtr& value, const KeyTable& table) {
  return value && value->IsDictionary() && AcceptsKeyTable(document, value, table);
}

void DictionaryBase::ReadTable(ObjectStore* document, const COS::ObjectPtr& value, const KeyTable& table) {
  ReadKeyTable(document, value, table, this, &unmodelled_);
  unmodelled_.Collect(value->GetDictionary(), table, false);
}

COS::ObjectPtr DictionaryBase::WriteTable(const KeyTable& table) const {
  COS::ObjectPtr out = COS::Object::NewDictionary();
  WriteKeyTable(table, this, out->GetDictionary(), &unmodelled_);
  // Appended last, after the table's keys, so kept entries follow the modelled ones in the new
  // dictionary.
  unmodelled_.AppendTo(out->GetDictionary());
  return out;
}

}  // namespace Velmora::Mosk::Sarn
