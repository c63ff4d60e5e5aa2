/*
 * Reads and writes a rendition, whose S entry tells a media rendition from a selector. The
 * constructor settles S, demands R of a selector, and then reads the members through the table of
 * that kind; saving chooses its table by S again. A key added for one kind therefore belongs in
 * that kind's table, and a key common to all renditions in all three.
 */
#include "pdf/typed/navigation/dictionaryrendition.h"

#include "pdf/typed/customkey.h"
#include "pdf/typed/navigation/requiredkind.h"

namespace Velmora::Mosk::Sarn {

SARN_KEY_TABLE(Dictionary_Rendition, Fixed("Type", "Rendition", kStrict))

namespace {

// The position found here becomes S, which is compared with kMedia and kSelector, so the order
// must follow those enumerators.
const char* const kDictionaryrenditionKinds[] = {"MR", "SR"};

// The keys of the kind come before N, MH and BE when written.
SARN_KIND_TABLE(Dictionary_Rendition, MediaTable,
                Fixed("Type", "Rendition", kStrict),
                Fixed("S", "MR"),
                Key<&Self::C>("C"),
                Key<&Self::P>("P"),
                Key<&Self::SP>("SP"),
                TolerantKey<&Self::N>("N"),
                Key<&Self::MH>("MH"),
                Key<&Self::BE>("BE"))

SARN_KIND_TABLE(Dictionary_Rendition, SelectorTable,
                Fixed("Type", "Rendition", kStrict),
                Fixed("S", "SR"),
                Key<&Self::R>("R"),
                TolerantKey<&Self::N>("N"),
                Key<&Self::MH>("MH"),
                Key<&Self::BE>("BE"))

SARN_KIND_TABLE(Dictionary_Rendition, OtherTable,
                Fixed("Type", "Rendition", kStrict),
                TolerantKey<&Self::N>("N"),
                Key<&Self::MH>("MH"),
                Key<&Self::BE>("BE"))

const KeyTable& TableOf(std::int32_t kind) {
  switch (kind) {
    case Dictionary_Rendition::kMedia:
      return MediaTable();
    case Dictionary_Rendition::kSelector:
      return SelectorTable();
    default:
      // This table has no S entry, so no kind is made up for an S that is neither of the two.
      return OtherTable();
  }
}

}  // namespace

Dictionary_Rendition::Dictionary_Rendition(ObjectStore* document, const COS::ObjectPtr& value)
    : DictionaryBase(document, value) {
  const char* const name = GetKeyTable().ConstructorName();
  CheckDictionaryType(document, value, "Rendition", true, true);
  S = ReadRequiredKind(document, value, "S", kDictionaryrenditionKinds, name);
  // Only a selector has a further key to demand; a media rendition without C passes this point.
  if (S == kSelector) RequireKey(value, "R", name);
  ReadTable(document, value, TableOf(S));
}

COS::ObjectPtr Dictionary_Rendition::SaveSerialize() const { return WriteTable(TableOf(S)); }

// Tests against the table that lists Type alone, so the checks on S and R are left to the
// constructor.
bool Dictionary_Rendition::Accepts(ObjectStore* document, const COS::ObjectPtr& value) {
  return AcceptsTable(document, value, GetKeyTable());
}

}  // namespace Velmora::Mosk::Sarn
