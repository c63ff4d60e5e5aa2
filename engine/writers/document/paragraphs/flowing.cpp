// The flowing paragraph writer: ordinary page text laid out line by line. Every text line
// becomes an output paragraph of its own with an exact line height and a space before that
// moves it down to where it stood on the page; gaps taller than a line become empty lines,
// horizontal offsets inside a line become tab stops inserted into the line's properties once
// the token that needs them is reached, and every token gets the character scale and spacing
// that make it as wide as on the page. A line in the footer zone that does not share the
// preceding line's baseline turns the rest of the page into positioned frames.
//
// Vertical positions are twips from the page's text top (`pageTopOffset`); font sizes are
// half points. Every conversion of a real value to an integer truncates toward zero.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/base/error.h"
#include "engine/base/numbertext.h"
#include "engine/base/options.h"
#include "engine/document/document.h"
#include "engine/document/page.h"
#include "engine/layout/token.h"
#include "engine/writers/document/paragraphs/twips.h"
#include "engine/writers/document/pdf2document.h"
#include "engine/writers/document/automation/presentationtext.h"

namespace Velmora::Tolk {

namespace {

// Frame positions and widths stop at 22 inches.
constexpr std::int32_t kFlowingMaxFrameTwips = 31680;
std::string FlowingFixed2(double value) { return FormatFixed(value, 2); }

// The part of a line above its baseline.
constexpr double kFlowingAscent = 19.0 / 23.0;

bool FlowingIgnored(const Token& token) { return token.isBlank || !token.isSelected; }

// The run of a flowing paragraph: paragraph text of the current group, in no table and no column
// section.
bool FlowingInRun(const Token& token, std::int32_t group) {
  return token.isParagraphLine && token.kind == Token::kText && token.columnParagraphIndex <= 0 &&
         token.gridTableIndex < 0 && token.blockIndex == group;
}

}  // namespace

Token* PDF2Document::WriteFlowingParagraph(Token* first, bool variantMode, std::int32_t publisher,
                                           std::int32_t presentation, bool docxOutput) {
  if (!first) return nullptr;
  // The output kind: ODT, else a presentation, else Publisher, else DOCX, else RTF.
  const bool isOdt = odt;
  const bool isPptx = !isOdt && presentation == 1;
  const bool isDocx = !isOdt && presentation == 0 && publisher == 0 && docxOutput;
  // Through automation: PowerPoint and Publisher layout 2 take a text box per token, Publisher
  // layout 3 a paragraph of the page's story per line.
  const bool isPowerPoint = !isOdt && presentation == 2;
  const bool isPublisherBoxes = !isOdt && presentation == 0 && publisher == 2;
  const bool isPublisherStory = !isOdt && presentation == 0 && publisher == 3;
  const bool isRtf = !isOdt && !isPptx && !isDocx && !isPowerPoint && presentation == 0 && publisher == 0;
  if (!isOdt && presentation == 0 && publisher == 1) {
    // Layout 1 writes every token by itself and never comes here.
    throw Error("Velmora::Tolk::PDF2Document::WriteFlowingParagraph", ERR_INCONSISTENCY, __LINE__, publisher);
  }
  const bool wordProcessor = isRtf || isDocx || isOdt;
  // Publisher layout 3: the story paragraph of the current line and its tab index.
  PublisherTextRange storyLine;
  std::int32_t publisherTab = 0;
  WriterBody& docxOut = GetDocxStream();
  WriterBody& odtOut = GetOdtStream();
  const Options& options = document->GetOptions();
  FontTracker& fonts = document->GetFontTracker();
  const auto charSize = [&fonts](const Token& t, std::size_t i) {
    if (i < t.charFonts.size() && t.charFonts[i] >= 2) {
      if (const FontDataPtr font = fonts.GetFont(static_cast<std::uint32_t>(t.charFonts[i]))) return font->size;
    }
    // A character without a font record counts with the token's own size.
    return t.averageHeight;
  };
  const std::int32_t group = currentParagraphGroup;

  // The paragraph pre-pass: whether all tokens share a size, and the paragraph's scale.
  if (first == firstTokenWritten) carriedDescent = 41.0;
  float paragraphScale = 100.0f;
  bool sameSize = true;
  {
    double widthSum = 0;
    double naturalSum = 0;
    const std::int32_t firstFont = first->charFonts.empty() ? 0 : first->charFonts[0];
    const double firstSize = charSize(*first, 0);
    for (Token* t = first; t && FlowingInRun(*t, group); t = t->next) {
      if (!t->charFonts.empty() && t->charFonts[0] != firstFont && std::abs(charSize(*t, 0) - firstSize) > 0.9)
        sameSize = false;
      if (t->right - t->left > 5) {
        widthSum += t->right - t->left;
        naturalSum += t->text.empty() ? 0.0 : GetTokenTextWidth(*t);
      }
    }
    if (naturalSum > 5) paragraphScale = static_cast<float>(widthSum * 100 / naturalSum);
  }

  std::int32_t lineStartY = -1;
  std::int32_t rtfTab = -1;
  std::int32_t docxTab = -1;
  bool docxLineOpen = false;
  Token* lineFirst = nullptr;
  Token* previousHandled = nullptr;
  Token* firstHandled = nullptr;
  bool sectionChecked = false;
  Token* last = nullptr;
  Token* v = first;
  for (; v && FlowingInRun(*v, group); last = v, v = v->next) {
    Token& V = *v;
    if (FlowingIgnored(V) || V.text.empty()) continue;

    // A token running past the page's right edge moves left, unless it would then overlap its
    // predecessor.
    if (V.right > static_cast<float>(pageWidth)) {
      const auto S = static_cast<float>(V.right - pageWidth - 0.1);
      if (!V.previous || V.left - S > V.previous->right) {
        V.left -= S;
        V.right -= S;
        V.textRight -= S;
        V.gapRight -= S;
        for (float& x : V.charX) x -= S;
      }
    }

    // Line metrics.
    const std::int32_t leftTw = TwipsTrunc((V.left - marginLeft) * 20);
    const std::int32_t topTw = std::max(1, TwipsTrunc((V.top - pageTopOffset) * 20));
    const std::int32_t absTopTw = std::max(1, TwipsTrunc(static_cast<double>(V.top) * 20));
    targetY = std::max(topTw, TwipsTrunc((V.baseline - pageTopOffset) * 20));
    const std::size_t count = V.text.size();
    double sizeSum = 0;
    double largest = 0;
    for (std::size_t i = 0; i < count; ++i) {
      const double size = 2 * charSize(V, i);
      sizeSum += size;
      largest = std::max(largest, size);
    }
    const std::int32_t A = TwipsTrunc(sizeSum / static_cast<double>(count) + 0.49);
    std::int32_t W = TwipsTrunc(std::max(largest, static_cast<double>(A - 1)) + 0.49);
    Token* next = V.next;
    const bool startsLine = !previousHandled || previousHandled->lineIndex < V.lineIndex;
    if (startsLine && next && next->lineIndex == V.lineIndex && !FlowingIgnored(*next))
      W = std::max(W, TwipsTrunc(2 * next->averageHeight));
    std::int32_t X = TwipsTrunc(W * 11.5);
    const std::int32_t H0 = X;
    std::int32_t s = TwipsTrunc((static_cast<double>(V.linePosition) - V.baseline) * 2);
    if (targetY - TwipsTrunc(X * kFlowingAscent + carriedDescent) - currentY > 4 && std::abs(s) > 2) {
      targetY = std::max(topTw, TwipsTrunc((V.linePosition - pageTopOffset) * 20));
      X = TwipsTrunc((std::abs(s) + W - 2) * 11.5);
    }

    // The character scale that makes the token as wide as on the page.
    const double width = static_cast<double>(V.right) - V.left;
    const double g = GetGapToVerticalLine(V, V, V.right);
    const double natural = GetTokenTextWidth(V);
    double c = 100;
    if (width > 5 && natural > 5) {
      c = width * 100 / natural;
      if (g >= 0 && g < 6) c -= 2;
    }
    if (options.GetKeepFontScaleOnPage() && sameSize) {
      const double p = paragraphScale;
      const double e = V.left + width * p / c;
      bool keep = true;
      if (p - c > 0) {
        if (next && next->lineIndex == V.lineIndex) {
          if (e > next->left - 5) {
            keep = false;
            const double d = static_cast<double>(next->left) - V.right;
            if (d < 5) c *= std::max(0.97, 1 - (5 - d) / std::max(width, 1.0));
          }
        } else if ((!next || next->lineIndex > V.lineIndex) && e > pageWidth - marginRight - 10) {
          // The line's last token would run into the right margin.
          keep = false;
        }
      }
      if ((g < 0 || g > 6) && keep) c = p;
    }

    // Each line of the page is a paragraph; in frame mode and in the variant modes every token
    // is one, since the line start is never set there.
    const bool newLine = lineStartY == -1 || X + lineStartY - 30 < targetY ||
                         (V.previous && V.lineIndex > first->lineIndex && V.previous->lineIndex < V.lineIndex);
    if (newLine) {
      X = std::max(X, W * 9);
      lineFirst = &V;
      if (options.GetNoColPars()) paragraphBounds.minLeft = V.left;
      if (isDocx && docxLineOpen) {
        docxOut << "   </w:p>\n";
        docxLineOpen = false;
      }
      bool frame = wordProcessor && frameMode;
      if (wordProcessor && !frame && pageHeight != 0 && V.baseline > pageHeight - options.GetFooterDistance()) {
        // In the footer zone the line keeps flowing only when it shares the baseline of the
        // line before it.
        frame = true;
        if (Token* before = V.previous) {
          const std::int32_t line = before->lineIndex;
          for (Token* t = before; t && t->isParagraphLine && t->kind == Token::kText && t->lineIndex >= line;
               t = t->previous) {
            if (A >= V.baseline - t->baseline) {
              frame = false;
              break;
            }
          }
        }
      }
      if (frame) {
        const std::int32_t x = std::min(TwipsTrunc(static_cast<double>(V.left) * 20), kFlowingMaxFrameTwips);
        const std::int32_t r = std::min(TwipsTrunc((paragraphBounds.maxRight + 20.0) * 20), kFlowingMaxFrameTwips);
        const std::int32_t y = std::min(absTopTw, kFlowingMaxFrameTwips);
        if (isRtf) {
          rtfBody << "\\par\\pard\\qj\\pvpg\\phpg\\posx" << x << "\\posy" << y << "\\absw" << (r - x) << " ";
          lastLineY = TwipsTrunc(absTopTw - (pageTopOffset + 3) * 20);
        } else if (isDocx) {
          docxTab = -1;
          docxOut << "   <w:p>\n    <w:pPr>\n     <w:framePr w:w=\"" << (r - x)
                  << "\" w:wrap=\"auto\" w:vAnchor=\"page\" w:hAnchor=\"page\" w:x=\"" << x << "\" w:y=\"" << y
                  << "\" />\n    </w:pPr>\n";
          docxLineOpen = true;
        } else {
          // The frame goes into the last paragraph, or into one of its own.
          const std::int32_t n = ++odtFrameCounter;
          if (!odtOut.ReplaceTail("</text:p>\n", "")) {
            WriteOdtParagraphStyle("fo:margin-top=\"0.00pt\" fo:line-height=\"10.00pt\"");
            odtOut << "<text:p text:style-name=\"P" << pageNumber << "_" << odtParagraphStyleCounter << "\">";
          }
          odtOut << "<draw:frame draw:style-name=\"fr1\" draw:name=\"Frame" << n
                 << "\" text:anchor-type=\"paragraph\" svg:x=\"" << FlowingFixed2(x / 20.0) << "pt\" svg:y=\""
                 << FlowingFixed2(std::min(topTw / 20.0, 1584.0)) << "pt\" svg:width=\"" << FlowingFixed2((r - x) / 20.0)
                 << "pt\" draw:z-index=\"" << n << "\"><draw:text-box fo:min-height=\"" << FlowingFixed2(A * 0.5)
                 << "pt\">";
          WriteOdtParagraphStyle("fo:text-align=\"justify\"");
          WriteOdtParagraph("");
        }
        carriedDescent = 0;
        frameMode = true;
      } else if (variantMode) {
        const std::int32_t x = std::min(TwipsTrunc(static_cast<double>(V.left) * 20), kFlowingMaxFrameTwips);
        const std::int32_t y = std::min(topTw, kFlowingMaxFrameTwips);
        carriedDescent = 0;
        if (isRtf) rtfBody << "\\par\\pard\\qj\\pvpg\\phpg\\posx" << x << "\\posy" << y << "\\absw0 ";
        if (isDocx) {
          docxOut << "   <w:p>\n    <w:pPr>\n";
          docxTab = static_cast<std::int32_t>(docxOut.Size());
          docxOut << "      <w:spacing w:before=\"0\" w:after=\"0\" w:line=\"" << X
                  << "\" w:lineRule=\"exact\" />\n     <w:framePr w:w=\""
                  << TwipsTrunc((static_cast<double>(V.right) - V.left + 5) * 20)
                  << "\" w:wrap=\"auto\" w:vAnchor=\"page\" w:hAnchor=\"page\" w:x=\"" << x << "\" w:y=\"" << y
                  << "\" />\n    </w:pPr>\n";
          docxLineOpen = true;
        }
      } else {
        // A normal line: its paragraph, the empty lines above it and its properties.
        if (&V != firstTokenWritten || topTw >= currentY || currentY >= 300) {
          if (isRtf) {
            if (!suppressNextPar) rtfBody << "\\par";
            suppressNextPar = false;
            rtfBody << "\\pard";
          }
          if (isOdt) {
            WriteOdtParagraphStyle("");
            WriteOdtParagraph("");
          }
          if (!isDocx) lastLineY = currentY;
          if (isDocx && &V == firstTokenWritten) {
            WriteDocxOpeningParagraph();
          }
        } else {
          currentY = 0;
          // An ODT line is a paragraph of its own that takes the line's properties, also at
          // the page's top.
          if (isOdt) {
            WriteOdtParagraphStyle("");
            WriteOdtParagraph("");
          }
        }
        if (!sectionChecked && isRtf) {
          sectionChecked = true;
          BeginSingleColumnSection(V);
        }
        if (lineStartY < 0) lineStartY = currentY;
        const double L = std::min(static_cast<double>(paragraphBounds.minLeft) - marginLeft, 1584.0);
        const std::int32_t li = TwipsTrunc(L * 20);
        if (X > 0 && (wordProcessor || isPublisherStory)) {
          while (targetY - TwipsTrunc(X * kFlowingAscent + carriedDescent) - lineStartY > X) {
            if (isPublisherStory) {
              PublisherTextRange story(publisherShapes.textRange);
              PublisherTextRange empty = story.Paragraphs(publisherShapes.paragraphCount + 1);
              WritePublisherEmptyParagraph(TwipsTrunc(L), 0, empty, X / 20.0);
              ++publisherShapes.paragraphCount;
            }
            if (isRtf) rtfBody << "\\li" << li << "\\sb0\\sl-" << X << "\\slmult0" << "\\par\\pard";
            if (isDocx) WriteDocxEmptyParagraph(li, X, false);
            if (isOdt) {
              InsertOOStyleProperties("fo:margin-left=\"" + FlowingFixed2(L) + "pt\" fo:margin-top=\"0.00pt\" " +
                                          "fo:line-height=\"" + FlowingFixed2(X / 20.0) + "pt\"",
                                      false);
              WriteOdtParagraphStyle("");
              WriteOdtParagraph("");
            }
            lastLineY = currentY;
            currentY += X;
            lineStartY = currentY;
          }
        }
        std::int32_t P = targetY - TwipsTrunc(X * kFlowingAscent + carriedDescent) - lineStartY;
        if (P < 0) {
          if (X > W * 9) {
            X = std::min(X, TwipsTrunc((targetY - lineStartY - carriedDescent) * 23 / 19));
            X = std::max(X, W * 9);
            P = targetY - TwipsTrunc(X * kFlowingAscent + carriedDescent) - currentY;
          }
          // A small overlap pushes the line down; a deep one keeps its place.
          if (P >= -299 && P <= -1) targetY -= P;
        }
        P = std::max(P, 0);
        savedDescent = carriedDescent;
        carriedDescent = X * 4.0 / 23.0;
        const std::int32_t F = std::max(0, TwipsTrunc((static_cast<double>(V.left) - paragraphBounds.minLeft) * 20));
        if (isRtf) {
          rtfBody << "\\li" << li << "\\sb" << P << "\\sl-" << X << "\\slmult0" << "\\fi" << F << " ";
        } else if (isDocx) {
          docxOut << "   <w:p>\n    <w:pPr>\n";
          docxTab = static_cast<std::int32_t>(docxOut.Size());
          docxOut << "      <w:spacing w:before=\"" << P << "\" w:after=\"0\" w:line=\"" << X
                  << "\" w:lineRule=\"exact\" />\n      <w:ind w:left=\"" << li << "\" w:firstLine=\"" << F
                  << "\"/>\n    </w:pPr>\n";
          docxParagraphMark = static_cast<std::int32_t>(docxOut.Size());
          docxLineOpen = true;
        } else if (isPublisherStory) {
          PublisherTextRange story(publisherShapes.textRange);
          storyLine = story.Paragraphs(publisherShapes.paragraphCount + 1);
          PublisherParagraphFormat format = storyLine.ParagraphFormat();
          format.SetSpaceBefore(P / 20.0);
          format.SetSpaceAfter(0.0);
          format.SetLineSpacingRule(4);
          format.SetLineSpacing(X / 20.0);
          format.SetLeftIndent(TwipsTrunc(L));
          format.SetRightIndent(0);
          format.SetFirstLineIndent(paragraphBounds.minLeft < V.left
                                        ? TwipsTrunc(static_cast<double>(V.left) - paragraphBounds.minLeft)
                                        : 0);
          format.TabStops().Handle().InvokeHelper(4, CallKind::kMethod, {});
          format.SetProperty3(0);
          publisherTab = 0;
        } else if (isOdt) {
          const double indent = std::max(static_cast<double>(V.left) - paragraphBounds.minLeft, 0.0);
          InsertOOStyleProperties("fo:margin-left=\"" + FlowingFixed2(L) + "pt\" fo:margin-top=\"" +
                                      FlowingFixed2(P / 20.0) + "pt\" fo:line-height=\"" + FlowingFixed2(X / 20.0) +
                                      "pt\" fo:text-indent=\"" + FlowingFixed2(indent) + "pt\"",
                                  false);
          odtLeftIndent = L;
        }
        rtfTab = static_cast<std::int32_t>(rtfBody.Size() - 1);
        lineStartY = targetY;
      }
    } else {
      // A further token of the current line: a tab stop at its left edge, or a blank when it
      // starts just after its predecessor in a later column.
      const std::int32_t pl = TwipsTrunc((static_cast<double>(paragraphBounds.minLeft) - marginLeft) * 20);
      if (pl < leftTw && (wordProcessor || isPublisherStory)) {
        Token* before = V.previous;
        if (V.columnIndex > 1 && before) {
          const double previousEnd = std::max(before->right, before->leaderEnd);
          const double gap = V.left - previousEnd;
          if (gap < 2 && V.lineIndex == before->lineIndex) {
            if (!isOdt && gap > 0 && gap > (static_cast<double>(V.baseline) - V.top) * 0.1) {
              if (isRtf) rtfBody << " ";
              if (isDocx) docxOut << "          <w:r><w:t xml:space=\"preserve\"> </w:t></w:r>\n";
            }
          } else if (isPublisherStory) {
            if (!storyLine.IsEmpty()) publisherTab = FindOrAddPublisherTab(storyLine, leftTw / 20);
          } else if (isDocx) {
            InsertDocxTab(docxTab, V, leftTw, V.followsLeader);
          } else {
            InsertTab(rtfTab, leftTw, V.followsLeader);
          }
        } else if (isPublisherStory) {
          if (!storyLine.IsEmpty()) publisherTab = FindOrAddPublisherTab(storyLine, leftTw / 20);
        } else if (isDocx) {
          InsertDocxTab(docxTab, V, leftTw, V.followsLeader);
        } else {
          InsertTab(rtfTab, leftTw, false);
        }
      }
    }

    // After every token: the line bookkeeping, the baseline shift, scale and spacing, the text.
    if (!firstHandled) firstHandled = &V;
    if (&V == firstHandled || (V.lineIndex > firstHandled->lineIndex && &V == lineFirst)) {
      lastLineY = currentY;
      currentY = std::max(currentY, targetY);
    }
    if (s < -2 && std::abs(s) > 0.2 * W) s = TwipsTrunc(W * -0.2);
    if (!isRtf) {
      if (isOdt) {
        const bool numericOdt = ClassifyNumericText(V.text, false, 0, options.GetEuropNumbers()) == 1;
        const std::int32_t scale = CharScaleFormula(A, static_cast<std::int32_t>(count), numericOdt,
                                                    options.GetScalingForFontExpandUpLimit(), c, width, 0.39);
        if (scale != odtTextState.textScale || odtTextState.letterSpacing != 0) odtTextState.styleChanged = true;
        odtTextState.textScale = scale;
        odtTextState.letterSpacing = 0;
        WriteTokenRtf(V, false, true, false);
        if (V.right < V.leaderEnd) InsertTab(rtfTab, TwipsTrunc((V.leaderEnd - marginLeft) * 20), true);
        if (frameMode) odtOut.ReplaceTail("</text:p>\n", "</text:p>\n</draw:text-box></draw:frame></text:p>\n");
      } else if (isDocx) {
        WriteTokenDocxBody(V, s, 0, false, c);
        if (V.right < V.leaderEnd)
          InsertDocxTab(docxTab, V, TwipsTrunc((V.leaderEnd - marginLeft) * 20), true);
      } else if (isPowerPoint || isPublisherBoxes) {
        FlowingWriteOfficeBox(V, c);
      } else if (isPublisherStory) {
        // The line's paragraph ends after its last written token: tokens left out (a positioned
        // word at the line's end) would otherwise keep the paragraph open into the next line.
        Token* after = V.next;
        while (after && FlowingInRun(*after, group) && (FlowingIgnored(*after) || after->text.empty()))
          after = after->next;
        const bool endsLine = !after || !FlowingInRun(*after, group) || after->lineIndex > V.lineIndex;
        if (!storyLine.IsEmpty()) {
          PutTokenTextPubPPT(document, V, &storyLine, nullptr, currentFont, false, publisherTab >= 1 ? 1 : 0,
                             !endsLine, endsLine, endsLine, c);
        }
        publisherTab = 0;
        if (endsLine) ++publisherShapes.paragraphCount;
      } else {
        FlowingWritePptxBox(V, X, c);
      }
      previousHandled = &V;
      continue;
    }
    if (std::abs(s) < 2 || std::abs(s) > 9) {
      rtfBody << "\\up0 ";
    } else {
      const std::int32_t k = (X < H0 ? 1 : 0) + (X < TwipsTrunc(W * 10.5) ? 1 : 0);
      if (s > 0) {
        s -= k;
        rtfBody << "\\up" << std::abs(s) << " ";
      } else {
        s += k;
        rtfBody << "\\dn" << std::abs(s) << " ";
      }
    }
    const auto length = static_cast<std::int32_t>(count);
    const bool numeric = ClassifyNumericText(V.text, false, 0, options.GetEuropNumbers()) == 1;
    double f = 0.39;
    if (count > 2 && V.fontIndex >= 2) {
      const FontDataPtr font = fonts.GetFont(static_cast<std::uint32_t>(V.fontIndex));
      if (font && font->name.find(u"Times") != std::u16string::npos) f = 0.44;
    }
    if (count == 1) f = 0;
    const std::int32_t e = TwipsTrunc(ExpandTwipsFormula(*this, A, length, c, f, V));
    const double g2 = page ? V.GetGapToNextToken(*page) : static_cast<double>(pageWidth) - V.right;
    rtfBody << "\\expndtw" << ((g2 > 10 && e < -7) ? e + 1 : e);
    if (f > 0.43 && g2 > 10) f = 0.51;
    rtfBody << "\\charscalex"
            << CharScaleFormula(A, length, numeric, options.GetScalingForFontExpandUpLimit(), c, width, f);
    if (!rtfBody.EndsWith(" ")) rtfBody << " ";
    WriteTokenRtf(V, false, true, false);
    if (V.right < V.leaderEnd) InsertTab(rtfTab, TwipsTrunc((V.leaderEnd - marginLeft) * 20), true);
    previousHandled = &V;
  }
  if (isDocx && docxLineOpen) docxOut << "   </w:p>\n";
  return v ? last : nullptr;
}

void PDF2Document::FlowingBoxGeometry(Token& V, std::int32_t& Lx, std::int32_t& Ty, std::int32_t& wd,
                                      std::int32_t& h) {
  // Each token gets its own box at its place, as tall as its line (limited by the next line's
  // overlapping tokens) and a little wider than its text.
  Lx = static_cast<std::int32_t>(V.left);
  Ty = static_cast<std::int32_t>(V.top);
  h = static_cast<std::int32_t>(std::abs(static_cast<double>(V.baseline) - V.top) * 1.5);
  Token* other = V.next;
  while (other && other->lineIndex == V.lineIndex) other = other->next;
  std::int32_t t = 0;
  bool found = false;
  for (; other; other = other->next) {
    if (other->lineIndex != V.lineIndex + 1) continue;
    const bool overlaps = (other->left >= V.left && other->left <= V.right) ||
                          (other->right >= V.left && other->right <= V.right) ||
                          (V.left >= other->left && V.left <= other->right) ||
                          (V.right >= other->left && V.right <= other->right);
    if (!overlaps) continue;
    const auto top = static_cast<std::int32_t>(other->top);
    if (!found || top < t) t = top;
    found = true;
  }
  if (found && t >= 1)
    h = std::min(h, static_cast<std::int32_t>(std::abs(std::max<double>(t, V.baseline) - V.top)));
  const std::int32_t width = static_cast<std::int32_t>(V.right - V.left);
  wd = width + (V.averageHeight >= 20 ? h / 2 : h);
}

void PDF2Document::FlowingWritePptxBox(Token& V, std::int32_t X, double c) {
  std::int32_t Lx = 0, Ty = 0, wd = 0, h = 0;
  FlowingBoxGeometry(V, Lx, Ty, wd, h);
  BeginPptxTextBox(Ty, Lx, wd, h);
  const std::string opening = "        <a:p>\n          <a:pPr>\n            <a:lnSpc>\n              <a:spcPts val=\"" +
                              std::to_string(static_cast<std::int64_t>(X) * 5) +
                              "\"/>\n            </a:lnSpc>\n          </a:pPr>\n";
  pptxSlide << opening;
  WriteTokenPptx(V, false, c);
  pptxSlide << "        </a:p>\n" << opening << "        </a:p>\n      </p:txBody>\n    </p:sp>\n";
}

}  // namespace Velmora::Tolk
