/*
 * Reads, checks and writes a border style through one key table, so all three work from the same
 * keys; saving tests the style number first.
 */
#include "pdf/typed/navigation/dictionaryborderstyle.h"

#include "pdf/error.h"

namespace Velmora::Mosk::Sarn {

namespace {

// Solid, the default, is never written.
const char* const kDictionaryborderstyleStyles[] = {"S", "D", "B", "I", "U"};

}  // namespace

// Style names are found by position, so their order must follow enum Style: "B" is index 2,
// kBeveled.
SARN_KEY_TABLE(Dictionary_BorderStyle, Fixed("Type", "Border", kStrict),
               Key<&Self::W>("W", kWriteAlways, 1.0), EnumKey<&Self::S>("S", kDictionaryborderstyleStyles),
               Key<&Self::D>("D"))

Dictionary_BorderStyle::Dictionary_BorderStyle(ObjectStore* document, const COS::ObjectPtr& value)
    : DictionaryBase(document, value) {
  ReadTable(document, value, GetKeyTable());
}

COS::ObjectPtr Dictionary_BorderStyle::SaveSerialize() const {
  // kUnderline is 4, the last index in the name table; a style of 5 has no name there, so it
  // throws before anything is written.
  if (S > kUnderline)
    throw Error(ERR_INCONSISTENCY, "Velmora::Mosk::Sarn::Dictionary_BorderStyle::SaveSerialize", __LINE__, S);
  return WriteTable(GetKeyTable());
}

bool Dictionary_BorderStyle::Accepts(ObjectStore* document, const COS::ObjectPtr& value) {
  return AcceptsTable(document, value, GetKeyTable());
}

}  // namespace Velmora::Mosk::Sarn
