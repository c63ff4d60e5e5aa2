// The column-section paragraph writer. Unlike the flowing writer, which makes every text line a
// paragraph of its own, this one rebuilds the paragraphs of a column: it finds how far the
// paragraph reaches (the paragraph-break marks, list items and its own line rules), measures its
// line pitch, edges, size and alignment, writes one paragraph with that pitch, indents and
// alignment, and joins its tokens with blanks, so that the word processor can reflow the text.
// Tabs and forced line breaks are written only where the page shows them: wide gaps on the
// first line, indented lines, short lines (option LineBreaks), large or strongly scaled type.
// A large single letter (a drop capital) goes into a text box; in the footer zone paragraphs
// fall back to positioned frames, as in the flowing writer.
//
// Vertical positions are twips from the page's text top (`pageTopOffset`), sizes half points
// unless named otherwise; every conversion of a real value to an integer truncates.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/error.h"
#include "engine/base/numbertext.h"
#include "engine/base/options.h"
#include "engine/document/document.h"
#include "engine/document/page.h"
#include "engine/layout/token.h"
#include "engine/layout/tokenizer.h"
#include "engine/writers/document/paragraphs/listitem.h"
#include "engine/writers/document/paragraphs/twips.h"
#include "engine/writers/document/pdf2document.h"

namespace Velmora::Tolk {

namespace {

constexpr const char* kColumnWriter = "Velmora::Tolk::PDF2Document::WriteColumnSectionParagraph";
// The same limit in both units: 1584 points times 20 is 31680 twips, or 22 inches. Positions and
// indents are cut to it before they are written.
constexpr std::int32_t kColumnMaxTwips = 31680;
constexpr double kColumnMaxPoints = 1584;
// Line bottoms are kept for this many line numbers.
constexpr std::int32_t kColumnRecordedLines = 300;
// Empty lines written for one gap at most; a taller gap moves the position without them.
constexpr std::int32_t kColumnMaxEmptyLines = 1000;
// The share of a line's pitch that lies above its baseline. The remaining 4/23 is carried to the
// next paragraph as `carriedDescent`, so the two fractions must add up to one.
constexpr double kColumnAscent = 19.0 / 23.0;

// The clamp bounds the length of the text: a value at the limit with two decimals takes 13 or 14
// characters, well inside the buffer.
std::string ColumnFixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, std::clamp(value, -1.0e9, 1.0e9));
  return text;
}

// Ignored tokens stay in the chain and can still be a paragraph's last token, but they add nothing
// to its measures.
bool ColumnIgnored(const Token& token) { return token.isBlank || !token.isSelected; }

// Mark 1 opens the section with its first column; 2 and 6 open a later column. Mark 6 also passes
// ColumnEndsSection, so one token can start the last column and end the section.
bool ColumnStartsColumn(const Token& token) {
  return token.columnParagraphMark == 1 || token.columnParagraphMark == 2 || token.columnParagraphMark == 6;
}

bool ColumnEndsSection(const Token& token) { return token.columnParagraphMark >= 3; }

// Whether the run of the paragraph stops before `t` (not the first token): another kind of
// text, a new column, a table, a paragraph break before it, another paragraph group outside
// the sections. The scan also stops at a Word-grid table; the token loop does not look.
// The analysis does not count the rows of a column section as paragraph rows (they hold a
// token of every column); a token of a section is paragraph text all the same.
bool ColumnStopsBefore(const Token& t, std::int32_t group, bool testTable) {
  if (!(t.isParagraphLine || t.columnParagraphIndex > 0) || t.kind != Token::kText || ColumnStartsColumn(t)) return true;
  if (testTable && t.gridTableIndex >= 0) return true;
  // The scan sets this mark itself when it finds a paragraph's end, so later loops over the same
  // tokens stop there without repeating the line rules.
  if (t.previous && t.previous->paragraphBreak) return true;
  return t.columnParagraphIndex == 0 && t.blockIndex != group;
}

// What the scan measured of the paragraph.
struct ColumnMeasures {
  // `end` is the first token after the paragraph, null when the chain ends with it. `last` is the
  // last token inside it, ignored ones included.
  Token* end = nullptr;
  Token* last = nullptr;
  std::int32_t lines = 0;
  std::int32_t tokens = 0;
  // Both in half points: A is the rounded average size of the tokens, S the size that drives the
  // line pitch, taken from the first token's largest character but no smaller than A - 1.
  std::int32_t A = 0;
  std::int32_t S = 0;
  // These four are points on the page, while `width` is in twips. `smallestLineEnd` covers the
  // lines already completed, so the last line's end does not enter it.
  double smallestLeft = 0;
  double largestEnd = 0;
  double largestBottom = 0;
  double smallestLineEnd = 0;
  std::int32_t width = 0;
  bool leftAligned = true;
  bool rightAligned = true;
  // Twips from the page's own top, without `pageTopOffset`, indexed by the token's line number. An
  // entry of -1 means that nothing was recorded or that the tokens of the line disagree about its
  // bottom.
  std::vector<std::int32_t> lineBottoms = std::vector<std::int32_t>(kColumnRecordedLines, -1);
  std::int32_t LineBottom(std::int32_t line) const {
    return line >= 0 && line < kColumnRecordedLines ? lineBottoms[static_cast<std::size_t>(line)] : -1;
  }
};

}  // namespace

// Scans from `first` for the paragraph's extent, then writes it as a footer frame, plain text, a
// drop capital or an ordinary paragraph. The result is the last token consumed: the page walk goes
// on at its `next`, and null ends the walk. The scan changes tokens (positions, `paragraphBreak`),
// and the vertical state (`currentY`, `lastLineY`, `carriedDescent`) passes from one call to the
// next, so paragraphs must come in page order.
Token* PDF2Document::WriteColumnSectionParagraph(Token* first, bool variantMode, std::int32_t publisher,
                                                 std::int32_t presentation, bool docxOutput) {
  if (!first) return nullptr;
  // At most one of these output flags is true. ODT wins over everything, then the presentation
  // kind, then the Publisher layout; `docxOutput` decides when the others are off.
  const bool isOdt = odt;
  const bool isPptx = !isOdt && presentation == 1;
  const bool isDocx = !isOdt && presentation == 0 && publisher == 0 && docxOutput;
  const bool isRtf = !isOdt && presentation == 0 && publisher == 0 && !docxOutput;
  // Through automation: PowerPoint and Publisher layout 2 take a text box per paragraph,
  // Publisher layout 3 a paragraph of the story (a text box per column inside a section).
  const bool isPowerPoint = !isOdt && presentation == 2;
  const bool isPublisherBoxes = !isOdt && presentation == 0 && publisher == 2;
  const bool isPublisherStory = !isOdt && presentation == 0 && publisher == 3;
  if (!isOdt && !isPptx && !isDocx && !isRtf && !isPowerPoint && !isPublisherBoxes && !isPublisherStory) {
    // Publisher layout 1 writes every token by itself and never comes here.
    throw Error(kColumnWriter, ERR_INCONSISTENCY, __LINE__, publisher != 0 ? publisher : presentation);
  }
  const bool isPublisher = isPublisherBoxes || isPublisherStory;
  // The kinds whose tokens end at their right edges, dot leaders left out.
  const bool throughBoxes = isPptx || isPowerPoint || isPublisher;
  const bool wordProcessor = isRtf || isDocx || isOdt;
  const Options& options = document->GetOptions();
  FontTracker& fonts = document->GetFontTracker();
  WriterBody& docxOut = GetDocxStream();
  WriterBody& odtOut = GetOdtStream();
  const std::int32_t group = first->blockIndex;
  // Without a usable section `mark` becomes 0, so the paragraph is placed from the page margins
  // and starts no column, even if its token carries a column mark.
  const ColumnParagraph* section = UsableColumnSection(*first);
  const std::int32_t sectionIndex = first->columnParagraphIndex - 1;
  const std::int32_t column = first->paragraphColumn;
  const std::int32_t mark = section ? first->columnParagraphMark : 0;
  const bool columnStart = mark == 1 || mark == 2 || mark == 6;
  const bool laterColumnStart = mark == 2 || mark == 6;
  const auto numeric = [&options](const std::u16string& text) {
    return ClassifyNumericText(text, false, 0, options.GetEuropNumbers()) == 1;
  };
  // Size of one character in points. A font index below 2, a missing font or a character beyond
  // `charFonts` falls back to the token's average height.
  const auto charSize = [&fonts](const Token& t, std::size_t i) {
    if (i < t.charFonts.size() && t.charFonts[i] >= 2) {
      if (const FontDataPtr font = fonts.GetFont(static_cast<std::uint32_t>(t.charFonts[i]))) return font->size;
    }
    return t.averageHeight;
  };
  const auto endOf = [throughBoxes](const Token& t) {
    return throughBoxes ? static_cast<double>(t.right)
                        : std::max(static_cast<double>(t.right), static_cast<double>(t.leaderEnd));
  };

  // 1. The page's first paragraph carries a little descent.
  if (first == firstTokenWritten) carriedDescent = 41.0;

  // 2. The scan: the paragraph's extent and measures.
  ColumnMeasures m;
  m.last = first;
  // Seeds far outside any page, so that the first measured token replaces them.
  m.smallestLeft = 1.0e9;
  m.largestEnd = -1.0e9;
  m.largestBottom = -1.0e9;
  m.smallestLineEnd = 1.0e9;
  std::int64_t sizeSum = 0;
  double firstCharLargest = 0;
  double previousDistance = 0;
  double lastLineBottom = 0;
  double lineWidth = 0;
  double longestLine = 0;
  bool wideGap = false;
  std::int32_t lastLine = 0;
  Token* previous = nullptr;
  double previousEnd = 0;
  bool ended = false;
  // The average is in half points but is compared below with distances in points. For 10-point
  // type it is 20, so 0.7 of it allows 14 points, or 1.4 times the type size.
  const auto averageSize = [&] { return m.tokens > 0 ? static_cast<double>(sizeSum) / m.tokens : 0.0; };
  for (Token* t = first; t; t = t->next) {
    if (t != first && ColumnStopsBefore(*t, group, true)) {
      m.end = t;
      ended = true;
      break;
    }
    if (!ColumnIgnored(*t) && t->kind == Token::kText) {
      // A token running past the page's right edge moves left, unless it would then overlap
      // the token before it.
      if (pageWidth > 0 && t->right > static_cast<float>(pageWidth)) {
        const auto shift = static_cast<float>(t->right - pageWidth - 0.1);
        if (!t->previous || t->left - shift > t->previous->right) {
          // Both edges, the text and gap ends and the character positions take the same shift,
          // which keeps the token's width and the spacing of its characters.
          t->left -= shift;
          t->right -= shift;
          t->textRight -= shift;
          t->gapRight -= shift;
          for (float& x : t->charX) x -= shift;
        }
      }
      // A list item can begin at the start of its column or less than a point right of the
      // paragraph's left edge; the same text in mid-line does not count. The break mark on the
      // token before makes the item the start of the next paragraph.
      if (previous && (t->columnIndex == 1 || t->left < first->left + 1) && IsListItemStart(*t)) {
        previous->paragraphBreak = true;
        m.end = t;
        ended = true;
        break;
      }
      const double e = endOf(*t);
      // A larger line number means a new line. The tests that follow look at the line just
      // completed, so `lineWidth`, `previousEnd` and `m.lines` still describe that one.
      if (!previous || t->lineIndex > lastLine) {
        if (previous) {
          const double d = t->baseline - lastLineBottom;
          const double larger = std::max(t->averageHeight, previous->averageHeight);
          const bool shortOnes = first->text.size() < 10 && t->text.size() < 10;
          // In order, a paragraph ends here when the pitch jumps (12 points, then more than 18),
          // when the distance exceeds 2.5 times the type, when more than two lines do not share a
          // left edge, after a lone number or between two short single tokens, after a line under
          // three quarters of the longest, or at an indented line once a wide gap has been seen.
          const bool breaks =
              (previousDistance > 0 && 1.5 * previousDistance < d) || 2.5 * larger < d ||
              (m.lines > 2 && !m.leftAligned) || (m.lines == 1 && m.tokens == 1 && (numeric(first->text) || shortOnes)) ||
              (m.lines >= 2 && longestLine * 0.75 > lineWidth) ||
              (t->lineIndex > first->lineIndex && previous->lineIndex > first->lineIndex && wideGap &&
               t->left - m.smallestLeft > 0.5 * averageSize()) ||
              // A justified paragraph ends after a short line. Its lines must have ended together
              // over three lines first: two lines of ragged text often agree by chance. The new
              // line's own end does not count, since a token may be a whole line.
              (m.lines >= 4 && m.leftAligned && m.rightAligned &&
               0.7 * averageSize() < m.largestEnd - std::min(previousEnd, m.smallestLineEnd));
          if (breaks) {
            // The mark is left in the token chain, where the token loops find it through
            // ColumnStopsBefore.
            previous->paragraphBreak = true;
            m.end = t;
            ended = true;
            break;
          }
          // Taken over after the new line has been accepted. A short last line therefore does not
          // spoil the right alignment of the lines above it.
          m.smallestLineEnd = std::min(m.smallestLineEnd, previousEnd);
          previousDistance = d;
          // Tested from the third line on, so an indented first line is tolerated: with lefts of
          // 90, 72 and 72 the third line is compared with 72. More than 10 points of difference
          // counts as ragged.
          if (m.lines >= 2 && std::abs(t->left - m.smallestLeft) > 10) m.leftAligned = false;
        }
        ++m.lines;
        if (t->lineIndex >= 0 && t->lineIndex < kColumnRecordedLines)
          m.lineBottoms[static_cast<std::size_t>(t->lineIndex)] = TwipsTrunc(t->baseline * 20.0 + 0.5);
        lineWidth = static_cast<double>(t->right) - t->left;
        longestLine = std::max(longestLine, lineWidth);
        lastLine = t->lineIndex;
        lastLineBottom = t->baseline;
      } else {
        // Adds the stretch from the previous token's right edge, gap included, so the width runs
        // from the line's first left edge to its last right edge.
        lineWidth += static_cast<double>(t->right) - previous->right;
        longestLine = std::max(longestLine, lineWidth);
        if (t->lineIndex >= 0 && t->lineIndex < kColumnRecordedLines) {
          std::int32_t& bottom = m.lineBottoms[static_cast<std::size_t>(t->lineIndex)];
          // Once tokens of a line differ in their bottoms the entry stays -1, because a later
          // bottom cannot equal it again.
          if (bottom != TwipsTrunc(t->baseline * 20.0 + 0.5)) bottom = -1;
        }
        // For 12-point type any gap above 1.8 points counts. The flag is not reset at a new line,
        // and it lets the indent rule above end the paragraph.
        if (t->left - previous->right > 0.15 * t->averageHeight) wideGap = true;
      }
      // Overwritten by each measured token, so after the scan it holds the bottom of the last one.
      targetY = std::max(1, TwipsTrunc((t->baseline - pageTopOffset) * 20));
      m.smallestLeft = std::max(0.0, std::min(m.smallestLeft, static_cast<double>(t->left)));
      m.largestBottom = std::max(m.largestBottom, static_cast<double>(t->baseline));
      ++m.tokens;
      // Size in half points, rounded up from a fraction of 0.6: 11.9 points gives 24.2 and counts
      // as 24, while 11.6 gives 23.6 and counts as 23.
      sizeSum += TwipsTrunc(2 * t->averageHeight + 0.4);
      if (t == first) {
        for (std::size_t i = 0; i < t->text.size(); ++i) firstCharLargest = std::max(firstCharLargest, 2 * charSize(*t, i));
      }
      m.largestEnd = std::max(m.largestEnd, e);
      // On the first line both ends move together, so their difference is zero and the next test
      // cannot fail. From the second line on, ends of 500 and 480 points in 10-point type differ
      // by more than 14 and clear `rightAligned`.
      if (t->lineIndex == first->lineIndex) m.smallestLineEnd = m.largestEnd;
      if (0.7 * averageSize() < m.largestEnd - m.smallestLineEnd) m.rightAligned = false;
      previous = t;
      previousEnd = e;
    }
    m.last = t;
    // The token that closes a section also closes the paragraph. `m.end` may become null here when
    // it is the last token of the page.
    if (ColumnEndsSection(*t)) {
      m.end = t->next;
      ended = true;
      break;
    }
  }
  if (!ended) m.end = nullptr;
  if (m.tokens == 0) {
    // Nothing to write: every token was set aside by the analysis.
    return m.end ? m.last : nullptr;
  }
  const std::int32_t A = TwipsTrunc(averageSize() + 0.5);
  // With A = 24, a first token holding a 28 half-point character gives S = 28, while one of 20
  // half points gives 23.
  const std::int32_t S = TwipsTrunc(std::max(static_cast<double>(A - 1), firstCharLargest) + 0.5);
  m.A = A;
  m.S = S;
  m.lines = std::max(m.lines, 1);
  // A single line has no other end to compare with, so it is not justified.
  if (m.lines == 1) {
    m.rightAligned = false;
  } else if (m.rightAligned) {
    // Second test of the right edge: every token end between the two extremes adds its distance to
    // the nearer one. With A = 20 and three lines, a sum of 30 is 10 points per line, above the
    // allowed 8, so the text is treated as ragged.
    double spread = 0;
    for (Token* t = first;; t = t->next) {
      if (!ColumnIgnored(*t) && t->kind == Token::kText) {
        const double e = endOf(*t);
        if (e >= m.smallestLineEnd && e <= m.largestEnd) spread += std::min(m.largestEnd - e, e - m.smallestLineEnd);
      }
      if (t == m.last) break;
    }
    if (0.4 * A < spread / m.lines) m.rightAligned = false;
  }
  m.width = std::abs(TwipsTrunc((m.largestEnd - m.smallestLeft) * 20));
  Token* const lastToken = m.last;
  // Two measures of the same top: `topTw` counts from the text top and serves the flow, `absTopTw`
  // counts from the page edge and serves page-anchored frames and boxes.
  const std::int32_t topTw = std::max(1, TwipsTrunc((first->top - pageTopOffset) * 20));
  const std::int32_t absTopTw = std::max(1, TwipsTrunc(static_cast<double>(first->top) * 20));
  const std::int32_t bottomTw = std::max(1, TwipsTrunc((first->baseline - pageTopOffset) * 20));
  // In a single line the first token's bottom counts, not that of the last token measured, which
  // may sit higher or lower.
  if (m.lines == 1) targetY = bottomTw;
  targetY = std::max(targetY, topTw);
  // The space before and the empty lines above are measured to the first line; `targetY` stays
  // the last line's bottom, where the paragraph leaves the vertical position.
  std::int32_t firstTarget = std::max(bottomTw, topTw);
  // A later column starts at the top again, so a frame mode left on by the foot of the column
  // before must not carry over.
  if (first->columnParagraphMark == 2) frameMode = false;
  const bool justified = m.rightAligned && m.leftAligned && !options.GetNoJustifyAlign();

  // 3. Footer-zone frames.
  const double footerTop = pageHeight - options.GetFooterDistance();
  // The frame group lives as long as frame mode does; the next frame begins a new group.
  if (!frameMode) firstFrameToken = nullptr;
  // Once a frame has been written the zone reaches 30 points higher. With a page of 792 points and
  // a footer distance of 36, frames begin below 756, and then below 726.
  if (wordProcessor && pageHeight > 0 &&
      (first->baseline > footerTop || (frameMode && first->baseline > footerTop - 30))) {
    bool frame = true;
    if (Token* before = first->previous) {
      const std::int32_t line = before->lineIndex;
      // The tokens of the current frame group: from the first frame token on, in its column,
      // on the lines from this paragraph's down to the frame token's.
      const auto inGroup = [&](const Token* u) {
        if (!firstFrameToken) return false;
        if (u->paragraphColumn != firstFrameToken->paragraphColumn || u->lineIndex < first->lineIndex ||
            u->lineIndex > firstFrameToken->lineIndex)
          return false;
        for (const Token* g = firstFrameToken; g; g = g->next) {
          if (g == u) return true;
          if (g == first) break;
        }
        return false;
      };
      // A close neighbour on the preceding token's line that belongs to the normal text keeps this
      // token in the flow too; a frame would tear the line apart. For A = 20, close means
      // baselines at most 10 points lower and sideways gaps of at most 20 points.
      for (Token* u = before; u && u->lineIndex == line && frame; u = u->previous) {
        if (ColumnIgnored(*u)) continue;
        const bool close = first->baseline - u->baseline <= 0.5 * A && u->left - first->right <= A &&
                           first->left - u->right <= A;
        if (close && !inGroup(u)) frame = false;
      }
    }
    if (frame) {
      const std::int32_t x = std::min(TwipsTrunc(m.smallestLeft * 20), kColumnMaxTwips);
      const std::int32_t y = std::min(absTopTw, kColumnMaxTwips);
      const double natural = first->text.empty() ? 0 : GetTokenTextWidth(*first);
      // Horizontal scale in percent: a token 60 points wide whose text is naturally 50 wide gives
      // 120. A natural width of 5 or less is too small to divide by, and 100 is used.
      const double c = natural > 5 ? (static_cast<double>(first->right) - first->left) * 100 / natural : 100;
      if (isOdt) {
        // The frame is anchored to a paragraph and must stand inside one. The paragraph just
        // closed is reopened by dropping its end tag; if the output does not end in one, a
        // 10-point host paragraph is started.
        if (!odtOut.ReplaceTail("</text:p>\n", "")) {
          WriteOdtParagraphStyle("fo:margin-top=\"0.00pt\" fo:line-height=\"10.00pt\"");
          odtOut << "<text:p text:style-name=\"P" << pageNumber << "_" << odtParagraphStyleCounter << "\">";
        }
        const std::int32_t n = ++odtFrameCounter;
        odtOut << "   <draw:frame draw:style-name=\"fr1\" draw:name=\"Frame" << n
               << "\" text:anchor-type=\"paragraph\" svg:x=\"" << ColumnFixed(std::min(m.smallestLeft, kColumnMaxPoints), 2)
               << "pt\" svg:y=\"" << ColumnFixed(std::min(topTw / 20.0, kColumnMaxPoints), 2) << "pt\" svg:width=\""
               << ColumnFixed(m.width / 20.0 + 5, 2) << "pt\" draw:z-index=\"0\">\n    <draw:text-box fo:min-height=\""
               << ColumnFixed(A * 0.5, 2) << "pt\">\n";
        WriteOdtParagraphStyle("fo:text-align=\"justify\"");
        WriteOdtParagraph("");
      } else if (isRtf) {
        rtfBody << "\\par\\pard\\qj\\pvpg\\phpg\\posx" << x << "\\posy" << y << "\\absw" << (m.width + 100);
        // 0.575 turns S into its natural pitch in points, so 20 half points need 11.5. If that
        // would run past the foot of the page, the frame gets an exact height.
        if (S * 0.575 + first->top > pageHeight) rtfBody << "\\absh-" << (pageHeight * 20.0 - topTw);
        rtfBody << " ";
      } else {
        docxOut << "   <w:p>\n    <w:pPr>\n     <w:framePr w:w=\"" << (m.width + 100)
                << "\" w:wrap=\"auto\" w:vAnchor=\"page\" w:hAnchor=\"page\" w:x=\"" << x << "\" w:y=\"" << y
                << "\" />\n      <w:spacing w:after=\"0\" w:line=\""
                << TwipsTrunc((static_cast<double>(first->baseline) - first->top) * 20)
                << "\" w:lineRule=\"atLeast\" />\n";
        // The section's properties are written once: here, inside the paragraph, when no token
        // follows, and otherwise after the frame below.
        if (section && ColumnEndsSection(*first) && !first->next)
          WriteDocxSectionProperties(sectionIndex, false, ColumnWidths(sectionIndex));
        docxOut << "    </w:pPr>\n";
        // `std::exchange` hands the waiting column break over and clears it, so the break is
        // written once.
        WriteTokenDocxBody(*first, 0, 0, std::exchange(docxColumnBreakPending, false), c);
        docxOut << "   </w:p>\n";
      }
      if (isRtf || isOdt) {
        if (isRtf) {
          const auto length = static_cast<std::int32_t>(first->text.size());
          const std::int32_t e = m.end ? TwipsTrunc(ExpandTwipsFormula(*this, A, length, c, 0.39, *first)) : 0;
          rtfBody << "\\expndtw" << e << "\\charscalex"
                  << CharScaleFormula(A, length, numeric(first->text), options.GetScalingForFontExpandUpLimit(), c,
                                      static_cast<double>(first->right) - first->left, 0.39)
                  << " ";
        }
        // Writes the token for RTF and ODT alike; the ODT text box opened above is still waiting
        // for its content.
        WriteTokenRtf(*first, false, true, false);
      }
      if (isOdt) odtOut << "    </draw:text-box>\n   </draw:frame>\n</text:p>\n";
      if (isRtf && rtfSpaceBeforeFix > 0) {
        // The space before of the last paragraph above the frame shrinks by 3 points.
        const std::int64_t size = rtfBody.Size();
        // `rtfSpaceBeforeFix` is the offset of the space-before control word in the body. The
        // output from there to the end is taken off, changed and put back.
        if (rtfSpaceBeforeFix < size) {
          std::string tail = rtfBody.ReadAt(static_cast<std::size_t>(size - rtfSpaceBeforeFix), rtfSpaceBeforeFix);
          if (tail.starts_with("\\sb")) {
            std::size_t digits = 0;
            while (digits < 10 && 3 + digits < tail.size() && tail[3 + digits] >= '0' && tail[3 + digits] <= '9')
              ++digits;
            if (digits > 0) {
              // Ten digits at most, which cannot overflow `stoll`. The new number is padded with
              // zeros to the old length, so 120 becomes 060 and offsets recorded further on still
              // fit.
              std::int64_t v = std::stoll(tail.substr(3, digits));
              v = v > 60 ? v - 60 : 0;
              std::string text = std::to_string(v);
              if (text.size() < digits) text.insert(0, digits - text.size(), '0');
              tail.replace(3, digits, text);
              rtfBody.RemoveTail(tail.size());
              rtfBody << tail;
            }
          }
        }
        // Cleared whether or not the text was changed, so a second frame does not shrink the same
        // space again.
        rtfSpaceBeforeFix = -1;
      }
      // A framed token takes no room in the flow: `currentY` is left as it was and no descent is
      // carried.
      carriedDescent = 0;
      frameMode = true;
      if (!firstFrameToken) firstFrameToken = first;
      if (ColumnEndsSection(*first)) {
        if (isOdt && odtSectionOpen) {
          odtOut << "</text:section>\n";
          odtSectionOpen = false;
        }
        if (isDocx && section && first->next) WriteDocxSectionProperties(sectionIndex, true, ColumnWidths(sectionIndex));
      }
      // The frame holds the first token alone. Further tokens of the scanned paragraph come back
      // through the page walk and are judged anew.
      return first;
    }
  }

  // 4. The ordinary start.
  if (isOdt) {
    odtOut.ReplaceTail(" </text:p>\n", "</text:p>\n");
    // The section opens with the first ordinary paragraph that finds none open, and stays open
    // over all its columns until its end mark or the end of the page.
    if (section && !odtSectionOpen) {
      const std::int32_t n = ++odtSectionCounter;
      WriteOdtSectionStyle(n, sectionIndex);
      odtOut << "<text:section text:style-name=\"Sect" << n << "\" text:name=\"Section" << n << "\">";
      odtSectionOpen = true;
    }
    WriteOdtParagraphStyle("");
    WriteOdtParagraph("");
  }
  if (isRtf) {
    rtfBody.ReplaceTail(" ", "");
    // `suppressNextPar` drops the paragraph end once, and the properties are reset in either case.
    if (!suppressNextPar) rtfBody << "\\par";
    suppressNextPar = false;
    rtfBody << "\\pard";
    if (options.GetColParToPlainText() && !variantMode) {
      // Plain mode: the paragraph's tokens one after another, at fixed indents.
      rtfBody << "\\li1400\\ri1200\\sb0\\sl-240\\slmult0";
      Token* t = first;
      // Follows the same stop rules as the scan. Null is returned when the chain ran out, which
      // ends the page walk.
      Token* written = nullptr;
      for (; t; t = t->next) {
        if (t != first && ColumnStopsBefore(*t, group, true)) break;
        if (!ColumnIgnored(*t) && t->kind == Token::kText) WriteTokenRtf(*t, false, true, false);
        written = t;
      }
      return t ? written : nullptr;
    }
  }

  // 5. Section and column starts.
  if (section && mark == 1) {
    // Kept so that every column of the section can begin at the same height with the same carried
    // descent.
    sectionStartDescent = carriedDescent;
    sectionStartY = sectionLowestY = currentY;
    // Closes the text above the section, unless nothing was written since the last section mark;
    // an empty section would otherwise arise.
    if (isDocx && docxOut.Size() != docxSectionMark) WriteDocxSectionProperties(-1, true);
    if (isRtf && !variantMode) {
      const auto count = static_cast<std::int32_t>(section->columns.size());
      rtfBody << "\\sect\\sectd\\sbknone\\cols" << count;
      // The reset of the section's formatting just written drops its margins too, so they are
      // repeated for the new section.
      if (options.GetPageMargins() == 1 && flowingDocument) {
        rtfBody << "\\marglsxn" << static_cast<std::int32_t>(marginLeft * 20) << "\\margrsxn"
                << static_cast<std::int32_t>(marginRight * 20) << "\\margtsxn-"
                << static_cast<std::int32_t>(std::abs(marginTop) * 20) << "\\margbsxn-"
                << static_cast<std::int32_t>(std::abs(marginBottom) * 20);
      }
      for (std::int32_t i = 0; i < count; ++i) {
        std::int32_t width = 10;
        std::int32_t gap = 10;
        GetColumnWidthAndGap(i, sectionIndex, width, gap);
        rtfBody << "\\colno" << (i + 1) << "\\colw" << width << "\\colsr" << gap;
      }
    }
    // A margin position remembered from an earlier section must not be rewritten for this one.
    if (isOdt) odtMarginPosition = -1;
  }
  // RTF breaks the column at once. DOCX keeps the break waiting for the next paragraph written,
  // and ODT carries it as a property of the paragraph style.
  if (section && laterColumnStart) {
    if (isRtf) rtfBody << "\\column ";
    if (isDocx) docxColumnBreakPending = true;
    if (isOdt) InsertOOStyleProperties("fo:break-before=\"column\"", false);
  }
  // Winds the vertical position back to the section's top. Without it the next column's gaps would
  // be measured from the foot of the column before.
  if (section && columnStart) {
    savedDescent = carriedDescent;
    lastLineY = currentY;
    carriedDescent = sectionStartDescent;
    currentY = sectionStartY;
  }
  std::int32_t columnLeft = 0;
  std::int32_t columnWidth = 0;
  std::int32_t L = 0;
  // Column numbers count from 1, the list from 0. The first column's indent is measured from the
  // page margin, later ones from their own left edge less 10 twips: a column at 6000 with text at
  // 306 points (6120) gives 110. The result is at least 10 and does not exceed the column's width.
  if (section) {
    const ColumnParagraphColumn& own = section->columns[static_cast<std::size_t>(column - 1)];
    std::int32_t gap = 10;
    columnWidth = 10;
    GetColumnWidthAndGap(column - 1, sectionIndex, columnWidth, gap);
    columnLeft = own.left;
    if (column == 1) {
      L = TwipsTrunc(std::max(static_cast<double>(std::min(TwipsTrunc(own.left - marginLeft * 20), kColumnMaxTwips)),
                               (m.smallestLeft - marginLeft) * 20));
    } else {
      L = std::max(std::min(columnWidth, TwipsTrunc(m.smallestLeft * 20) - columnLeft) - 10, 10);
    }
  } else {
    L = std::min(TwipsTrunc(std::max(m.smallestLeft - marginLeft, 0.0) * 20), kColumnMaxTwips);
  }
  if (isPublisherStory && section && columnStart) {
    // Publisher layout 3: every column is a text box of its own, from the section's top down
    // to below its lowest token; its paragraphs fill the box's text range as the story's. The
    // page's story waits meanwhile, and takes the text after the section again.
    if (mark == 1) {
      publisherShapes.extra.AttachDispatch(publisherShapes.textRange.GetObject());
      publisherShapes.storyParagraphCount = publisherShapes.paragraphCount;
      publisherShapes.storyTop = TwipsTrunc((currentY + sectionStartDescent) / 20);
      // The box must hold every column, so the lowest token of the whole section decides. A token
      // 10 points high with its baseline at 700 asks for 711; for type above 50 points half the
      // height is used.
      std::int32_t bottom = TwipsTrunc(first->baseline - marginTop);
      for (const Token* t = first; t && t->columnParagraphIndex == first->columnParagraphIndex; t = t->next) {
        std::int32_t h = TwipsTrunc(std::abs(static_cast<double>(t->top) - t->baseline));
        if (t->averageHeight > 50) h /= 2;
        bottom = std::max(bottom, TwipsTrunc(t->baseline + 1.1 * h));
      }
      publisherShapes.storyBottom = bottom;
    }
    PublisherShape box;
    PublisherTextFrame frame;
    PublisherTextRange range;
    AddPublisherParagraphBox(column > 1 ? columnLeft / 20 : TwipsTrunc(marginLeft), publisherShapes.storyTop,
                             columnWidth / 20, std::max(publisherShapes.storyBottom - publisherShapes.storyTop, 0),
                             box, frame, range);
    // From here on the text range is the box's, and paragraph numbers start again at its
    // beginning.
    range.MoveTo(publisherShapes.textRange);
    publisherShapes.paragraphCount = 0;
  }

  // 6. A drop capital.
  if ((isRtf || isDocx) && m.tokens == 1 && first->text.size() == 1 && first->averageHeight > 30) {
    bool dropCapital = true;
    // The text beside the letter must start near or above the letter's bottom. For a 40-point
    // letter (S = 80) a following token in the same column whose top is more than about 11 points
    // lower shows that the letter stands alone, and it is written as ordinary text.
    Token* following = first->next;
    if (following && following->columnParagraphIndex == first->columnParagraphIndex &&
        following->paragraphColumn == first->paragraphColumn &&
        following->top - first->baseline > S * 9.0 / 20 * 4 / 23 + 5)
      dropCapital = false;
    if (dropCapital) {
      // The letter takes its scale from the text after it; its own single character is a poor
      // sample.
      double scale = 100;
      if (following && !following->text.empty()) {
        const double natural = GetTokenTextWidth(*following);
        if (natural > 5) scale = (static_cast<double>(following->right) - following->left) * 100 / natural;
      }
      if (isRtf) {
        const std::int32_t li = std::min(TwipsTrunc((m.smallestLeft - marginLeft) * 20), kColumnMaxTwips);
        // Fills the gap above with lines of 108 twips while more than 58 remain: a gap of 250
        // takes two and leaves 34. The first uses the paragraph already opened, so it writes no
        // paragraph end.
        for (std::int32_t n = 0; topTw - currentY + 50 > 108 && n < kColumnMaxEmptyLines; ++n) {
          if (n > 0) rtfBody << "\\par\\pard";
          rtfBody << "\\li" << li << "\\sb0\\sl-108\\slmult0" << (justified ? "\\qj " : "\\ql ");
          lastLineY = currentY;
          currentY += 108;
        }
        const std::int32_t left = std::min(TwipsTrunc(m.smallestLeft * 20) - 100, kColumnMaxTwips);
        const std::int32_t top = std::min(absTopTw, kColumnMaxTwips);
        WriteRtfTextBox(left, top, left + m.width + 300, TwipsTrunc(first->averageHeight * 20 + top + 100),
                        TwipsTrunc(S * 11.5), false, scale, 10001, *first);
      } else {
        const double left = std::min(m.smallestLeft, kColumnMaxPoints);
        const double top = std::min(std::max(first->top + 5.0, 1.0), kColumnMaxPoints);
        // The box waits in `pendingDrawing` because no paragraph is open here; an ordinary
        // paragraph takes it up after its properties.
        WriteDocxTextBox(pendingDrawing, left, top, m.width / 20.0 + left + 15, top + first->averageHeight + 5,
                         TwipsTrunc((following ? following->averageHeight : first->averageHeight) * 20), *first,
                         scale, false);
      }
      carriedDescent = 0;
      lastLineY = currentY;
      currentY = std::max(currentY, bottomTw);
      return first;
    }
  }

  // 7. Alignment and the right limit.
  bool odtAlignmentFirst = false;
  if (isOdt) InsertOOStyleProperties(justified ? "fo:text-align=\"justify\"" : "fo:text-align=\"left\"", false);
  if (isRtf) rtfBody << (justified ? "\\qj " : "\\ql ");
  // The right limit in twips: the page's right margin or, as `column` counts from 1 and so indexes
  // the next column, that column's left edge.
  std::int32_t R0 = TwipsTrunc((pageWidth - marginRight) * 20);
  if (section && static_cast<std::size_t>(column) < section->columns.size())
    R0 = section->columns[static_cast<std::size_t>(column)].left;

  // 8. The line pitch, the empty lines above and the space before.
  std::int32_t X = TwipsTrunc(S * 11.5);
  bool noSpaceBefore = false;
  if (m.lines == 1) {
    if (first->previous) {
      const double d = static_cast<double>(first->baseline) - first->previous->baseline;
      // A line closer to the token before than its natural pitch takes that smaller distance. Type
      // under 7 points then also gets no space before.
      if (d > 0 && X > d * 20) {
        X = TwipsTrunc(d * 20);
        noSpaceBefore = S < 14;
      }
    }
  } else {
    // The pitch is the mean over the gaps between lines. If the second token sits up to 6 points
    // lower than the first, its baseline is the start, so a raised first token does not stretch
    // the result. From 100 to 124 points over three lines gives 240 twips.
    double from = first->baseline;
    if (Token* next = first->next) {
      const double d = static_cast<double>(next->baseline) - first->baseline;
      if (d >= 0 && d <= 6) from = next->baseline;
    }
    X = TwipsTrunc((m.largestBottom - from) / (m.lines - 1) * 20);
  }
  // Guards against a pitch too tight for the type. With A = 20 a pitch of 150 is raised to 160;
  // with A = 12 one of 100 becomes 114.
  if (X < 9 * A) X = A > 14 ? std::max(X, 8 * A) : TwipsTrunc(A * 9.5);
  // A paragraph of no height would never fill a gap.
  X = std::max(X, 1);
  // The space that the first column put before its text counts as used up in a later ODT column.
  const std::int32_t o = isOdt && laterColumnStart ? odtColumnOffset : 0;
  if (wordProcessor || isPublisherStory) {
    // Writes empty lines of the paragraph's own pitch while more than one pitch is left. With X =
    // 240, a carried descent of 41, the target at 1000 and the position at 0, the remainders are
    // 761, 521, 281 and 41: three lines are written, and the last 41 become space before.
    for (std::int32_t n = 0; X < firstTarget - TwipsTrunc(X * kColumnAscent + carriedDescent) - currentY - o; ++n) {
      if (n >= kColumnMaxEmptyLines) {
        // The rest of a gap this tall is passed without lines.
        const std::int32_t rest = firstTarget - TwipsTrunc(X * kColumnAscent + carriedDescent) - currentY - o;
        // Advances by a whole number of pitches, so a remainder smaller than one pitch is left for
        // the space before, just as after real lines.
        currentY += rest - rest % X;
        lastLineY = currentY;
        break;
      }
      // Variant paragraphs are placed by frames, so the position advances but no empty line is
      // written.
      if (!variantMode) {
        if (isOdt) {
          InsertOOStyleProperties("fo:margin-left=\"" + ColumnFixed(std::min(L / 20.0, kColumnMaxPoints), 2) +
                                      "pt\" fo:margin-top=\"0.00pt\" fo:line-height=\"" + ColumnFixed(X / 20.0, 2) +
                                      "pt\"",
                                  false);
          WriteOdtParagraphStyle("");
          WriteOdtParagraph("");
          InsertOOStyleProperties(justified ? "fo:text-align=\"justify\"" : "fo:text-align=\"left\"", false);
          // Records that empty lines were written. The first paragraph's own space then no longer
          // tells how far the column's text lies below the section top.
          odtAlignmentFirst = true;
        } else if (isRtf) {
          rtfBody << "\\li" << L << "\\sb0\\sl-" << X << "\\slmult0 \\par\\pard" << (justified ? "\\qj " : "\\ql ");
        } else if (isDocx) {
          // The first empty line takes the waiting column break; otherwise the lines would fall
          // into the column before.
          WriteDocxEmptyParagraph(L, X, std::exchange(docxColumnBreakPending, false));
        } else {
          PublisherTextRange story(publisherShapes.textRange);
          PublisherTextRange empty = story.Paragraphs(publisherShapes.paragraphCount + 1);
          WritePublisherEmptyParagraph(L / 20, 0, empty, X / 20.0);
          ++publisherShapes.paragraphCount;
        }
      }
      currentY += X;
      lastLineY = currentY;
    }
  }
  if (isDocx) docxOut << "   <w:p>\n";
  // What is left between the current position and the top of the first line, in twips. A negative
  // value means that the line would overlap the text above.
  std::int32_t P = firstTarget - TwipsTrunc(X * kColumnAscent + carriedDescent) - currentY;
  // An overlap is first taken out of the pitch, down to 9 times S. A single line gets the pitch
  // whose ascent just fits. For three lines with P = -30, X drops from 240 to 230, and the 20
  // twips that the two lower lines lose are added back to P.
  if (P < 0 && X > 9 * S) {
    const std::int32_t oldX = X;
    if (m.lines == 1) {
      X = std::min(X, TwipsTrunc((firstTarget - currentY - carriedDescent) * 23.0 / 19.0));
    } else {
      X = X + P / m.lines;
    }
    X = std::max(X, 9 * S);
    P = firstTarget - TwipsTrunc(X * kColumnAscent + carriedDescent) - currentY;
    if (m.lines > 1) P += (oldX - X) * (m.lines - 1);
  }
  // An overlap that the pitch could not absorb pushes the paragraph's end down by the same amount.
  if (P < 0) targetY += -P;
  P = noSpaceBefore ? 0 : std::max(P, 0);
  savedDescent = carriedDescent;
  // The part of the pitch below the baseline, 40 twips for X = 230. The next paragraph subtracts
  // it from its gap.
  carriedDescent = X * 4.0 / 23.0;
  std::int32_t docxTab = -1;
  if (isDocx) {
    docxParagraphMark = static_cast<std::int32_t>(docxOut.Size());
    docxOut << "    <w:pPr>\n";
    docxTab = static_cast<std::int32_t>(docxOut.Size());
  }
  // The columns share the first column's space before, so later ones write what exceeds it. If the
  // second needs less, the first column's margin is rewritten to the smaller value and this
  // paragraph gets none.
  if (isOdt && section) {
    if (laterColumnStart) {
      const std::int32_t result = P - odtColumnOffset;
      if (result < 0 && column == 2 && odtMarginPosition >= 0) RewriteOdtFirstColumnMargin(P, result);
      P = std::max(result, 0);
    } else if (mark == 1) {
      odtColumnOffset = odtAlignmentFirst ? 0 : P;
    }
  }

  // 9. The text box of a paragraph of a slide or of Publisher layout 2.
  std::int32_t boxLeft = 0;
  PublisherTextRange publisherRange;
  PowerPointShape powerPointShape;
  PowerPointTextFrame powerPointFrame;
  PowerPointTextRange powerPointRange;
  if (isPptx || isPowerPoint || isPublisherBoxes) {
    // The box begins one ascent above the first baseline and ends below the last token by 0.7 of
    // its height: 12 points high with 34 from top to baseline gives 42. For type of 50 points or
    // more a third of the height is added.
    const std::int32_t top = TwipsTrunc(std::max(first->baseline - X / 20.0 * kColumnAscent, 0.0));
    const std::int32_t h = TwipsTrunc(std::abs(static_cast<double>(lastToken->top) - lastToken->baseline));
    const std::int32_t b = TwipsTrunc(std::abs(static_cast<double>(lastToken->baseline) - first->top));
    const std::int32_t height = lastToken->averageHeight < 50 ? TwipsTrunc(0.7 * h + b) : h / 3 + b;
    std::int32_t w = 0;
    std::int32_t left = 0;
    if (section) {
      w = columnWidth / 20;
      left = column > 1 ? columnLeft / 20 : TwipsTrunc(marginLeft);
    } else {
      left = TwipsTrunc(marginLeft);
      w = TwipsTrunc(pageWidth - marginLeft - marginRight);
    }
    if (isPublisherBoxes) {
      // The box is the column's; the paragraph's indents place the text in it.
      PublisherShape box;
      PublisherTextFrame frame;
      AddPublisherParagraphBox(left, top, std::max(w, 1), std::max(height, 1), box, frame, publisherRange);
    } else {
      // The box starts at the paragraph's left on the page and ends with its column.
      boxLeft = TwipsTrunc(m.smallestLeft);
      if (isPptx) {
        BeginPptxTextBox(top, boxLeft, std::max(left + w - boxLeft, 1), std::max(height, 1));
      } else {
        AddPowerPointTextBox(boxLeft, top, std::max(left + w - boxLeft, 1), std::max(height, 1), powerPointShape,
                             powerPointFrame, powerPointRange);
      }
    }
  }

  // 10. Paragraph properties.
  const bool firstLineIndent = m.smallestLeft < first->left;
  const std::int32_t F = std::max(0, TwipsTrunc((first->left - m.smallestLeft) * 20));
  // A margin is worth remembering if it alone sets the first column's offset, that is, with no
  // empty lines above it.
  const bool rememberMargin = isOdt && section && mark == 1 && !odtAlignmentFirst;
  const auto odtMarginTop = [&] {
    // The 38 blanks are room for RewriteOdtFirstColumnMargin, which later puts a bottom margin
    // there without moving the text behind it.
    InsertOOStyleProperties("fo:margin-top=\"" + ColumnFixed(P / 20.0, 2) + "pt\"" + std::string(38, ' '),
                            rememberMargin);
    if (rememberMargin) odtMarginPosition = odtStyleMark - 1;
  };
  // The right indent of a paragraph of several lines (twips).
  const std::int32_t rightIndent =
      m.lines == 1 ? 0 : std::max(0, R0 - (TwipsTrunc(m.smallestLeft * 20) + m.width + std::max(200, 10 * A)));
  if (m.lines == 1) {
    if (isOdt) {
      odtLeftIndent = std::min(L / 20.0, kColumnMaxPoints);
      InsertOOStyleProperties("fo:margin-left=\"" + ColumnFixed(odtLeftIndent, 2) + "pt\" fo:line-height=\"" +
                                  ColumnFixed(X / 20.0, 2) + "pt\"",
                              false);
      odtMarginTop();
    } else if (isRtf) {
      rtfBody << "\\li" << L;
      // Notes where the space before stands, for the footer frames of step 3, which may shorten
      // it. Smaller spaces are not recorded, and an older position then stays in force.
      if (P >= 11) rtfSpaceBeforeFix = static_cast<std::int32_t>(rtfBody.Size());
      rtfBody << "\\sb" << P << "\\sl-" << X << "\\slmult0";
    } else if (isDocx) {
      docxOut << "      <w:spacing w:before=\"" << P << "\" w:after=\"0\" w:line=\"" << X
              << "\" w:lineRule=\"exact\" />\n      <w:ind w:left=\"" << L << "\" />\n";
    }
  } else {
    // The indent leaves slack for reflow: a limit of 10000 twips, a left edge of 2000, a width of
    // 7000 and slack of 200 give 800. ODT takes off another 4 times S, while the option without
    // right indents applies to RTF and DOCX.
    std::int32_t R = rightIndent;
    if (isOdt) {
      odtLeftIndent = std::min(L / 20.0, kColumnMaxPoints);
      InsertOOStyleProperties("fo:margin-left=\"" + ColumnFixed(odtLeftIndent, 2) + "pt\" fo:margin-right=\"" +
                                  ColumnFixed(std::max(R - 4 * S, 0) / 20.0, 2) + "pt\" fo:line-height=\"" +
                                  ColumnFixed(X / 20.0, 2) + "pt\"",
                              false);
      odtMarginTop();
      if (firstLineIndent)
        InsertOOStyleProperties("fo:text-indent=\"" + ColumnFixed(first->left - m.smallestLeft, 2) + "pt\"", false);
    } else {
      if (options.GetNoRightIndent()) R = 0;
      if (isDocx) {
        docxOut << "      <w:spacing w:before=\"" << P << "\" w:after=\"0\" w:line=\"" << X
                << "\" w:lineRule=\"exact\" />\n      <w:ind w:left=\"" << L << "\" w:right=\"" << R;
        if (firstLineIndent) docxOut << "\" w:firstLine=\"" << F;
        docxOut << "\" />\n";
      } else if (isRtf) {
        rtfBody << "\\li" << L << "\\ri" << R;
        if (P >= 11) rtfSpaceBeforeFix = static_cast<std::int32_t>(rtfBody.Size());
        rtfBody << "\\sb" << P << "\\sl-" << X << "\\slmult0";
        if (firstLineIndent) rtfBody << "\\fi" << F;
      }
    }
  }
  if (variantMode && (isRtf || isDocx)) {
    std::int32_t y = std::min(topTw, kColumnMaxTwips);
    const std::int32_t natural = TwipsTrunc(S * 11.5);
    // A pitch above the natural one puts extra room over the first line, so the frame is raised by
    // the difference: with S = 20, X = 280 and a top of 1000 it starts at 950.
    if (m.lines > 1 && X > natural + 1) y = std::max(0, y + natural - X);
    const std::int32_t x = std::min(TwipsTrunc(m.smallestLeft * 20), kColumnMaxTwips);
    if (isRtf) {
      rtfBody << "\\pvpg\\phpg\\posx" << x << "\\posy" << y << "\\absw" << (m.width + 100) << " \\sl-" << X
              << "\\slmult0";
      if (firstLineIndent) rtfBody << "\\fi" << F;
    } else {
      docxOut << "     <w:framePr w:w=\"" << (m.width + 100)
              << "\" w:wrap=\"auto\" w:vAnchor=\"page\" w:hAnchor=\"page\" w:x=\"" << x << "\" w:y=\"" << y
              << "\" />\n      <w:spacing w:before=\"0\" w:after=\"0\" w:line=\"" << X
              << "\" w:lineRule=\"exact\" />\n      <w:ind w:firstLine=\"" << F << "\" />\n";
    }
  }
  std::int32_t rtfTab = -1;
  if (isRtf) {
    // The blank ends the last control word, so text starting with a digit or letter is not read as
    // part of it. `rtfTab` is the offset of this blank.
    if (!rtfBody.EndsWith(" ")) rtfBody << " ";
    rtfTab = static_cast<std::int32_t>(rtfBody.Size() - 1);
  }
  if (isDocx) {
    docxOut << (justified ? "      <w:jc w:val=\"both\" />\n" : "      <w:jc w:val=\"left\" />\n") << "    </w:pPr>\n";
    // A waiting drawing goes in after the paragraph properties, which must be the paragraph's
    // first element.
    if (!pendingDrawing.empty()) docxOut << std::exchange(pendingDrawing, std::string());
    docxParagraphMark = static_cast<std::int32_t>(docxOut.Size());
  }
  if (isPublisher) {
    if (isPublisherStory) {
      PublisherTextRange story(publisherShapes.textRange);
      publisherRange = story.Paragraphs(publisherShapes.paragraphCount + 1);
    }
    PublisherParagraphFormat format = publisherRange.ParagraphFormat();
    format.SetLineSpacingRule(4);
    if (isPublisherStory) {
      format.SetSpaceBefore(P / 20.0);
      format.SetSpaceAfter(0.0);
    }
    format.SetLineSpacing(X / 20.0);
    // Integer division: the indents are passed in whole points.
    format.SetLeftIndent(L / 20);
    format.SetRightIndent(rightIndent / 20);
    // Justified (6); right-aligned lines of large type right (2); else left (0).
    std::int32_t alignment = 0;
    if (m.rightAligned && m.leftAligned) {
      alignment = 6;
    } else if (m.rightAligned && A >= 41) {
      alignment = 2;
    }
    format.SetProperty3(alignment);
    format.SetFirstLineIndent(firstLineIndent ? TwipsTrunc(static_cast<double>(first->left) - m.smallestLeft) : 0);
  }
  // Rounded to whole points with a lean downwards: 236 twips is 11.8 points and gives 12, while
  // 232 is 11.6 and gives 11.
  if (isPowerPoint) SetPowerPointLineSpacing(powerPointRange, TwipsTrunc(X / 20.0 + 0.3));
  if (!laterColumnStart) lastLineY = currentY;
  // A column start takes its own bottom, whatever the columns before reached. Elsewhere the
  // position does not move back up.
  currentY = columnStart ? targetY : std::max(currentY, targetY);
  if (section) UpdateSectionLowest(mark == 1);
  std::int32_t pptxTabs = -1;
  if (isPptx) {
    pptxSlide << "        <a:p>\n";
    // 12700 units make one point. The slide format counts line spacing in hundredths of a point,
    // hence the factor 100 below.
    if (firstLineIndent) {
      pptxSlide << "          <a:pPr indent=\"" << TwipsTrunc((first->left - m.smallestLeft) * 12700) << "\">\n";
    } else {
      pptxSlide << "          <a:pPr>\n";
    }
    pptxSlide << "            <a:lnSpc>\n              <a:spcPts val=\"" << TwipsTrunc(X / 20.0 + 0.3) * 100
              << "\"/>\n            </a:lnSpc>\n";
    pptxTabs = static_cast<std::int32_t>(pptxSlide.Size());
    pptxSlide << "          </a:pPr>\n";
  }

  // 11. The tokens and the paragraph's end.
  ColumnText text;
  text.first = first;
  text.last = lastToken;
  text.end = m.end;
  text.group = group;
  text.A = A;
  text.lines = m.lines;
  text.tokens = m.tokens;
  text.smallestLeft = m.smallestLeft;
  text.width = m.width;
  text.X = X;
  text.R0 = R0;
  // Points into `m`, which lives in this call, so the token writer must not keep the pointer.
  text.lineBottoms = &m.lineBottoms;
  text.rtfTab = rtfTab;
  text.docxTab = docxTab;
  text.pptxTabs = pptxTabs;
  text.boxLeft = boxLeft;
  text.section = section;
  text.columnLeft = columnLeft;
  text.variantMode = variantMode;
  text.isRtf = isRtf;
  text.isDocx = isDocx;
  text.isOdt = isOdt;
  text.isPptx = isPptx;
  text.publisher = isPublisher ? publisher : 0;
  // The automation handles are moved, so the locals must not be used after this.
  text.publisherRange = std::move(publisherRange);
  text.isPowerPoint = isPowerPoint;
  text.powerPointShape = std::move(powerPointShape);
  text.powerPointFrame = std::move(powerPointFrame);
  text.powerPointRange = std::move(powerPointRange);
  return WriteColumnParagraphText(text);
}

// Widths and gaps of the section's columns from left to right. An index out of range, such as -1,
// or a page without analysis gives an empty list.
std::vector<PDF2Document::DocxColumn> PDF2Document::ColumnWidths(std::int32_t sectionIndex) const {
  std::vector<DocxColumn> columns;
  if (!page || !page->tokenizer || sectionIndex < 0 ||
      static_cast<std::size_t>(sectionIndex) >= page->tokenizer->columnParagraphs.size())
    return columns;
  const std::size_t count = page->tokenizer->columnParagraphs[static_cast<std::size_t>(sectionIndex)].columns.size();
  for (std::size_t i = 0; i < count; ++i) {
    DocxColumn c;
    GetColumnWidthAndGap(static_cast<std::int32_t>(i), sectionIndex, c.width, c.gap);
    columns.push_back(c);
  }
  return columns;
}

void PDF2Document::WriteOdtSectionStyle(std::int32_t n, std::int32_t sectionIndex) {
  const std::vector<DocxColumn> columns = ColumnWidths(sectionIndex);
  odtSectionStyles += "  <style:style style:name=\"Sect" + std::to_string(n) + "\" style:family=\"section\">\n";
  odtSectionStyles +=
      "   <style:section-properties text:dont-balance-text-columns=\"true\" style:editable=\"false\">\n";
  odtSectionStyles += "    <style:columns fo:column-count=\"" + std::to_string(columns.size()) + "\">";
  for (const DocxColumn& c : columns) {
    // The gap is part of the column's relative width and is then taken off again by the end
    // indent: a width of 4000 and a gap of 360 give 4360 and 18.5 points.
    odtSectionStyles += "     <style:column style:rel-width=\"" + std::to_string(c.width + c.gap) +
                        "*\" fo:start-indent=\"0pt\" fo:end-indent=\"" + ColumnFixed(c.gap / 20.0 + 0.5, 1) +
                        "pt\" />\n";
  }
  odtSectionStyles += "    </style:columns>\n   </style:section-properties>\n  </style:style>\n";
}

// Splits the first column's space into a top and a bottom margin with the same sum. If that column
// had 100 twips and the second needs 60, `result` is -40: the margins become 3.00 and 2.00 points,
// together the former 5.
void PDF2Document::RewriteOdtFirstColumnMargin(std::int32_t spaceBefore, std::int32_t result) {
  static constexpr std::string_view kMarginTop = " fo:margin-top=\"";
  std::string& styles = odtParagraphStyles;
  const auto at = static_cast<std::size_t>(odtMarginPosition);
  // The position may no longer point at the margin property; the styles are then left as they are,
  // and so is the offset.
  if (at >= styles.size() || styles.compare(at, kMarginTop.size(), kMarginTop) != 0) return;
  const std::string text = std::string(kMarginTop) + ColumnFixed(spaceBefore / 20.0, 2) + "pt\" fo:margin-bottom=\"" +
                           ColumnFixed(-result / 20.0, 2) + "pt\"";
  // The old property was padded with blanks for this: the new one must end on one of them.
  if (at + text.size() >= styles.size() || styles[at + text.size()] != ' ') return;
  // Overwrites as many characters as it inserts, so offsets into the styles stay valid. The new
  // offset then applies to the columns that follow.
  styles.replace(at, text.size(), text);
  odtColumnOffset = spaceBefore;
}

// Keeps the lowest point that any column has reached, comparing position plus carried descent. The
// section's first paragraph replaces the values of the section before, even if it ends higher.
void PDF2Document::UpdateSectionLowest(bool first) {
  if (first || sectionLowestY + sectionLowestDescent < carriedDescent + currentY) {
    sectionLowestDescent = carriedDescent;
    sectionLowestY = currentY;
  }
}

}  // namespace Velmora::Tolk
