// The document writer's paragraph sequence: the cells of the ordinary mode without column
// folding, with the page's header and footer text marked and kept apart, the tokens of ruled
// grids placed into their cells, and the stretches set in side-by-side columns relinked column
// by column (columnparagraphs.cpp).
#include <algorithm>

#include "engine/base/options.h"
#include "engine/document/document.h"
#include "engine/document/page.h"
#include "engine/layout/tokenizer.h"

namespace Velmora::Tolk {

namespace {

// A token marked as header or footer loses isSelected and so stops counting as live, which keeps
// it out of the later passes here.
bool DocumentParagraphsIsLive(const Token& token) { return token.kind == Token::kText && token.isSelected; }

// The match is by substring, so a known "Annual report" is also found in "Annual report 12". An
// empty list matches nothing.
bool DocumentParagraphsHasKnownText(const std::vector<std::u16string>& known, const std::u16string& text) {
  return std::any_of(known.begin(), known.end(),
                     [&text](const std::u16string& k) { return text.find(k) != std::u16string::npos; });
}

}  // namespace

// Marking headers and footers comes before the grid and column steps, so both of them meet those
// tokens already unselected and set apart. Returns the head of the sequence, or null when no cells
// were built.
Token* Tokenizer::BuildParagraphsForDocument(bool detectHeaderFooter, const std::shared_ptr<Page>& page_) {
  AssignRowNumbers();
  AssignColumnIndices(nullptr);
  OrderColumnIndicesByX();
  BuildSequenceCells();
  columnParagraphs.clear();
  if (firstSequenceToken) {
    if (detectHeaderFooter) MarkHeaderFooterTokens();
    if (document && document->GetOptions().GetMSWordTables() && page_) AssignTokensToGridTables(page_->GraphicLineTables);
    if (!(document && document->GetOptions().GetNoColPars())) BuildColumnParagraphs(*this, page_);
    for (Token* t = firstSequenceToken; t; t = t->next) {
      if (DocumentParagraphsIsLive(*t)) t->isMarked = false;
    }
    AssignParagraphAlignment();
  }
  currentToken = nullptr;
  lastKeptToken = nullptr;
  if (document && document->GetOptions().GetDeleteTokSections()) tableColumns.clear();
  return firstSequenceToken;
}

// Works in two passes: the first may call the whole marking off, the second marks. The page flags
// are cleared ahead of the early returns, so a page on which nothing is marked reports neither
// header nor footer.
void Tokenizer::MarkHeaderFooterTokens() {
  if (page) {
    page->hasHeader = false;
    page->hasFooter = false;
  }
  if (!document) return;
  const Options& options = document->GetOptions();
  const bool addHeader = options.GetAddHeader();
  const bool addFooter = options.GetAddFooter();
  const double headerSize = options.GetHeaderSize();
  const double footerSize = options.GetFooterSize();
  if ((!addHeader && !addFooter) || (headerSize <= 0 && footerSize <= 0)) return;
  for (Token* t = firstSequenceToken; t; t = t->next) t->headerFooterKind = 0;
  const double height = page ? page->GetHeight(true) : 0;
  const double spacing = options.GetHeaderLineSpacing();
  const double maxSize = options.GetMaxHeadFootFontSize();
  const bool autoHeader = options.GetAutoHeader();
  const bool autoFooter = options.GetAutoFooter();

  // All or nothing: the first candidate that holds none of the known texts ends the function
  // before a single token is marked, header and footer alike.
  if (!options.GetDifferentHeadersFooters() && (autoHeader || autoFooter)) {
    for (const Token* t = firstSequenceToken; t; t = t->next) {
      if (!DocumentParagraphsIsLive(*t)) continue;
      // With a header size of 50 and a spacing of 10, a baseline of 55 lies in the zone and one of
      // 60 does not.
      const bool headerCandidate = addHeader && headerSize > 0 && autoHeader &&
                                   (headerSize + spacing > t->baseline || t->lineIndex <= 0) &&
                                   maxSize > t->averageHeight;
      if (headerCandidate) {
        if (!DocumentParagraphsHasKnownText(document->knownHeaderTexts, t->text)) return;
        // A token that fits both zones is tested as a header only, the same precedence as in the
        // marking pass.
        continue;
      }
      const bool footerCandidate = addFooter && footerSize > 0 && autoFooter &&
                                   (height - footerSize - spacing < t->top || t->lineIndex > 9999) &&
                                   maxSize > t->averageHeight;
      if (footerCandidate && !DocumentParagraphsHasKnownText(document->knownFooterTexts, t->text)) return;
    }
  }

  std::int32_t lastHeaderLine = 0;
  std::int32_t firstFooterLine = 10000;
  for (Token* t = firstSequenceToken; t; t = t->next) {
    if (!DocumentParagraphsIsLive(*t)) continue;
    if (addHeader && headerSize > 0 && (headerSize + spacing > t->baseline || lastHeaderLine >= t->lineIndex) &&
        maxSize > t->averageHeight) {
      t->headerFooterKind = 1;
      t->isSelected = false;
      t->isApart = true;
      if (page) page->hasHeader = true;
      lastHeaderLine = std::max(lastHeaderLine, t->lineIndex);
    } else if (addFooter && footerSize > 0 &&
               (height - footerSize - spacing < t->top || t->lineIndex >= firstFooterLine) &&
               maxSize > t->averageHeight) {
      t->headerFooterKind = 2;
      t->isSelected = false;
      t->isApart = true;
      if (page) page->hasFooter = true;
      // Mirrors the header limit: later tokens on this line or a higher one join the footer
      // whatever their top, provided their height stays under the maximum.
      firstFooterLine = std::min(firstFooterLine, t->lineIndex);
    }
  }
}

}  // namespace Velmora::Tolk
