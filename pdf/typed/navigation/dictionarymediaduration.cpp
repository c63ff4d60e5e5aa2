/*
 * Reads and writes a media duration with a separate key table for each kind. The constructor
 * checks the type, turns S into a kind, asks for T if it is a time span and reads by the matching
 * table. Saving picks the table from S again.
 */
#include "pdf/typed/navigation/dictionarymediaduration.h"

#include "pdf/typed/navigation/requiredkind.h"

namespace Velmora::Mosk::Sarn {

using Duration = Dictionary_Media_Duration;

SARN_KEY_TABLE(Duration, Fixed("Type", "MediaDuration", kStrict))

namespace {

// The order must follow Kind: "T" is index 2, kTimespan.
const char* const kDictionarymediadurationKinds[] = {"I", "F", "T"};

// T appears in the time span table alone, so a span held by another kind is not written from the
// member.
SARN_KIND_TABLE(Duration, IntrinsicTable, Fixed("Type", "MediaDuration", kStrict), Fixed("S", "I"))
SARN_KIND_TABLE(Duration, InfiniteTable, Fixed("Type", "MediaDuration", kStrict), Fixed("S", "F"))
SARN_KIND_TABLE(Duration, TimespanTable, Fixed("Type", "MediaDuration", kStrict), Fixed("S", "T"),
                Key<&Self::T>("T"))

const KeyTable& DurationTableOf(std::int32_t kind) {
  switch (kind) {
    case Duration::kInfinite:
      return InfiniteTable();
    case Duration::kTimespan:
      return TimespanTable();
    case Duration::kIntrinsic:
      return IntrinsicTable();
    default:
      // A kind of no name is written as Type alone.
      return Duration::GetKeyTable();
  }
}

}  // namespace

Duration::Dictionary_Media_Duration(ObjectStore* document, const COS::ObjectPtr& value)
    : DictionaryBase(document, value) {
  const char* const name = GetKeyTable().ConstructorName();
  CheckDictionaryType(document, value, "MediaDuration", true, true);
  S = ReadRequiredKind(document, value, "S", kDictionarymediadurationKinds, name);
  if (S == kTimespan) RequireKey(value, "T", name);
  ReadTable(document, value, DurationTableOf(S));
}

// Callers can set S freely, and the table follows it: going from kTimespan to kInfinite writes S
// as F and leaves the T member out.
COS::ObjectPtr Duration::SaveSerialize() const { return WriteTable(DurationTableOf(S)); }

bool Duration::Accepts(ObjectStore* document, const COS::ObjectPtr& value) {
  // The table here lists Type alone, so S and T are first examined in the constructor.
  return AcceptsTable(document, value, GetKeyTable());
}

}  // namespace Velmora::Mosk::Sarn
