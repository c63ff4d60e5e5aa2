// What the document writer works out around the writing of a page: the header and footer zones
// sized from text that repeats across pages, the zone heights, page margins from the content,
// width factors of presentation text, the repair of characters without Unicode values through
// OCR, positioned paragraphs merged into the paragraph chain and put back, and the writer mode
// decoded.
//
// The paragraph chain is the page's document sequence (Tokenizer::BuildParagraphsForDocument):
// an entry kept apart is a positioned paragraph, every other one is normal; an entry that is no
// paragraph line belongs to a table row (its line index the row). Boxes are points, y growing
// downwards, an entry's bottom its baseline.
#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/base/numbertext.h"
#include "engine/base/options.h"
#include "engine/document/document.h"
#include "engine/document/page.h"
#include "engine/input/draw.h"
#include "engine/input/ocr.h"
#include "engine/layout/token.h"
#include "engine/layout/tokenizer.h"
#include "engine/writers/document/pdf2document.h"

namespace Velmora::Tolk {

namespace {

// The mark of a glyph without a Unicode value, and what stands for one left unrepaired.
constexpr char16_t kPrepUnmapped = 0x9FFF;
constexpr char16_t kPrepCurrencySign = 0x00A4;

bool PrepIsNormal(const Token& node) { return !node.isApart; }

// A line index of 0 is not a row, so such an entry counts as ordinary even when it is no paragraph
// line.
bool PrepIsTableRow(const Token& node) { return !node.isParagraphLine && node.lineIndex > 0; }

// The table row of an entry is a later row of its table: the entries before it that belong to
// the same table start on an earlier row.
bool PrepIsLaterTableRow(const Token& node) {
  if (!PrepIsTableRow(node)) return false;
  std::int32_t firstRow = node.lineIndex;
  // Walks back over the previous links while the entries stay in the same block, so those links
  // must be right before this is asked. With rows 1, 1, 2 the last entry finds first row 1 and is
  // a later row; both cells of row 1 are not.
  for (const Token* t = node.previous; t && PrepIsTableRow(*t) && t->blockIndex == node.blockIndex; t = t->previous)
    firstRow = std::min(firstRow, t->lineIndex);
  return node.lineIndex > firstRow;
}

std::int32_t PrepTrunc(double value) {
  // NaN fails the comparison with itself and becomes 0. The clamp keeps the cast defined, since
  // converting a double outside the integer's range is undefined behaviour. Fractions are cut
  // towards zero, so 41.9 gives 41.
  if (!(value == value)) return 0;
  return static_cast<std::int32_t>(std::clamp(value, -1.0e9, 1.0e9));
}

// The entries of one analysed page and its height.
struct PrepZonePage {
  std::uint32_t number = 0;
  double height = 0;
  // Borrowed pointers: the entries must stay alive until both zones have been measured and
  // compared.
  std::vector<Token*> nodes;
};

}  // namespace

bool PDF2Document::IsVariantMode(std::int32_t writerMode) {
  return writerMode == 1 || writerMode == 5 || writerMode == 7;
}

std::int32_t PDF2Document::PowerPointKind(std::int32_t writerMode) {
  return writerMode == 17 ? 2 : writerMode == 18 ? 1 : 0;
}

// Modes 12, 13 and 14 give 1, 2 and 3; every other mode gives 0.
std::int32_t PDF2Document::PublisherKind(std::int32_t writerMode) {
  return writerMode >= 12 && writerMode <= 14 ? writerMode - 11 : 0;
}

// Undoes the subtraction DetectHeaderFooterText makes when it stores the size: boundary 50, margin
// 3 and spacing 10 are stored as 43, and the zone is 53 high again. A result of 0 means there is
// no zone, which the background placement relies on.
std::int32_t PDF2Document::GetHeaderZoneHeight() const {
  const Options& options = document->GetOptions();
  if (!options.GetAddHeader() || options.GetHeaderSize() <= 0) return 0;
  return PrepTrunc(options.GetHeaderSize() + options.GetHeaderLineSpacing());
}

// Uses the header's line spacing as well, matching the spacing subtracted when the footer size is
// detected.
std::int32_t PDF2Document::GetFooterZoneHeight() const {
  const Options& options = document->GetOptions();
  if (!options.GetAddFooter() || options.GetFooterSize() <= 0) return 0;
  return PrepTrunc(options.GetFooterSize() + options.GetHeaderLineSpacing());
}

// ---- Automatic header and footer sizes ----

struct PDF2Document::ZonePages {
  std::vector<PrepZonePage> pages;
};

// Samples pages of the conversion, then measures and compares each automatic zone, first from the
// page edge and then once more beyond the boundary found. The sampled pages are really drawn and
// analysed here, so this costs a page analysis per sample.
void PDF2Document::CalcAutoHeaderFooterSizes() {
  Options& options = document->options;
  const bool header = options.GetAddHeader() && options.GetAutoHeader();
  const bool footer = options.GetAddFooter() && options.GetAutoFooter();
  if (!flowingDocument || (!header && !footer)) return;
  ZonePages analysed;
  const std::uint32_t wanted = options.GetKPagesToCalcHeadFoot();
  const std::shared_ptr<Draw>& drawer = document->GetDrawer();
  for (const std::uint32_t number : pages) {
    if (analysed.pages.size() >= wanted) break;
    // Page 1 takes no part, so a first page that differs from the rest cannot spoil the
    // comparison.
    if (number == 1) continue;
    drawer->DrawSelectedPage(number, true, false, monitor, formFieldMode);
    document->MarkAllSelectedTokens(number);
    const std::shared_ptr<Page> analysedPage = document->GetPage(number);
    PrepZonePage entry;
    entry.number = number;
    entry.height = analysedPage->GetHeight(true);
    if (analysedPage->tokenizer) {
      Tokenizer& analyser = *analysedPage->tokenizer;
      analyser.BuildPageStructure(false, true);
      for (Token* t = analyser.BuildParagraphsForDocument(false, analysedPage); t; t = t->next) {
        // Blank, unselected, positioned and non-text entries would move the boundary without being
        // text that can repeat. Table cells do pass this filter.
        if (PrepIsNormal(*t) && t->kind == Token::kText && !t->isBlank && t->isSelected) entry.nodes.push_back(t);
      }
    }
    analysed.pages.push_back(std::move(entry));
  }
  // One page has nothing to be compared with. Returning before the lists are cleared leaves the
  // sizes and the known texts as they were.
  if (analysed.pages.size() < 2) return;
  document->knownHeaderTexts.clear();
  document->knownFooterTexts.clear();
  for (const bool isHeader : {true, false}) {
    if (isHeader ? !header : !footer) continue;
    std::int32_t boundary = -1;
    std::int32_t margin = 0;
    MeasureHeaderFooterZone(analysed, isHeader, 0, boundary, margin);
    // A negative answer means no repeated text, and the size becomes 0, which also makes the zone
    // height 0. A positive answer is the boundary itself and becomes the start of the second
    // search.
    const std::int32_t result = DetectHeaderFooterText(analysed, isHeader, 0, boundary, margin);
    if (result < 0) {
      if (isHeader)
        options.SetHeaderSize(0);
      else
        options.SetFooterSize(0);
    } else if (result > 0) {
      // A second line of the zone below (above) the first.
      MeasureHeaderFooterZone(analysed, isHeader, result, boundary, margin);
      // The answer is dropped on purpose of the flow: a failed second search stores no size, so
      // the one from the first line stays.
      DetectHeaderFooterText(analysed, isHeader, result, boundary, margin);
    }
  }
}

// Finds the nearest far edge of any entry lying beyond `start`, as a distance from the top of the
// page for the header and from the bottom for the footer. `margin` becomes 30% of that entry's
// average height. The boundary stays -1 when no entry qualifies.
void PDF2Document::MeasureHeaderFooterZone(const ZonePages& analysed, bool header, std::int32_t start,
                                           std::int32_t& boundary, std::int32_t& margin) {
  boundary = -1;
  for (const PrepZonePage& page_ : analysed.pages) {
    for (const Token* node : page_.nodes) {
      const double y1 = node->top;
      const double y2 = node->baseline;
      // Entries may reach 13% of their height over the start line and still count as beyond it.
      // With top 40 and baseline 50 the tested edge is 41.3, so a start of 41 accepts the entry.
      const double h = 0.13 * (y2 - y1);
      if (header) {
        if (PrepTrunc(y1 + h) >= start && (boundary == -1 || PrepTrunc(y2) < boundary)) {
          boundary = PrepTrunc(y2);
          margin = PrepTrunc(node->averageHeight * 0.3);
        }
      } else {
        const double d = page_.height - y1;
        if (PrepTrunc(page_.height - (y2 - h)) >= start && (boundary == -1 || PrepTrunc(d) < boundary)) {
          boundary = PrepTrunc(d);
          margin = PrepTrunc(node->averageHeight * 0.3);
        }
      }
    }
    if (boundary <= 0) continue;
    // Lines that straddle the boundary take it past themselves.
    for (const PrepZonePage& other : analysed.pages) {
      // For the header with boundary 50 and margin 3, an entry from 42 to 54 is straddled, as 50
      // lies between 45 and 52, and the boundary moves to 54. This runs again after each page
      // because a later page can set a nearer boundary.
      for (const Token* node : other.nodes) {
        const double y1 = node->top;
        const double y2 = node->baseline;
        if (header) {
          const double L = boundary;
          if (L < y2 - margin + 1 && L > margin + y1) boundary = PrepTrunc(y2);
        } else {
          const double D = other.height - boundary;
          if (D < y2 - margin && D > margin + y1 - 1) boundary = PrepTrunc(other.height - y1);
        }
      }
    }
  }
}

// Needs the boundary and margin MeasureHeaderFooterZone has just set for the same start. Takes the
// first page with text in the zone and demands that each of its entries recurs on a later page.
// Returns the boundary after storing the size, or -1 with the size untouched; a boundary at or
// over the limit is also reset to -1 for the caller.
std::int32_t PDF2Document::DetectHeaderFooterText(const ZonePages& analysed, bool header, std::int32_t start,
                                                  std::int32_t& boundary, std::int32_t margin) {
  Options& options = document->options;
  const double spacing = options.GetHeaderLineSpacing();
  const double limit = header ? options.GetHeaderSizeTopLimit() : options.GetFooterSizeTopLimit();
  if (boundary > 0 && boundary >= limit) boundary = -1;
  if (boundary <= 0) return -1;
  const auto inZone = [&](const Token& node, double height) {
    if (node.text.empty()) return false;
    if (header) {
      const double low = node.baseline - margin - 1.0;
      // With start 0, boundary 50 and margin 3, baselines from 4 up to just below 54 are inside. A
      // second search starting at 50 with the same margin begins at 54, so no line is counted in
      // both.
      return boundary > low && low >= start;
    }
    const double y = node.top + margin;
    return height - boundary < y && y <= height - start;
  };
  const std::size_t count = analysed.pages.size();
  bool repeated = false;
  for (std::size_t i = 0; i < count && !repeated; ++i) {
    const PrepZonePage& pageI = analysed.pages[i];
    std::vector<const Token*> zone;
    for (const Token* node : pageI.nodes)
      if (inZone(*node, pageI.height)) zone.push_back(node);
    if (zone.empty()) continue;
    // Text on the last sampled page alone has no later page to confirm it.
    if (i + 1 == count) return -1;
    std::size_t step = 1;
    bool patternFixed = false;
    const Token* numberedNode = nullptr;
    std::vector<std::u16string>& known = header ? document->knownHeaderTexts : document->knownFooterTexts;
    for (const Token* node : zone) {
      bool matched = false;
      std::size_t empties = 0;
      for (std::size_t j = i + 1; j < count; j += step) {
        const PrepZonePage& pageJ = analysed.pages[j];
        bool any = false;
        bool equal = false;
        std::int32_t numbered = 0;
        for (const Token* other : pageJ.nodes) {
          if (!inZone(*other, pageI.height)) continue;
          any = true;
          const int answer = ComparePageNumberTexts(node->text, other->text, static_cast<int>(pageI.number),
                                                    static_cast<int>(pageJ.number));
          if (answer == 0) equal = true;
          if (answer == 1) ++numbered;
        }
        if (!any) {
          ++empties;
        } else if (equal || (numbered == 1 && (!numberedNode || numberedNode == node))) {
          if (!equal) numberedNode = node;
          if (!patternFixed) {
            patternFixed = true;
            if (j == i + 2 && empties == 0) step = 2;
          }
          matched = true;
          break;
        }
        // Pages with an empty zone do not count against the entry. Going page by page, the search
        // gives up after the third page that has zone text but no match.
        if (j - empties - i > 2) break;
      }
      if (!matched) return -1;
      if (std::find(known.begin(), known.end(), node->text) == known.end()) known.push_back(node->text);
    }
    repeated = true;
  }
  if (!repeated) return -1;
  if (header) {
    if (boundary > spacing - 2 && boundary < limit) {
      // The spacing is taken off because GetHeaderZoneHeight adds it again; the margin leaves room
      // below the boundary.
      options.SetHeaderSize(boundary - spacing + margin);
      return boundary;
    }
    return -1;
  }
  if (boundary > spacing && boundary < limit) {
    options.SetFooterSize(boundary - spacing + margin);
    return boundary;
  }
  return -1;
}

// ---- Margins and width factors ----

void PDF2Document::CalcPageMargins(Token* chain) {
  double minX = std::numeric_limits<double>::max();
  double maxX = 0;
  double minY = std::numeric_limits<double>::max();
  double maxY = 0;
  const Token* firstNormal = nullptr;
  for (Token* node = chain; node; node = node->next) {
    if (!PrepIsNormal(*node)) continue;
    // Set before the blank test, so a blank table cell at the head of the chain still counts for
    // the top margin below.
    if (!firstNormal) firstNormal = node;
    if (node->isBlank) continue;
    minX = std::min(minX, std::max(0.0, static_cast<double>(node->left)));
    maxX = std::max(maxX, std::max(0.0, static_cast<double>(node->right)));
    minY = std::min(minY, std::max(0.0, static_cast<double>(node->top)));
    maxY = std::max(maxY, std::max(0.0, static_cast<double>(node->baseline)));
  }
  if (document->GetOptions().GetMSWordTables() && page) {
    for (const GraphicLineTable& table : page->GraphicLineTables) {
      if (!table.active || table.rows < 1 || table.columns < 1 || table.vertLines.empty() || table.horLines.empty())
        continue;
      // The first vertical line gives the table's left edge and, by its ends, the bottom; the
      // first horizontal line gives the top and the right edge. Ruled borders can reach beyond the
      // text, and margins from text alone would cut into them.
      const GraphicLine& column = table.vertLines.front();
      const GraphicLine& row = table.horLines.front();
      minX = std::min(minX, column.position);
      maxY = std::max(maxY, std::max(column.start, column.end));
      maxX = std::max(maxX, std::max(row.start, row.end));
      minY = std::min(minY, row.position);
    }
  }
  // The start value is still there when nothing was measured; left in place it would push the left
  // and top margins to their maximum of 72.
  if (minX == std::numeric_limits<double>::max()) minX = 0;
  if (minY == std::numeric_limits<double>::max()) minY = 0;
  if (firstNormal && PrepIsTableRow(*firstNormal)) minY -= 12;
  marginLeft = std::min(std::max(minX - 1, 0.0), 72.0);
  // Keeps 10 points of slack for text that runs wider: a 595 point page with content up to 540
  // gets 45, not 55.
  marginRight = std::min(std::max(pageWidth - maxX - 10, 0.0), 72.0);
  marginTop = std::min(std::max(minY, 1.0), 72.0);
  // The top margin is therefore either 1 or between 10 and 72.
  if (marginTop < 10) marginTop = 1;
  marginBottom = 1;
  pageTopOffset = marginTop;
}

// Gathers neighbouring entries of similar text height into runs and gives each run one factor,
// taken from its tightest entry, so that lines of the same size are not squeezed differently.
void PDF2Document::CalcWidthFactors(Token* chain) {
  std::vector<Token*> run;
  double smallest = std::numeric_limits<double>::max();
  const auto finish = [&] {
    if (!run.empty() && smallest < 0.96) {
      // Text measured at 120 in a box 90 wide has ratio 0.75 and gets 0.85. Ratios from 0.96 up
      // leave the run unscaled.
      const double factor = smallest < 0.71 ? 0.77 : smallest < 0.81 ? 0.85 : smallest < 0.91 ? 0.93 : 0.95;
      // The factor is the tokens' horizontal scale, which the PPTX runs and PowerPoint's text
      // read.
      for (Token* node : run) {
        widthFactors[node] = factor;
        node->scale = factor;
      }
    }
    run.clear();
    smallest = std::numeric_limits<double>::max();
  };
  for (Token* node = chain; node; node = node->next) {
    if (!PrepIsNormal(*node) || node->isBlank) continue;
    // Compared with the first entry of the run, not the previous one, so sizes cannot drift: 12,
    // 12.6 and 13.1 split before 13.1.
    if (!run.empty() && std::abs(node->averageHeight - run.front()->averageHeight) >= 1) finish();
    run.push_back(node);
    if (node->averageHeight > 6) {
      const double measured = node->text.empty() ? 0.0 : GetTokenTextWidth(*node);
      // Very narrow or empty text counts as fitting, which also avoids dividing by zero.
      const double ratio = measured <= 5 ? 1.0 : std::abs(static_cast<double>(node->right) - node->left) / measured;
      smallest = std::min(smallest, ratio);
    }
  }
  finish();
}

// ---- Characters without Unicode values ----

void PDF2Document::RepairUnmappedChars(Token* chain) {
  const Options& options = document->GetOptions();
  // Returning here skips the final replacement too, so the marks remain in the text.
  if (!options.GetInvalidUnicodeCharsFromOCR() || options.GetOCRMode() == 2 || !page || page->IsOCRPage()) return;
  const char16_t standIn = options.GetShowInvalidUnicodeChars() ? kPrepCurrencySign : u' ';
  std::unique_ptr<Tokenizer> ocrAnalyser;
  Token* ocrTokens = nullptr;
  bool recognised = false;
  // The recognised tokens are freed on every way out.
  struct OcrListOwner {
    // A reference, because the list is assigned only later, when the first unmapped character asks
    // for it.
    Token*& head;
    ~OcrListOwner() {
      while (head) {
        Token* next = head->next;
        delete head;
        head = next;
      }
    }
  } owner{ocrTokens};
  for (Token* node = chain; node; node = node->next) {
    std::u16string& text = node->text;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] != kPrepUnmapped) continue;
      // Character positions may be fewer than the characters; the token's own edges then stand in
      // for the missing ones.
      const double x = i < node->charX.size() ? node->charX[i] : node->left;
      const double nextX = i + 1 < node->charX.size() ? node->charX[i + 1] : node->right;
      const std::int32_t cx = PrepTrunc((x + nextX) / 2);
      const std::int32_t cy = PrepTrunc((static_cast<double>(node->top) + node->baseline) / 2);
      if (cx < node->left || cx > node->right) continue;
      // Recognition is costly, so it waits for the first character that needs it and runs at most
      // once per call, even when it yields nothing.
      if (!recognised) {
        recognised = true;
        ocrAnalyser = std::make_unique<Tokenizer>(document, static_cast<std::uint32_t>(pageNumber));
        ocrTokens = OCR::Do(*ocrAnalyser);
      }
      if (!ocrTokens) break;
      for (Token* o = ocrTokens; o; o = o->next) {
        if (cy < o->top || cy > o->baseline || cx < o->left || cx > o->right) continue;
        const std::size_t n = std::min(o->text.size(), o->charX.size());
        std::size_t k = 0;
        for (; k < n; ++k) {
          const double right = k + 1 < n ? o->charX[k + 1] : o->right;
          if (o->charX[k] <= cx && cx <= right) break;
        }
        // Copies over the run of unmapped characters from here, each recognised one once.
        for (std::size_t at = i; at < text.size() && text[at] == kPrepUnmapped && k < n; ++at, ++k) {
          // Reaching a character already copied ends the run, so neighbouring gaps cannot take the
          // same one twice. Marks left over are handled by the replacement at the end.
          if (o->text[k] == kPrepCurrencySign) break;
          text[at] = o->text[k];
          o->text[k] = kPrepCurrencySign;
        }
        break;
      }
    }
    // Without a recognition the text stays as it is.
    if (recognised && !ocrTokens) return;
  }
  for (Token* node = chain; node; node = node->next)
    std::replace(node->text.begin(), node->text.end(), kPrepUnmapped, standIn);
}

// ---- Positioned paragraphs in the chain ----

Token* PDF2Document::MergePositionedParagraphs(Token* head) {
  std::vector<Token*> positioned;
  Token* rest = head;
  // Only the unbroken run of positioned entries at the head is moved; one further down the chain
  // keeps its place.
  for (; rest && rest->isApart; rest = rest->next) positioned.push_back(rest);
  if (positioned.empty() || !rest) return head;
  // Saved at the first merge only, so a repeated merge still restores to the order before any of
  // them.
  if (savedLinks_.empty()) {
    savedHead_ = head;
    for (Token* t = head; t; t = t->next) savedLinks_.emplace_back(t, t->next);
  }
  head = rest;
  // Cuts the link back to the entries waiting to be placed, so that backward walks from here stop
  // at the new head.
  head->previous = nullptr;
  for (Token* moving : positioned) {
    // Before the first lower entry, passing over the later rows of a table; else at the end.
    Token* before = nullptr;
    Token* last = nullptr;
    for (Token* t = head; t; t = t->next) {
      last = t;
      // The strict comparison puts a moved entry after those of equal top, which also keeps the
      // moved ones in their own order. With tops 100, 200 and 300, one at 150 goes before 200.
      // Later table rows are passed over because an insertion there would split the table.
      if (t->top > moving->top && !PrepIsLaterTableRow(*t)) {
        before = t;
        break;
      }
    }
    if (!before) {
      moving->previous = last;
      moving->next = nullptr;
      last->next = moving;
      continue;
    }
    moving->next = before;
    moving->previous = before->previous;
    if (before->previous)
      before->previous->next = moving;
    else
      head = moving;
    before->previous = moving;
  }
  return head;
}

// Null means nothing was saved and the chain is as it was. The saved entries must not be deleted
// between the merge and this call, since their links are written through the stored pointers.
Token* PDF2Document::RestoreParagraphOrder() {
  if (savedLinks_.empty()) return nullptr;
  for (const auto& [node, next] : savedLinks_) node->next = next;
  // The previous links follow the restored order, so that backward walks see it too.
  Token* head = savedHead_;
  head->previous = nullptr;
  for (Token* t = head; t->next; t = t->next) t->next->previous = t;
  savedLinks_.clear();
  savedHead_ = nullptr;
  return head;
}

void PDF2Document::ReplaceParagraphChain(Token* chain) {
  if (!page || !page->tokenizer) return;
  Tokenizer& analyser = *page->tokenizer;
  // Installing the chain already in place must do nothing, or it would be deleted first and then
  // kept as a dangling pointer.
  if (analyser.firstSequenceToken == chain) return;
  analyser.DeleteSequence();
  analyser.firstSequenceToken = chain;
}

}  // namespace Velmora::Tolk
