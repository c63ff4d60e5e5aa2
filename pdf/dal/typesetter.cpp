/*
 * Breaks a text into lines, spreads them over equal columns and writes the PDF text operators that
 * show them. The constructor does the whole layout: Init checks the settings, places the columns,
 * turns the text into glyphs unless they were supplied, and picks one of two flows. Both flows
 * take tokens from ForEachToken and collect them in line_; the multi-line one ends its lines
 * through FlushLine, which tracks the column being filled and the height used in it. GetLineBoxes
 * and Generate_FormXObjectString then work from the finished columns and share FirstBaseline, so
 * boxes and text positions agree.
 */
#include "pdf/dal/typesetter.h"

#include <algorithm>
#include <cmath>

#include "pdf/error.h"
#include "pdf/util.h"

namespace Velmora::Mosk::DAL::Helpers {

namespace {

constexpr const char* kInit = "Velmora::Mosk::DAL::Helpers::TypeSetter::Init";
constexpr const char* kGenerate = "Velmora::Mosk::DAL::Helpers::TypeSetter::Generate_FormXObjectString";
constexpr const char* kLineBoxes = "Velmora::Mosk::DAL::Helpers::TypeSetter::GetLineBoxes";

// An alignment is stored as value + 1 in two bits, so that 0 means "not set".
std::uint8_t AlignmentBits(std::int32_t value) { return value == 0 ? 1 : value == 1 ? 2 : 3; }
// Cleared bits read back as 3, which IsValid refuses; an input of 7 is stored as 3 and reads back
// as 2.
std::int32_t AlignmentValue(std::uint8_t bits) { return bits == 0 ? 3 : bits - 1; }

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

enum class TokenKind { kWord, kBlank, kBreak };

struct Token {
  TokenKind kind;
  std::size_t begin;
  std::size_t end;
};

// Three significant digits in plain notation, without trailing zeros.
String Number(double value) { return Util::FormatSignificant(value, 3); }

}  // namespace

void TypeSetter::Settings::SetHorizontalAlignment(std::int32_t value) {
  // Only bits 2-3 may change: centring the default 0x15 gives 0x11 | (2 << 2) = 0x19, with the
  // vertical and multi-line bits intact.
  flags = static_cast<std::uint8_t>((flags & ~0x0C) | (AlignmentBits(value) << 2));
}

void TypeSetter::Settings::SetVerticalAlignment(std::int32_t value) {
  flags = static_cast<std::uint8_t>((flags & ~0x03) | AlignmentBits(value));
}

std::int32_t TypeSetter::Settings::GetHorizontalAlignment() const { return AlignmentValue((flags >> 2) & 3); }

std::int32_t TypeSetter::Settings::GetVerticalAlignment() const { return AlignmentValue(flags & 3); }

void TypeSetter::Settings::SetMultiline(bool value) {
  // The call is ignored unless there is one column. Clearing the bit first and raising columnCount
  // afterwards leaves settings that IsValid refuses.
  if (columnCount != 1) return;
  flags = static_cast<std::uint8_t>(value ? flags | kMultilineBit : flags & ~kMultilineBit);
}

bool TypeSetter::Settings::IsValid() const {
  // Every length must be a finite number as well: a NaN or an infinity would reach the
  // stream as "0" and the layout's comparisons would not hold.
  for (const double value : {width, height, topMargin, bottomMargin, leftMargin, rightMargin, columnGap,
                             fontSize, leading, color[0], color[1], color[2]})
    if (!std::isfinite(value)) return false;
  if (!(width > 0) || !(height > 0)) return false;
  if (topMargin < 0 || bottomMargin < 0 || !(topMargin + bottomMargin < height)) return false;
  if (leftMargin < 0 || rightMargin < 0 || !(leftMargin + rightMargin < width)) return false;
  if (columnCount < 1) return false;
  // Keeps the column width that Init computes above zero. With 100 inside the margins, 2 columns
  // and a gap of 40, 50 > 40 holds and each column is (100 - 40) / 2 = 30 wide.
  if (!((width - leftMargin - rightMargin) / columnCount > columnGap)) return false;
  if (!font || !(fontSize > 0) || !(leading > 0)) return false;
  for (const double component : color)
    if (component < 0 || component > 1) return false;
  if (GetVerticalAlignment() == 3 || GetHorizontalAlignment() == 3) return false;
  return columnCount == 1 || IsMultiline();
}

TypeSetter::TypeSetter(const Settings& settings) : settings_(settings) { Init(); }

double TypeSetter::ByteWidth(unsigned char byte) {
  // byteWidths_ starts uninitialised, so an entry may be read only once its flag is set. The flag
  // is set last, so a width query that throws leaves the entry unknown.
  if (!widthKnown_[byte]) {
    const char code = static_cast<char>(byte);
    byteWidths_[byte] = settings_.font->GetWidth(std::string_view(&code, 1));
    widthKnown_[byte] = true;
  }
  return byteWidths_[byte];
}

void TypeSetter::Init() {
  // Must come first: the division by the column count and the flows' comparisons rely on checked
  // settings.
  if (!settings_.IsValid()) throw Error(ERR_WRONG_PARAM, kInit, __LINE__);
  const double inner = settings_.width - settings_.leftMargin - settings_.rightMargin;
  const std::uint32_t count = settings_.columnCount;
  const double columnWidth = (inner - settings_.columnGap * (count - 1)) / count;
  columns_.resize(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    columns_[i].left = settings_.leftMargin + i * (columnWidth + settings_.columnGap);
    columns_[i].right = columns_[i].left + columnWidth;
  }
  if (settings_.hasGlyphs) {
    glyphs_ = settings_.glyphs;
  } else {
    glyphs_.reserve(settings_.text.size());
    for (const char c : settings_.text) {
      Glyph glyph;
      glyph.code.assign(1, c);
      glyph.width = ByteWidth(static_cast<unsigned char>(c));
      // Only a line feed becomes a break; a carriage return counts as a letter.
      glyph.kind = c == '\n' ? Glyph::kBreak : IsBlank(c) ? Glyph::kBlank : Glyph::kLetter;
      glyphs_.push_back(std::move(glyph));
    }
  }
  if (settings_.IsMultiline())
    FlowMultiline();
  else
    FlowSingleLine();
  // Byte text has level 0 throughout, so its reading order is already the order shown.
  if (!settings_.hasGlyphs) return;
  for (Column& column : columns_)
    for (Line& line : column.lines) {
      ShowOrder(line.glyphs.data(), line.glyphs.size());
      // AppendGlyph collected the codes in reading order, so the text is rebuilt to match the
      // reordered glyphs.
      line.text.clear();
      for (const Glyph& glyph : line.glyphs) line.text += glyph.code;
    }
}

void TypeSetter::ShowOrder(Glyph* first, std::size_t count) {
  for (std::size_t i = count; i > 0 && first[i - 1].kind == Glyph::kBlank; --i)
    first[i - 1].level = first[i - 1].paragraphLevel;
  std::uint8_t highest = 0;
  // Stays at 0xFF when no level is odd, which keeps the reversal loop from running for purely
  // left-to-right lines.
  std::uint8_t lowestOdd = 0xFF;
  for (std::size_t i = 0; i < count; ++i) {
    highest = std::max(highest, first[i].level);
    if ((first[i].level & 1) != 0) lowestOdd = std::min(lowestOdd, first[i].level);
  }
  // For glyphs a b c d e at levels 0 1 2 2 1, level 2 gives a b d c e and level 1 then gives a e c
  // d b: the inner run c d is turned twice and reads forwards again.
  for (std::uint32_t level = highest; level >= lowestOdd && level > 0; --level)
    for (std::size_t i = 0; i < count;) {
      if (first[i].level < level) {
        ++i;
        continue;
      }
      std::size_t end = i;
      while (end < count && first[end].level >= level) ++end;
      std::reverse(first + i, first + end);
      i = end;
    }
}

// The tokens of `glyphs`: runs of blanks, single breaks, and the words between.
template <typename Visit>
static bool ForEachToken(const TypeSetter::GlyphList& glyphs, Visit visit) {
  using Glyph = TypeSetter::Glyph;
  std::size_t i = 0;
  while (i < glyphs.size()) {
    const std::size_t begin = i;
    TokenKind kind;
    // Each break is a token of its own, unlike blanks and letters, so two in a row produce an
    // empty line.
    if (glyphs[i].kind == Glyph::kBreak) {
      kind = TokenKind::kBreak;
      ++i;
    } else if (glyphs[i].kind == Glyph::kBlank) {
      kind = TokenKind::kBlank;
      while (i < glyphs.size() && glyphs[i].kind == Glyph::kBlank) ++i;
    } else {
      kind = TokenKind::kWord;
      while (i < glyphs.size() && glyphs[i].kind == Glyph::kLetter) ++i;
    }
    if (!visit(Token{kind, begin, i})) return false;
  }
  return true;
}

void TypeSetter::AppendGlyph(const Glyph& glyph) {
  line_.text += glyph.code;
  line_.glyphs.push_back(glyph);
}

bool TypeSetter::FlushLine() {
  const double inner = settings_.height - settings_.topMargin - settings_.bottomMargin;
  // y_ is the height already used in the current column. With 30 available and a leading of 12,
  // two lines fit; the third needs 36 and moves to the next column, which takes it without a
  // second test.
  if (inner < y_ + settings_.leading) {
    if (current_ + 1 >= columns_.size()) return false;
    ++current_;
    y_ = 0;
  }
  columns_[current_].lines.push_back(std::move(line_));
  y_ += settings_.leading;
  // Moving from line_ does not reset its width, so a fresh Line is needed before the next token is
  // measured against it.
  line_ = Line();
  return true;
}

void TypeSetter::FlowMultiline() {
  const double size = settings_.fontSize;
  // All columns have the same width, so the first one's serves even after FlushLine moves on.
  const double columnWidth = columns_[0].right - columns_[0].left;
  auto measure = [&](const Token& token) {
    double sum = 0;
    for (std::size_t i = token.begin; i < token.end; ++i) sum += glyphs_[i].width;
    return size * sum;
  };
  auto append = [&](const Token& token, double width) {
    for (std::size_t i = token.begin; i < token.end; ++i) AppendGlyph(glyphs_[i]);
    line_.width += width;
  };
  // False means FlushLine found no column left; the line being built is then dropped with the rest
  // of the text. Otherwise the last line is stored even when empty, so an empty text yields one
  // empty line.
  const bool complete = ForEachToken(glyphs_, [&](const Token& token) {
    switch (token.kind) {
      case TokenKind::kBreak:
        return FlushLine();
      case TokenKind::kBlank: {
        const double w = measure(token);
        // Blanks are dropped at the start of a line, and so is a run as wide as the column.
        if (line_.width == 0 || w >= columnWidth) return true;
        // Blanks that reach the column's edge end the line and are not carried to the next one.
        if (line_.width + w >= columnWidth) return FlushLine();
        append(token, w);
        return true;
      }
      case TokenKind::kWord: {
        const double w = measure(token);
        if (w < columnWidth) {
          if (line_.width + w > columnWidth && !FlushLine()) return false;
          append(token, w);
          return true;
        }
        // A word at least as wide as the column is split between glyphs, starting in the space
        // left on the current line. With a column of 50, a line at 30 and glyphs of 8, two glyphs
        // fit (46) and the third starts a new line.
        for (std::size_t i = token.begin; i < token.end; ++i) {
          const double c = size * glyphs_[i].width;
          if (line_.width + c > columnWidth && !FlushLine()) return false;
          AppendGlyph(glyphs_[i]);
          line_.width += c;
        }
        return true;
      }
    }
    return true;
  });
  // The last line is kept whether or not it fits the height.
  if (complete) columns_[current_].lines.push_back(std::move(line_));
}

// Lines end only at breaks here, with no check against width or height. Column 0 is the only one,
// because IsValid demands the multi-line bit for more.
void TypeSetter::FlowSingleLine() {
  bool lastWasBreak = false;
  ForEachToken(glyphs_, [&](const Token& token) {
    lastWasBreak = token.kind == TokenKind::kBreak;
    if (lastWasBreak) {
      columns_[0].lines.push_back(std::move(line_));
      line_ = Line();
      return true;
    }
    double sum = 0;
    for (std::size_t i = token.begin; i < token.end; ++i) {
      sum += glyphs_[i].width;
      AppendGlyph(glyphs_[i]);
    }
    line_.width += settings_.fontSize * sum;
    return true;
  });
  // A closing break adds no empty line, so "a" followed by a line feed gives one line here but two
  // in FlowMultiline. An empty text gives none.
  if (!glyphs_.empty() && !lastWasBreak) columns_[0].lines.push_back(std::move(line_));
}

double TypeSetter::FirstBaseline(const Column& column) const {
  const double s = settings_.fontSize;
  // With a height of 100, no margins, font size and leading of 8 and three lines, this is 24, and
  // the first baseline is 92 for top, 54 for middle and 16 for bottom.
  const double lines = static_cast<double>(column.lines.size()) * settings_.leading;
  switch (settings_.GetVerticalAlignment()) {
    case 0:
      return settings_.height - settings_.topMargin - s;
    case 1:
      return settings_.bottomMargin + (settings_.height - settings_.topMargin - settings_.bottomMargin) / 2 +
             lines / 2 - s;
    default:
      return settings_.bottomMargin + lines - s;
  }
}

// A line wider than its column sticks out on both sides when centred and on the left when
// right-aligned.
double TypeSetter::LineX(const Column& column, double width) const {
  switch (settings_.GetHorizontalAlignment()) {
    case 0:
      return column.left;
    case 1:
      return column.left + (column.right - column.left - width) / 2;
    default:
      return column.right - width;
  }
}

TypeSetter::BoxList TypeSetter::GetLineBoxes() {
  if (settings_.GetVerticalAlignment() == 3 || settings_.GetHorizontalAlignment() == 3)
    throw Error(ERR_WRONG_PARAM, kLineBoxes, __LINE__);
  BoxList boxes;
  for (const Column& column : columns_) {
    double y = FirstBaseline(column);
    for (std::size_t i = 0; i < column.lines.size(); ++i, y -= settings_.leading)
      boxes.push_back(Box{column.left, y, column.right, y + settings_.fontSize});
  }
  return boxes;
}

const String& TypeSetter::Generate_FormXObjectString() {
  // A built stream holds at least "BT" and "ET", so an empty string can only mean it has not been
  // built.
  if (!stream_.empty()) return stream_;
  if (settings_.GetVerticalAlignment() == 3 || settings_.GetHorizontalAlignment() == 3)
    throw Error(ERR_WRONG_PARAM, kGenerate, __LINE__);
  String out = "BT \n/";
  out += settings_.fontName;
  out += " ";
  out += Number(settings_.fontSize);
  out += " Tf \n";
  out += Number(settings_.color[0]) + " " + Number(settings_.color[1]) + " " + Number(settings_.color[2]);
  out += " rg \n";
  out += Number(settings_.leading);
  out += " TL \n";
  // Matches the Tf written above. It carries over between lines, so a line that ends in a fallback
  // font makes the next one switch back if needed.
  std::uint32_t font = 0;
  for (const Column& column : columns_) {
    double y = FirstBaseline(column);
    for (const Line& line : column.lines) {
      // Tm replaces the whole text matrix, so each line's position is absolute and independent of
      // the line before.
      out += "1 0 0 1 ";
      out += Number(LineX(column, line.width));
      out += " ";
      out += Number(y);
      out += " Tm \n";
      out += ShowGlyphs(settings_, line.glyphs.data(), line.glyphs.size(), font);
      y -= settings_.leading;
    }
  }
  out += "ET \n";
  stream_ = std::move(out);
  return stream_;
}

String TypeSetter::ShowGlyphs(const Settings& settings, const Glyph* first, std::size_t count,
                              std::uint32_t& font) {
  // An empty line still gets a show operator, so each Tm is followed by one.
  if (count == 0) return "() Tj \n";
  static constexpr char kHex[] = "0123456789ABCDEF";
  String out;
  for (std::size_t begin = 0; begin < count;) {
    const std::uint32_t runFont = first[begin].font;
    std::size_t end = begin;
    bool adjusted = false;
    while (end < count && first[end].font == runFont) {
      adjusted = adjusted || first[end].adjustment != 0;
      ++end;
    }
    if (runFont != font) {
      // A number beyond the list takes fontName instead of indexing past the end of
      // fallbackFontNames.
      const bool known = runFont == 0 || runFont <= settings.fallbackFontNames.size();
      out += "/";
      out += runFont == 0 || !known ? settings.fontName : settings.fallbackFontNames[runFont - 1];
      out += " " + Number(settings.fontSize) + " Tf \n";
      font = runFont;
    }
    if (runFont == 0) {
      // The settings' own font: a literal string, as its bytes always were written.
      out += "(";
      for (std::size_t i = begin; i < end; ++i)
        for (const char c : first[i].code) {
          // These three characters delimit or escape a literal string, so "a(b" is written as
          // (a\(b).
          if (c == '\\' || c == '(' || c == ')') out += '\\';
          out += c;
        }
      out += ") Tj \n";
    } else {
      // A fallback font's two-byte codes in hexadecimal, with the shaping's adjustments.
      out += adjusted ? "[<" : "<";
      for (std::size_t i = begin; i < end; ++i) {
        for (const char c : first[i].code) {
          out += kHex[(static_cast<unsigned char>(c) >> 4) & 15];
          out += kHex[static_cast<unsigned char>(c) & 15];
        }
        // Closes the hex string, writes the number and opens the next: codes 0012 and 0013 with 50
        // after the first give [<0012> 50 <0013>] TJ. A positive number moves the next glyph back.
        if (first[i].adjustment != 0) out += "> " + Number(first[i].adjustment) + " <";
      }
      out += adjusted ? ">] TJ \n" : "> Tj \n";
    }
    begin = end;
  }
  return out;
}

}  // namespace Velmora::Mosk::DAL::Helpers
