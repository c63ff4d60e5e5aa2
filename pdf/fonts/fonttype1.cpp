/*
 * Works out the glyph, width, Unicode value and glyph name of all 256 codes in the constructor,
 * after which GetCharName only reads the table. ChooseCharmap must run first, because the lookups
 * start from the map it selects. A glyph is sought by name, then by code, and last the code itself
 * serves as glyph index. The searches switch the face's current character map as they go and
 * restore it before returning, so one code's search does not affect the next.
 */
#include "pdf/fonts/fonttype1.h"

#include <cstdlib>

#include "pdf/error.h"
#include "pdf/typed/autolockptr.h"

namespace Velmora::Mosk::DAL::Helpers {
namespace {

using FreeType::Face;

// A name "Cddd" of five characters gives the number after the C.
std::uint16_t NumberedName(const String& name) {
  // "C0065" gives 65. Reading stops at the first character that is not a digit, so "Caron" gives
  // 0.
  if (name.size() != 5 || name[0] != 'C') return 0;
  return static_cast<std::uint16_t>(std::atoi(name.c_str() + 1));
}

bool LookUp(const String& name, const NameCodeTable& table, std::uint16_t& code) {
  return GlyphName2Code(std::string_view(name.data(), name.size()), table, code);
}

}  // namespace

FontType1::FontType1(CMapsPtr cmaps, std::string_view systemFontName, std::string_view systemFontPath,
                     UseCounterPtr useCounter, const FontDictionaryPtr& font, FreeType::LibraryPtr library)
    : SimpleFont(std::move(cmaps), systemFontName, systemFontPath, std::move(useCounter), font, std::move(library)) {
  Sarn::Memory::AutoLockPtr lock(font_);
  ChooseCharmap();
  for (int c = 0; c < 256; ++c) {
    const auto code = static_cast<std::uint8_t>(c);
    String name = NameOf(code, false);
    std::uint32_t glyph = 0;
    // ".notdef" is kept at glyph 0: neither the searches nor the code fallback below may give it a
    // visible glyph.
    if (face_ && name != ".notdef") {
      if (!name.empty()) glyph = FindByName(name);
      if (glyph == 0) glyph = FindByCode(code);
      // A code the encoding does not name takes the name of the glyph it found. This has to come
      // before UnicodeOf, which works from the name, and only for a nonzero glyph, since
      // GetGlyphName throws on 0.
      if (glyph != 0 && name.empty()) name = face_->GetGlyphName(glyph);
    }
    if (glyph == 0 && name != ".notdef") glyph = code;
    CodeEntry& entry = codes_[code];
    entry.glyph = static_cast<std::int32_t>(glyph);
    entry.width = WidthOf(code, entry.glyph, true) * 0.001;
    entry.unicode = UnicodeOf(code, name, &NumberedName);
    // Moved last, since UnicodeOf still reads the name above.
    glyphNames_[code] = std::move(name);
  }
}

void FontType1::ChooseCharmap() {
  if (!face_) return;
  const bool symbolic = Symbolic();
  if (baseEncoding_ == kZapfDingbats && face_->SetCharmap(embedded_ ? Face::kAdobeCustom : Face::kUnicode)) return;
  if (baseEncoding_ == kBuiltIn && symbolic && embedded_ && face_->SetCharmap(Face::kAdobeCustom)) return;
  if (!symbolic && face_->SetCharmap(Face::kAdobeStandard)) return;
  if (face_->SetCharmap(Face::kUnicode)) return;
  // A face with no character maps at all passes without an error: its glyphs can still be found by
  // name.
  if (face_->GetCharmapCount() > 0 && !face_->SetCharmap(Face::kAnyCharmap))
    throw Error(ERR_UNKNOWN, "Velmora::Mosk::DAL::Helpers::FontType1::FontType1", __LINE__);
}

bool FontType1::CodeForName(const String& name, std::uint16_t& code) const {
  // The code wanted depends on the selected map: a Unicode value for a Unicode map, an encoding's
  // byte code for another. FindByName therefore asks again after each switch of map.
  const bool unicode = face_->CharmapEncodingIs(Face::kUnicode);
  const NameCodeTable* first = nullptr;
  switch (baseEncoding_) {
    case kBuiltIn:
      if (unicode) first = &GlyphListTable;
      break;
    case kPDFDoc:
      break;
    case kZapfDingbats:
      if (embedded_) {
        first = unicode ? &ZapfDingbatsGlyphListTable : &ZapfDingbatsEncodingTable;
      } else if (unicode) {
        first = &ZapfDingbatsFontCodeTable;
      }
      break;
    default:
      first = unicode ? &GlyphListTable : BaseEncodingTable(false);
      break;
  }
  // The table of the font's own base encoding goes first, because the same name can have different
  // codes in the tables that follow and the first hit wins.
  if (first != nullptr && LookUp(name, *first, code)) return true;
  // The fallback chain.
  if (!unicode) {
    if (LookUp(name, SymbolEncodingTable, code)) return true;
    if (embedded_ && LookUp(name, ZapfDingbatsEncodingTable, code)) return true;
    return LookUp(name, WinAnsiEncodingTable, code) || LookUp(name, StandardEncodingTable, code) ||
           LookUp(name, MacRomanEncodingTable, code) || LookUp(name, MacExpertEncodingTable, code);
  }
  if (LookUp(name, SymbolPrivateUseTable, code)) return true;
  if (embedded_ && LookUp(name, ZapfDingbatsGlyphListTable, code)) return true;
  if (LookUp(name, GlyphListTable, code) || LookUp(name, SymbolExtraGlyphListTable, code) ||
      LookUp(name, ExtraGlyphListTable, code))
    return true;
  // "uniXXXX" and "uXXXX" spell their Unicode value.
  std::uint32_t spelled = 0;
  // The result has 16 bits, so a larger value such as 0x1F600 is refused instead of being cut to
  // another character.
  if (!UnicodeOfGlyphName(std::string_view(name.data(), name.size()), spelled) || spelled > 0xFFFF)
    return false;
  code = static_cast<std::uint16_t>(spelled);
  return true;
}

std::uint32_t FontType1::FindByName(const String& name) {
  std::uint32_t glyph = face_->GetGlyphIndex(std::string_view(name.data(), name.size()));
  if (glyph != 0) return glyph;
  // This is -1 when no map is selected, and SetCharmapNo(-1) below then deselects again.
  const std::int32_t current = face_->GetCharmapNo();
  for (std::int32_t i = 0; i < face_->GetCharmapCount() && glyph == 0; ++i) {
    if (!face_->SetCharmapNo(i)) continue;
    std::uint16_t code = 0;
    if (CodeForName(name, code)) glyph = face_->GetCharIndex(code);
  }
  face_->SetCharmapNo(current);
  return glyph;
}

std::uint32_t FontType1::FindByCode(std::uint8_t code) {
  // The map chosen for the font has priority; the others are tried in index order only when it
  // lacks the code.
  std::uint32_t glyph = face_->GetCharIndex(code);
  if (glyph != 0) return glyph;
  const std::int32_t current = face_->GetCharmapNo();
  for (std::int32_t i = 0; i < face_->GetCharmapCount() && glyph == 0; ++i) {
    if (face_->SetCharmapNo(i)) glyph = face_->GetCharIndex(code);
  }
  face_->SetCharmapNo(current);
  return glyph;
}

String FontType1::GetCharName(std::string_view code) {
  if (code.empty())
    throw Error(ERR_WRONG_PARAM, "Velmora::Mosk::DAL::Helpers::FontType1::GetCharName", __LINE__);
  return glyphNames_[static_cast<std::uint8_t>(code[0])];
}

}  // namespace Velmora::Mosk::DAL::Helpers
