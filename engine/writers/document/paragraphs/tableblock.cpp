// The table text block writer: the text of table regions found from the page's text alone (no
// ruled grid) is written block by block, a block being the lines of one cell or text column. The
// writer gathers the block and measures it (widths, sizes, line ends, justification), opens one
// paragraph for it (or a positioned frame in the footer zone, and from there on for the rest of
// the page) with its alignment, line pitch, space before and indents, and writes its lines:
// tabs for wide gaps in the first line, line breaks with tabs for indented lines, breaks after
// short lines, hyphens joined across lines, and every token at the scale that makes it as wide
// as on the page. Slides and Publisher layout 2 take a text box per block; Publisher layout 3
// a paragraph of the page's story; their tabs and breaks go with each token's text.
//
// Vertical positions are twips from the page's text top (`pageTopOffset`); sizes are half
// points; "line baselines" are the tokens' line positions and a token's bottom its baseline.
// Every conversion of a real value to an integer truncates toward zero.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "engine/base/error.h"
#include "engine/base/numbertext.h"
#include "engine/base/options.h"
#include "engine/document/document.h"
#include "engine/document/page.h"
#include "engine/layout/rowcolumn.h"
#include "engine/layout/token.h"
#include "engine/writers/document/automation/presentationtext.h"
#include "engine/writers/document/paragraphs/listitem.h"
#include "engine/writers/document/paragraphs/twips.h"
#include "engine/writers/document/pdf2document.h"

namespace Velmora::Tolk {

namespace {

// Cap for frame positions and indents in twips. It equals the 1584 points that the ODT branches
// clamp to, so both units stop at the same place.
constexpr std::int32_t kBlockMaxTwips = 31680;
// Restarts of the gathering; each one ends the block earlier, this only bounds hostile input.
constexpr int kBlockMaxRestarts = 10000;
// Line ends are kept for the first lines only.
constexpr std::int32_t kBlockLineEnds = 200;

// Clamping first bounds the digits printed, so a huge coordinate cannot outgrow the buffer: the
// longest clamped result is "-10000000.00".
std::string BlockFixed2(double value) {
  char text[48];
  std::snprintf(text, sizeof text, "%.2f", std::clamp(value, -1.0e7, 1.0e7));
  return text;
}

// Gathering and writing both skip these tokens, so the two walks must keep using this same test to
// agree on what the block holds.
bool BlockIgnored(const Token& t) { return t.isBlank || !t.isSelected; }

// A token of the current table region: text with the table flag, in no column section and no
// ruled grid.
bool BlockMember(const Token& t, std::int32_t table) {
  return t.kind == Token::kText && !t.isParagraphLine && t.columnParagraphIndex <= 0 && t.gridTableIndex < 0 &&
         t.blockIndex == table;
}

// A token of another region that continues the line after a small raised token before it.
bool BlockContinuation(const Token& t, const Token* before) {
  // Vertical positions grow downwards. For a token of size 10, the one before must be 6 to 8 high,
  // hold at most three UTF-16 units, sit on the line index just before, and end less than 10
  // points to the left. Its baseline must also lie more than 3 points above this token's baseline.
  if (!before || t.kind != Token::kText || before->kind != Token::kText) return false;
  const double size = t.averageHeight;
  const double small = before->averageHeight;
  return t.lineIndex == before->lineIndex + 1 && t.left - before->right < size && small >= 0.6 * size &&
         small <= 0.8 * size && before->text.size() <= 3 && before->baseline > t.top + 0.3 * small &&
         t.baseline > before->baseline + 0.3 * size;
}

// The block state shared by the three phases.
struct BlockState {
  // First and last accepted tokens. `E` stays null when the first token is refused, which is how
  // the caller below sees an empty block.
  Token* F = nullptr;
  Token* E = nullptr;
  std::int32_t lines = 0;
  std::int32_t tokens = 0;
  // Sum over the tokens of their sizes in half points. Divided by `tokens` it gives an average
  // that is twice the point size, which explains the factors in the tests that use it.
  std::int32_t S2 = 0;
  // The average size in half points, set after gathering; `a / 2` is therefore about one type size
  // in points.
  std::int32_t a = 0;
  // The largest size in half points, raised only by the second character found above the current
  // value, so one oversized character does not stretch the line pitch.
  std::int32_t G = 0;
  // Left and right edges of the block in points. `W` is never below zero.
  double W = 0;
  double R = 0;
  // Right edges of finished lines. The last line is not among them; its end is in `lastLineEnd`.
  std::vector<double> lineEnds;
  double smallestLineEnd = 1e9;
  double lastLineEnd = 0;
  double lowestBaseline = 0;
  // Summed token widths of the line gathered last, in twips and without the gaps between tokens.
  std::int32_t lw = 0;
  // The lowest running line total of page width minus natural text width. Below zero it tells how
  // far the text would overrun at its natural width.
  double mMinus = 0;
  // `J1` holds while the line starts agree and `J2` while the line ends agree. Both are needed for
  // justified text; gathering only ever clears them.
  bool J1 = true;
  bool J2 = true;
  bool wideGap = false;
  bool underscore = false;
  // Right edge of the first token that overran the earlier lines, or -1. Once set, the current
  // line is finished and the next one is refused.
  double restart = -1;
  // Index of the last line holding a web address; lines up to and including it keep their breaks.
  std::int32_t hyperlinkLine = -1;
  double gV = -1;
  std::int32_t w = 0;
  // Allowance in points for text running past the right edge, reduced later when the block is
  // narrow or close to a vertical line.
  std::int32_t k = 8;
  // The line width in twips that finished lines are measured against when deciding whether they
  // are short.
  std::int32_t rl = 0;
  bool widened = false;
  // The list ended inside the block.
  bool listEnded = false;
  // Continuation tokens of the block.
  std::vector<const Token*> continuations;
  bool IsContinuation(const Token* t) const {
    return std::find(continuations.begin(), continuations.end(), t) != continuations.end();
  }
};

// Whether a slide's token with a recorded tab position `p` (points, 0 none) gets the tab: when
// it is stretched, starts a line, or stands right of where the token before it ends (its right
// edge pushed out by what its own scale took off).
bool SlideTabWanted(std::int32_t p, double c, const Token* prev, const Token* t,
                    const std::map<const Token*, double>& scales) {
  if (p <= 0) return false;
  // A token before this one with no recorded scale counts as 100. With an earlier token from 100
  // to 200 written at scale 80, the last line adds 20 points for the width taken off, so the tab
  // is wanted only beyond 225.
  if (c > 100 || !prev || t->lineIndex > prev->lineIndex) return true;
  const auto found = scales.find(prev);
  const double pc = found == scales.end() ? 100 : found->second;
  return p > prev->right + std::max(0.0, (1 - pc / 100) * (prev->right - prev->left)) + 5;
}

bool BlockLastWordKeepsHyphen(const std::u16string& text) {
  // The characters after the last blank before the final hyphen, up to the hyphen.
  if (text.size() < 2) return false;
  // The caller has already checked that the text ends in a hyphen. "ab 12-" looks at "12" and
  // keeps it, "inter-" has no digit or sign and does not, and a single character before the
  // hyphen, as in "3-", is too short to count.
  const std::size_t end = text.size() - 1;
  const std::size_t blank = text.rfind(u' ', end - 1);
  const std::size_t start = blank == std::u16string::npos ? 0 : blank + 1;
  if (end - start < 2) return false;
  for (std::size_t i = start; i < end; ++i) {
    const char16_t c = text[i];
    if ((c >= u'0' && c <= u'9') || c == u'/' || c == u'\\' || c == u'-' || c == u'+') return true;
  }
  return false;
}

}  // namespace

// Gathers from `firstToken`, then writes and returns the last token written, so that the caller's
// walk resumes after it. Null means the list is used up. Besides output it changes tokens
// (positions, `blockEnd`) and the page state that the next block starts from: `currentY`,
// `carriedDescent`, `targetY` and `frameMode`.
Token* PDF2Document::WriteTableTextBlock(Token* firstToken, bool variantMode, std::int32_t publisher,
                                         std::int32_t presentation, bool docxOutput) {
  if (!firstToken) return nullptr;
  // At most one of these targets is true. ODT wins over the other arguments, and `docxOutput` only
  // matters when neither a presentation nor Publisher is asked for.
  const bool isOdt = odt;
  const bool isPptx = !isOdt && presentation == 1;
  const bool isDocx = !isOdt && presentation == 0 && publisher == 0 && docxOutput;
  const bool isRtf = !isOdt && presentation == 0 && publisher == 0 && !docxOutput;
  const bool isPowerPoint = !isOdt && presentation == 2;
  const bool isPublisherBox = !isOdt && presentation == 0 && publisher == 2;
  const bool isPublisherStory = !isOdt && presentation == 0 && publisher == 3;
  if (!isOdt && !isPptx && !isDocx && !isRtf && !isPowerPoint && !isPublisherBox && !isPublisherStory) {
    // Publisher layout 1 writes every token by itself and never comes here.
    throw Error("Velmora::Tolk::PDF2Document::WriteTableTextBlock", ERR_INCONSISTENCY, __LINE__,
                publisher != 0 ? publisher : presentation);
  }
  const bool isPublisher = isPublisherBox || isPublisherStory;
  // Slides: PPTX and PowerPoint.
  const bool isSlide = isPptx || isPowerPoint;
  const bool presentationOrPublisher = isSlide || isPublisher;
  const Options& options = document->GetOptions();
  FontTracker& fonts = document->GetFontTracker();
  WriterBody& docxOut = GetDocxStream();
  WriterBody& odtOut = GetOdtStream();
  const std::int32_t table = currentTableNumber;
  const bool ocrPage = page && page->IsOCRPage();

  // ---- Gathering ----
  BlockState b;
  // Each round starts from a fresh state, because totals such as `S2`, `W` and `R` cannot be taken
  // back once a token is counted. What carries over between rounds are the `blockEnd` marks and
  // shifted positions stored in the tokens.
  for (int round = 0;; ++round) {
    b = BlockState{};
    b.F = firstToken;
    Token* last = nullptr;
    std::int32_t currentLine = firstToken->lineIndex;
    double previousPitch = -1;
    Token* lineFirst = nullptr;
    double lastIndent = -1;
    bool restartNow = false;
    std::int32_t lineWidth = 0;
    double lineExtra = 0;
    std::int32_t bigCount = 0;
    Token* t = firstToken;
    for (; t; t = t->next) {
      const bool member = BlockMember(*t, table);
      const bool continuation = !member && t != firstToken && BlockContinuation(*t, last);
      if (!member && !continuation) break;
      // A first token that is ignored ends the walk with `E` still null; later ones are passed
      // over and leave the measurements untouched.
      if (BlockIgnored(*t) || t->text.empty()) {
        if (t == firstToken) break;
        continue;
      }
      const double size = t->averageHeight;
      // A token sticking out of the page's right edge is pulled back inside, unless that makes
      // it overlap its predecessor.
      if (!t->isFixed && pageWidth > 0 && t->right > static_cast<float>(pageWidth)) {
        // On a page 612 wide, a token ending at 615 moves left by 3.1 and ends at 611.9. Every
        // horizontal position of the token has to move by the same amount, or its characters and
        // leader would no longer match its edges.
        const auto S = static_cast<float>(t->right - (pageWidth - 0.1));
        if (!last || t->left - S >= last->right) {
          t->left -= S;
          t->right -= S;
          t->textRight -= S;
          t->gapRight -= S;
          if (t->leaderEnd > 0) t->leaderEnd -= S;
          for (float& x : t->charX) x -= S;
        }
      }
      // Honours a mark left by an earlier round or an earlier test; the writing loop stops at the
      // same mark.
      if (last && last->blockEnd) break;
      if (t != firstToken && t->columnIndex == 1 && IsListItemStart(*t)) break;
      // Twice the average type size, so 20 for ten-point text. The first token stands in for the
      // average before anything is counted.
      const double avg = b.tokens > 0 ? static_cast<double>(b.S2) / b.tokens : 2 * size;
      if (last && t->lineIndex > currentLine) {
        // The pitch from the previous line's bottom.
        const double p = static_cast<double>(t->baseline) - last->baseline;
        if (previousPitch > 0 && p > 1.15 * previousPitch) break;
        // For ten-point text this refuses a line more than 30 points below the last.
        if (p > 1.5 * avg) break;
        // When the first token written starts above or within two points below the top margin, its
        // line stays a block of its own if the gap to the next line exceeds half that line's
        // height.
        if (b.lines == 1 && firstToken == firstTokenWritten && firstToken->top < marginTop + 2 &&
            (static_cast<double>(t->baseline) - t->top) / 2 < static_cast<double>(t->top) - firstToken->baseline)
          break;
        if (lineFirst && lineFirst->left - t->left > 7 * lineFirst->averageHeight) break;
        if (b.restart >= 0) break;
        // A bullet followed by text on the same token opens a new block; a bare bullet token does
        // not stop the gathering here.
        if (t->text.size() > 1 && t->text[0] == u'\u2022') break;
        // The left side is in twips and the right is twice the average, so ten-point text allows
        // 40 twips, a start 2 points in from the paragraph's left bound.
        if (b.lines >= 2 && b.J1 && b.J2 && (t->left - paragraphBounds.minLeft) * 20 > 2.0 * b.S2 / b.tokens) break;
        // In a long block with even edges, a finished line that stops short is taken as the
        // paragraph's last. At ten points, short means more than 14 points inside the widest edge.
        if (b.lines >= 5 && b.J1 && b.J2) {
          const double largest = std::max(b.R, static_cast<double>(t->right));
          const double smallest = std::min(b.smallestLineEnd, static_cast<double>(last->right));
          if (largest - smallest > 0.7 * avg) {
            last->blockEnd = true;
            break;
          }
        }
        // The first line holds something more than 30 percent of a type size below its first
        // token, so no further line is added to it.
        if (b.lines == 1 && firstToken->averageHeight * 0.3 < b.lowestBaseline - firstToken->baseline) break;
        if (b.wideGap && t->left > b.W + avg / 2) {
          last->blockEnd = true;
          break;
        }
        if (lineFirst) {
          const double larger = std::max(lineFirst->averageHeight, size);
          if (lineFirst->left > firstToken->left + 2 * larger && t->left > lineFirst->left + 2 * larger) break;
        }
        // Lines indented by more than one type size must share their indent to within 3 points.
        // Starts at 20 and 21 points stay together; a following start at 30 ends the block.
        if (t->left > b.W + b.S2 / (2.0 * b.tokens)) {
          const double indent = t->left - b.W;
          if (lastIndent >= 0 && std::fabs(indent - lastIndent) > 3) {
            last->blockEnd = true;
            break;
          }
          lastIndent = indent;
        }
        // The new line.
        previousPitch = p;
        // This records the line just finished, whose last token is still `last`; it must run
        // before `last` moves on to the new line.
        if (b.lines <= kBlockLineEnds) b.lineEnds.push_back(last->right);
        b.smallestLineEnd = std::min(b.smallestLineEnd, static_cast<double>(last->right));
        ++b.lines;
        // `lines` already counts the new line here, so the second test begins with the third line,
        // while `W` still covers only the tokens before this one.
        if (t->left > 144 && t->left > firstToken->left + 5) b.J1 = false;
        if (b.lines >= 3 && std::fabs(t->left - b.W) > 10) b.J1 = false;
        currentLine = t->lineIndex;
        lineFirst = t;
        lineWidth = 0;
        lineExtra = 0;
      } else if (!last) {
        b.lines = 1;
        lineFirst = t;
        // The left edge has to be seeded from the first token. The state starts it at zero, and
        // the running minimum below would otherwise stay there.
        b.W = std::max(0.0f, t->left);
      } else {
        const double gap = static_cast<double>(t->left) - last->right;
        const double larger = std::max(size, last->averageHeight);
        // A gap of more than three type sizes in a later line suggests separate columns. Tokens of
        // this line may already be counted, so the end is marked on the last usable token before
        // it and gathering starts over.
        if (b.lines >= 2 && gap > 3 * larger) {
          // The block ends with the line before; gather it again without this line.
          Token* end = lineFirst ? lineFirst->previous : nullptr;
          while (end && (BlockIgnored(*end) || end->text.empty())) end = end->previous;
          if (end) {
            end->blockEnd = true;
            restartNow = true;
          }
          break;
        }
        // Noted for the first line only; a following line that starts well to the right of the
        // block's edge then ends the block.
        if (b.lines == 1 && gap > 0.15 * size) b.wideGap = true;
      }
      if (continuation) b.continuations.push_back(t);
      // The line of a web address.
      std::u16string lower = t->text;
      // Lower-cases ASCII letters in a copy, so the address search ignores case and the token's
      // text stays as it is.
      for (char16_t& c : lower) {
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
      }
      if ((options.GetProcessHyperLinks() && t->linkCount > 0) || lower.find(u"www.") != std::u16string::npos ||
          lower.find(u"http") != std::u16string::npos)
        b.hyperlinkLine = t->lineIndex;
      // Bookkeeping.
      b.W = std::max(0.0, std::min(b.W, static_cast<double>(t->left)));
      // Overwritten by each token, so it finishes at the last accepted token's line. Blocks of
      // several lines hand it on as the new current position.
      targetY = std::max(1, TwipsTrunc((t->linePosition - pageTopOffset) * 20));
      const double width = static_cast<double>(t->right) - t->left;
      lineWidth += std::max(1, TwipsTrunc(width * 20));
      b.lw = lineWidth;
      b.lowestBaseline = std::max(b.lowestBaseline, static_cast<double>(t->linePosition));
      ++b.tokens;
      if (width > 5) {
        const double natural = GetTokenTextWidth(*t);
        // Text narrower than its place adds a percentage, text wider than its place subtracts
        // points. A width of 100 adds 10 for a natural width of 90 and subtracts 3 for one of 103.
        double e = width - natural;
        if (e > 0) e = e * 100 / width;
        lineExtra += e;
        b.mMinus = std::min(b.mMinus, lineExtra);
      }
      // Must run before `R` takes in this token, or the token could never exceed it. With an edge
      // at 300 and ten-point text, a token reaching past 320 sets the limit.
      if (b.lines >= 2 && b.restart < 0 && t->right > b.R + avg) b.restart = t->right;
      b.R = std::max(b.R, static_cast<double>(t->right));
      // Slides and Publisher measure the text alone; the other formats also count a leader's end
      // towards the block's width.
      if (!presentationOrPublisher) b.R = std::max(b.R, static_cast<double>(t->leaderEnd));
      b.lastLineEnd = t->right;
      b.S2 += TwipsTrunc(2 * size + 0.4);
      for (std::size_t i = 0; i < t->text.size(); ++i) {
        double charSize = size;
        // A character with its own font is measured at that font's size, provided the font is
        // found; otherwise the token's size stands.
        if (i < t->charFonts.size() && t->charFonts[i] >= 2) {
          if (const FontDataPtr font = fonts.GetFont(static_cast<std::uint32_t>(t->charFonts[i]))) charSize = font->size;
        }
        const auto doubled = TwipsTrunc(2 * charSize);
        if (doubled > b.G && ++bigCount >= 2) {
          b.G = doubled;
          bigCount = 0;
        }
        if (t->text[i] == u'_') b.underscore = true;
      }
      if (b.lines > 1 && b.R - b.smallestLineEnd > 0.7 * b.S2 / b.tokens) b.J2 = false;
      last = t;
      b.E = t;
    }
    // The breaks above all leave `t` set, so null here means the list itself ran out.
    if (!t) b.listEnded = true;
    if (!restartNow || round >= kBlockMaxRestarts) break;
  }
  if (!b.E) {
    // Nothing to write (an eliminated first token): the walk goes on after it.
    return firstToken;
  }
  Token* const F = b.F;
  Token* const E = b.E;

  // ---- Geometry ----
  b.a = TwipsTrunc(static_cast<double>(b.S2) / b.tokens + 0.5);
  b.G = std::max(b.G, b.a);
  b.gV = GetGapToVerticalLine(*F, *E, b.R);
  // Stricter than the check during gathering: a finished line ending more than 10 points inside
  // the right edge rules out even line ends.
  for (std::size_t i = 0; i < b.lineEnds.size(); ++i) {
    if (b.lineEnds[i] < b.R - 10) b.J2 = false;
  }
  // The last line may be short in a justified paragraph, so its end counts only when the line
  // starts are uneven.
  if (!b.J1 && b.lastLineEnd < b.R - 10) b.J2 = false;
  if (b.lines == 1) b.J2 = false;
  // Two lines of type at 20 points or larger with even starts are set left rather than stretched.
  if (b.lines == 2 && b.a > 39 && b.J1) b.J2 = false;
  b.w = TwipsTrunc(std::fabs(b.R - b.W) * 20);
  b.k = b.R < 0.9 * pageWidth ? 3 : 8;
  {
    // Adds the overrun, up to the allowance: a lowest total of -5 with an allowance of 8 widens
    // the block by 100 twips.
    const double mk = std::min<double>(b.k, std::max(-b.mMinus, 0.0));
    b.w += TwipsTrunc(std::fabs(mk * 20));
    if (b.mMinus < -1 && b.lastLineEnd > b.R - 100 && (b.gV > 10 || b.gV < 0))
      b.w = TwipsTrunc(std::fabs((b.R + mk + 3 - b.W) * 20));
  }
  // `w` above was computed with the earlier allowance while `rl` below uses this one, so these
  // steps cannot change places.
  if (options.GetAdjustParWidth() || (b.gV >= 0 && b.gV <= 10)) b.k = 3;
  if (b.gV < 6) b.k = 0;
  b.rl = TwipsTrunc(std::fabs((b.R + std::min<double>(b.k, std::max(-b.mMinus, 0.0)) - b.W) * 20));
  // More than five lines within the left half of the page get the width up to the right margin. As
  // the text would then reflow, justification is dropped and `widened` makes the lines keep their
  // breaks.
  if (!ocrPage && b.R < pageWidth / 2.0 && b.lines > 5) {
    b.rl = TwipsTrunc((pageWidth - b.W - marginRight) * 20);
    b.J2 = false;
    b.widened = true;
  }
  const std::int32_t a = b.a;
  const std::int32_t G = b.G;
  // Percentage of the natural width that fills the place up to `right`, cut at the page edge: 90
  // points for text of natural width 100 gives 90, or 88 when a vertical line is less than 6
  // points away. Very short text stays at 100, which also avoids dividing by almost nothing.
  const auto scaleOf = [&](Token& t, double right) {
    const double natural = GetTokenTextWidth(t);
    if (natural <= 5) return 100.0;
    double c = (std::min<double>(pageWidth, right) - t.left) * 100 / natural;
    if (b.gV >= 0 && b.gV < 6) c -= 2;
    return c;
  };
  const auto numericText = [&](const Token& t) {
    return ClassifyNumericText(t.text, false, 0, options.GetEuropNumbers()) == 1;
  };

  // ---- Paragraph set-up ----
  const std::int32_t paragraphTop = std::max(1, TwipsTrunc(paragraphBounds.minTop * 20));
  // One line in the footer zone, set apart from the token before it: more than `a` points lower,
  // or more than about one type size to either side.
  const bool footerSingle = F->baseline > pageHeight - options.GetFooterDistance() && b.lines == 1 && F->previous &&
                            (F->previous->baseline < F->baseline - a ||
                             F->previous->left > F->right + a / 2 || F->left > F->previous->right + a / 2);
  // The flag is set here and not cleared, and just one token is consumed. The rest of the gathered
  // block therefore comes back through later calls, a frame each.
  if (!presentationOrPublisher && (frameMode || footerSingle)) {
    // Only F, in a frame at its place; the rest of the page follows it frame by frame.
    frameMode = true;
    const double width = static_cast<double>(F->right) - F->left;
    const double c = scaleOf(*F, F->right);
    const std::int32_t x = std::min(kBlockMaxTwips, TwipsTrunc(b.W * 20));
    const std::int32_t y = std::min(kBlockMaxTwips, paragraphTop);
    if (isRtf) {
      rtfBody << "\\par\\pard\\qj\\pvpg\\phpg\\posx" << x << "\\posy" << y << "\\absw" << (b.w + 100) << " ";
      lastLineY = paragraphTop - TwipsTrunc((pageTopOffset + 3) * 20);
      rtfBody << "\\expndtw0\\charscalex"
              << CharScaleFormula(a, static_cast<std::int32_t>(F->text.size()), numericText(*F),
                                  options.GetScalingForFontExpandUpLimit(), c, width, 0.39)
              << " ";
      WriteTokenRtf(*F, false, true, false);
    } else if (isDocx) {
      docxOut << "   <w:p>\n    <w:pPr>\n     <w:framePr w:w=\"" << (b.w + 100)
              << "\" w:wrap=\"auto\" w:vAnchor=\"page\" w:hAnchor=\"page\" w:x=\"" << x << "\" w:y=\"" << y
              << "\" />\n      <w:spacing w:after=\"0\" w:line=\""
              << TwipsTrunc((static_cast<double>(F->baseline) - F->top) * 20)
              << "\" w:lineRule=\"atLeast\" />\n    </w:pPr>\n";
      // Both positions are taken after the paragraph properties are closed, the point where the
      // paragraph's content begins.
      anchorPosition = docxOut.Size();
      docxParagraphMark = static_cast<std::int32_t>(docxOut.Size());
      WriteTokenDocxBody(*F, 0, 0, false, c);
      docxOut << "   </w:p>\n";
    } else {
      // ODT: the frame goes into the last paragraph, or into one of its own.
      const bool reopened = odtOut.ReplaceTail("</text:p>\n", "");
      if (!reopened) {
        WriteOdtParagraphStyle("fo:margin-top=\"0.00pt\" fo:line-height=\"10.00pt\"");
        odtOut << "<text:p text:style-name=\"P" << pageNumber << "_" << odtParagraphStyleCounter << "\">";
      }
      const std::int32_t f = ++odtFrameCounter;
      odtOut << "   <draw:frame draw:style-name=\"fr1\" draw:name=\"Frame" << f
             << "\" text:anchor-type=\"paragraph\" svg:x=\"" << BlockFixed2(std::min(b.W, 1584.0)) << "pt\" svg:y=\""
             << BlockFixed2(std::min(paragraphTop / 20.0, 1584.0)) << "pt\" svg:width=\""
             << BlockFixed2(b.w / 20.0 + 5) << "pt\" draw:z-index=\"0\">\n    <draw:text-box fo:min-height=\""
             << BlockFixed2(a / 2) << "pt\">\n";
      WriteOdtParagraphStyle("fo:text-align=\"justify\"");
      WriteOdtParagraph("");
      const std::int32_t scale = CharScaleFormula(a, static_cast<std::int32_t>(F->text.size()), numericText(*F),
                                                  options.GetScalingForFontExpandUpLimit(), c, width, 0.39);
      // The comparison must come before the new values are stored, otherwise a change of scale
      // would go unnoticed and the old text style would stay in use.
      if (scale != odtTextState.textScale || odtTextState.letterSpacing != 0) odtTextState.styleChanged = true;
      odtTextState.textScale = scale;
      odtTextState.letterSpacing = 0;
      WriteTokenRtf(*F, false, true, false);
      odtOut << "    </draw:text-box>\n   </draw:frame>\n</text:p>\n";
    }
    return F;
  }

  // Opening the paragraph.
  if (!variantMode && !isPptx) {
    const std::int32_t top = std::max(1, TwipsTrunc((paragraphBounds.minTop - pageTopOffset) * 20));
    // If the first token written stands above the current position, the position goes back to the
    // top and no new paragraph mark is written.
    if (F == firstTokenWritten && top < currentY) {
      currentY = 0;
    } else {
      if (isRtf) rtfBody << (suppressNextPar ? "\\pard" : "\\par\\pard");
      if (F == firstTokenWritten) carriedDescent = 41;
      if (isDocx && F == firstTokenWritten) {
        WriteDocxOpeningParagraph();
      }
    }
    suppressNextPar = false;
    if (isRtf) BeginSingleColumnSection(*F);
    lastLineY = currentY;
  } else if (variantMode && isRtf) {
    rtfBody << "\\par\\pard";
  }

  // Alignment.
  enum class Align { kLeft, kJustify, kRight } align = Align::kLeft;
  // Uneven ends give left. Even ends with even starts give justified, unless the option forbids
  // it; even ends otherwise give right, but only for type above 20 points.
  if (!b.J2) {
    align = Align::kLeft;
  } else if (b.J1 && !options.GetNoJustifyAlign()) {
    align = Align::kJustify;
  } else if (a > 40) {
    align = Align::kRight;
  }
  const bool rightAligned = align == Align::kRight;
  const char* const rtfAlign = align == Align::kJustify ? "\\qj" : align == Align::kRight ? "\\qr" : "\\ql";
  if (isRtf) rtfBody << rtfAlign << " ";

  // Line height.
  std::int32_t X = TwipsTrunc(b.underscore ? 12.0 * G : 11.5 * G);
  // The smallest pitch allowed: 180 twips at ten points, or 170 for a block that is a single
  // number.
  const std::int32_t m = b.tokens == 1 && numericText(*F) ? TwipsTrunc(8.5 * G) : 9 * G;
  std::int32_t B = std::max(1, TwipsTrunc((F->linePosition - pageTopOffset) * 20));
  if (b.lines == 1 && b.tokens > 1) B = std::max(B, targetY);
  if (b.lines == 1) {
    // A line puts 19/23 of its pitch above the baseline. The inverse ratio gives the largest pitch
    // that fits between the current position and this baseline, and the pitch is cut to that
    // before the minimum is applied.
    const std::int32_t h = TwipsTrunc((B - currentY - carriedDescent) * 23 / 19);
    if (X > h) X = std::max(h, 5 * G);
  } else {
    // The average distance between lines: from 100 to 136 points over four lines is 36 / 3 * 20 =
    // 240 twips.
    X = TwipsTrunc((b.lowestBaseline - F->linePosition) / (b.lines - 1) * 20);
    // A second token close to the first one's line gives another measure, used when it is above
    // the minimum; a raised or lowered first token would distort the one above.
    Token* after = F->next;
    if (after && after != E->next && after->linePosition - F->linePosition < 6) {
      const std::int32_t other = TwipsTrunc((b.lowestBaseline - after->linePosition) / (b.lines - 1) * 20);
      if (other > m) X = other;
    }
  }
  if (X < m) {
    // Raising the pitch to the minimum moves the current position down by the same amount, which
    // comes off the space before the block.
    if (F != firstTokenWritten && b.lines > 1) currentY += m - X;
    X = m;
  }

  // Spacers down to the block; a text box of its own is placed where the block stands.
  if (!variantMode && !isSlide && !isPublisherBox && X > 0) {
    const std::int32_t indent = std::min(kBlockMaxTwips, TwipsTrunc((b.W - marginLeft) * 20));
    // Fills a large gap with empty paragraphs until less than one pitch is left. With a pitch of
    // 230, a carried descent of 40 and a baseline at 1000, three spacers are written and 80 twips
    // remain as space before. The positive pitch checked above makes the loop end.
    while (X < B - TwipsTrunc(X * 19.0 / 23 + carriedDescent) - currentY) {
      if (isRtf) rtfBody << "\\li" << indent << "\\sb0\\sl-" << X << "\\slmult0 \\par\\pard" << rtfAlign;
      if (isDocx) WriteDocxEmptyParagraph(indent, X, false);
      if (isPublisherStory) {
        PublisherTextRange story(publisherShapes.textRange);
        PublisherTextRange empty = story.Paragraphs(publisherShapes.paragraphCount + 1);
        WritePublisherEmptyParagraph(indent / 20, 0, empty, X / 20.0);
        ++publisherShapes.paragraphCount;
      }
      if (isOdt) {
        WriteOdtParagraphStyle("fo:margin-left=\"" + BlockFixed2(std::min(b.W - marginLeft, 1584.0)) +
                               "pt\" fo:margin-top=\"0.00pt\" fo:line-height=\"" + BlockFixed2(X / 20.0) + "pt\"");
        WriteOdtParagraph("");
      }
      lastLineY = currentY;
      currentY += X;
    }
  }

  // ODT: the block's paragraph comes after its spacers, with its alignment.
  if (isOdt) {
    WriteOdtParagraphStyle("");
    WriteOdtParagraph("");
    InsertOOStyleProperties(align == Align::kJustify ? "fo:text-align=\"justify\""
                            : align == Align::kRight ? "fo:text-align=\"right\""
                                                     : "fo:text-align=\"left\"",
                            false);
  }

  // Space before.
  if (isDocx) docxOut << "   <w:p>\n";
  // Becomes positive for a block near the foot of the page and is then taken off the space before.
  const std::int32_t ov =
      std::max(0, TwipsTrunc(B + 4.0 * X / 23 - (pageHeight - marginBottom) * 20 + 300));
  std::int32_t sb = B - TwipsTrunc(X * 19.0 / 23 + carriedDescent) - ov - currentY;
  // Where the space before would be negative, a single line first gives up some of its pitch,
  // though never below the minimum.
  if (sb < 0 && X > m && b.lines == 1) {
    X = std::min({X, TwipsTrunc((B - ov - currentY - carriedDescent) * 23 / 19),
                  TwipsTrunc((B - currentY - carriedDescent) * 23 / 19)});
    X = std::max(X, m);
    sb = B - TwipsTrunc(X * 19.0 / 23 + carriedDescent) - ov - currentY;
  }
  // Space before cannot be negative, so what is still lacking moves the recorded baselines down.
  // The next block then measures from where the text really lands: a lack of 30 twips shifts them
  // by 30.
  if (sb < 0) {
    B -= sb;
    targetY -= sb;
    sb = 0;
  }
  // The part of the pitch below the baseline, 40 twips of 230. The next block subtracts it because
  // `currentY` stops at the baseline.
  carriedDescent = 4.0 * X / 23;
  std::int32_t docxTab = -1;
  std::int32_t rtfTab = -1;
  std::int32_t pptxTab = -1;
  if (isDocx) {
    docxOut << "    <w:pPr>\n";
    // Tab stops belong in the paragraph properties but turn up while the lines are written, so the
    // insertion point is remembered now.
    docxTab = static_cast<std::int32_t>(docxOut.Size());
  }

  // Position and indents.
  const double firstIndent = static_cast<double>(F->left) - b.W;
  if (variantMode && !isPptx) {
    std::int32_t y = std::min(kBlockMaxTwips, paragraphTop);
    // Extra pitch is added above the first line, so the frame moves up by the excess: a pitch of
    // 260 at ten points lifts it by 30 twips.
    if (b.lines > 1 && X > 1 + 11.5 * G) y = std::max(0, TwipsTrunc(y - (X - 11.5 * G)));
    const std::int32_t x = std::min(kBlockMaxTwips, TwipsTrunc(b.W * 20));
    if (isRtf) rtfBody << "\\pvpg\\phpg\\posx" << x << "\\posy" << y << "\\absw" << (b.w + 100) << " ";
    if (isDocx) {
      docxOut << "     <w:framePr w:w=\"" << (b.w + 100)
              << "\" w:wrap=\"auto\" w:vAnchor=\"page\" w:hAnchor=\"page\" w:x=\"" << x << "\" w:y=\"" << y
              << "\" />\n";
    }
  }
  // Publisher: the block's text range (its box's, or its story paragraph); PowerPoint: its box.
  PublisherTextRange publisherRange;
  PowerPointShape powerPointShape;
  PowerPointTextFrame powerPointFrame;
  PowerPointTextRange powerPointRange;
  if (isSlide || isPublisherBox) {
    // Turns the baseline into a box top by going up the 19/23 of the pitch that lies above it,
    // here in points.
    const std::int32_t top = TwipsTrunc(std::max(0.0, F->baseline - X / 20.0 * 19 / 23));
    std::int32_t h = TwipsTrunc(std::fabs(static_cast<double>(E->baseline) - F->top));
    if (E->averageHeight < 50) {
      // Gives the box room below the last baseline: half as much again for one line, about half a
      // pitch for several.
      h = b.lines == 1 ? TwipsTrunc(1.5 * h) : h + (X / 20) / 2;
    } else if (E->baseline > B / 20) {
      h = TwipsTrunc(h + std::min<double>(TwipsTrunc(static_cast<double>(E->baseline) - E->top) / 4,
                                           E->baseline - B / 20));
    }
    if (isPublisherBox) {
      // From the left margin to the page's right edge; the indents place the text.
      const std::int32_t left = TwipsTrunc(marginLeft);
      PublisherShape box;
      PublisherTextFrame frame;
      AddPublisherParagraphBox(left, top, pageWidth - left, h, box, frame, publisherRange);
    } else {
      const std::int32_t left = TwipsTrunc(b.W - marginLeft);
      const std::int32_t width = pageWidth - TwipsTrunc(b.W) - TwipsTrunc(marginLeft);
      if (isPptx) {
        BeginPptxTextBox(top, left, width, h);
      } else {
        AddPowerPointTextBox(left, top, width, h, powerPointShape, powerPointFrame, powerPointRange);
      }
    }
  }
  // Indents; Publisher takes them through its paragraph format.
  double publisherLeft = 0;
  std::int32_t publisherRight = 0;
  if (variantMode || isSlide) {
    // A frame or a slide's box: no indents.
  } else if (b.lines == 1) {
    const double L = F->left - marginLeft;
    const std::int32_t li = std::min(kBlockMaxTwips, TwipsTrunc(L * 20));
    if (isRtf) rtfBody << "\\li" << li << "\\sb" << sb << "\\sl-" << X << "\\slmult0";
    if (isDocx) {
      docxOut << "      <w:spacing w:before=\"" << sb << "\" w:after=\"0\" w:line=\"" << X
              << "\" w:lineRule=\"exact\" />\n      <w:ind w:left=\"" << li << "\" />\n";
    }
    if (isOdt) {
      InsertOOStyleProperties("fo:margin-left=\"" + BlockFixed2(std::min(L, 1584.0)) + "pt\" fo:margin-top=\"" +
                                  BlockFixed2(sb / 20.0) + "pt\" fo:line-height=\"" + BlockFixed2(X / 20.0) + "pt\"",
                              false);
      odtLeftIndent = L;
    }
    publisherLeft = L;
  } else {
    double L = b.W - marginLeft;
    std::int32_t h = isPublisher || options.GetLineFeeds() == 1 ? 8 : 3;
    if (options.GetAdjustParWidth() || (b.gV >= 0 && b.gV <= 10)) h = 3;
    const double free = pageWidth - marginRight - marginLeft - b.R;
    // The width from the block's left edge to the right margin, less the slack and the line width.
    // With `W` 100, the margin edge at 540, slack 3 * 20 and a line width of 6000, that is 2740
    // twips.
    std::int32_t ri = std::max(0, TwipsTrunc(-20 * b.W) - TwipsTrunc(-20 * (pageWidth - marginRight)) - h * a - b.rl);
    // Limits the indent to half of the free space, since `free` is in points and twenty twips make
    // one. With 68 points free, the 2740 above becomes 680.
    ri = std::max(0, std::min(ri, TwipsTrunc(free * 10)));
    if (rightAligned) {
      // Right-aligned text hangs on its right edge, so it takes the whole free space as indent,
      // and the left edge moves out to leave the lines room.
      ri = std::max(0, TwipsTrunc(free * 20));
      if (L >= 0) L = std::max(0.0, L - a);
    }
    if (options.GetNoRightIndent()) ri = 0;
    publisherLeft = L;
    publisherRight = ri;
    const std::int32_t li = std::min(kBlockMaxTwips, TwipsTrunc(L * 20));
    if (isRtf) rtfBody << "\\li" << li << "\\ri" << ri << "\\sb" << sb << "\\sl-" << X << "\\slmult0";
    if (isDocx) {
      docxOut << "      <w:spacing w:before=\"" << sb << "\" w:after=\"0\" w:line=\"" << X
              << "\" w:lineRule=\"exact\" />\n";
      if (firstIndent > 0) {
        docxOut << "      <w:ind w:left=\"" << li << "\" w:right=\"" << ri << "\" w:firstLine=\""
                << std::min(kBlockMaxTwips, TwipsTrunc(firstIndent * 20)) << "\" />\n";
      } else {
        docxOut << "      <w:ind w:left=\"" << li << "\" w:right=\"" << ri << "\" />\n";
      }
    }
    if (isOdt) {
      InsertOOStyleProperties("fo:margin-left=\"" + BlockFixed2(std::min(L, 1584.0)) + "pt\" fo:margin-right=\"" +
                                  BlockFixed2(std::max(0, ri - a) / 20.0) + "pt\" fo:margin-top=\"" +
                                  BlockFixed2(sb / 20.0) + "pt\" fo:line-height=\"" + BlockFixed2(X / 20.0) + "pt\"",
                              false);
      odtLeftIndent = L;
    }
  }
  if (isPublisher) {
    if (isPublisherStory) {
      PublisherTextRange story(publisherShapes.textRange);
      // Paragraphs count from one, so the block's own paragraph is the one after those already
      // finished, spacers included.
      publisherRange = story.Paragraphs(publisherShapes.paragraphCount + 1);
    }
    PublisherParagraphFormat format = publisherRange.ParagraphFormat();
    if (isPublisherStory) {
      format.SetSpaceBefore(sb / 20.0);
      format.SetSpaceAfter(0.0);
    }
    format.SetLineSpacingRule(4);
    format.SetLineSpacing(X / 20.0);
    format.SetLeftIndent(std::max(0, TwipsTrunc(publisherLeft)));
    format.SetRightIndent(publisherRight / 20);
    // Justified (6), large type set flush right (2), else left (0).
    format.SetProperty3(b.J2 && b.J1 ? 6 : b.J2 && a > 40 ? 2 : 0);
    format.SetFirstLineIndent(b.lines > 1 && firstIndent > 0 ? TwipsTrunc(firstIndent) : 0);
  }
  if (isPowerPoint) SetPowerPointLineSpacing(powerPointRange, TwipsTrunc(X / 20.0 + 0.3));
  if (b.lines > 1 && !isSlide && !isPublisher) {
    if (isOdt) {
      InsertOOStyleProperties("fo:text-indent=\"" + BlockFixed2(std::max(0.0, firstIndent)) + "pt\"", false);
    }
    if (firstIndent > 0 && isRtf) rtfBody << "\\fi" << TwipsTrunc(firstIndent * 20);
    // Frames skipped the indent step above, so their first-line indent is written here; other DOCX
    // blocks already have it.
    if (firstIndent > 0 && isDocx && variantMode)
      docxOut << "      <w:ind w:firstLine=\"" << std::min(kBlockMaxTwips, TwipsTrunc(firstIndent * 20)) << "\" />\n";
    if (isDocx) {
      docxOut << (align == Align::kJustify ? "      <w:jc w:val=\"both\" />\n"
                  : align == Align::kRight ? "      <w:jc w:val=\"right\" />\n"
                                           : "      <w:jc w:val=\"left\" />\n");
    }
  }
  if (isPptx) {
    pptxSlide << "        <a:p>\n";
    // DrawingML measures indents in EMU, 12,700 to the point.
    if (firstIndent > 0) {
      pptxSlide << "          <a:pPr indent=\"" << TwipsTrunc(firstIndent * 12700) << "\">\n";
    } else {
      pptxSlide << "          <a:pPr>\n";
    }
    // Line spacing is in hundredths of a point, five to the twip: 240 twips become 1200. The wider
    // type keeps the product from overflowing.
    pptxSlide << "            <a:lnSpc>\n              <a:spcPts val=\"" << static_cast<std::int64_t>(X) * 5
              << "\"/>\n            </a:lnSpc>\n";
    // The schema wants the tab list after the line spacing and inside the paragraph properties,
    // which is exactly this position.
    pptxTab = static_cast<std::int32_t>(pptxSlide.Size());
    pptxSlide << "          </a:pPr>\n";
  }
  if (variantMode) {
    if (isRtf) rtfBody << "\\sl-" << X << "\\slmult0";
    if (isDocx)
      docxOut << "      <w:spacing w:before=\"0\" w:after=\"0\" w:line=\"" << X << "\" w:lineRule=\"exact\" />\n";
  }
  if (isDocx) {
    docxOut << "    </w:pPr>\n";
    anchorPosition = docxOut.Size();
    docxParagraphMark = static_cast<std::int32_t>(docxOut.Size());
  }
  if (isRtf) {
    if (!rtfBody.EndsWith(" ")) rtfBody << " ";
    // Points at the blank that ends the control words, so tab stops inserted later stand among the
    // paragraph's codes and not in its text.
    rtfTab = static_cast<std::int32_t>(rtfBody.Size() - 1);
  }
  if (isOdt) rtfTab = 1;
  lastLineY = currentY;
  // Leaves the position at the block's last baseline, from which the next block works out its
  // spacers and space before.
  currentY = b.lines == 1 ? B : targetY;

  // ---- Lines ----
  const auto rtfLineNear = [&] { return rtfBody.ReadAt(7, -7).find("\\line") != std::string::npos; };
  // Puts the break inside the paragraph's closing tag, and does nothing when one is already there,
  // so that several rules can ask for the same break.
  const auto odtLineBreak = [&] {
    if (!odtOut.EndsWith("<text:line-break /></text:p>\n"))
      odtOut.ReplaceTail("</text:p>\n", "<text:line-break /></text:p>\n");
  };
  bool lineTab = false, indentedBreak = false, docxBreak = false, joinHyphen = false;
  bool indented = false, twoIndented = false;
  std::vector<std::int32_t> pptxTabs;
  std::map<std::int32_t, double> lastScaleOfLine;
  std::map<const Token*, double> scales;
  const Token* prev = nullptr;
  const Token* lastWritten = nullptr;
  // Relies on the block's lines having consecutive indexes.
  const std::int32_t lastLine = F->lineIndex + b.lines - 1;
  const double fRight = F->right;
  // Publisher and slides: an earlier token of the line got a tab; the previous token ended its
  // Publisher line; the block's paragraph end was written.
  bool lineTabMark = false;
  bool prevLineEnd = false;
  bool paragraphClosed = false;
  for (Token* t = F; t; t = t->next) {
    if (BlockIgnored(*t) || t->text.empty()) {
      if (t == E) break;
      continue;
    }
    const bool continuation = b.IsContinuation(t);
    // Where the text before this token ends, including a leader. Slides and Publisher measure from
    // the first token's end instead.
    const double pe = presentationOrPublisher ? fRight : prev ? std::max(prev->right, prev->leaderEnd) : fRight;
    const double x = variantMode ? t->left - b.W : t->left;
    const std::int32_t stopAt = TwipsTrunc((x - marginLeft) * 20);
    std::int32_t p = 0;
    const bool onFirstLine = t->lineIndex == F->lineIndex;
    // Publisher: a line break before the token, the tabs before its text, a line break after it.
    bool newLine = false;
    std::int32_t tabIndex = 0;
    bool lineEnd = false;
    if (!prev || t->lineIndex > prev->lineIndex) lineTabMark = false;
    bool tabSet = false;
    // Publisher fixes its tab stop at once. Slides only note the position, because whether the tab
    // is wanted depends on the scale, which is worked out further down.
    const auto officeTab = [&] {
      if (isPublisher) tabIndex = FindOrAddPublisherTab(publisherRange, x - marginLeft);
      if (isSlide) p = TwipsTrunc(x - marginLeft);
      tabSet = isPublisher || isSlide;
    };
    // Tabs in the first line; an indented new line.
    if (prev && onFirstLine && prev->lineIndex == F->lineIndex && (t->left - pe) * 20 > 1.5 * a) {
      if (isRtf || isOdt) InsertTab(rtfTab, stopAt, false);
      if (isDocx) InsertDocxTab(docxTab, *t, stopAt, false);
      officeTab();
      lineTab = true;
    } else if (prev && t->lineIndex > F->lineIndex && prev->lineIndex < t->lineIndex && !rightAligned &&
               !continuation && t->left - b.W > a / 2) {
      indentedBreak = true;
      lineTab = false;
      if (isRtf) {
        if (!rtfLineNear()) rtfBody << "\\line";
        InsertTab(rtfTab, stopAt, false);
      }
      if (isOdt) {
        odtLineBreak();
        InsertTab(rtfTab, stopAt, false);
      }
      if (isDocx) {
        docxOut << "          <w:r><w:br /></w:r>\n";
        // The break has just been written, so a pending one is dropped; otherwise the line would
        // get two.
        docxBreak = false;
        InsertDocxTab(docxTab, *t, stopAt, false);
      }
      if (isPublisher && !prevLineEnd) newLine = true;
      officeTab();
    }
    // The previous line was short.
    if (prev && t->lineIndex > prev->lineIndex && !continuation && !indentedBreak && options.GetLineFeeds() != 3 &&
        !ocrPage) {
      const bool loose = variantMode || presentationOrPublisher || options.GetLineFeeds() == 1;
      const std::int32_t f = loose ? 1 : 2, l1 = loose ? 250 : 50, l2 = loose ? 500 : 50;
      const std::int32_t n = std::max(1, b.lines);
      const double e = (pe - b.W) * 20;
      // One of four tests is enough. The plainest is the second: with a line width of 6000 twips,
      // a previous line ending 4500 from the left edge is below 4800 and so short.
      const bool shortLine = f * b.lw / n < b.rl - 0.97 * e || e < 0.8 * b.rl || (b.rl - b.lw) / n < l1 ||
                             b.lw / n < l2;
      if (shortLine) {
        if (!lineTab) docxBreak = true;
        if (isRtf && options.GetLineBreaks() && !rtfLineNear()) rtfBody << "\\line ";
        if (isOdt) odtLineBreak();
        if (presentationOrPublisher && !prevLineEnd) newLine = true;
      }
    }
    // A hyphen joined across the line end.
    if (isRtf && joinHyphen && rtfBody.EndsWith("-")) rtfBody.RemoveTail(1);
    // Indented line starts, before the baseline shift is written: a line break just written
    // before a slightly indented line start becomes a new paragraph opening with a tab.
    if (isRtf || isOdt) {
      const bool alignable = F->alignment == 0 || F->alignment == 1 || F->alignment == 4;
      // The threshold is 3.7 percent of the block's width: with edges at 100 and 400, a line start
      // beyond 111.1 counts as indented.
      if (t->columnIndex == 1 && t->left > b.W + 0.037 * TwipsTrunc(b.R - b.W)) {
        if (indented) {
          twoIndented = true;
        } else {
          if (alignable && t != F && isRtf) rtfBody.ReplaceTail("\\line ", "\\par\\sb0\t");
          twoIndented = false;
        }
        indented = true;
      } else {
        if (twoIndented && t->columnIndex == 1 && alignable && isRtf) rtfBody << " ";
        indented = twoIndented = false;
      }
    }
    // Baseline shift.
    std::int32_t s = TwipsTrunc((static_cast<double>(t->linePosition) - t->baseline) * 2);
    if (s < -2 && std::abs(s) > 0.2 * G) s = TwipsTrunc(-0.2 * G);
    if (continuation && prev) s = TwipsTrunc((static_cast<double>(prev->linePosition) - t->baseline) * 2);
    if (isRtf) {
      // A shift of one half point is treated as none, and writing zero also ends a shift left by
      // the token before.
      if (std::abs(s) <= 1) {
        rtfBody << "\\up0 ";
      } else {
        const std::int32_t clamped = std::clamp(s, -10, 10);
        if (clamped > 0) {
          rtfBody << "\\up" << clamped << " ";
        } else {
          rtfBody << "\\dn" << -clamped << " ";
        }
      }
    }
    // The token's scale; a lone last token may take the scale of the line above.
    const double width = static_cast<double>(t->right) - t->left;
    double c = scaleOf(*t, t->right);
    bool rescaled = false;
    {
      const auto above = lastScaleOfLine.find(lastLine - 1);
      const double q = above == lastScaleOfLine.end() ? -1 : above->second;
      const bool alone = (!t->previous || t->previous->lineIndex < t->lineIndex) &&
                         (!t->next || t->next->lineIndex > t->lineIndex);
      // Keeps a lone last token from looking different from the line above. It takes that scale if
      // the two are within one percent, or if the allowance permits the increase and the token
      // still ends 10 points before the right margin.
      if (t->lineIndex == lastLine && q > 0 && alone && b.lines > 1) {
        const double d = q - c;
        if (std::fabs(d) <= 1 ||
            (d <= b.k - 3 && c > 0 && t->left + width * q / c <= pageWidth - marginRight - 10)) {
          c = q;
          rescaled = true;
        }
      }
    }
    // Stored after the adjustment and overwritten along the line, so it holds the scale of the
    // line's last token.
    lastScaleOfLine[t->lineIndex] = c;
    const auto count = static_cast<std::int32_t>(t->text.size());
    if (isRtf) {
      double f = 0.39;
      if (count > 2 && t->fontIndex >= 2) {
        const FontDataPtr font = fonts.GetFont(static_cast<std::uint32_t>(t->fontIndex));
        if (font && font->name.find(u"Times") != std::u16string::npos) f = 0.44;
      }
      if (count == 1) f = 0;
      std::int32_t e = TwipsTrunc(ExpandTwipsFormula(*this, a, count, c, f, *t));
      const double g = page ? t->GetGapToNextToken(*page) : static_cast<double>(pageWidth) - t->right;
      // With clear space to the right, strongly tightened letter spacing is eased by one.
      if (g > 10 && e < -7) e += 1;
      rtfBody << "\\expndtw" << e;
      if (f > 0.43 && g > 5) f = 0.51;
      rtfBody << "\\charscalex"
              << CharScaleFormula(a, rescaled ? 71 : count, numericText(*t), options.GetScalingForFontExpandUpLimit(),
                                  c, width, f);
      // An RTF control word ends at a non-digit. Without the blank, text beginning with "12" after
      // a scale of 98 would be read as 9812.
      if (!rtfBody.EndsWith(" ")) rtfBody << " ";
    }
    if (isOdt) {
      const std::int32_t scale = CharScaleFormula(a, count, numericText(*t), options.GetScalingForFontExpandUpLimit(),
                                                  c, width, 0.39);
      if (scale != odtTextState.textScale || odtTextState.letterSpacing != 0) odtTextState.styleChanged = true;
      odtTextState.textScale = scale;
      odtTextState.letterSpacing = 0;
    }
    // The token and the blank after it.
    Token* next = t == E ? nullptr : t->next;
    bool blank = false;
    {
      const char16_t lastChar = t->text.back();
      // A blank follows unless the text already ends in one or in a hyphen. Within a line the gap
      // must exceed a tenth of the smaller height: 0.8 points between heights 10 and 8.
      if (lastChar != u' ' && lastChar != u'-') {
        blank = t == E || !t->next || t->next->lineIndex > t->lineIndex || t->next->text.empty() ||
                t->next->left > t->right + 0.1 * std::min(t->averageHeight, t->next->averageHeight);
      }
    }
    if (isRtf || isOdt) {
      WriteTokenRtf(*t, false, true, false);
      if (t->leaderEnd > t->right) InsertTab(rtfTab, TwipsTrunc((t->leaderEnd - marginLeft) * 20), true);
      if (blank) {
        if (isRtf) rtfBody << " ";
        if (isOdt && odtOut.EndsWith("</text:p>\n")) InsertOOCharText();
      }
    } else if (isDocx) {
      // Breaks asked for by the previous line end are held back until here, so none is left over
      // when no token follows.
      if (docxBreak) docxOut << "          <w:r><w:br /></w:r>\n";
      WriteTokenDocxBody(*t, s, blank && t != E ? 1 : 0, false, c);
      if (t->leaderEnd > t->right) InsertDocxTab(docxTab, *t, TwipsTrunc((t->leaderEnd - marginLeft) * 20), true);
    }
    // The line end.
    docxBreak = false;
    joinHyphen = false;
    const bool nextOnLaterLine = next && next->lineIndex > t->lineIndex;
    // Type above 20 points keeps its line ends, as does other text when the option asks for it.
    bool keep = a > 40 || (options.GetLFInEachParRow() && nextOnLaterLine);
    if (!isOdt && t->text.back() == u'-' && nextOnLaterLine) {
      if (presentationOrPublisher) keep = true;
      if (isDocx) docxBreak = true;
      if (isRtf) {
        const std::int32_t n = std::max(1, b.lines);
        // Here the hyphen stays and the line is broken after it. Otherwise `joinHyphen` tells the
        // next token to remove it, so the two halves of the word meet.
        if (options.GetKeepHyphens() || std::min(b.lw, b.rl - b.lw) / n < 100 || BlockLastWordKeepsHyphen(t->text))
          keep = true;
        if (!keep && !indentedBreak) joinHyphen = true;
      }
    }
    // Collects the reasons for keeping this line end; the break itself also needs a later line in
    // the block and the line break option.
    const bool considered = keep || b.widened || (b.hyperlinkLine >= 0 && t->lineIndex <= b.hyperlinkLine) ||
                            (t->right + a < b.R && options.GetLineFeeds() == 1);
    if (considered && nextOnLaterLine && options.GetLineBreaks()) {
      docxBreak = true;
      indentedBreak = false;
      if (isRtf) rtfBody << "\\line ";
      if (isOdt) odtLineBreak();
      if (presentationOrPublisher) lineEnd = true;
    }
    // Publisher and PowerPoint write the token after the line end; a line the previous token
    // ended needs no break before this one.
    const bool lastOfBlock = t == E || t->blockEnd;
    if (isPublisher) {
      if (prevLineEnd) newLine = false;
      // Once a tab has been written on this line, one more reaches the next stop, so the full
      // index would go too far.
      if (lineTabMark) tabIndex = std::min(tabIndex, 1);
      PutTokenTextPubPPT(document, *t, &publisherRange, nullptr, currentFont, newLine, tabIndex, blank, lineEnd,
                         lastOfBlock, c);
      if (lastOfBlock) paragraphClosed = true;
      prevLineEnd = lineEnd;
    }
    if (isPowerPoint) {
      if (prevLineEnd) newLine = false;
      // PowerPoint breaks at each change of line, whatever the rules above decided.
      if (prev && prev->lineIndex < t->lineIndex) newLine = true;
      if (SlideTabWanted(p, c, prev, t, scales)) {
        // Tab stops are counted from the box's edge, so the box's left position is taken off.
        tabIndex = FindOrAddPowerPointTab(powerPointFrame, p - powerPointShape.GetLeft());
        if (lineTabMark) tabIndex = std::min(tabIndex, 1);
      }
      PutTokenTextPubPPT(document, *t, nullptr, &powerPointRange, currentFont, newLine, tabIndex, blank, false,
                         lastOfBlock, c);
      powerPointFrame.SetFirstLevelIndent(b.lines > 1 && b.W < F->left ? static_cast<float>(F->left - b.W) : 0.0f);
    }
    // Set after the token is written, so it affects only the later tokens of the line.
    if (tabSet) lineTabMark = true;
    // PPTX writes the token after the line end.
    if (isPptx) {
      if (t->lineIndex != F->lineIndex && prev && t->lineIndex != prev->lineIndex) {
        pptxSlide << "          <a:br>\n            <a:rPr lang=\"en-CA\" sz=\""
                  << TwipsTrunc(t->averageHeight * 100)
                  << "\" smtClean=\"0\">\n              <a:solidFill>\n                <a:srgbClr val=\"000000\"/>\n"
                     "              </a:solidFill>\n              <a:latin typeface=\"Times New Roman\"/>\n"
                     "            </a:rPr>\n          </a:br>\n";
      }
      const bool tab = SlideTabWanted(p, c, prev, t, scales);
      // Measured from the block's left edge at 127 to the point, a hundredth of the factor used
      // for the indent above.
      if (tab) pptxTabs.push_back((p - TwipsTrunc(b.W)) * 127);
      WriteTokenPptx(*t, tab, c);
    }
    // Recorded for the next token, whose tab test needs to know how much this one shrank.
    scales[t] = c;
    prev = t;
    lastWritten = t;
    if (t == E || t->blockEnd) break;
  }

  // Block end.
  if (isDocx) docxOut << "   </w:p>\n";
  // The story's next paragraph follows the one just ended.
  if (isPublisherStory && paragraphClosed) ++publisherShapes.paragraphCount;
  if (isPptx) {
    // The stops are known only after the last line, hence the insertion back at the remembered
    // position.
    if (!pptxTabs.empty()) InsertPptxTabList(pptxTab, pptxTabs);
    pptxSlide << "        </a:p>\n        <a:p>\n          <a:pPr>\n            <a:lnSpc>\n              <a:spcPts val=\""
              << static_cast<std::int64_t>(X) * 5 << "\"/>\n            </a:lnSpc>\n          </a:pPr>\n";
    if (lastWritten) {
      pptxSlide << "          <a:endParaRPr lang=\"en-CA\" sz=\"" << TwipsTrunc(lastWritten->averageHeight * 100)
                << "\">\n              <a:solidFill>\n                <a:srgbClr val=\"000000\"/>\n"
                   "              </a:solidFill>\n          </a:endParaRPr>\n";
    }
    pptxSlide << "        </a:p>\n      </p:txBody>\n    </p:sp>\n";
  }
  if (isRtf) {
    // Removes a break left at the very end, which would otherwise show as an empty line below the
    // block.
    const std::string tail = rtfBody.ReadAt(7, -7);
    const std::size_t at = tail.rfind("\\line");
    if (at != std::string::npos) rtfBody.RemoveTail(tail.size() - at);
  }
  if (isOdt) {
    // Takes off a closing line break or, if there is none, a closing blank.
    if (!odtOut.ReplaceTail("<text:line-break /></text:p>\n", "</text:p>\n"))
      odtOut.ReplaceTail(" </text:p>\n", "</text:p>\n");
  }
  Token* result = lastWritten ? const_cast<Token*>(lastWritten) : E;
  // Null is returned only when nothing at all follows. Ignored tokens after the block still leave
  // a valid place for the walk to continue.
  if (result == E && b.listEnded && !E->next) return nullptr;
  return result;
}

}  // namespace Velmora::Tolk
