#pragma once
// The helper of the simple fonts, whose codes are single bytes: Type 1, TrueType and Type 3.
// It settles the font's base encoding and keeps one entry per byte code (glyph index,
// Unicode value, width) that the derived constructors fill; every query afterwards is a
// table read. The steps that give a code its glyph name, width and Unicode value are shared
// here.
//
// Only the first byte of the code bytes counts; further bytes are ignored.
#include <array>
#include <cstdint>
#include <map>

#include "pdf/fonts/basicfont.h"
#include "pdf/fonts/glyphnametables.h"

namespace Velmora::Mosk::DAL::Helpers {

class SimpleFont : public BasicFont {
 public:
  // Base encoding kinds.
  static constexpr std::int32_t kBuiltIn = 0;
  static constexpr std::int32_t kStandard = 1;
  static constexpr std::int32_t kMacRoman = 2;
  static constexpr std::int32_t kWinAnsi = 3;
  static constexpr std::int32_t kMacExpert = 4;
  static constexpr std::int32_t kPDFDoc = 5;
  static constexpr std::int32_t kZapfDingbats = 6;

  struct CodeEntry {
    std::int32_t glyph = 0;
    std::uint16_t unicode = 0;
    double width = 0;  // text space units
  };

  // An Encoding name or BaseEncoding outside the known ones is ERR_PDF_SYNTAX.
  SimpleFont(CMapsPtr cmaps, std::string_view systemFontName, std::string_view systemFontPath,
             UseCounterPtr useCounter, const FontDictionaryPtr& font, FreeType::LibraryPtr library);

  std::int32_t GetCharCodeSize(std::string_view code) override;
  std::uint16_t GetUCS2Code(std::string_view code) override;
  std::int32_t GetCharCode(std::u16string_view text, String& code) override;
  double GetWidth(std::string_view code) override;
  bool IsHorizontal() override;
  std::uint32_t GetGID(std::string_view code) override;
  bool GetUnicodeText(std::string_view code, WString& text) override;

  std::int32_t GetBaseEncoding() const { return baseEncoding_; }
  const CodeEntry& GetEntry(std::uint8_t code) const { return codes_[code]; }
  // True when the font's encoding (Differences, else its base encoding) or its ToUnicode map
  // names `code`; a code only the installed program's own character map fills is not.
  bool IsEncoded(std::uint8_t code) const { return toUnicode_ != nullptr || !NameOf(code, false).empty(); }

 protected:
  // The base encoding's table, or null (kind 0; kind 5 unless `withPDFDoc`).
  const NameCodeTable* BaseEncodingTable(bool withPDFDoc) const;
  // The glyph name of `code`: Differences, the base encoding table, "bullet" above 32 in
  // WinAnsiEncoding, else empty.
  String NameOf(std::uint8_t code, bool withPDFDoc) const;
  // The width of `code` in glyph units: Widths, MissingWidth, the glyph's advance (when
  // `glyph` is not 0 and `useAdvance`), else 0. Always finite.
  double WidthOf(std::uint8_t code, std::int32_t glyph, bool useAdvance);
  // The Unicode value of `code` named `name`: ToUnicode, the glyph lists, else the code.
  // `extraRule` runs after the glyph lists when they know nothing. A name of components
  // joined by underscores ("f_f_i", "T_h.alt") gives the ligature character of their
  // letters, or else the first letter, the code keeping all of them for GetUnicodeText.
  std::uint16_t UnicodeOf(std::uint8_t code, const String& name,
                          std::uint16_t (*extraRule)(const String& name) = nullptr);
  bool HasDifference(std::uint8_t code, String& name) const;

  std::int32_t baseEncoding_ = kBuiltIn;
  std::array<CodeEntry, 256> codes_{};
  // The codes that stand for several characters (GetUnicodeText); few fonts have any.
  std::map<std::uint8_t, WString> texts_;
};

}  // namespace Velmora::Mosk::DAL::Helpers
