#include "pdf/typed/dictionarypage.h"

#include "pdf/error.h"
#include "pdf/typed/customkey.h"
#include "pdf/typed/readers.h"
#include "pdf/typed/standin.h"

namespace Velmora::Mosk::Sarn {

// Every typed member is tolerant: a direct value that fails to build (a box with a
// referenced corner, a damaged resource dictionary) is carried as read and the page still
// reads.
SARN_KEY_TABLE(Dictionary_Page,
               Fixed("Type", "Page"),
               TolerantKey<&Self::Parent>("Parent"),
               TolerantKey<&Self::LastModified>("LastModified"),
               TolerantKey<&Self::Resources>("Resources"),
               TolerantKey<&Self::MediaBox>("MediaBox"),
               TolerantKey<&Self::CropBox>("CropBox"),
               TolerantKey<&Self::BleedBox>("BleedBox"),
               TolerantKey<&Self::TrimBox>("TrimBox"),
               TolerantKey<&Self::ArtBox>("ArtBox"),
               TolerantKey<&Self::BoxColorInfo>("BoxColorInfo"),
               TolerantKey<&Self::Contents_Stream>("Contents", kCheck),
               TolerantKey<&Self::Contents_Array>("Contents", kCheck),
               TolerantKey<&Self::Rotate>("Rotate"),
               TolerantKey<&Self::Group>("Group"),
               TolerantKey<&Self::Thumb>("Thumb"),
               TolerantKey<&Self::B>("B"),
               TolerantKey<&Self::Dur>("Dur"),
               TolerantKey<&Self::Trans>("Trans"),
               TolerantKey<&Self::Annots>("Annots"),
               TolerantKey<&Self::AA>("AA"),
               TolerantKey<&Self::Metadata>("Metadata"),
               TolerantKey<&Self::PieceInfo>("PieceInfo"),
               TolerantKey<&Self::StructParents>("StructParents"),
               TolerantKey<&Self::ID>("ID"),
               TolerantKey<&Self::PZ>("PZ"),
               TolerantKey<&Self::SeparationInfo>("SeparationInfo"),
               TolerantKey<&Self::Tabs>("Tabs"),
               TolerantKey<&Self::TemplateInstantiated>("TemplateInstantiated"),
               TolerantKey<&Self::PresSteps>("PresSteps"),
               Key<&Self::UserUnit>("UserUnit", 0, 1.0),
               TolerantKey<&Self::VP>("VP"))

Dictionary_Page::Dictionary_Page(ObjectStore* document, const COS::ObjectPtr& value)
    : DictionaryBase(document, value) {
  // A /Page without kids, a /Pages that has contents, or (bound as a page-tree leaf) a
  // dictionary of another or no /Type without Kids. The acceptance test stays strict.
  if (!IsPageTreeLeaf(document, value))
    throw Error(ERR_INCONSISTENCY, GetKeyTable().ConstructorName(), __LINE__);
  ReadTable(document, value, GetKeyTable());
}

COS::ObjectPtr Dictionary_Page::SaveSerialize() const { return WriteTable(GetKeyTable()); }

bool Dictionary_Page::Accepts(ObjectStore* document, const COS::ObjectPtr& value) {
  return DictionaryBase::Accepts(document, value) &&
         StandInTests::IsCategory(document, value, kPageTreeFamily, kPageType);
}

}  // namespace Velmora::Mosk::Sarn
