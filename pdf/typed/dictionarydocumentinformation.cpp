#include "pdf/typed/dictionarydocumentinformation.h"

#include "pdf/typed/customkey.h"
#include "pdf/typed/navigation/defaultedenum.h"

namespace Velmora::Mosk::Sarn {

namespace {

const char* const kTrappedNames[] = {"True", "False", nullptr};

// A text held by value: a string (or a reference to one) that decodes replaces it; any other
// value leaves it empty and is not kept.
bool ReadText(ObjectStore* document, void* member, const COS::ObjectPtr& value, const MemberInfo&) {
  TextString& text = *static_cast<TextString*>(member);
  text.Value.clear();
  return TextString::Fill(document, value, text, false);
}

COS::ObjectPtr WriteText(const void* member, const MemberInfo&) {
  const TextString& text = *static_cast<const TextString*>(member);
  return text.Value.empty() ? nullptr : text.SaveSerialize();
}

constexpr MemberCodec kDictionarydocumentinformationText{&ReadText, &WriteText};

}  // namespace

// A date string that neither date reader takes is carried as read rather than making the
// whole dictionary unreadable.
SARN_DEFINE_TYPED(Dictionary_DocumentInformation,
                  CustomKey<&Self::Title>("Title", kDictionarydocumentinformationText),
                  CustomKey<&Self::Author>("Author", kDictionarydocumentinformationText),
                  CustomKey<&Self::Subject>("Subject", kDictionarydocumentinformationText),
                  CustomKey<&Self::Keywords>("Keywords", kDictionarydocumentinformationText),
                  CustomKey<&Self::Creator>("Creator", kDictionarydocumentinformationText),
                  CustomKey<&Self::Producer>("Producer", kDictionarydocumentinformationText),
                  TolerantKey<&Self::CreationDate>("CreationDate"), TolerantKey<&Self::ModDate>("ModDate"),
                  DefaultedEnumKey<&Self::Trapped>("Trapped", kTrappedNames, Self::kTrappedUnknown))

}  // namespace Velmora::Mosk::Sarn
