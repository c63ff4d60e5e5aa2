#pragma once
// The font a plain-text document is measured and drawn with: a requested name ("Courier
// New", "Times-Bold") resolved to one installed font file, opened with FreeType. Characters
// the font lacks are shown by installed fonts that cover them (platform/textshaping.h), and
// lines outside the plain scripts are shaped and put in the order they are shown.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace Velmora::Platform {
class ShapingFaces;
}

namespace Velmora::Fenn {

class Font {
 public:
  class FontCollector;

  // An empty name, or a size below 0 or not finite: ERR_WRONG_PARAM (0 is accepted). No font
  // file found or FreeType failing: ERR_UNKNOWN; no Unicode character map: ERR_INCONSISTENCY;
  // the file-reading errors of FileGetContent pass through.
  Font(const std::string& name, double size);
  virtual ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  // The name of the installed font that was chosen ("Courier New").
  std::string GetName() const { return faceName_; }
  const std::string& GetRequestedName() const { return requestedName_; }
  // The chosen font file (UTF-8).
  const std::string& GetPath() const { return path_; }
  double GetSize() const { return size_; }
  FT_Face GetFace() const { return face_; }

  // The advance of `c` in em; for a character the font lacks, the font's maximum advance.
  // Answers are cached per code unit: a large file asks for millions of widths.
  double GetCharWidth(char16_t c) const;

  // One glyph of a laid-out line, in drawing order.
  struct ShownGlyph {
    std::int32_t face = 0;    // 0: this font's face; n > 0: installed face n (GetShowingFace)
    std::uint32_t glyph = 0;  // glyph index in that face
    double x = 0, y = 0;      // its origin from the line's start on the baseline, in em
  };
  // A line as it is shown. Each UTF-16 unit of the line gets a share of the advance of what
  // shows it: a ligature's or a syllable's advance is split evenly between its characters
  // (in reading order, so from the right in right-to-left text), and the two units of a
  // character beyond U+FFFF take half each.
  struct LineLayout {
    std::vector<ShownGlyph> glyphs;
    std::vector<double> unitX;        // by unit: the left edge of its share, in em
    std::vector<double> unitAdvance;  // by unit: the width of its share, in em
    double width = 0;                 // the whole line's advance, in em
  };

  // Pages draw and measure a longer line only this many units far: the rest lies beyond the
  // widest page.
  static constexpr std::size_t kMaxLaidOutUnits = 16384;

  // True when the line (without its line feed) shows in this font alone, one glyph per code
  // unit at the advances of GetCharWidth, left to right: every unit below U+0590 and either a
  // control character or one the font holds.
  bool IsPlainLine(std::u16string_view line) const;
  // Lays out one line (without its line feed). A plain line keeps this font's glyphs and
  // advances; otherwise each character the font lacks goes to an installed face that covers
  // it (a mark or joiner stays with the face before it when that face has it), the runs are
  // shaped with HarfBuzz, and a line holding right-to-left text is put in the order it is
  // shown. A character no installed face covers shows this font's missing-glyph box.
  void LayOutLine(std::u16string_view line, LineLayout& out) const;
  // The FreeType face of ShownGlyph::face: 0 this font's, n > 0 the installed face n; null
  // when it cannot be opened or was never used in a layout.
  FT_Face GetShowingFace(std::int32_t face) const;

  // Turns a requested name into the name and file of an installed font of `collection`:
  // PDF-style base names are rewritten to the families they stand for, the best-scoring
  // installed font is taken, and failing that a standard face of the name's style, and
  // failing that the first font of the collection. `path` is empty when the collection is.
  static void ResolveName(FontCollector& collection, const std::string& requested, std::string& faceName,
                          std::string& path);

 private:
  double LoadCharWidth(char32_t c) const;
  double AdvanceOf(char32_t c) const;
  bool HasChar(char32_t c) const;
  void LayOutComplexLine(std::u16string_view line, LineLayout& out) const;

  std::string requestedName_;
  std::string faceName_;
  std::string path_;
  double size_ = 0;
  FT_Library library_ = nullptr;
  std::unique_ptr<std::uint8_t[]> fileBytes_;
  FT_Face face_ = nullptr;
  std::shared_ptr<FontCollector> collection_;
  mutable std::vector<double> widths_;  // per code unit; negative: not yet asked

  // The installed faces lines are shaped in (this font's own file among them when HarfBuzz
  // takes it), and their FreeType faces for drawing, opened on first use; guarded by
  // shapingLock_.
  mutable std::mutex shapingLock_;
  mutable std::unique_ptr<Platform::ShapingFaces> shaping_;
  mutable int ownShapingFace_ = -1;            // this font's number there, -1 when it is not shaped
  mutable std::vector<FT_Face> showingFaces_;  // by ShownGlyph::face - 1
  mutable std::vector<std::int8_t> plain_;     // by code unit: 1 plain, 0 not, -1 not yet asked
};

}  // namespace Velmora::Fenn
