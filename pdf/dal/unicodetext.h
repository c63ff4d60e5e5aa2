#pragma once
// Unicode text for the appearances the library writes. A character the appearance's own
// font encodes (its WinAnsi, Standard or Differences encoding, its ToUnicode map) is written
// in that font, as its code; the others go to installed fonts that cover them (see
// fallbackfonts.h), shaped with HarfBuzz. FriBidi gives the levels of right-to-left text;
// lines are put in the order they are shown once they are broken. A character no font shows becomes the appearance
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
class Operator;
class Operators;
}  // namespace Content
}  // namespace Velmora::Mosk::Sarn

namespace Velmora::Mosk::DAL {
class Core;
}

namespace Velmora::Mosk::DAL::Helpers {

class Fonts;

class UnicodeText {
 public:
  // `font`: the appearance's own font; `fallbacks`: the document's registry.
  UnicodeText(BasicFontPtr font, FallbackFonts& fallbacks);

  // The glyphs of `text`, a line feed ending each line (a break glyph), in reading order with
  // each glyph's bidirectional levels (TypeSetter::ShowOrder puts a line in the order it is
  // shown). Glyph::font counts the fallback fonts from 1 in the order of first use.
  TypeSetter::GlyphList Glyphs(std::u16string_view text);
  bool UsesFallback() const { return !faces_.empty(); }
  // Resource names for the fallback fonts, none of them a key of `taken`.
  std::vector<Mosk::String> FallbackNames(const Sarn::Dictionary<Sarn::SwapablePtr<Sarn::Dictionary_Font>>& taken) const;
  // Puts the fallback fonts into `fonts` under `names`: the document's own fonts (made or
  // grown, see FallbackFonts::DocumentFont) when `document` is given, else drawing copies.
  // With `drawn`, the helpers it caches of the document's fonts are dropped, since a font grown
  // in place shows glyphs its cached helper lacks.
  void AddFonts(Sarn::Dictionary<Sarn::SwapablePtr<Sarn::Dictionary_Font>>& fonts,
                const std::vector<Mosk::String>& names, Sarn::Document* document, Fonts* drawn = nullptr);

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

// Lines of UTF-8 text that an appearance built from operators shows in one font of its own
// resources, with the fallback fonts the lines need beside it.
class ShownLines {
 public:
  // `font`: the font the appearance sets under `fontName` before its first line.
  ShownLines(Core& core, const FontDictionaryPtr& font, Mosk::String fontName);

  // Appends the operators that show `utf8` at the current point (see AppendShowOperators).
  void Append(Sarn::Content::Operators& out, std::string_view utf8, double fontSize);
  // Puts the document's fallback fonts the lines use into `fonts` (UnicodeText::AddFonts,
  // the core's cached helpers of them dropped).
  void AddFonts(Sarn::Dictionary<Sarn::SwapablePtr<Sarn::Dictionary_Font>>& fonts, Core& core);

 private:
  Mosk::String fontName_;
  UnicodeText text_;
  std::vector<Mosk::String> names_;
  std::uint32_t font_ = 0;
};

// Reads back the lines ShownLines wrote: the text each line's operators show, decoded through
// the fonts of the appearance's resources and put back in reading order.
class ShownLineReader {
 public:
  using OperatorList = std::vector<const Sarn::Content::Operator*>;

  ShownLineReader(Core& core, Sarn::SwapablePtr<Sarn::Dictionary_Resource> resources);
  // Follows the font an operator outside the lines sets (a Tf before the first line).
  void Note(const Sarn::Content::Operator* op);
  // The UTF-8 text of the Tj and TJ operators after ops[at] (Tf among them followed), up to
  // the first other operator; `at` ends on the last one read. ERR_PDF_STRUCTURE when no
  // Tj or TJ follows.
  Mosk::String Read(const OperatorList& ops, std::size_t& at);

 private:
  void Decode(const Mosk::String& bytes, WString& out);

  Core& core_;
  Sarn::SwapablePtr<Sarn::Dictionary_Resource> resources_;
  Mosk::String fontName_;
};

}  // namespace Velmora::Mosk::DAL::Helpers
