#include "pdf/fonts/fonttruetype.h"

#include "pdf/error.h"
#include "pdf/typed/autolockptr.h"
#include "pdf/typed/resources/dictionaryfont.h"
#include "pdf/util.h"

namespace Velmora::Mosk::DAL::Helpers {
namespace {

using FreeType::Face;

using Util::Contains;

}  // namespace

FontTrueType::FontTrueType(CMapsPtr cmaps, std::string_view systemFontName, std::string_view systemFontPath,
                           UseCounterPtr useCounter, const FontDictionaryPtr& font, FreeType::LibraryPtr library)
    : SimpleFont(std::move(cmaps), systemFontName, systemFontPath, std::move(useCounter), font, std::move(library)) {
  Sarn::Memory::AutoLockPtr lock(font_);
  // Any Encoding name counts, "null" too; so does an encoding dictionary.
  const bool hasEncoding = !font_->EncodingName.empty() || font_->EncodingDictionary.IsNotNull();
  // A font drawn by a stand-in program is read through its encoding's glyph names whatever
  // its symbolic flag says: the stand-in's codes are not the named font's, and makers set the
  // flag on plain text fonts (a WinAnsi Arial marked symbolic draws 0xED as "iacute").
  const bool symbolic = Symbolic() && (embedded_ || !hasEncoding);

  bool chosen = false;
  if (hasEncoding && !symbolic && (baseEncoding_ == kMacRoman || baseEncoding_ == kWinAnsi || !embedded_))
    chosen = face_->SetCharmap(Face::kWindowsUnicode) || face_->SetCharmap(Face::kMacRoman);
  if (!chosen && (!hasEncoding || symbolic || !embedded_))
    chosen = face_->SetCharmap(Face::kWindowsSymbol) || face_->SetCharmap(Face::kMacRoman);
  if (!chosen) {
    if (face_->GetCharmapCount() == 0)
      throw Error(ERR_UNKNOWN, "Velmora::Mosk::DAL::Helpers::FontTrueType::FontTrueType", __LINE__);
    face_->SetCharmap(Face::kAnyCharmap);
  }

  for (int c = 0; c < 256; ++c) {
    const auto code = static_cast<std::uint8_t>(c);
    String name = NameOf(code, true);
    if (name.empty() && hasEncoding && !Code2GlyphName(StandardEncodingTable, code, name)) name.clear();
    const std::uint32_t glyph = FindGlyph(code, name, hasEncoding, symbolic);
    CodeEntry& entry = codes_[code];
    entry.glyph = static_cast<std::int32_t>(glyph);
    entry.width = WidthOf(code, entry.glyph, true) * 0.001;
    entry.unicode = UnicodeOf(code, name);
  }
}

std::uint32_t FontTrueType::FindGlyph(std::uint8_t code, String& name, bool hasEncoding, bool symbolic) {
  std::uint32_t glyph = 0;
  // A stand-in with only a symbol map is read by code, as a symbolic font is.
  if (symbolic || (!embedded_ && face_->CharmapEncodingIs(Face::kWindowsSymbol))) {
    if (face_->CharmapEncodingIs(Face::kWindowsSymbol)) {
      for (const std::uint32_t base : {0u, 0xF000u, 0xF100u, 0xF200u}) {
        glyph = face_->GetCharIndex(base + code);
        if (glyph != 0) break;
      }
    } else {
      glyph = face_->GetCharIndex(code);
    }
    if (!hasEncoding && glyph != 0 && name.empty() && baseEncoding_ != kZapfDingbats &&
        !Contains(baseFontName_, "Wingdings")) {
      if (!Code2GlyphName(MacRomanEncodingTable, code, name)) name.clear();
    }
    // The middle dot stands in for a missing glyph.
    for (const std::uint32_t dot : {0xB7u, 0xF0B7u, 0xF1B7u, 0xF2B7u}) {
      if (glyph != 0) break;
      glyph = face_->GetCharIndex(dot);
    }
    return glyph;
  }
  if (!hasEncoding) return face_->GetCharIndex(code);

  const std::string_view view(name.data(), name.size());
  std::uint16_t value = 0;
  if (face_->CharmapEncodingIs(Face::kWindowsUnicode)) {
    if (name.empty()) return 0;
    if (GlyphName2Code(view, GlyphListTable, value)) return face_->GetCharIndex(value);
    std::uint32_t spelled = 0;
    if (UnicodeOfGlyphName(view, spelled)) {
      if (const std::uint32_t glyph = face_->GetCharIndex(spelled)) return glyph;
    }
    return face_->GetGlyphIndex(view);
  }
  if (face_->CharmapEncodingIs(Face::kMacRoman)) {
    if (name.empty()) return 0;
    const NameCodeTable& table = baseFontName_ == "Symbol" ? SymbolEncodingTable : MacOSRomanTable;
    if (GlyphName2Code(view, table, value)) return face_->GetCharIndex(value);
    return face_->GetGlyphIndex(view);
  }
  return face_->GetCharIndex(code);
}

}  // namespace Velmora::Mosk::DAL::Helpers
