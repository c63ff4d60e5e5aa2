#pragma once
// The text layout of generated field appearances: lays one narrow text out in a box (lines
// broken at line feeds and, in multi-line mode, at spaces and inside words wider than the
// column), spreads the lines over the columns and writes the text operators that show them.
// A text set with SetText is one byte per character code of the font, its widths from
// BasicFont::GetWidth; one set with SetGlyphs brings its codes, widths, fonts and
// bidirectional levels along (Unicode text, see unicodetext.h), in reading order: lines are
// broken first and each is then put in the order it is shown, and its runs in other fonts
// switch the font with Tf.
#include <cstdint>
#include <vector>

#include "pdf/fonts/basicfont.h"
#include "pdf/memory.h"
#include "pdf/string.h"

namespace Velmora::Mosk::DAL::Helpers {

class TypeSetter : public Memory::MemCountable {
 public:
  // Lengths are in the stream's form space (points), origin at the lower left of the box.
  // One character, or one shaped cluster of characters, of a text set with SetGlyphs.
  struct Glyph {
    enum Kind : std::uint8_t { kLetter, kBlank, kBreak };
    Mosk::String code;       // the bytes that show it in its font
    double width = 0;        // the advance drawn, per unit of font size
    double adjustment = 0;   // what the font's own advance exceeds `width` by, in thousandths
    std::uint32_t font = 0;  // 0 the settings' font, n > 0 the font named fallbackFontNames[n - 1]
    Kind kind = kLetter;     // blanks and breaks are where lines may end
    // The bidirectional embedding level of its characters and that of its paragraph: glyphs
    // come in reading order and each laid-out line is put in the order it is shown.
    std::uint8_t level = 0;
    std::uint8_t paragraphLevel = 0;
  };
  using GlyphList = std::vector<Glyph, Memory::Allocator<Glyph>>;

  struct Settings {
    Settings() = default;

    // 0 left (top), 1 centre (middle), any other value right (bottom). Read back as 0 to
    // 2, or 3 when the two bits have been cleared.
    void SetHorizontalAlignment(std::int32_t value);
    void SetVerticalAlignment(std::int32_t value);
    std::int32_t GetHorizontalAlignment() const;
    std::int32_t GetVerticalAlignment() const;
    // Only while there is one column; with more the text always flows over lines.
    void SetMultiline(bool value);
    bool IsMultiline() const { return (flags & kMultilineBit) != 0; }
    void SetFont(BasicFontPtr value) { font = std::move(value); }
    BasicFontPtr GetFont() const { return font; }
    void SetText(const Mosk::String& value) {
      text = value;
      glyphs.clear();
      hasGlyphs = false;
    }
    // The glyphs replace the text; `text` should hold the same characters as far as the font
    // encodes them (the layout reads only the glyphs).
    void SetGlyphs(GlyphList value) {
      glyphs = std::move(value);
      hasGlyphs = true;
    }
    bool IsValid() const;

    double width = 100.0;
    double height = 100.0;
    double topMargin = 0.0;
    double bottomMargin = 0.0;
    double leftMargin = 0.0;
    double rightMargin = 0.0;
    std::uint32_t columnCount = 1;
    double columnGap = 0.0;
    BasicFontPtr font;
    Mosk::String fontName;
    double fontSize = 8.0;
    double color[3] = {0, 0, 0};
    double leading = 8.0;
    Mosk::String text;
    GlyphList glyphs;
    bool hasGlyphs = false;
    // The resource names of the fonts Glyph::font counts from 1.
    std::vector<Mosk::String> fallbackFontNames;
    // Bits 0-1 vertical, 2-3 horizontal alignment (value + 1, 0 = not set), bit 4 multi-line.
    std::uint8_t flags = 0x15;

    static constexpr std::uint8_t kMultilineBit = 0x10;
  };

  struct Line {
    Mosk::String text;  // the codes of the glyphs, one after the other
    double width = 0;   // trailing whitespace kept on the line included
    GlyphList glyphs;
  };
  struct Column {
    double left = 0;
    double right = 0;
    std::vector<Line, Memory::Allocator<Line>> lines;
  };
  struct Box {
    double x1, y1, x2, y2;
  };
  using BoxList = std::vector<Box, Memory::Allocator<Box>>;

  // Copies the settings and lays the text out; invalid settings are ERR_WRONG_PARAM and
  // errors of the font's width query pass through.
  explicit TypeSetter(const Settings& settings);

  // One box per line (columns in order, lines from the top): the column's width, from the
  // baseline up by the font size. ERR_WRONG_PARAM when an alignment has been cleared.
  BoxList GetLineBoxes();
  // "BT", font, colour, leading, one Tm and Tj per line, "ET"; built once and cached.
  // Numbers have three significant digits. ERR_WRONG_PARAM when an alignment is cleared.
  const Mosk::String& Generate_FormXObjectString();

  const std::vector<Column, Memory::Allocator<Column>>& GetColumns() const { return columns_; }

  // The operators that show `count` glyphs from `first` at the current point: a Tf where
  // the font differs from `font` (which then follows), a string per run of one font.
  static Mosk::String ShowGlyphs(const Settings& settings, const Glyph* first, std::size_t count,
                                 std::uint32_t& font);
  // Puts the `count` glyphs of one line from `first`, given in reading order, in the order
  // they are shown: blanks ending the line take the paragraph's level, then every run at a
  // level of at least n is turned round, from the highest level down to the lowest odd one.
  static void ShowOrder(Glyph* first, std::size_t count);

 private:
  void Init();
  void FlowMultiline();
  void FlowSingleLine();
  // Ends the current line: false when no column has room for it (the layout stops there).
  bool FlushLine();
  double ByteWidth(unsigned char byte);
  void AppendGlyph(const Glyph& glyph);
  // The first baseline of `column` and the x of a line of `width` in it.
  double FirstBaseline(const Column& column) const;
  double LineX(const Column& column, double width) const;

  Settings settings_;
  std::vector<Column, Memory::Allocator<Column>> columns_;
  std::size_t current_ = 0;
  double y_ = 0;
  Line line_;
  GlyphList glyphs_;
  double byteWidths_[256];
  bool widthKnown_[256] = {};
  Mosk::String stream_;
};

}  // namespace Velmora::Mosk::DAL::Helpers
