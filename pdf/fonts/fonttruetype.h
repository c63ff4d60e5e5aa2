#pragma once
// The helper of TrueType fonts (and of font dictionaries without Subtype). It picks one of
// the font program's TrueType character maps: Windows Unicode or Macintosh Roman for a
// non-symbolic font with an encoding (and for any font with an encoding drawn by an installed
// stand-in, whatever its symbolic flag), Windows symbol or Macintosh Roman otherwise, and
// finds each byte code's glyph through that map.
#include "pdf/fonts/simplefont.h"

namespace Velmora::Mosk::DAL::Helpers {

class FontTrueType : public SimpleFont {
 public:
  // A face without character maps when none of the preferred ones exists: ERR_UNKNOWN.
  FontTrueType(CMapsPtr cmaps, std::string_view systemFontName, std::string_view systemFontPath,
               UseCounterPtr useCounter, const FontDictionaryPtr& font, FreeType::LibraryPtr library);

 private:
  std::uint32_t FindGlyph(std::uint8_t code, String& name, bool hasEncoding, bool symbolic);
};

}  // namespace Velmora::Mosk::DAL::Helpers
