/*
 * Reads, writes and recognises a time span through one shared key table. The constructor checks
 * Type, S and the presence of V before it fills the members from the table.
 */
#include "pdf/typed/navigation/dictionarytimespan.h"

#include "pdf/typed/navigation/requiredkind.h"

namespace Velmora::Mosk::Sarn {

// The loader takes a direct time span only when its S is the name S.
SARN_KEY_TABLE(Dictionary_Timespan,
               Fixed("Type", "Timespan", kStrict),
               Fixed("S", "S", kStrict | kRequired),
               Key<&Self::V>("V"))

Dictionary_Timespan::Dictionary_Timespan(ObjectStore* document, const COS::ObjectPtr& value)
    : DictionaryBase(document, value) {
  CheckDictionaryType(document, value, "Timespan", true, true);
  CheckDictionaryNameValue(document, value, "S", "S", true, false);
  // Tests presence only: a V of the wrong kind gets past this line and is left to ReadTable.
  RequireKey(value, "V", GetKeyTable().ConstructorName());
  ReadTable(document, value, GetKeyTable());
}

COS::ObjectPtr Dictionary_Timespan::SaveSerialize() const { return WriteTable(GetKeyTable()); }

bool Dictionary_Timespan::Accepts(ObjectStore* document, const COS::ObjectPtr& value) {
  return AcceptsTable(document, value, GetKeyTable());
}

}  // namespace Velmora::Mosk::Sarn
