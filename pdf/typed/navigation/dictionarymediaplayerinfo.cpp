/*
 * Reads and writes one media player entry through a single key table. The constructor checks the
 * dictionary's type, then the presence of PID, and only then fills the members.
 */
#include "pdf/typed/navigation/dictionarymediaplayerinfo.h"

#include "pdf/typed/navigation/requiredkind.h"

namespace Velmora::Mosk::Sarn {

SARN_KEY_TABLE(Dictionary_Media_PlayerInfo,
               Fixed("Type", "MediaPlayerInfo", kStrict),
               Key<&Self::PID>("PID"),
               Key<&Self::MH>("MH"),
               Key<&Self::BE>("BE"))

Dictionary_Media_PlayerInfo::Dictionary_Media_PlayerInfo(ObjectStore* document, const COS::ObjectPtr& value)
    : DictionaryBase(document, value) {
  CheckDictionaryType(document, value, "MediaPlayerInfo", true, true);
  // The table lists PID in the same way as MH and BE, so its presence is demanded separately here.
  RequireKey(value, "PID", GetKeyTable().ConstructorName());
  ReadTable(document, value, GetKeyTable());
}

COS::ObjectPtr Dictionary_Media_PlayerInfo::SaveSerialize() const { return WriteTable(GetKeyTable()); }

bool Dictionary_Media_PlayerInfo::Accepts(ObjectStore* document, const COS::ObjectPtr& value) {
  return AcceptsTable(document, value, GetKeyTable());
}

}  // namespace Velmora::Mosk::Sarn
