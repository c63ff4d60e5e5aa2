/*
 * Turns a text-library font into a conversion font. The constructor settles the system and
 * fallback font names once, and afterwards widths come from the text library while a character's
 * Unicode value is its own code.
 */
#include "engine/input/textfont.h"

#include "engine/base/encoding.h"
#include "engine/base/error.h"
#include "engine/input/fontenum.h"
#include "textlib/font.h"

namespace Velmora::Tolk::Text {

Font::Font(std::shared_ptr<Fenn::Font> textFont_) : textFont(std::move(textFont_)) {
  if (!textFont) throw Error("Velmora::Tolk::Text::Font::Font", ERR_WRONG_PARAM, __LINE__);
  // The text library names its fonts in UTF-8.
  try {
    name = U8ToU16(textFont->GetName());
  } catch (const Error&) {
    // A name that cannot be converted is left empty, and the font matching below still goes ahead.
    name.clear();
  }
  // Set before the matching, which is handed this object.
  isFixedPitch = 1;
  if (!FontEnum_MapFontName(name, false, systemFontName, systemFontName2, systemFontName3))
    FontEnum_GetBestMatch(this, false, systemFontName, systemFontName2, systemFontName3);
  FontEnum_GetBestMatch(this, true, fallbackFontName, fallbackFontName2, fallbackFontName3);
}

Font::~Font() = default;

double Font::GetCharWidth_(std::uint16_t code) const {
  if (code == 0) throw Error("Velmora::Tolk::Text::Font::GetCharWidth_", ERR_WRONG_PARAM, __LINE__);
  return textFont->GetCharWidth(static_cast<char16_t>(code));
}

std::uint16_t Font::GetUnicodeValue(std::uint16_t code) const {
  if (code == 0) throw Error("Velmora::Tolk::Text::Font::GetUnicodeValue", ERR_WRONG_PARAM, __LINE__);
  return code;
}

}  // namespace Velmora::Tolk::Text
