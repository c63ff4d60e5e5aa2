#pragma once
// The helper of Type 1 (and multiple-master Type 1) fonts. The face is the embedded program
// (Type 1, CFF or OpenType) or the installed font chosen for the font, usually a TrueType
// font with a Unicode map. Each byte code finds its glyph through its glyph name, the
// glyph names of the program, the base encodings and glyph lists under each of the face's
// character maps, and last the code itself; the glyph name of every code is kept.
#include <array>

#include "pdf/fonts/simplefont.h"

namespace Velmora::Mosk::DAL::Helpers {

class FontType1 : public SimpleFont {
 public:
  // A face with character maps none of which FreeType accepts: ERR_UNKNOWN.
  FontType1(CMapsPtr cmaps, std::string_view systemFontName, std::string_view systemFontPath,
            UseCounterPtr useCounter, const FontDictionaryPtr& font, FreeType::LibraryPtr library);

  // The glyph name of the code's first byte (empty when none was found).
  String GetCharName(std::string_view code) override;

 private:
  void ChooseCharmap();
  std::uint32_t FindByName(const String& name);
  bool CodeForName(const String& name, std::uint16_t& code) const;
  std::uint32_t FindByCode(std::uint8_t code);

  std::array<String, 256> glyphNames_;
};

}  // namespace Velmora::Mosk::DAL::Helpers
