// Tab stops, line breaks and section breaks of the paragraph writers. A paragraph's properties
// are written before its text, but a tab stop is only known once the token that needs it is
// reached: the writers remember where the properties end, and these operations insert there
// afterwards by reading back the stream's tail, cutting it off, and writing the insertion and
// the tail again. Each insertion moves the remembered position past itself.
#include <algorithm>
#include <cstdio>
#include <limits>

#include "engine/base/encoding.h"
#include "engine/base/error.h"
#include "engine/base/options.h"
#include "engine/document/document.h"
#include "engine/document/page.h"
#include "engine/layout/token.h"
#include "engine/writers/document/pdf2document.h"

namespace Velmora::Tolk {

namespace {

// Writes `insertion` at `position` of the body (nothing beyond its end).
void TabStopsInsertAt(WriterBody& body, std::int64_t position, std::string_view insertion) {
  // A position past the end gives n = 0, so the text is simply appended. With a body of 100 bytes
  // and position 90, the tail is the 10 bytes from offset 90. It has to be read before RemoveTail
  // cuts it off, because the copy is what gets written back.
  const std::int64_t size = body.Size();
  const std::int64_t n = std::max<std::int64_t>(0, size - position);
  const std::string tail = body.ReadAt(static_cast<std::size_t>(n), size - n);
  body.RemoveTail(tail.size());
  body << insertion << tail;
}

// Escapes text for use inside a double-quoted XML attribute. The walk goes byte by byte over
// UTF-8, which is sound because the bytes of a multi-byte character never equal one of the ASCII
// characters replaced here.
std::string TabStopsXmlText(std::u16string_view text) {
  std::string out;
  for (const char c : U16ToU8(text)) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace

// Writes the tab itself at the end of the stream and its stop back at `holder`, which moves past
// the stop so that the next one follows it. `second` is another remembered position in the same
// RTF body, or null. An early return in the RTF part leaves out the tab as well as the stop.
void PDF2Document::InsertTab(std::int32_t& holder, std::int32_t tabPosition, bool dotLeader, std::int32_t* second) {
  if (odt) {
    // ODT: the stop goes into the paragraph's style, in points from its left indent.
    InsertOOStyleProperties_Tab(dotLeader, tabPosition / 20.0 - odtLeftIndent);
    // The blank before the closing tag goes, so that the tab takes its place instead of standing
    // behind it.
    GetOdtStream().ReplaceTail(" </text:p>\n", "</text:p>\n");
    AppendToOdtParagraph("<text:tab />");
    return;
  }
  if (holder < 1) return;
  if (!dotLeader && !document->GetOptions().GetTabsInParNew()) return;
  // The leader keyword has to precede \tx, since RTF applies it to the stop that follows.
  const std::string stop = (dotLeader ? "\\tldot\\tx" : "\\tx") + std::to_string(tabPosition);
  TabStopsInsertAt(rtfBody, holder, stop);
  const auto grown = static_cast<std::int32_t>(stop.size());
  // This test needs the old `holder`, so it runs before the holder moves. "\tx1440" has 7
  // characters: a holder at 500 becomes 507, and a second position at 620 becomes 627.
  if (second && *second > 0 && *second > holder) *second += grown;
  holder += grown;
  if (currentFont != 0) {
    const FontDataPtr font = document->GetFontTracker().GetFont(static_cast<std::uint32_t>(currentFont));
    // Underlining is switched off first, or the gap the tab spans would be underlined too. With
    // currentFont at 0 no font counts as current, so a second tab straight after this one skips
    // the block.
    if (font && font->isUnderlined) {
      rtfBody << "\\ul0";
      currentFont = 0;
    }
  }
  // A dot leader is drawn with the character settings in force, so the spacing and scaling left by
  // the text before it are reset. The closing blank ends the control word and is not printed.
  rtfBody << (dotLeader ? "\\expndtw0\\charscalex100\\tab " : "\\tab ");
}

// Unlike in InsertTab, `holder` stays where it is. The first call for a paragraph creates the
// w:tabs list there; later calls search from the same place, find the list's end and add their
// stop before it, so the stops stand in the order of the calls.
void PDF2Document::InsertDocxTab(std::int32_t& holder, Token& token, std::int32_t tabPosition, bool dotLeader) {
  if (holder < 1) return;
  const std::int64_t size = docxBody.Size();
  const std::int64_t n = std::max<std::int64_t>(0, size - holder);
  const std::string tail = docxBody.ReadAt(static_cast<std::size_t>(n), size - n);
  static constexpr std::string_view kListEnd = "    </w:tabs>";
  const std::size_t end = tail.find(kListEnd);
  const bool newList = end == std::string::npos;
  // Absolute offset of the insertion. With a body of 1000 bytes, holder 800 and the list's end
  // found 60 bytes into the tail, it is 860, and only the 140 bytes behind it are cut off and
  // written again.
  const std::int64_t at = newList ? size - n : size - n + static_cast<std::int64_t>(end);
  const std::string moved = newList ? tail : tail.substr(end);
  std::string insertion = newList ? "    <w:tabs>\n" : "";
  insertion += dotLeader ? "      <w:tab w:val=\"left\" w:leader=\"dot\" w:pos=\"" : "      <w:tab w:val=\"left\" w:pos=\"";
  insertion += std::to_string(tabPosition) + "\" />\n";
  if (newList) insertion += "    </w:tabs>\n";
  docxBody.RemoveTail(moved.size());
  docxBody << insertion << moved;
  // A paragraph mark behind the insertion has shifted with the text; one at or before it still
  // points to the right place.
  if (docxParagraphMark > at) docxParagraphMark += static_cast<std::int32_t>(insertion.size());
  // The run comes after the tail is back, so the tab follows the text already written in the
  // paragraph.
  WriteDocxTabRun(token);
}

// The tab takes the font of the token's first character if its index is 2 or more and the tracker
// knows it. Otherwise it is black Times New Roman in the token's average height.
void PDF2Document::WriteDocxTabRun(Token& token) {
  FontDataPtr font;
  if (!token.text.empty() && !token.charFonts.empty() && token.charFonts[0] >= 2)
    font = document->GetFontTracker().GetFont(static_cast<std::uint32_t>(token.charFonts[0]));
  const std::string name = font ? TabStopsXmlText(font->name) : "Times New Roman";
  const double points = font ? font->size : token.averageHeight;
  // w:sz counts half points. The added 0.2 lets a size just short of a half point round up before
  // truncation: 11.95 gives 24.1 and so 24, while 10 gives 20.
  const auto size = static_cast<std::int32_t>(2 * points + 0.2);
  char colour[8];
  std::snprintf(colour, sizeof colour, "%06X", font ? static_cast<unsigned>(font->colour & 0xFFFFFF) : 0u);
  docxBody << "     <w:r>\n"
           << "       <w:rPr>\n"
           << "         <w:rFonts w:ascii=\"" << name << "\" w:hAnsi=\"" << name << "\" w:cs=\"" << name << "\" />\n"
           << "         <w:color w:val=\"" << colour << "\" /> \n"
           << "         <w:sz w:val=\"" << size << "\" /> \n"
           << "         <w:szCs w:val=\"" << size << "\" /> \n"
           << "       </w:rPr>\n"
           << "       <w:tab />\n"
           << "     </w:r>\n";
}

// `position` is passed by value, so the caller's copy still points before the list afterwards. An
// empty list writes nothing, not even the enclosing element.
void PDF2Document::InsertPptxTabList(std::int32_t position, const std::vector<std::int32_t>& positions) {
  if (position < 1 || positions.empty()) return;
  std::string list = "<a:tabLst>\n";
  // The two zeros appended multiply by 100 to reach EMU: 1270 becomes 127000, which is 10 points.
  for (const std::int32_t p : positions) list += "  <a:tab pos=\"" + std::to_string(p) + "00\" algn=\"l\" />\n";
  list += "</a:tabLst>\n";
  TabStopsInsertAt(pptxSlide, position, list);
}

// Opens a text box and leaves p:txBody and p:sp open, so the caller has to write the paragraphs
// and both closing tags.
void PDF2Document::BeginPptxTextBox(std::int32_t top, std::int32_t left, std::int32_t width, std::int32_t height) {
  const std::int32_t n = pptxShapeId;
  // A point is 12700 EMU. The product is 64-bit because 32 bits would overflow from about 169,000
  // points.
  const auto emu = [](std::int32_t points) { return static_cast<std::int64_t>(points) * 12700; };
  pptxSlide << "    <p:sp>\n"
            << "      <p:nvSpPr>\n"
            << "        <p:cNvPr id=\"" << n << "\" name=\"TextBox " << n << "\"/>\n"
            << "        <p:cNvSpPr txBox=\"1\" />\n"
            << "        <p:nvPr />\n"
            << "      </p:nvSpPr>\n"
            << "      <p:spPr>\n"
            << "        <a:xfrm>\n"
            << "          <a:off x=\"" << emu(left) << "\" y=\"" << emu(top) << "\"/>\n"
            << "          <a:ext cx=\"" << emu(width) << "\" cy=\"" << emu(height) << "\"/>\n"
            << "        </a:xfrm>\n"
            << "        <a:prstGeom prst=\"rect\">\n"
            << "          <a:avLst/>\n"
            << "        </a:prstGeom>\n"
            << "        <a:noFill/>\n"
            << "      </p:spPr>\n"
            << "      <p:txBody>\n"
            << "        <a:bodyPr vert=\"horz\" wrap=\"none\" lIns=\"0\" tIns=\"0\" rIns=\"0\" bIns=\"0\" rtlCol=\"0\">\n"
            << "          <a:spAutoFit/>\n"
            << "        </a:bodyPr>\n"
            << "        <a:lstStyle/>\n";
  // Raised after use, so the next box gets an id and a name of its own.
  ++pptxShapeId;
}

// Adds the paragraph's space after, in twips, among its properties. Moving `holder` past it keeps
// a later insertion from landing in front of this keyword or inside it.
void PDF2Document::InsertSpaceAfter(std::int32_t& holder, std::int32_t value) {
  if (holder < 1) return;
  const std::string insertion = "\\sa" + std::to_string(value);
  TabStopsInsertAt(rtfBody, holder, insertion);
  holder += static_cast<std::int32_t>(insertion.size());
}

void PDF2Document::InsertLineBreak(std::int32_t position) {
  if (position <= 0) return;
  // The window of 13 characters from 7 before the position, kept inside the stream.
  const std::int64_t size = rtfBody.Size();
  // A position beyond the stream is refused here, since TabStopsInsertAt would append the break
  // instead.
  if (position > size) return;
  // For position 100 the window covers offsets 93 to 105, just enough for the last candidate,
  // which starts at 101 and is five characters long.
  const std::int64_t start = std::max<std::int64_t>(0, position - 7);
  const std::string window = rtfBody.ReadAt(13, start);
  // A break already there: one starting 5 to 7 characters before the position (ending at it,
  // or before its blank), or one starting right before, at or right after it.
  for (const std::int64_t r : {-7, -6, -5, -1, 0, 1}) {
    const std::int64_t at = position + r;
    // Near either end of the stream some candidates do not fit: at position 3 the one at -7 would
    // start before the stream.
    if (at < start || static_cast<std::size_t>(at - start) + 5 > window.size()) continue;
    if (window.compare(static_cast<std::size_t>(at - start), 5, "\\line") == 0) return;
  }
  const std::string at = rtfBody.ReadAt(1, position);
  // RTF swallows one blank after a control word. A blank already there serves as that delimiter;
  // otherwise one is added, so that the following letters do not become part of the keyword.
  TabStopsInsertAt(rtfBody, position, at == " " ? "\\line" : "\\line ");
}

// Returns true if it wrote a section break, which WriteWordGridTable takes as a reason not to end
// the paragraph itself. Objects before the token are passed over, and the text before them
// decides.
bool PDF2Document::BeginSingleColumnSection(Token& token) {
  Token* t = token.previous;
  while (t && t->kind == Token::kObject) t = t->previous;
  if (!t || t->columnParagraphIndex <= 0 || (t->columnParagraphMark != 3 && t->columnParagraphMark != 6)) return false;
  rtfBody << "\\sect\\sectd\\sbknone ";
  // \sectd has just reset the section's properties, so the margins are stated again, in twips: 36
  // points become 720.
  if (document->GetOptions().GetPageMargins() == 1 && flowingDocument) {
    rtfBody << "\\marglsxn" << static_cast<std::int32_t>(marginLeft * 20) << "\\margrsxn"
            << static_cast<std::int32_t>(marginRight * 20) << "\\margtsxn" << static_cast<std::int32_t>(marginTop * 20)
            << "\\margbsxn" << static_cast<std::int32_t>(marginBottom * 20);
  }
  return true;
}

// Distance from x to the nearest vertical line on its right that starts above the middle of `a`
// and ends below the middle of `b`. With x at 200 and such lines at 230 and 260 it is 30. A line
// exactly at x does not count, so a distance found is above 0 and -1 can stand for none.
double PDF2Document::GetGapToVerticalLine(const Token& a, const Token& b, double x) const {
  if (!page) return -1;
  const double middleB = (static_cast<double>(b.top) + b.baseline) / 2;
  const double middleA = (static_cast<double>(a.top) + a.baseline) / 2;
  double best = std::numeric_limits<double>::max();
  for (const GraphicLine& line : page->VertGraphicLines) {
    const double low = std::min(line.start, line.end);
    const double high = std::max(line.start, line.end);
    if (middleB < high && middleA > low && x < line.position) best = std::min(best, line.position - x);
  }
  return best == std::numeric_limits<double>::max() ? -1 : best;
}

}  // namespace Velmora::Tolk
