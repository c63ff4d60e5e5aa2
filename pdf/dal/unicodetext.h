#pragma once
// Unicode text for the appearances the library writes. A character the appearance's own
// font encodes (its WinAnsi, Standard or Differences encoding, its ToUnicode map) is written
// in that font, as its code; the others go to installed fonts that cover them (see
// fallbackfonts.h), shaped with HarfBuzz. Lines holding right-to-left text are put in the
// order they are shown with FriBidi. A character no font shows becomes the appearance
// font's "?", or is left out when that font has none either.
#include <cstdint>
#include <memory>
#include <set>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "pdf/dal/typesetter.h"
#include "pdf/fonts/basicfont.h"
#include "pdf/fonts/fallbackfonts.h"
#include "pdf/string.h"
#include "pdf/typed/dictionary.h"
#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk::Sarn {
class Document;
class Dictionary_Resource;
namespace Content {
class Operators;
}
}  // namespace Velmora::Mosk::Sarn

namespace Velmora::Mosk::DAL::Helpers {

class UnicodeText {
 public:
  // `font`: the appearance's own font; `fallbacks`: the document's registry.
  UnicodeText(BasicFontPtr font, FallbackFonts& fallbacks);

  // The glyphs of `text`, a line feed ending each line (a break glyph), every line in the
  // order it is shown. Glyph::font counts the fallback fonts from 1 in the order of first use.
  TypeSetter::GlyphList Glyphs(std::u16string_view text);
  bool UsesFallback() const { return !faces_.empty(); }
  // Resource names for the fallback fonts, none of them a key of `taken`.
  std::vector<Mosk::String> FallbackNames(const Sarn::Dictionary<Sarn::SwapablePtr<Sarn::Dictionary_Font>>& taken) const;
  // Puts the fallback fonts into `fonts` under `names`: the document's own fonts (made or
  // grown, see FallbackFonts::DocumentFont) when `document` is given, else drawing copies.
  void AddFonts(Sarn::Dictionary<Sarn::SwapablePtr<Sarn::Dictionary_Font>>& fonts,
                const std::vector<Mosk::String>& names, Sarn::Document* document);

  // Appends the operators that show `glyphs` at the current point to `out`: a Tf where the
  // font changes (`font` follows it; 0 names `baseName`), a Tj or TJ per run of one font.
  static void AppendShowOperators(Sarn::Content::Operators& out, const TypeSetter::GlyphList& glyphs,
                                  const Mosk::String& baseName, const std::vector<Mosk::String>& fallbackNames,
                                  double fontSize, std::uint32_t& font);

 private:
  struct Encoded {
    bool known = false;
    Mosk::String code;
    double width = 0;
  };
  // The code and width of `c` in the appearance's font; `known` false when it has none.
  const Encoded& Encode(char32_t c);
  // The fallback number (from 1) of `face`, given on first use.
  std::uint32_t Slot(int face);
  void AppendLine(std::u32string_view line, TypeSetter::GlyphList& out);
  void AppendBase(char32_t c, TypeSetter::GlyphList& out);

  BasicFontPtr font_;
  FallbackFonts& fallbacks_;
  std::unordered_map<char32_t, Encoded> encoded_;
  std::vector<int> faces_;                           // by fallback number - 1
  std::vector<std::set<std::uint32_t>> usedGlyphs_;  // by fallback number - 1
};

}  // namespace Velmora::Mosk::DAL::Helpers
