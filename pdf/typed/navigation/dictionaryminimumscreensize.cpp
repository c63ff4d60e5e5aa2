/*
 * Reads and writes a screen-size criterion through one key table. The constructor checks the type
 * and the presence of V before it fills any member.
 */
#include "pdf/typed/navigation/dictionaryminimumscreensize.h"

#include "pdf/typed/navigation/requiredkind.h"

namespace Velmora::Mosk::Sarn {

SARN_KEY_TABLE(Dictionary_MinimumScreenSize,
               Fixed("Type", "MinScreenSize", kStrict),
               Key<&Self::V>("V"),
               Key<&Self::M>("M"))

Dictionary_MinimumScreenSize::Dictionary_MinimumScreenSize(ObjectStore* document, const COS::ObjectPtr& value)
    : DictionaryBase(document, value) {
  CheckDictionaryType(document, value, "MinScreenSize", true, true);
  // The table lists V in the same way as M, which may be absent, so the demand for V has to be
  // made here.
  RequireKey(value, "V", GetKeyTable().ConstructorName());
  ReadTable(document, value, GetKeyTable());
}

COS::ObjectPtr Dictionary_MinimumScreenSize::SaveSerialize() const { return WriteTable(GetKeyTable()); }

bool Dictionary_MinimumScreenSize::Accepts(ObjectStore* document, const COS::ObjectPtr& value) {
  return AcceptsTable(document, value, GetKeyTable());
}

}  // namespace Velmora::Mosk::Sarn
