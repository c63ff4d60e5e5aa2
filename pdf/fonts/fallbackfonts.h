#pragma once
// The installed fonts that stand in, in the appearances the library writes, for the
// characters an appearance's own font cannot show. One registry belongs to one open
// document: it finds a face for a character and shapes runs of text in it through the
// platform's shaping registry (platform/textshaping.h), and makes the face's font
// dictionary: a Type 0 font with Identity-H over a
// CID-keyed descendant (CIDFontType2 with FontFile2 for TrueType outlines, CIDFontType0
// with an OpenType FontFile3 for CFF ones), its widths, a ToUnicode CMap, and the program
// subset to the glyphs used.
//
// Subsets keep every glyph at its index, and a CID is the face's glyph index, or a code of
// its own for a glyph shown for other characters too, for good: the font dictionary a
// document holds for a face grows in place (program, W, ToUnicode and CIDToGIDMap rewritten
// for the union of codes) when a later appearance needs more glyphs, and the
// content streams written before stay right. What the dictionary covers is read back from
// its W entries each time, so that an undo that takes a growth back (or the dictionary
// itself) is followed.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "pdf/fonts/basicfont.h"
#include "pdf/memory.h"
#include "platform/textshaping.h"

namespace Velmora::Mosk::Sarn {
class Document;
}

namespace Velmora::Mosk::DAL::Helpers {

class FallbackFonts : public Memory::MemCountable {
 public:
  // One glyph of a shaped run, in the order it is drawn.
  struct ShapedGlyph {
    // The code (CID) written: the glyph index in the face, or, for a glyph shown before for
    // other characters, a code of its own above the face's glyph indexes that the
    // descendant's CIDToGIDMap maps to the glyph (see Shape).
    std::uint32_t glyph = 0;
    double advance = 0;         // shaped advance, per unit of font size
    double width = 0;           // the glyph's own advance (its W entry), per unit of font size
    std::uint32_t cluster = 0;  // index of the first character of the run it stands for
  };

  FallbackFonts();
  ~FallbackFonts();
  FallbackFonts(const FallbackFonts&) = delete;
  FallbackFonts& operator=(const FallbackFonts&) = delete;

  // The face that shows `character`, -1 when no installed face does (or fontconfig cannot
  // start). A face opened before that covers it is taken first, so that the runs of one
  // text stay in as few fonts as possible.
  int FaceFor(char32_t character);
  bool Covers(int face, char32_t character);
  // Shapes `text` in `face`, right to left when `rightToLeft`; glyphs in drawing order
  // (left to right). Records which characters each code shows, for the ToUnicode CMap: the
  // first glyph of a cluster in reading order stands for all of its characters, the others
  // for none, each under a code that stands for nothing else.
  std::vector<ShapedGlyph> Shape(int face, std::u32string_view text, bool rightToLeft);

  // The font dictionary of `face` covering `glyphs`, for drawing only: direct objects that
  // never enter the document, made again only when the last one lacks a glyph.
  FontDictionaryPtr PreviewFont(int face, const std::set<std::uint32_t>& glyphs);
  // The document's font dictionary of `face`, made (its objects added to `document`) or
  // grown in place so that it covers `glyphs`. Errors of subsetting are
  // ERR_CANNOT_MAP_CHARACTER.
  FontDictionaryPtr DocumentFont(int face, const std::set<std::uint32_t>& glyphs, Sarn::Document& document);

  // Opens face `index` of `file`, or finds it open: its number, -1 when the file holds no
  // TrueType or CFF outlines. An open face is asked first by FaceFor.
  int OpenFace(const std::string& file, int index);
  // The face's file, for tests and messages.
  std::string FaceFile(int face) const;

 private:
  struct Face;
  Face& At(int face);
  // The program of `face` cut down to `glyphs` (and .notdef), glyph indexes kept.
  std::string Subset(Face& face, const std::set<std::uint32_t>& glyphs);
  // The code of `glyph` shown for `letters`, given on first use.
  static std::uint32_t CodeFor(Face& face, std::uint32_t glyph, std::u32string letters);
  static std::uint32_t GlyphOf(const Face& face, std::uint32_t code);
  // Fills the objects of a font dictionary for the codes `codes`; new ones are made where the
  // handles are empty (a new CIDToGIDMap stream is added to `document` when one is given).
  void Fill(Face& face, const std::set<std::uint32_t>& codes, FontDictionaryPtr& font, bool writable,
            Sarn::Document* document);

  Platform::ShapingFaces shaping_;
  std::vector<std::unique_ptr<Face>> faces_;  // by the shaping registry's numbers, made on first use
};

}  // namespace Velmora::Mosk::DAL::Helpers
