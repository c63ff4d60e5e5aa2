/*
 * Reads and writes a tiling pattern stream through a key table, with codecs for the keys whose
 * stored form differs from the file's. The constructor tests the stream's Type, the presence of
 * the required keys and the PatternType before ReadTable fills the members, so a wrong dictionary
 * is refused first. PaintType and TilingType are range-checked later, inside ReadCode, while the
 * table is read.
 */
#include "pdf/typed/resources/streampatterntype1.h"

#include <string>

#include "pdf/error.h"
#include "pdf/typed/customkey.h"
#include "pdf/typed/resources/patternsupport.h"

namespace Velmora::Mosk::Sarn {

namespace {

constexpr const char* kStreampatterntype1Constructor =
    "Velmora::Mosk::Sarn::Stream_Pattern_Type1::Stream_Pattern_Type1";

// PatternType is checked by the constructor and always written as 1.
bool ReadPatternType(ObjectStore*, void*, const COS::ObjectPtr&, const MemberInfo&) { return true; }
COS::ObjectPtr WritePatternType(const void*, const MemberInfo&) { return MakeInteger(std::int32_t{1}); }

// PaintType 1 or 2 and TilingType 1 to 3, held as codes from 0; `info.defaultValue` is the
// highest code.
bool ReadCode(ObjectStore* document, void* member, const COS::ObjectPtr& value, const MemberInfo& info) {
  std::uint8_t stored = 0;
  GetInteger(document, stored, true, value);
  // With a highest code of 1, PaintType 1 and 2 pass and are held as 0 and 1, while 0 and 3 throw.
  // The test must precede the subtraction, which would turn a 0 into -1.
  if (stored < 1 || stored > static_cast<int>(info.defaultValue) + 1)
    throw Error(ERR_PDF_SYNTAX, kStreampatterntype1Constructor, __LINE__, 0,
                std::string(info.key) + " " + std::to_string(stored));
  *static_cast<std::int32_t*>(member) = stored - 1;
  return true;
}

// Undoes the shift of ReadCode: code 2 is written as TilingType 3.
COS::ObjectPtr WriteCode(const void* member, const MemberInfo&) {
  return MakeInteger(*static_cast<const std::int32_t*>(member) + 1);
}

constexpr MemberCodec kStreampatterntype1PatternTypeCodec{&ReadPatternType, &WritePatternType};
constexpr MemberCodec kCodeCodec{&ReadCode, &WriteCode};

// Lends the entry's default value field to ReadCode as its upper bound, so one codec serves both
// keys.
constexpr MemberInfo CodeKey(MemberInfo info, double highest) {
  info.defaultValue = highest;
  return info;
}

}  // namespace

SARN_KEY_TABLE(Stream_Pattern_Type1, Fixed("Type", "Pattern", kStrict),
               ObjectKey<Self>("PatternType", kStreampatterntype1PatternTypeCodec),
               CodeKey(CustomKey<&Self::PaintCode>("PaintType", kCodeCodec), 1),
               CodeKey(CustomKey<&Self::TilingCode>("TilingType", kCodeCodec), 2),
               Key<&Self::BBox>("BBox", kStrict | kWriteAlways),
               Key<&Self::XStep>("XStep", kStrict | kWriteAlways),
               Key<&Self::YStep>("YStep", kStrict | kWriteAlways), Key<&Self::Resources>("Resources"),
               CustomKey<&Self::Matrix>("Matrix", PatternSupport::kMatrixCodec))

Stream_Pattern_Type1::Stream_Pattern_Type1(ObjectStore* document, const COS::ObjectPtr& value)
    : StreamBase(document, value) {
  CheckDictionaryType(document, value, "Pattern", true, true);
  PatternSupport::RequireKeys(
      value, {"PatternType", "PaintType", "TilingType", "BBox", "XStep", "YStep", "Resources"},
      kStreampatterntype1Constructor);
  // ReadPatternType accepts whatever it gets, so without this call a pattern of another type would
  // load as a tiling one.
  PatternSupport::CheckPatternType(document, value, 1, kStreampatterntype1Constructor);
  ReadTable(document, value, GetKeyTable());
}

COS::ObjectPtr Stream_Pattern_Type1::SaveSerialize() const { return WriteTable(GetKeyTable()); }

bool Stream_Pattern_Type1::Accepts(ObjectStore* document, const COS::ObjectPtr& value) {
  return StreamBase::AcceptsTable(document, value, GetKeyTable());
}

}  // namespace Velmora::Mosk::Sarn
