/*
 * Loads, saves and recognises font descriptors. The constructor checks the type and the presence
 * of Flags, then fills the members from the key table that saving also uses. The acceptance test
 * looks at the type alone, so a dictionary that passes it can still make the constructor throw.
 */
#include "pdf/typed/resources/dictionaryfontdescriptor.h"

#include "pdf/error.h"

namespace Velmora::Mosk::Sarn {

// Keep the CharSet rows in this order: both write the same key, and the later one, the byte form,
// decides what is saved.
SARN_KEY_TABLE(Dictionary_FontDescriptor, Fixed("Type", "FontDescriptor", kStrict),
               NameKey<&Self::FontName>("FontName", kStrict | kWriteAlways),
               Key<&Self::FontFamily>("FontFamily"), Key<&Self::FontStretch>("FontStretch"),
               Key<&Self::FontWeight>("FontWeight"), Key<&Self::Flags>("Flags", kStrict | kWriteAlways),
               Key<&Self::FontBBox>("FontBBox"), Key<&Self::ItalicAngle>("ItalicAngle"),
               Key<&Self::Ascent>("Ascent"), Key<&Self::Descent>("Descent"), Key<&Self::Leading>("Leading"),
               Key<&Self::CapHeight>("CapHeight"), Key<&Self::XHeight>("XHeight"), Key<&Self::StemV>("StemV"),
               Key<&Self::StemH>("StemH"), Key<&Self::AvgWidth>("AvgWidth"), Key<&Self::MaxWidth>("MaxWidth"),
               Key<&Self::MissingWidth>("MissingWidth"), Key<&Self::FontFile>("FontFile"),
               Key<&Self::FontFile2>("FontFile2"), Key<&Self::FontFile3>("FontFile3"),
               Key<&Self::CharSetText>("CharSet", kCheck), Key<&Self::CharSetBytes>("CharSet", kCheck),
               Key<&Self::Style>("Style"), Key<&Self::Lang>("Lang"), Key<&Self::FD>("FD"),
               Key<&Self::CIDSet>("CIDSet"))

Dictionary_FontDescriptor::Dictionary_FontDescriptor(ObjectStore* document, const COS::ObjectPtr& value)
    : DictionaryBase(document, value) {
  CheckDictionaryType(document, value, "FontDescriptor", true, true);
  // Without this test a missing Flags would leave 0, which looks the same as a descriptor with
  // every flag clear.
  if (!value->GetDictionary().Contains("Flags")) {
    throw Error(ERR_PDF_SYNTAX, "Velmora::Mosk::Sarn::Dictionary_FontDescriptor::Dictionary_FontDescriptor",
                __LINE__);
  }
  ReadTable(document, value, GetKeyTable());
}

COS::ObjectPtr Dictionary_FontDescriptor::SaveSerialize() const { return WriteTable(GetKeyTable()); }

// Unlike the constructor, the loader wants the Type present.
bool Dictionary_FontDescriptor::Accepts(ObjectStore* document, const COS::ObjectPtr& value) {
  // Null and other object kinds are turned away before the type check sees them.
  return value && value->IsDictionary() &&
         CheckDictionaryType(document, value, "FontDescriptor", false, false);
}

}  // namespace Velmora::Mosk::Sarn
