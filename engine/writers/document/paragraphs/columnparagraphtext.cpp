// The text of a column paragraph: its tokens one after another, joined by blanks wherever the
// word processor may reflow them. A wide gap on the first line becomes a tab stop at the next
// token (inserted into the paragraph's properties afterwards); an indented later line starts
// with a line break and a tab; short lines, large type and strongly scaled tokens end their
// line with a forced break when option LineBreaks asks for it. Every token gets the character
// scale that makes it as wide as on the page and, in RTF, its baseline shift. Publisher and
// PowerPoint take the same joins as tab stops of the paragraph (or text frame), line breaks and
// blanks passed with each token's text.
#include <algorithm>
#include <cmath>
#include <string>

#include "engine/base/numbertext.h"
#include "engine/base/options.h"
#include "engine/document/document.h"
#include "engine/document/page.h"
#include "engine/layout/token.h"
#include "engine/writers/document/automation/presentationtext.h"
#include "engine/writers/document/paragraphs/twips.h"
#include "engine/writers/document/pdf2document.h"

namespace Velmora::Tolk {

namespace {

constexpr std::int32_t kTextRecordedLines = 300;
bool TextIgnored(const Token& token) { return token.isBlank || !token.isSelected || token.kind != Token::kText; }

bool TextEndsWord(const std::u16string& text) {
  return text.empty() || (text.back() != u' ' && text.back() != u'-');
}

// Whether the last `count` characters of the body hold `what`.
bool TextTailHolds(WriterBody& body, std::size_t count, std::string_view what) {
  const std::int64_t size = body.Size();
  const std::int64_t from = std::max<std::int64_t>(0, size - static_cast<std::int64_t>(count));
  return body.ReadAt(static_cast<std::size_t>(size - from), from).find(what) != std::string::npos;
}

}  // namespace

Token* PDF2Document::WriteColumnParagraphText(ColumnText& p) {
  const Options& options = document->GetOptions();
  FontTracker& fonts = document->GetFontTracker();
  WriterBody& odtOut = GetOdtStream();
  const bool lineBreaks = options.GetLineBreaks();
  const std::int32_t A = p.A;
  const std::int32_t upLimit = options.GetScalingForFontExpandUpLimit();
  const auto numeric = [&options](const std::u16string& text) {
    return ClassifyNumericText(text, false, 0, options.GetEuropNumbers()) == 1;
  };
  const auto recordedBottom = [&p](std::int32_t line) {
    if (!p.lineBottoms || line < 0 || line >= kTextRecordedLines) return -1;
    return (*p.lineBottoms)[static_cast<std::size_t>(line)];
  };
  const std::int32_t firstLine = p.first->lineIndex;
  const bool isPublisher = p.publisher != 0;
  // Slides: PPTX and PowerPoint.
  const bool presentation = p.isPptx || p.isPowerPoint;
  // The next token of the paragraph that carries text, or null.
  const auto nextInParagraph = [&p](const Token& v) -> Token* {
    if (&v == p.last) return nullptr;
    for (Token* n = v.next; n && n != p.end; n = n->next) {
      if (!TextIgnored(*n)) return n;
      if (n == p.last) break;
    }
    return nullptr;
  };
  const auto odtLineBreak = [&] {
    if (!odtOut.EndsWith("<text:line-break /></text:p>\n")) AppendToOdtParagraph("<text:line-break />");
  };
  const auto rtfLineBreak = [&](const char* text) {
    if (!TextTailHolds(rtfBody, 7, "\\line")) rtfBody << text;
  };

  bool breakPending = false;
  bool indented = false;
  bool secondIndent = false;
  bool spaceAfterInserted = false;
  bool docxBreakBeforeNext = false;
  // Where the current line's text begins in the RTF stream. Tab stops and spacing inserted into
  // the paragraph's properties lie before it and move it on; a stale position would put a later
  // line break inside an earlier token's text.
  std::int32_t lineStart = -1;
  std::int32_t highestLine = firstLine;
  std::int32_t previousShift = 0;
  std::vector<std::int32_t> pptxTabList;
  Token* previous = nullptr;
  Token* lastWritten = nullptr;
  bool sectionEnded = false;
  bool stopAfter = false;
  // Publisher and slides: an earlier token of the current line got a tab; the previous token
  // ended its Publisher line; the paragraph's end was written.
  bool lineTab = false;
  bool previousLineEnd = false;
  bool paragraphClosed = false;
  Token* stop = nullptr;
  Token* v = p.first;
  for (; v; v = v->next) {
    if (v != p.first) {
      // The scan's end bounds the loop too (a Word-grid table after the paragraph).
      if (v == p.end || !(v->isParagraphLine || v->columnParagraphIndex > 0) || v->kind != Token::kText || v->columnParagraphMark == 1 ||
          v->columnParagraphMark == 2 || v->columnParagraphMark == 6 || (v->previous && v->previous->paragraphBreak) ||
          (v->columnParagraphIndex == 0 && v->blockIndex != p.group)) {
        stop = v;
        break;
      }
    }
    Token& V = *v;
    lastWritten = v;
    if (TextIgnored(V)) {
      if (V.columnParagraphMark >= 3) {
        sectionEnded = true;
        v = v->next;
        break;
      }
      continue;
    }
    Token* next = nextInParagraph(V);
    const bool newLine = previous && V.lineIndex > previous->lineIndex;

    // 1. Per-token state.
    std::int32_t pendingTab = 0;
    std::int32_t pptxTab = 0;
    bool blank = false;
    bool docxBreak = std::exchange(docxBreakBeforeNext, false);
    // Publisher: the tabs before the token's text, a line break before and after it.
    std::int32_t tabIndex = 0;
    bool tabSet = false;
    bool breakBefore = false;
    bool lineEnd = false;
    if (&V == p.first || newLine) lineTab = false;
    if (p.publisher == 3 && &V == p.first)
      p.publisherRange.ParagraphFormat().TabStops().Handle().InvokeHelper(4, CallKind::kMethod, {});
    const auto publisherTab = [&](std::int32_t position) {
      tabIndex = FindOrAddPublisherTab(p.publisherRange, position);
      tabSet = true;
    };
    const auto slideTab = [&](std::int32_t position) {
      pptxTab = position;
      tabSet = true;
    };

    // 2. The column's reference and the tab base.
    double x0 = marginLeft;
    if (p.variantMode) {
      if (!presentation) x0 = p.smallestLeft;
    } else if (p.section && V.paragraphColumn > 1 && !presentation) {
      const auto& columns = p.section->columns;
      if (static_cast<std::size_t>(V.paragraphColumn) <= columns.size())
        x0 = columns[static_cast<std::size_t>(V.paragraphColumn - 1)].left / 20.0 - 1;
    }
    std::int32_t t = TwipsTrunc((V.left - x0) * 20);

    // 3. The previous token's end and the distance to the right limit.
    double pe = 0;
    if (previous) pe = presentation || isPublisher ? previous->right : std::max(previous->right, previous->leaderEnd);
    const double r = p.R0 - 20.0 * V.right;
    std::int32_t n = r < 3 * A ? 1 : (r < 5 * A ? 2 : 0);
    if (V.paragraphBreak) stopAfter = true;
    if (previous && V.lineIndex > highestLine) {
      highestLine = V.lineIndex;
      lineStart = static_cast<std::int32_t>(rtfBody.Size());
    }

    // 4. Gaps on the first line.
    if (previous && V.lineIndex == firstLine && previous->lineIndex == firstLine) {
      const double g = V.left - pe;
      const bool tab = g > std::max(A / 2, 7) ||
                       (p.lines == 1 && g > std::max(static_cast<double>(A / 4), (pe - previous->left) / 3));
      const bool numbers = g > std::max(A / 4, 4) && !V.text.empty() && !previous->text.empty() &&
                           (numeric(V.text) || V.text[0] == u'$') &&
                           (numeric(previous->text) || previous->text[0] == u'$');
      if (tab && n != 0) {
        const std::int32_t o = n == 2 ? -20 : -50;
        if (isPublisher) publisherTab((t - 50) / 20);
        if (presentation) slideTab((t + o) / 20);
        if (p.isRtf || p.isOdt) InsertTab(p.rtfTab, t + o, V.followsLeader, &lineStart);
        if (p.isDocx) pendingTab = t + o;
        if (p.isRtf || p.isOdt) n = 0;
      } else if (tab) {
        if (isPublisher) publisherTab((t - 5) / 20);
        if (presentation) slideTab((t - 5) / 20);
        if (p.isOdt) odtOut.ReplaceTail(" </text:p>\n", "</text:p>\n");
        if (p.isRtf && TextEndsWord(previous->text)) rtfBody.ReplaceTail(" ", "");
        if (p.isRtf || p.isOdt) InsertTab(p.rtfTab, t - 5, V.followsLeader, &lineStart);
        if (p.isDocx) pendingTab = t - 5;
      } else if (numbers) {
        const std::int32_t at = n == 0 ? t - 5 : t - 20;
        if (isPublisher) publisherTab(at / 20);
        if (presentation) slideTab(at / 20);
        if (p.isRtf || p.isOdt) InsertTab(p.rtfTab, at, V.followsLeader, &lineStart);
        if (p.isDocx) pendingTab = at;
      } else if (g > std::max(A / 4, 4)) {
        if (presentation) slideTab((t - 5) / 20);
        if (p.isRtf) rtfBody << (rtfBody.EndsWith(" ") ? " " : "  ");
        if (p.isDocx) blank = true;
      } else if (g > std::max(A / 6, 4)) {
        if (p.isRtf && !rtfBody.EndsWith(" ")) rtfBody << " ";
        if (p.isDocx) blank = true;
      } else if (g <= A / 20.0) {
        if (p.isRtf) rtfBody.ReplaceTail(" ", "");
      }
    }

    // 5. Line starts after the first line, and wide gaps on later lines.
    if (previous && V.lineIndex > firstLine) {
      if (previous->lineIndex < V.lineIndex) {
        if (2 * A < (V.left - p.smallestLeft) * 20) {
          breakPending = true;
          if (isPublisher) {
            breakBefore = true;
            publisherTab(t / 20);
          }
          if (presentation) slideTab(t / 20);
          if (p.isRtf) rtfLineBreak("\\line");
          if (p.isOdt) odtLineBreak();
          if (p.isRtf || p.isOdt) InsertTab(p.rtfTab, t, false, &lineStart);
          if (p.isDocx) {
            docxBreak = true;
            pendingTab = t;
          }
        } else if (breakPending && lineBreaks) {
          if (isPublisher) breakBefore = true;
          if (p.isOdt) odtLineBreak();
          if (p.isRtf) rtfLineBreak("\\line");
          if (p.isDocx) docxBreak = true;
        } else if (V.right < V.leaderEnd) {
          if (p.isDocx) docxBreak = true;
          if (p.isRtf) rtfLineBreak("\\line");
        }
      } else if (previous->lineIndex == V.lineIndex && V.left - pe > 0.5 * A) {
        t -= A / 2;
        if (isPublisher) publisherTab(t / 20);
        if (presentation) slideTab(t / 20);
        if (p.isRtf) {
          if (lineBreaks) InsertLineBreak(lineStart);
          InsertTab(p.rtfTab, t, V.followsLeader, &lineStart);
        }
        if (p.isDocx) pendingTab = t;
      }
    }

    // 6. A short previous line ends with a break.
    if (newLine) {
      const std::int32_t W = p.width;
      const double L = (previous->right - p.smallestLeft) * 20;
      const std::int32_t lastWidth =
          std::max(1, TwipsTrunc((static_cast<double>(p.last->right) - p.last->left) * 20));
      const std::int32_t tokens = std::max(1, p.tokens);
      const std::int32_t q = lastWidth / tokens;
      const bool shortLine = q < W - L + 30 || L < 0.8 * W || q < 250 || (W - lastWidth) / tokens < 100;
      if (shortLine && !breakPending && lineBreaks) {
        if (isPublisher) breakBefore = true;
        if (p.isOdt) odtLineBreak();
        if (p.isRtf) rtfLineBreak("\\line ");
        if (p.isDocx) docxBreak = true;
      }
    }

    // 7. The RTF baseline shift.
    const std::int32_t s = TwipsTrunc((V.linePosition - static_cast<double>(V.baseline)) * 2);
    if (p.isRtf) {
      const auto minimum = static_cast<std::int32_t>(std::trunc(options.GetMinVertShift()));
      if (std::abs(s) < minimum || std::abs(s) >= 5) {
        rtfBody << "\\up0 ";
      } else if (!(V.lineIndex >= 0 && V.lineIndex < kTextRecordedLines && recordedBottom(V.lineIndex) != -1)) {
        if (s > 0) {
          rtfBody << "\\up" << std::abs(s) << " ";
        } else {
          rtfBody << "\\dn" << std::abs(s) << " ";
          if (s < -3 && !spaceAfterInserted && std::abs(previousShift - s) > 3) {
            const std::int32_t holder = p.rtfTab;
            InsertSpaceAfter(p.rtfTab, -10 * s);
            if (lineStart > holder) lineStart += p.rtfTab - holder;
            spaceAfterInserted = true;
          }
        }
      }
    }
    previousShift = s;

    // 8. RTF indented line starts.
    if (p.isRtf && !p.variantMode) {
      const bool classOk = V.alignment == 0 || V.alignment == 1 || V.alignment == 4;
      const double reach = TwipsTrunc(static_cast<double>(paragraphBounds.maxRight) - p.smallestLeft);
      if (V.columnIndex == 1 && V.left > p.smallestLeft + 0.037 * reach) {
        if (indented) {
          secondIndent = true;
        } else {
          if (classOk && &V != p.first) rtfBody.ReplaceTail("\\line ", "\\par\\sb0\t");
          indented = true;
        }
      } else {
        if (secondIndent && V.columnIndex == 1 && classOk) rtfBody << " ";
        indented = secondIndent = false;
      }
    }

    // 9. The character scale.
    const double width = static_cast<double>(V.right) - V.left;
    const double natural = GetTokenTextWidth(V);
    double cl = natural > V.averageHeight * 0.5 ? width * 100 / natural : 100;
    if (n != 0) {
      if (A > p.R0 - 20.0 * V.right) {
        cl = cl > 102 ? std::max(0.9 * cl, 100.0) : 0.96 * cl;
      } else {
        cl = 0.98 * cl;
      }
    }
    const auto length = static_cast<std::int32_t>(V.text.size());
    if ((p.isRtf || p.isDocx) && A > 2 && next && next->lineIndex == firstLine && TextEndsWord(V.text) && length > 0) {
      const double d = static_cast<double>(next->left) - V.right;
      if (d >= A / 20.0 && d <= A / 6.0) cl = cl * length / ((1 - d / (A / 6.0)) * 0.75 + length);
    }
    if (p.isOdt) {
      cl *= 0.99;
      const std::int32_t scale = CharScaleFormula(A, length, numeric(V.text), upLimit, cl, width, 0.39);
      if (scale != odtTextState.textScale || odtTextState.letterSpacing != 0) odtTextState.styleChanged = true;
      odtTextState.letterSpacing = 0;
      odtTextState.textScale = scale;
    }
    if (p.isRtf) {
      double f = 0.39;
      if (length > 2 && V.fontIndex >= 2 && !V.charFonts.empty()) {
        const FontDataPtr font = fonts.GetFont(static_cast<std::uint32_t>(V.charFonts[0]));
        if (font && font->name.find(u"Times") != std::u16string::npos) f = 0.44;
      }
      if (length == 1) f = 0;
      const std::int32_t e = TwipsTrunc(ExpandTwipsFormula(*this, A, length, cl, f, V));
      const double g2 = page ? V.GetGapToNextToken(*page) : static_cast<double>(pageWidth) - V.right;
      rtfBody << "\\expndtw" << ((g2 > 10 && e < -7) ? e + 1 : e);
      if (f > 0.43 && g2 > 10) f = 0.51;
      rtfBody << "\\charscalex" << CharScaleFormula(A, length, numeric(V.text), upLimit, cl, width, f);
    }
    if (cl > 125) breakPending = true;

    // 10. The text and the word's end.
    if (p.isRtf && !rtfBody.EndsWith(" ")) rtfBody << " ";
    if (p.isRtf || p.isOdt) {
      WriteTokenRtf(V, false, true, false);
      if (V.right < V.leaderEnd) InsertTab(p.rtfTab, TwipsTrunc((V.leaderEnd - x0) * 20), true, &lineStart);
    }
    if (TextEndsWord(V.text) && !V.text.empty()) {
      if (p.isRtf && !rtfBody.EndsWith(" ")) rtfBody << " ";
      if (p.isOdt && !odtOut.EndsWith(" </text:p>\n")) InsertOOCharText();
      if (presentation || isPublisher) blank = true;
    }
    if (p.isDocx && next) {
      blank = !(next->lineIndex == firstLine && next->left - V.right <= A / 20.0);
    }

    // 11. Large type breaks its lines.
    if (A > 40) breakPending = true;

    // 12. The DOCX run, after its line break and tab.
    if (p.isDocx) {
      // A line break is a run of its own: a bare break is no paragraph content.
      if (docxBreak) GetDocxStream() << "          <w:r>\n            <w:br />\n          </w:r>\n";
      if (pendingTab != 0) InsertDocxTab(p.docxTab, V, pendingTab, V.followsLeader);
      WriteTokenDocxBody(V, s, blank ? 1 : 0, std::exchange(docxColumnBreakPending, false), cl);
      if (V.right < V.leaderEnd) InsertDocxTab(p.docxTab, V, TwipsTrunc((V.leaderEnd - x0) * 20), true);
    }

    // 13. A hyphenated line end; a lowered line closes the paragraph.
    const bool nextOnLaterLine = next && next->lineIndex > V.lineIndex;
    if (!V.text.empty() && V.text.back() == u'-' && nextOnLaterLine) breakPending = true;
    if (spaceAfterInserted && nextOnLaterLine) stopAfter = true;

    // 14. A pending break ends this line.
    if (previousLineEnd) breakBefore = false;
    if (breakPending && nextOnLaterLine && lineBreaks) {
      breakPending = false;
      if (isPublisher) lineEnd = true;
      if (p.isOdt) AppendToOdtParagraph("<text:line-break />");
      if (p.isRtf) rtfBody << "\\line ";
      if (p.isDocx) docxBreakBeforeNext = true;
    }

    // 15. Publisher: the token's text with its tabs and breaks; the paragraph's last token ends
    // the paragraph.
    if (isPublisher && !V.text.empty()) {
      if (lineTab) tabIndex = std::min(tabIndex, 1);
      PutTokenTextPubPPT(document, V, &p.publisherRange, nullptr, currentFont, breakBefore, tabIndex, blank, lineEnd,
                         !next, cl);
      if (!next) paragraphClosed = true;
    }
    previousLineEnd = lineEnd;

    // 16. PowerPoint: the tab stop at the recorded position (from the box's left), then the text.
    if (p.isPowerPoint && !V.text.empty()) {
      const bool slideLine = previous && V.lineIndex > previous->lineIndex;
      if (pptxTab > 0 && (cl > 100 || slideLine || pptxTab > 5)) {
        tabIndex = FindOrAddPowerPointTab(p.powerPointFrame, pptxTab - p.powerPointShape.GetLeft());
        if (lineTab) tabIndex = std::min(tabIndex, 1);
      }
      PutTokenTextPubPPT(document, V, nullptr, &p.powerPointRange, currentFont, slideLine, tabIndex, blank, false,
                         !next, cl);
      if (&V == p.first) {
        p.powerPointFrame.SetFirstLevelIndent(
            p.lines > 1 && p.smallestLeft < V.left ? static_cast<float>(V.left - p.smallestLeft) : 0.0f);
      }
    }

    // 17. A tab set for the token marks its line.
    if (tabSet) lineTab = true;

    // 16. PPTX: line breaks, the tab list and the run.
    if (p.isPptx) {
      bool leadingTab = false;
      if (pptxTab > 0 && (cl > 100 || newLine || pptxTab > 5)) {
        pptxTabList.push_back((pptxTab - p.boxLeft) * 127);
        leadingTab = true;
      }
      if (V.lineIndex > firstLine && previous && previous->lineIndex != V.lineIndex) {
        pptxSlide << "          <a:br>\n            <a:rPr lang=\"en-CA\" sz=\"" << TwipsTrunc(V.averageHeight * 100)
                  << "\" smtClean=\"0\">\n              <a:solidFill>\n                <a:srgbClr val=\"000000\"/>\n"
                     "              </a:solidFill>\n              <a:latin typeface=\"Times New Roman\"/>\n"
                     "            </a:rPr>\n          </a:br>\n";
      }
      WriteTokenPptx(V, leadingTab, cl);
      // The runs carry no blank of their own: words of a line would run together.
      if (blank && next && next->lineIndex == V.lineIndex)
        pptxSlide << "          <a:r>\n            <a:t> </a:t>\n          </a:r>\n";
    }

    previous = v;
    if (V.columnParagraphMark >= 3) {
      sectionEnded = true;
      v = v->next;
      break;
    }
    if (stopAfter) {
      v = v->next;
      break;
    }
  }
  if (!stop) stop = v;

  // The paragraph's end.
  const Token* lastOut = previous;
  if (p.isDocx) {
    GetDocxStream() << "   </w:p>\n";
    if (lastOut && lastOut->columnParagraphIndex > 0 && lastOut->columnParagraphMark > 2 && p.section)
      WriteDocxSectionProperties(lastOut->columnParagraphIndex - 1, true, ColumnWidths(lastOut->columnParagraphIndex - 1));
  }
  if (p.isPptx) {
    if (!pptxTabList.empty()) InsertPptxTabList(p.pptxTabs, pptxTabList);
    pptxSlide << "        </a:p>\n        <a:p>\n          <a:pPr>\n            <a:lnSpc>\n              <a:spcPts val=\""
              << static_cast<std::int64_t>(p.X) * 5 << "\"/>\n            </a:lnSpc>\n          </a:pPr>\n";
    if (lastOut) {
      pptxSlide << "          <a:endParaRPr lang=\"en-CA\" sz=\"" << TwipsTrunc(lastOut->averageHeight * 100)
                << "\">\n              <a:solidFill>\n                <a:srgbClr val=\"000000\"/>\n"
                   "              </a:solidFill>\n          </a:endParaRPr>\n";
    }
    pptxSlide << "        </a:p>\n      </p:txBody>\n    </p:sp>\n";
  }
  if (p.isOdt) {
    odtOut.ReplaceTail("<text:line-break /></text:p>\n", "</text:p>\n");
    odtOut.ReplaceTail(" </text:p>\n", "</text:p>\n");
  }
  // The story's next paragraph follows the one just ended.
  if (p.publisher == 3 && paragraphClosed) ++publisherShapes.paragraphCount;
  if (p.isRtf) {
    // An RTF paragraph never ends with a line break.
    const std::int64_t size = rtfBody.Size();
    const std::int64_t from = std::max<std::int64_t>(0, size - 7);
    const std::string tail = rtfBody.ReadAt(static_cast<std::size_t>(size - from), from);
    const std::size_t at = tail.rfind("\\line");
    if (at != std::string::npos) rtfBody.RemoveTail(tail.size() - at);
  }
  // The section's end after its last token.
  if (sectionEnded && p.section) {
    currentY = std::max(currentY, sectionLowestY);
    carriedDescent = std::max(carriedDescent, sectionLowestDescent);
    if (p.isOdt && odtSectionOpen) {
      odtOut << "</text:section>\n";
      odtSectionOpen = false;
    }
    // Publisher layout 3 goes on in the page's story, which stopped at the section's top.
    if (p.publisher == 3) {
      currentY = sectionStartY;
      if (!publisherShapes.extra.IsEmpty()) {
        publisherShapes.textRange.AttachDispatch(publisherShapes.extra.GetObject());
        publisherShapes.extra.ReleaseDispatch();
        publisherShapes.paragraphCount = publisherShapes.storyParagraphCount;
      }
    }
  }
  if (!stop) return nullptr;
  return stop->previous ? stop->previous : lastWritten;
}

}  // namespace Velmora::Tolk
