/*
 * Reads and writes a media clip with a separate key table for each kind. The constructor checks
 * the type, settles S and then reads by the table that S picks; saving picks by S again. The
 * class's own table lists Type alone and serves acceptance and the name passed to the checks.
 */
#include "pdf/typed/navigation/dictionarymediaclip.h"

#include "pdf/typed/customkey.h"
#include "pdf/typed/navigation/requiredkind.h"

namespace Velmora::Mosk::Sarn {

using Clip = Dictionary_MediaClip;

SARN_KEY_TABLE(Clip, Fixed("Type", "MediaClip", kStrict))

namespace {

// The position is the number in Kind: index 0, MCD, is kData and index 1, MCS, is kSection.
const char* const kDictionarymediaclipKinds[] = {"MCD", "MCS"};

// N is read third but written last.
SARN_KIND_TABLE(Clip, DataTable,
                Fixed("Type", "MediaClip", kStrict),
                Fixed("S", "MCD"),
                Key<&Self::D_Filespec>("D", kCheck),
                Key<&Self::D_Form>("D", kCheck),
                Key<&Self::CT>("CT"),
                Key<&Self::P>("P"),
                Key<&Self::Alt>("Alt"),
                Key<&Self::PL>("PL"),
                Key<&Self::MH>("MH"),
                Key<&Self::BE>("BE"),
                TolerantKey<&Self::N>("N"))

SARN_KIND_TABLE(Clip, SectionTable,
                Fixed("Type", "MediaClip", kStrict),
                Fixed("S", "MCS"),
                Key<&Self::D_MediaClip>("D"),
                Key<&Self::Alt>("Alt"),
                Key<&Self::SectionMH>("MH"),
                Key<&Self::SectionBE>("BE"),
                TolerantKey<&Self::N>("N"))

SARN_KIND_TABLE(Clip, OtherTable, Fixed("Type", "MediaClip", kStrict), TolerantKey<&Self::N>("N"))

const KeyTable& TableOf(std::int32_t kind) {
  switch (kind) {
    case Clip::kData:
      return DataTable();
    case Clip::kSection:
      return SectionTable();
    // If a caller sets S to, say, 2, only Type and N are written from the members, without S.
    default:
      return OtherTable();
  }
}

}  // namespace

Clip::Dictionary_MediaClip(ObjectStore* document, const COS::ObjectPtr& value) : DictionaryBase(document, value) {
  const char* const name = GetKeyTable().ConstructorName();
  CheckDictionaryType(document, value, "MediaClip", true, true);
  // S must be known before the table is read, because it decides whether D is a file or form, or
  // another clip.
  S = ReadRequiredKind(document, value, "S", kDictionarymediaclipKinds, name);
  if (S == kSection) RequireKey(value, "D", name);
  ReadTable(document, value, TableOf(S));
}

// Changing S changes what is saved: a data clip set to kSection writes D_MediaClip under D, not
// D_Filespec or D_Form.
COS::ObjectPtr Clip::SaveSerialize() const { return WriteTable(TableOf(S)); }

bool Clip::Accepts(ObjectStore* document, const COS::ObjectPtr& value) {
  // This table has no S, so the kind is first examined in the constructor.
  return AcceptsTable(document, value, GetKeyTable());
}

}  // namespace Velmora::Mosk::Sarn
