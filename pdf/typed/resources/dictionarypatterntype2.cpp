/*
 * Loads and saves a shading pattern through a key table. The constructor first makes sure that it
 * has a Pattern dictionary of type 2, and only then fills Shading, Matrix and ExtGState from the
 * table. The type number has no member: its codec ignores it on reading and writes a constant.
 */
#include "pdf/typed/resources/dictionarypatterntype2.h"

#include "pdf/error.h"
#include "pdf/typed/customkey.h"
#include "pdf/typed/resources/dictionarygraphicsstateparameter.h"
#include "pdf/typed/resources/patternsupport.h"
#include "pdf/typed/resources/shading.h"

namespace Velmora::Mosk::Sarn {

namespace {

constexpr const char* kDictionarypatterntype2Constructor =
    "Velmora::Mosk::Sarn::Dictionary_Pattern_Type2::Dictionary_Pattern_Type2";

// True reports the key as handled; its value has been tested by the constructor.
bool ReadPatternType(ObjectStore*, void*, const COS::ObjectPtr&, const MemberInfo&) { return true; }
COS::ObjectPtr WritePatternType(const void*, const MemberInfo&) { return MakeInteger(std::int32_t{2}); }
constexpr MemberCodec kDictionarypatterntype2PatternTypeCodec{&ReadPatternType, &WritePatternType};

}  // namespace

SARN_KEY_TABLE(Dictionary_Pattern_Type2, Fixed("Type", "Pattern", kStrict),
               ObjectKey<Self>("PatternType", kDictionarypatterntype2PatternTypeCodec),
               Key<&Self::Shading>("Shading", kCheck),
               CustomKey<&Self::Matrix>("Matrix", PatternSupport::kMatrixCodec),
               Key<&Self::ExtGState>("ExtGState"))

Dictionary_Pattern_Type2::Dictionary_Pattern_Type2(ObjectStore* document, const COS::ObjectPtr& value)
    : DictionaryBase(document, value) {
  CheckDictionaryType(document, value, "Pattern", true, true);
  // PatternType has to be there before its value can be compared with 2. Shading is not in this
  // list, so its absence is not refused at this step.
  PatternSupport::RequireKeys(value, {"PatternType"}, kDictionarypatterntype2Constructor);
  PatternSupport::CheckPatternType(document, value, 2, kDictionarypatterntype2Constructor);
  ReadTable(document, value, GetKeyTable());
}

COS::ObjectPtr Dictionary_Pattern_Type2::SaveSerialize() const { return WriteTable(GetKeyTable()); }

bool Dictionary_Pattern_Type2::Accepts(ObjectStore* document, const COS::ObjectPtr& value) {
  return DictionaryBase::AcceptsTable(document, value, GetKeyTable());
}

}  // namespace Velmora::Mosk::Sarn
