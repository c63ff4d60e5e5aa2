/*
 * Reads the document catalog and writes it back through one shared key table. The constructor
 * checks the type and the presence of Pages before it reads the table, so a dictionary that fails
 * either check throws before the table fills any member. SaveSerialize hands the same table to the
 * base class, so a key added to it is both read and written.
 */
#include "pdf/typed/dictionarycatalog.h"

#include "pdf/error.h"
#include "pdf/typed/customkey.h"
#include "pdf/typed/readers.h"

namespace Velmora::Mosk::Sarn {

namespace {

// The names follow the order of the Layout enum, so index and enumerator agree: TwoPageLeft is at
// index 4 and kTwoPageLeft is 4. Change both together.
const char* const kLayouts[] = {"SinglePage",     "OneColumn",   "TwoColumnLeft",
                                "TwoColumnRight", "TwoPageLeft", "TwoPageRight"};
// Kept in step with the Mode enum in the same way: UseOC is at index 4, as is kUseOC.
const char* const kModes[] = {"UseNone", "UseOutlines", "UseThumbs", "FullScreen", "UseOC", "UseAttachments"};

}  // namespace

// OpenAction is listed twice, destination first and action second, both with kCheck, since its
// value may be either.
SARN_KEY_TABLE(Dictionary_Catalog,
               Fixed("Type", "Catalog"),
               Key<&Self::Version>("Version"),
               Key<&Self::Pages>("Pages"),
               Key<&Self::PageLabels>("PageLabels"),
               Key<&Self::Names>("Names"),
               Key<&Self::Dests>("Dests"),
               Key<&Self::ViewerPreferences>("ViewerPreferences"),
               EnumKey<&Self::PageLayout>("PageLayout", kLayouts),
               EnumKey<&Self::PageMode>("PageMode", kModes),
               Key<&Self::Outlines>("Outlines"),
               Key<&Self::Threads>("Threads"),
               Key<&Self::OpenAction_Destination>("OpenAction", kCheck),
               TolerantKey<&Self::OpenAction_Action>("OpenAction", kCheck),
               Key<&Self::AA>("AA"),
               Key<&Self::URI>("URI"),
               Key<&Self::AcroForm>("AcroForm"),
               Key<&Self::Metadata>("Metadata"),
               Key<&Self::StructTreeRoot>("StructTreeRoot"),
               Key<&Self::MarkInfo>("MarkInfo"),
               Key<&Self::Lang>("Lang"),
               Key<&Self::SpiderInfo>("SpiderInfo"),
               Key<&Self::OutputIntents>("OutputIntents"),
               Key<&Self::PieceInfo>("PieceInfo"),
               Key<&Self::OCProperties>("OCProperties"),
               Key<&Self::Perms>("Perms"),
               Key<&Self::Legal>("Legal"),
               Key<&Self::Requirements>("Requirements"),
               Key<&Self::Collection>("Collection"),
               Key<&Self::NeedsRendering>("NeedsRendering"),
               Key<&Self::VelmStdFonts>("VelmStdFonts"),
               Key<&Self::VelmSysFonts>("VelmSysFonts"))

Dictionary_Catalog::Dictionary_Catalog(ObjectStore* document, const COS::ObjectPtr& value)
    : DictionaryBase(document, value) {
  CheckDictionaryType(document, value, "Catalog", true, false);
  if (!value->GetDictionary().Contains("Pages"))
    throw Error(ERR_PDF_STRUCTURE, GetKeyTable().ConstructorName(), __LINE__);
  ReadTable(document, value, GetKeyTable());
}

COS::ObjectPtr Dictionary_Catalog::SaveSerialize() const { return WriteTable(GetKeyTable()); }

// Tests the table's fixed entries but does not ask for Pages, so a dictionary accepted here can
// still make the constructor throw.
bool Dictionary_Catalog::Accepts(ObjectStore* document, const COS::ObjectPtr& value) {
  return AcceptsTable(document, value, GetKeyTable());
}

}  // namespace Velmora::Mosk::Sarn
