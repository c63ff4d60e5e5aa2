/*
 * Reads and writes a form field that may share its dictionary with its widget annotation. One
 * macro feeds two key tables: the field keys alone, and the field keys followed by the widget
 * keys. The constructor checks the category and the start of Kids, sets HasWidget from the
 * presence of Subtype, and reads with the matching table. SaveSerialize chooses its table by the
 * same flag, so a change to HasWidget after reading changes which keys are written.
 */
#include "pdf/typed/dictionaryinteractiveformfield.h"

#include "pdf/error.h"
#include "pdf/typed/customkey.h"
#include "pdf/typed/objectstore.h"
#include "pdf/typed/readers.h"
#include "pdf/typed/standin.h"

namespace Velmora::Mosk::Sarn {

namespace {

// The position of a name is its FieldType value: "Sig" at index 4 is kSignature. Index 0 has no
// name because kNoType stands for no recognised type, so the order must follow the enum.
const char* const kFieldTypes[] = {nullptr, "Btn", "Tx", "Ch", "Sig"};
// Indexed by APTemplate in the same way; "DarkGray" at 3 is kDarkGray.
const char* const kTemplates[] = {nullptr, "Gray", "LightGray", "DarkGray"};

using Field = Dictionary_InteractiveForm_Field;

// Kept as a macro so that both tables list the same field keys. V, DV and RV appear once for each
// class their value may have, each bound to its own member.
#define FIELD_KEYS                                                        \
  EnumKey<&Self::FT>("FT", kFieldTypes, kStrict),                         \
      Key<&Self::Parent>("Parent"),                                       \
      Key<&Self::Kids>("Kids", kStrict),                                  \
      Key<&Self::T>("T"),                                                 \
      Key<&Self::TU>("TU"),                                               \
      Key<&Self::TM>("TM"),                                               \
      Key<&Self::Ff>("Ff"),                                               \
      Key<&Self::V_Name>("V", kCheck),                                    \
      Key<&Self::V_TextString>("V", kCheck),                              \
      Key<&Self::V_Array>("V", kCheck),                                   \
      Key<&Self::V_Signature>("V", kCheck),                               \
      Key<&Self::DV_Name>("DV", kCheck),                                  \
      Key<&Self::DV_TextString>("DV", kCheck),                            \
      Key<&Self::DV_Array>("DV", kCheck),                                 \
      Key<&Self::DV_Signature>("DV", kCheck),                             \
      Key<&Self::AA>("AA"),                                               \
      Key<&Self::DA>("DA"),                                               \
      Key<&Self::Q>("Q"),                                                 \
      Key<&Self::DS>("DS"),                                               \
      Key<&Self::RV_TextString>("RV", kCheck),                            \
      Key<&Self::RV_TextStream>("RV", kCheck),                            \
      Key<&Self::Opt>("Opt", kCheck),                                     \
      Key<&Self::MaxLen>("MaxLen"),                                       \
      Key<&Self::TI>("TI"),                                               \
      Key<&Self::I>("I"),                                                 \
      Key<&Self::Lock>("Lock"),                                           \
      Key<&Self::SV>("SV")

}  // namespace

// The full table, for dictionaries with a Subtype. M may be a date or plain text and OC a group or
// a membership, hence their double entries.
SARN_KEY_TABLE(Field, FIELD_KEYS,
               Fixed("Type", "Annot", kStrict),
               Fixed("Subtype", "Widget", kStrict),
               Key<&Self::Rect>("Rect"),
               Key<&Self::Contents>("Contents"),
               Key<&Self::P>("P"),
               Key<&Self::NM>("NM"),
               TolerantKey<&Self::M_Date>("M", kCheck),
               TolerantKey<&Self::M_TextString>("M", kCheck),
               Key<&Self::F>("F"),
               Key<&Self::AP>("AP"),
               Key<&Self::AS>("AS"),
               Key<&Self::StructParent>("StructParent"),
               Key<&Self::OC_Group>("OC", kCheck),
               Key<&Self::OC_Membership>("OC", kCheck),
               Key<&Self::H>("H"),
               Key<&Self::MK>("MK"),
               TolerantKey<&Self::A>("A"),
               Key<&Self::BS>("BS"),
               EnumKey<&Self::VelmAPTemplate>("VelmAPTemplate", kTemplates))

const KeyTable& Field::GetFieldKeyTable() {
  using Self [[maybe_unused]] = Field;
  // FIELD_KEYS names its members through Self, which is why the alias above is needed here. The
  // array is declared before the table that is built from it.
  static const MemberInfo members[] = {FIELD_KEYS};
  static const KeyTable table(GetTypeName(), members, std::size(members));
  return table;
}

#undef FIELD_KEYS

Field::Dictionary_InteractiveForm_Field(ObjectStore* document, const COS::ObjectPtr& value)
    : DictionaryBase(document, value) {
  const char* const name = GetKeyTable().ConstructorName();
  // Refuses a dictionary of another category before any key is read.
  if (GetDictionaryType(document, kAnnotationFamily, value) != kFieldType) throw Error(ERR_PDF_SYNTAX, name, __LINE__);
  const COS::Dictionary& entries = value->GetDictionary();
  if (const COS::ObjectPtr kids = entries.Get("Kids")) {
    // The value itself must be a non-empty array; its first element must be an object
    // the store can fetch. The fetched value is only checked, not kept.
    if (!kids->IsArray() || kids->GetArray().IsEmpty()) throw Error(ERR_PDF_SYNTAX, name, __LINE__);
    // Only the first kid is fetched, so a broken later one is not noticed here. The store returns
    // its error instead of throwing, and that error is passed on with its own code.
    COS::ObjectPtr first;
    if (Error fetched = document->GetCOSObject(kids->GetArray().Get(0), first); fetched.GetCode() != 0)
      throw fetched;
  }
  const COS::ObjectPtr subtype = entries.Get("Subtype");
  // Must be set before ReadTable, which picks its table by it. Presence alone counts here, not the
  // value of Subtype.
  HasWidget = subtype ? 1 : 0;
  ReadTable(document, value, HasWidget != 0 ? GetKeyTable() : GetFieldKeyTable());
  // A field without FT is accepted, since PDF lets it inherit the type from its Parent. An FT that
  // is present but still left the member at kNoType is a syntax error.
  if (const COS::ObjectPtr ft = entries.Get("FT"); ft && FT == kNoType) throw Error(ERR_PDF_SYNTAX, name, __LINE__);
  // A template key whose value was not recognised falls back to gray, while an absent key stays
  // kNoTemplate, so the two cases remain distinct.
  if (HasWidget != 0 && entries.Contains("VelmAPTemplate") && VelmAPTemplate == kNoTemplate) VelmAPTemplate = kGray;
}

// A default-constructed field has HasWidget 0, so its gray template is not written until the flag
// is set.
COS::ObjectPtr Field::SaveSerialize() const {
  return WriteTable(HasWidget != 0 ? GetKeyTable() : GetFieldKeyTable());
}

// The base test runs first, and the category is looked up only for a value that passes it.
bool Field::Accepts(ObjectStore* document, const COS::ObjectPtr& value) {
  return DictionaryBase::Accepts(document, value) &&
         StandInTests::IsCategory(document, value, kAnnotationFamily, kFieldType);
}

}  // namespace Velmora::Mosk::Sarn
