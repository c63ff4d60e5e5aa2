/*
 * Reads and writes an embedded CMap stream through a key table, with a custom codec for the
 * writing mode. StreamBase is built first, then the constructor checks Type and the two required
 * keys before ReadTable fills the members. Saving and acceptance go through the same table.
 */
#include "pdf/typed/resources/streamcmap.h"

#include "pdf/error.h"
#include "pdf/typed/customkey.h"
#include "pdf/typed/resources/dictionarycidsysteminfo.h"

namespace Velmora::Mosk::Sarn {

namespace {

// The low eight bits of an integer: 1 is vertical; anything else leaves horizontal.
bool ReadWMode(ObjectStore* document, void* member, const COS::ObjectPtr& value, const MemberInfo&) {
  std::uint8_t mode = 0;
  // Returning false leaves the member untouched, so an unreadable WMode keeps its horizontal
  // default.
  if (!GetInteger(document, mode, false, value)) return false;
  *static_cast<std::int32_t*>(member) = mode == 1 ? Stream_CMap::kVertical : Stream_CMap::kHorizontal;
  return true;
}

COS::ObjectPtr WriteWMode(const void* member, const MemberInfo&) {
  // Horizontal yields no entry, and any other number is written as 1: a member set to 5 reads back
  // as vertical.
  return *static_cast<const std::int32_t*>(member) != Stream_CMap::kHorizontal ? MakeInteger(std::int32_t{1})
                                                                               : nullptr;
}

constexpr MemberCodec kWModeCodec{&ReadWMode, &WriteWMode};

}  // namespace

// UseCMap is listed twice with kCheck because its value may be a name or a stream, each with its
// own member.
SARN_KEY_TABLE(Stream_CMap, Fixed("Type", "CMap", kStrict | kRequired),
               NameKey<&Self::CMapName>("CMapName", kStrict | kWriteAlways),
               Key<&Self::CIDSystemInfo>("CIDSystemInfo"), CustomKey<&Self::WMode>("WMode", kWModeCodec),
               Key<&Self::UseCMapName>("UseCMap", kCheck), Key<&Self::UseCMapStream>("UseCMap", kCheck))

Stream_CMap::Stream_CMap(ObjectStore* document, const COS::ObjectPtr& value) : StreamBase(document, value) {
  CheckDictionaryType(document, value, "CMap", true, false);
  const COS::Dictionary& entries = value->GetDictionary();
  // CIDSystemInfo carries no required flag in the table, so its presence is enforced here.
  if (!entries.Contains("CMapName") || !entries.Contains("CIDSystemInfo"))
    throw Error(ERR_PDF_SYNTAX, "Velmora::Mosk::Sarn::Stream_CMap::Stream_CMap", __LINE__);
  ReadTable(document, value, GetKeyTable());
}

COS::ObjectPtr Stream_CMap::SaveSerialize() const { return WriteTable(GetKeyTable()); }

bool Stream_CMap::Accepts(ObjectStore* document, const COS::ObjectPtr& value) {
  return AcceptsTable(document, value, GetKeyTable());
}

}  // namespace Velmora::Mosk::Sarn
