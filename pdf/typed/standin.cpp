/*
 * Carries PDF values through the typed layer without interpreting them. The dictionary and stream
 * classes collect their entries as unmodelled keys against an empty key table and write them back
 * through WriteTable with the same table; the array and value classes hold a clone instead and
 * hand out a fresh clone on saving. The StandInTests functions are predicates that turn a thrown
 * Error into false.
 */
#include "pdf/typed/standin.h"

#include "pdf/typed/keytable.h"
#include "pdf/typed/readers.h"

namespace Velmora::Mosk::Sarn {

namespace {

// Models nothing: every entry is unmodelled.
const KeyTable& EmptyTable() {
  static const KeyTable table("Velmora::Mosk::Sarn::StandIn", nullptr, 0);
  return table;
}

}  // namespace

StandInDictionary::StandInDictionary(ObjectStore* document, const COS::ObjectPtr& value)
    : DictionaryBase(document, value) {
  unmodelled_.Collect(value->GetDictionary(), EmptyTable(), false);
}

COS::ObjectPtr StandInDictionary::SaveSerialize() const { return WriteTable(EmptyTable()); }

StandInStream::StandInStream(ObjectStore* document, const COS::ObjectPtr& value) : StreamBase(document, value) {
  // The true flag is the one StreamBase::ReadTable passes for a stream's dictionary, so that
  // entries the file layer derives from the data are left out.
  unmodelled_.Collect(value->GetDictionary(), EmptyTable(), true);
}

COS::ObjectPtr StandInStream::SaveSerialize() const { return WriteTable(EmptyTable()); }

StandInArray::StandInArray(ObjectStore* document, const COS::ObjectPtr& value)
    : ArrayBase(document, value), Value(value->Clone()) {}

COS::ObjectPtr StandInArray::SaveSerialize() const {
  // A default-constructed object has no Value and is saved as an empty array.
  if (!Value) return COS::Object::NewArray();
  return Value->Clone();
}

StandInValue::StandInValue(const COS::ObjectPtr& value, bool kindOk, const char* function)
    : CommonProperties(kSwapNormal, value) {
  // Accepts gives false for a null value, so this test has to come before the Clone.
  if (!kindOk) throw Error(ERR_PDF_SYNTAX, function, __LINE__);
  Value = value->Clone();
}

COS::ObjectPtr StandInValue::SaveSerialize() const {
  // Unlike StandInArray there is no single kind to fall back on, so an unset Value is an error.
  if (!Value) throw Error(ERR_INCONSISTENCY, "Velmora::Mosk::Sarn::StandInValue::SaveSerialize", __LINE__);
  return Value->Clone();
}

StandInArrayValue::StandInArrayValue(ObjectStore* document, const COS::ObjectPtr& value)
    : StandInValue(value, Accepts(document, value), "Velmora::Mosk::Sarn::StandInArrayValue::StandInArrayValue") {}

bool StandInArrayValue::Accepts(ObjectStore*, const COS::ObjectPtr& value) { return value && value->IsArray(); }

StandInNameOrArray::StandInNameOrArray(ObjectStore* document, const COS::ObjectPtr& value)
    : StandInValue(value, Accepts(document, value),
                   "Velmora::Mosk::Sarn::StandInNameOrArray::StandInNameOrArray") {}

bool StandInNameOrArray::Accepts(ObjectStore*, const COS::ObjectPtr& value) {
  return value && (value->IsName() || value->IsArray());
}

namespace StandInTests {

bool NameIs(ObjectStore* document, const COS::ObjectPtr& value, std::string_view key, std::string_view name,
            bool mayBeAbsent) {
  try {
    return CheckDictionaryNameValue(document, value, key, name, false, mayBeAbsent);
  } catch (const Error&) {
    return false;
  }
}

bool IsXObject(ObjectStore* document, const COS::ObjectPtr& value, std::string_view subtype) {
  // A /Type of Xobject fails the first test and passes the second; an absent /Type already passes
  // the first.
  return (NameIs(document, value, "Type", "XObject", true) || NameIs(document, value, "Type", "Xobject", true)) &&
         NameIs(document, value, "Subtype", subtype, true);
}

bool IsCategory(ObjectStore* document, const COS::ObjectPtr& value, int family, int category) {
  try {
    return GetDictionaryType(document, family, value) == category;
  } catch (const Error&) {
    return false;
  }
}

}  // namespace StandInTests

}  // namespace Velmora::Mosk::Sarn
