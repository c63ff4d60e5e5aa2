#pragma once
// The base of the conversion fonts of PDF, plain-text and recognised text: the document font's
// name and style, and the installed faces the writers name for it. Glyphs hold one share of
// their font.
#include <cstdint>
#include <string>

namespace Velmora::Tolk {

class Font {
 public:
  Font() = default;
  virtual ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  // The document font's own name.
  std::u16string name;
  std::uint8_t isFixedPitch = 0;
  std::uint8_t isSerif = 0;
  // Characters outside the standard Latin set.
  std::uint8_t isSymbolic = 0;
  // Handwriting.
  std::uint8_t isScript = 0;
  std::uint8_t isItalic = 0;
  // Text in this font is drawn underlined; every glyph copies the flag when it is collected.
  std::uint8_t isUnderlined = 0;
  std::uint8_t isBold = 0;
  // The three names of the primary match (the face the writers name) and of the fallback match
  // (the face of the characters that need the fallback font).
  std::u16string systemFontName;
  std::u16string fallbackFontName;
  std::u16string systemFontName2;
  std::u16string fallbackFontName2;
  std::u16string systemFontName3;
  std::u16string fallbackFontName3;
  // False for fonts whose text size means nothing to the writers (Type 3): the font data then
  // sets them at size 8.
  std::int32_t hasOwnSize = 1;
};

}  // namespace Velmora::Tolk
