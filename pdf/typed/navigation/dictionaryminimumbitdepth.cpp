/*
 * Reads and writes a colour-depth criterion through one key table, after the constructor has
 * checked the type and the presence of V.
 */
#include "pdf/typed/navigation/dictionaryminimumbitdepth.h"

#include "pdf/typed/navigation/requiredkind.h"

namespace Velmora::Mosk::Sarn {

// V carries kWriteAlways so that a depth of 0 is still written: the constructor demands the key,
// and a dictionary saved without it could not be read back.
SARN_KEY_TABLE(Dictionary_MinimumBitDepth,
               Fixed("Type", "MinBitDepth", kStrict),
               Key<&Self::V>("V", kStrict | kWriteAlways),
               Key<&Self::M>("M"))

Dictionary_MinimumBitDepth::Dictionary_MinimumBitDepth(ObjectStore* document, const COS::ObjectPtr& value)
    : DictionaryBase(document, value) {
  CheckDictionaryType(document, value, "MinBitDepth", true, true);
  RequireKey(value, "V", GetKeyTable().ConstructorName());
  ReadTable(document, value, GetKeyTable());
}

COS::ObjectPtr Dictionary_MinimumBitDepth::SaveSerialize() const { return WriteTable(GetKeyTable()); }

bool Dictionary_MinimumBitDepth::Accepts(ObjectStore* document, const COS::ObjectPtr& value) {
  return AcceptsTable(document, value, GetKeyTable());
}

}  // namespace Velmora::Mosk::Sarn
