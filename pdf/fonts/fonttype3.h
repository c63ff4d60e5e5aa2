#pragma once
// The helper of Type 3 fonts: glyphs are content streams (glyph procedures) of the font's
// CharProcs, widths go through the font's FontMatrix, and there is no font program, so no
// face and no glyph indices.
//
// A glyph procedure is parsed once, however many codes name it. A procedure with a
// malformed operator keeps it as an undocumented operator, as every content list does.
#include <array>

#include "pdf/fonts/simplefont.h"

namespace Velmora::Mosk::DAL::Helpers {

class FontType3 : public SimpleFont {
 public:
  // Empty CharProcs: ERR_PDF_RESOURCE_DAMAGED. A procedure the content parser cannot read
  // fails the constructor with the parser's error.
  FontType3(CMapsPtr cmaps, std::string_view systemFontName, std::string_view systemFontPath,
            UseCounterPtr useCounter, const FontDictionaryPtr& font, FreeType::LibraryPtr library);

  // Type 3 fonts have no face and no glyph indices: ERR_OBJ_NOT_SUPPORTED_OPERATION.
  FreeType::FacePtr GetFace() override;
  std::uint32_t GetGID(std::string_view code) override;
  // The procedure of the code's first byte; ERR_OBJECT_NOT_FOUND (the code as secondary
  // value) when it has none.
  GlyphProcedurePtr GetCharProc(std::string_view code) override;

 private:
  std::array<GlyphProcedurePtr, 256> procedures_;
};

}  // namespace Velmora::Mosk::DAL::Helpers
