/*
 * Reads and writes a media offset whose S entry selects one of three key tables. The constructor
 * settles S first, demands the key that S names, and only then reads the members through that
 * kind's table. SaveSerialize picks its table by the same S, so a member belonging to another kind
 * is not written.
 */
#include "pdf/typed/navigation/dictionarymediaoffset.h"

#include "pdf/typed/customkey.h"
#include "pdf/typed/navigation/requiredkind.h"

namespace Velmora::Mosk::Sarn {

using Offset = Dictionary_MediaOffset;

SARN_KEY_TABLE(Offset, Fixed("Type", "MediaOffset", kStrict))

namespace {

// Indexed by Kind, so the order must stay that of kTime, kFrame and kMarker.
const char* const kDictionarymediaoffsetKinds[] = {"T", "F", "M"};

SARN_KIND_TABLE(Offset, TimeTable, Fixed("Type", "MediaOffset", kStrict), Fixed("S", "T"), Key<&Self::T>("T"))
SARN_KIND_TABLE(Offset, FrameTable, Fixed("Type", "MediaOffset", kStrict), Fixed("S", "F"), Key<&Self::F>("F"))
SARN_KIND_TABLE(Offset, MarkerTable, Fixed("Type", "MediaOffset", kStrict), Fixed("S", "M"),
                TolerantKey<&Self::M>("M"))

const KeyTable& OffsetTableOf(std::int32_t kind) {
  switch (kind) {
    case Offset::kTime:
      return TimeTable();
    case Offset::kFrame:
      return FrameTable();
    case Offset::kMarker:
      return MarkerTable();
    default:
      // A kind of no name is written as Type alone.
      return Offset::GetKeyTable();
  }
}

}  // namespace

Offset::Dictionary_MediaOffset(ObjectStore* document, const COS::ObjectPtr& value)
    : DictionaryBase(document, value) {
  const char* const name = GetKeyTable().ConstructorName();
  CheckDictionaryType(document, value, "MediaOffset", true, true);
  S = ReadRequiredKind(document, value, "S", kDictionarymediaoffsetKinds, name);
  // Each kind's name is also the name of its key: /S /F gives S = 1, and entry 1 demands /F.
  RequireKey(value, kDictionarymediaoffsetKinds[S], name);
  ReadTable(document, value, OffsetTableOf(S));
}

COS::ObjectPtr Offset::SaveSerialize() const { return WriteTable(OffsetTableOf(S)); }

bool Offset::Accepts(ObjectStore* document, const COS::ObjectPtr& value) {
  return AcceptsTable(document, value, GetKeyTable());
}

}  // namespace Velmora::Mosk::Sarn
