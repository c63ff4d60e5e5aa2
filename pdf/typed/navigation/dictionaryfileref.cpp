/*
 * Reads a file reference from a string or a dictionary and writes it back in either form. The
 * constructor marks a string as ShortForm and leaves the key table aside. Saving asks
 * IsWrittenShort whether F alone still holds everything, and otherwise writes by the table.
 */
#include "pdf/typed/navigation/dictionaryfileref.h"

#include "pdf/typed/customkey.h"
#include "pdf/typed/writers.h"

namespace Velmora::Mosk::Sarn {

SARN_KEY_TABLE(Dictionary_Filespec,
               Fixed("Type", "Filespec", kStrict),
               Key<&Self::FS>("FS"),
               Key<&Self::F>("F"),
               TolerantKey<&Self::UF>("UF"),
               Key<&Self::DOS>("DOS"),
               Key<&Self::Mac>("Mac"),
               Key<&Self::Unix>("Unix"),
               Key<&Self::ID>("ID"),
               Key<&Self::V>("V", kWriteAlways),
               Key<&Self::EF>("EF"),
               Key<&Self::RF>("RF"),
               TolerantKey<&Self::Desc>("Desc"))

namespace {

// The short form is a string; the dictionary base is given an empty dictionary in its place.
COS::ObjectPtr DictionaryOf(const COS::ObjectPtr& value) {
  return value && value->IsString() ? COS::Object::NewDictionary() : value;
}

}  // namespace

Dictionary_Filespec::Dictionary_Filespec(ObjectStore* document, const COS::ObjectPtr& value)
    : DictionaryBase(document, DictionaryOf(value)) {
  if (value->IsString()) {
    ShortForm = true;
    F = SwapablePtr<String>(new String(document, value));
    // A string has no keys to read, so the members other than F and ShortForm keep their defaults.
    return;
  }
  ReadTable(document, value, GetKeyTable());
}

// A plain string can hold F and nothing else, so this must test each other member and the
// unmodelled entries; a member added to the class but not here would be lost on saving.
bool Dictionary_Filespec::IsWrittenShort() const {
  return ShortForm && F.IsNotNull() && FS.IsNull() && UF.IsNull() && DOS.IsNull() && Mac.IsNull() &&
         Unix.IsNull() && ID.IsNull() && !V && EF.IsNull() && RF.IsNull() && Desc.IsNull() &&
         unmodelled_.IsEmpty() && unmodelled_.GetCarried().IsEmpty();
}

COS::ObjectPtr Dictionary_Filespec::SaveSerialize() const {
  if (IsWrittenShort()) return MakeObject(F);
  return WriteTable(GetKeyTable());
}

bool Dictionary_Filespec::Accepts(ObjectStore* document, const COS::ObjectPtr& value) {
  // The null test guards IsString; a null value goes on to the table check.
  return (value && value->IsString()) || AcceptsTable(document, value, GetKeyTable());
}

}  // namespace Velmora::Mosk::Sarn
