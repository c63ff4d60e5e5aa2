#pragma once
// Text in installed fonts, shared by the PDF library's written appearances and the text
// library's pages: faces found through fontconfig for the characters a document's own font
// lacks, runs shaped in them with HarfBuzz, and the order in which a line with right-to-left
// text is shown, from FriBidi.
#include <hb.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Velmora::Platform {

// Installed faces opened for shaping, numbered from 0 in the order they were opened. One
// registry is used by one thread at a time.
class ShapingFaces {
 public:
  // One glyph of a shaped run, in the order it is drawn (left to right). Sizes are per unit
  // of font size (em).
  struct Glyph {
    std::uint32_t glyph = 0;    // glyph index in the face
    std::uint32_t cluster = 0;  // index in the run of the first character it stands for
    double advance = 0;         // shaped advance
    double offsetX = 0;         // where shaping moved the glyph from the pen
    double offsetY = 0;
    double nominal = 0;  // the glyph's own advance in the face
  };

  ShapingFaces();
  ~ShapingFaces();
  ShapingFaces(const ShapingFaces&) = delete;
  ShapingFaces& operator=(const ShapingFaces&) = delete;

  // Opens face `index` of `file`, or finds it open: its number, -1 when the file holds no
  // TrueType or CFF outlines.
  int OpenFace(const std::string& file, int index);
  // The face that shows `character`, -1 when no installed face does (or fontconfig cannot
  // start). A face opened before that covers it is taken first, so that the runs of one text
  // stay in as few fonts as possible; the answer is kept per character.
  int FaceFor(char32_t character);
  bool Covers(int face, char32_t character) const;
  // Shapes `text` in `face`, right to left when `rightToLeft`, its script and language
  // guessed from the text. Marks keep clusters of their own (HarfBuzz's monotone characters
  // level), so that a base letter and its marks map to their own characters.
  std::vector<Glyph> Shape(int face, std::u32string_view text, bool rightToLeft) const;

  std::size_t Count() const { return faces_.size(); }
  // Out of range: std::out_of_range.
  const std::string& File(int face) const;
  int Index(int face) const;
  hb_face_t* HbFace(int face) const;
  hb_font_t* HbFont(int face) const;  // scaled to font units
  double UnitsPerEm(int face) const;
  bool IsCff(int face) const;  // CFF outlines, else TrueType

 private:
  struct Face;
  const Face& At(int face) const;

  std::vector<std::unique_ptr<Face>> faces_;
  std::unordered_map<char32_t, int> chosen_;
};

// A line's characters in the order they are shown: each character's embedding level (odd
// for right to left), and the logical index shown at each visual place, left to right.
// Lines without right-to-left letters, and lines FriBidi cannot take, stay as they are, all
// at level 0.
struct BidiLine {
  std::vector<std::uint8_t> levels;
  std::vector<std::int32_t> order;
  std::uint8_t paragraphLevel = 0;
};
BidiLine OrderLine(std::u32string_view line);
// True for characters of a right-to-left script (Hebrew, Arabic and the like).
bool IsRightToLeft(char32_t c);
// The mirrored form of a bracket or the like, shown inside right-to-left text; `c` itself
// when it has none.
char32_t MirroredChar(char32_t c);

}  // namespace Velmora::Platform
