// The page text walk of the document outputs: the overlap guard, then the page's paragraph
// chain handed paragraph by paragraph to its writer (flowing text, column sections, table text
// blocks, Word-grid tables), pictures and vector shapes interleaved by drawing order, the page
// header and footer written once before the first paragraph, image parts anchored next to the
// paragraphs they belong to, and the tokens the analysis set apart placed as boxes at the end.
//
// The paragraph writers (column sections, table text blocks, Word-grid tables) live in
// paragraphs/; shapes and picture tokens go to the graphics writers.
#include <algorithm>
#include <cmath>

#include "engine/base/error.h"
#include "engine/base/options.h"
#include "engine/document/document.h"
#include "engine/document/page.h"
#include "engine/layout/rowcolumn.h"
#include "engine/layout/token.h"
#include "engine/layout/tokenizer.h"
#include "engine/writers/document/pdf2document.h"

namespace Velmora::Tolk {

namespace {

// The guard drops a page's text from this many overlapping neighbours on.
constexpr std::int32_t kTextOverlapLimit = 201;

// Whether the centre of `a` lies strictly inside the box of `b` (twice the centre against
// twice each edge).
bool PageTextCentreInside(const Token& a, const Token& b) {
  const double cx = static_cast<double>(a.left) + a.right;
  const double cy = static_cast<double>(a.top) + a.baseline;
  return cx > 2.0 * b.left && cx < 2.0 * b.right && cy > 2.0 * b.top && cy < 2.0 * b.baseline;
}

// A token the walk writes: in the selection and not eliminated.
bool PageTextMarked(const Token& token) { return token.isSelected && !(token.kind == Token::kText && token.isBlank); }

}  // namespace

std::int32_t PDF2Document::CountOverlappingNeighbours(const Token* chain) {
  std::int32_t count = 0;
  for (const Token* t = chain; t && t->next; t = t->next) {
    if (PageTextCentreInside(*t, *t->next) || PageTextCentreInside(*t->next, *t)) {
      if (++count >= kTextOverlapLimit) break;
    }
  }
  return count;
}

void PDF2Document::GuardPage() {
  pageTextDropped = false;
  if (!page || !page->tokenizer) return;
  Tokenizer& analyser = *page->tokenizer;
  if (CountOverlappingNeighbours(analyser.firstSequenceToken) >= kTextOverlapLimit) {
    // None of the page's paragraphs is written.
    pageTextDropped = true;
    return;
  }
  if (!analyser.columnParagraphs.empty()) MarkColumnParagraphBreaks();
}

// ---- Token copies ----

void PDF2Document::CopyPageTokens() {
  DeletePageTokenCopies();
  if (!page || !page->tokenizer) return;
  std::vector<Token*> copies;
  try {
    for (const Token* t = page->tokenizer->firstToken; t; t = t->next) copies.push_back(new Token(*t));
  } catch (...) {
    for (Token* t : copies) delete t;
    throw;
  }
  std::stable_sort(copies.begin(), copies.end(),
                   [](const Token* a, const Token* b) { return a->drawOrder < b->drawOrder; });
  Token* previous = nullptr;
  for (Token* t : copies) {
    t->previous = previous;
    t->next = nullptr;
    if (previous) previous->next = t;
    previous = t;
  }
  copiedTokens = copies.empty() ? nullptr : copies.front();
}

void PDF2Document::DeletePageTokenCopies() noexcept {
  while (copiedTokens) {
    Token* next = copiedTokens->next;
    delete copiedTokens;
    copiedTokens = next;
  }
}

void PDF2Document::WritePageShapes(std::int32_t stopOrder, std::int32_t zone) {
  if (!page || !page->shapes || page->shapes->empty()) return;
  WriteWalkShapes(stopOrder, zone, page->tokenizer ? page->tokenizer->firstSequenceToken : nullptr);
}

void PDF2Document::WriteImageToken(Token& token) {
  WriteImageToken(clipCursor, token, docx, false, nullptr, nullptr, nullptr);
}

// ---- Header, footer and anchored parts ----

void PDF2Document::WriteZoneGraphics(Token* chain, bool header, bool pictures, bool shapes,
                                     std::vector<const Token*>& inHeader, const std::function<void(Token&)>& picture) {
  const std::int32_t zone = header ? 1 : 2;
  const std::int32_t headerZone = GetHeaderZoneHeight();
  const std::int32_t footerZone = GetFooterZoneHeight();
  for (Token* t = chain; t; t = t->next) {
    if (!PageTextMarked(*t)) continue;
    if (shapes) WritePageShapes(t->drawOrder, zone);
    if (!pictures || t->kind != Token::kObject || !t->object) continue;
    if (header) {
      if (headerZone > t->top) {
        picture(*t);
        inHeader.push_back(t);
      }
    } else if (std::find(inHeader.begin(), inHeader.end(), t) == inHeader.end() && footerZone > 0 &&
               t->baseline > pageHeight - footerZone) {
      picture(*t);
    }
  }
  if (shapes) WritePageShapes(-1, zone);
}

void PDF2Document::WriteDocxHeaderFooter(Token* chain) {
  const Options& options = document->GetOptions();
  const bool graphics = !options.GetColParToPlainText() && !options.GetNoGraphicsInRTF();
  const bool pictures = graphics && !document->imagesToBkgrnd;
  docxHeader.clear();
  docxFooter.clear();
  docxHeaderRels.clear();
  docxFooterRels.clear();
  docxHeaderRelCounter = docxFooterRelCounter = 0;
  docxHeaderPictures = docxFooterPictures = 0;
  StartDocxHeaderFooter("hdr", docxHeader);
  StartDocxHeaderFooter("ftr", docxFooter);
  std::vector<const Token*> inHeader;
  const auto pendingPicture = [&](bool header) {
    if (!headerPicturePending) return false;
    const std::int32_t* r = headerPictureRect;
    WriteDocxZonePicture(header, backgroundJpeg, r[0], r[1], r[0] + r[2], r[1] + r[3], zCounter);
    backgroundJpeg = {};
    headerPicturePending = false;
    return true;
  };
  const bool shapes = graphics && document->vectorGraphicsAsShapes;
  // Picture tokens of a zone go into its part, with relationships of the part's own.
  const auto zonePicture = [&](Token& t, bool header) {
    WriteImageToken(clipCursor, t, true, true, header ? &docxHeaderRels : &docxFooterRels,
                    header ? &docxHeader : &docxFooter, header ? &docxHeaderRelCounter : &docxFooterRelCounter);
  };
  if (options.GetAddHeader() && options.GetHeaderSize() > 0) {
    if (graphics && !pendingPicture(true)) WriteZonePictures(true);
    if (graphics) WriteZoneGraphics(chain, true, pictures, shapes, inHeader, [&](Token& t) { zonePicture(t, true); });
    WriteZoneTextBoxes(chain, true, true);
  }
  if (options.GetAddFooter()) {
    if (graphics && !pendingPicture(false)) WriteZonePictures(false);
    if (graphics) WriteZoneGraphics(chain, false, pictures, shapes, inHeader, [&](Token& t) { zonePicture(t, false); });
    WriteZoneTextBoxes(chain, false, true);
  }
  // The zones' relationships are all pictures.
  WriteDocxHeaderFooterParts(docxHeader, pageOrdinal, docxFooter, std::max(docxHeaderPictures, docxHeaderRelCounter),
                             std::max(docxFooterPictures, docxFooterRelCounter), docxHeaderRels, docxFooterRels);
}

void PDF2Document::WriteRtfHeaderFooter(Token* chain) {
  const Options& options = document->GetOptions();
  const bool graphics = !options.GetColParToPlainText() && !options.GetNoGraphicsInRTF();
  const bool pictures = graphics && !document->imagesToBkgrnd;
  const bool shapes = graphics && document->vectorGraphicsAsShapes;
  std::vector<const Token*> inHeader;
  const auto pendingPicture = [&] {
    if (!headerPicturePending) return false;
    const std::int32_t* r = headerPictureRect;
    WriteRtfPicture(zCounter, backgroundJpeg, r[0], r[1], r[0] + r[2], r[1] + r[3], false);
    backgroundJpeg = {};
    headerPicturePending = false;
    return true;
  };
  if (options.GetAddHeader() && options.GetHeaderSize() > 0) {
    // The exact line spacing in whole twips: a fraction, an exponent or a second minus of the
    // option's value would end the control word and show as text in the header.
    const double spacing = std::min(std::fabs(20.0 * options.GetHeaderLineSpacing()), 31680.0);
    rtfBody << "\n{\\header\\pard\\sl-" << static_cast<std::int32_t>(std::isnan(spacing) ? 0 : std::lround(spacing));
    if (graphics && !pendingPicture()) WriteZonePictures(true);
    if (graphics) WriteZoneGraphics(chain, true, pictures, shapes, inHeader, [&](Token& t) { WriteImageToken(t); });
    WriteZoneTextBoxes(chain, true, false);
    rtfBody << "\\par}";
  }
  if (options.GetAddFooter()) {
    rtfBody << "\n{\\footer ";
    if (graphics && !pendingPicture()) WriteZonePictures(false);
    if (graphics) WriteZoneGraphics(chain, false, pictures, shapes, inHeader, [&](Token& t) { WriteImageToken(t); });
    const bool any = WriteZoneTextBoxes(chain, false, false);
    rtfBody << (any ? "\\par}\n" : " }");
  }
}

void PDF2Document::PlaceAnchoredParts(const Token* limit) {
  const std::int32_t offset = static_cast<std::int32_t>(lastLineY + savedDescent + 20 * marginTop);
  for (BackgroundPart& part : backgroundParts) {
    if (part.placed || part.headerFooter || part.jpeg.size == 0) continue;
    if (limit && !(part.top < limit->top)) continue;
    if (docx) {
      // A picture of the paragraph, moved into the latest paragraph when the page has one.
      StoreDocxImagePart(std::string_view(reinterpret_cast<const char*>(part.jpeg.bytes.get()), part.jpeg.size));
      AddDocxPicture(part.left * 20, part.top * 20 - offset, part.right * 20, part.bottom * 20 - offset, part.zOrder,
                     true);
      if (!pendingDrawing.empty() && firstTokenWritten && docxParagraphMark > 0) FlushPendingDrawings();
      part.jpeg = {};
      part.placed = true;
      continue;
    }
    WriteRtfPicture(part.zOrder, part.jpeg, part.left * 20, part.top * 20 - offset, part.right * 20,
                    part.bottom * 20 - offset, true);
    part.jpeg = {};
    part.placed = true;
  }
}

// ---- The walk ----

void PDF2Document::RestorePageOrder() {
  Token* head = RestoreParagraphOrder();
  if (head && page && page->tokenizer) page->tokenizer->firstSequenceToken = head;
  tokenOrderChanged = false;
}

void PDF2Document::WritePageText() {
  const Options& options = document->GetOptions();
  const bool rtf = WritesRtf();
  const bool documentOutput = rtf || docx;
  if (pageTextDropped) {
    // The page keeps its background picture only.
    backgroundParts.clear();
    backgroundJpeg = {};
    headerPicturePending = false;
    RestorePageOrder();
    return;
  }
  if (publisherLayout == 1) {
    // Every marked text token gets a Publisher text box of its own, in drawing order.
    for (Token* t = copiedTokens; t; t = t->next) {
      if (t->kind == Token::kText && PageTextMarked(*t) && !t->text.empty()) TokenToPub(*t);
    }
    DeletePageTokenCopies();
    return;
  }
  Token* chain = page && page->tokenizer ? page->tokenizer->firstSequenceToken : nullptr;
  firstTokenWritten = nullptr;
  StartPageShapes();
  if (rtf && !chain) {
    WriteRtfFirstParagraphMark();
    WriteRtfPageBookmark();
  }
  if (options.GetNoColPars()) {
    for (Token* t = chain; t; t = t->next)
      if (t->kind == Token::kText) t->isParagraphLine = true;
  }

  const bool zones = GetHeaderZoneHeight() > 0 || GetFooterZoneHeight() > 0;
  const bool headerFooterWanted =
      options.GetDrawHeadFootOn1stPage() || (pageNumber >= 2 && flowingDocument && zones);
  const bool headerFooterContent =
      options.GetDrawHeadFootIfNoTokInside() || (page && (page->hasHeader || page->hasFooter));
  if (headerFooterWanted && !headerFooterContent) {
    if (docx) WriteDocxEmptyHeaderFooter();
    if (rtf) rtfBody << "\n{\\header }\n{\\footer }";
  }
  const bool zoneSkip = flowingDocument && headerFooterContent &&
                        (pageNumber >= 2 || options.GetDrawHeadFootOn1stPage());
  const bool anchoring = partsKeptForAnchoring && options.GetAnchorGraphicsToPar() && flowingDocument &&
                         options.GetSplitBkgrImage() && !odt;
  const bool graphics = !options.GetColParToPlainText() && !options.GetNoGraphicsInRTF();

  bool zonesDone = false;
  bool textWritten = false;
  for (Token* t = chain; t;) {
    if (!zonesDone) {
      zonesDone = true;
      if (headerFooterWanted && headerFooterContent && documentOutput) {
        if (docx) {
          WriteDocxHeaderFooter(chain);
        } else {
          WriteRtfHeaderFooter(chain);
        }
      }
    }
    if (anchoring) {
      const Token* limit = t;
      while (limit && !(limit->kind == Token::kText && PageTextMarked(*limit))) limit = limit->next;
      PlaceAnchoredParts(limit);
    }
    if (!PageTextMarked(*t)) {
      t = t->next;
      continue;
    }
    if (t->kind == Token::kObject) {
      if (!odt && !document->imagesToBkgrnd && graphics) {
        if (document->vectorGraphicsAsShapes) WritePageShapes(t->drawOrder, -1);
        const std::int32_t headerZone = GetHeaderZoneHeight();
        const std::int32_t footerZone = GetFooterZoneHeight();
        const bool inZone = zoneSkip && (t->top < headerZone || (footerZone > 0 && t->baseline > pageHeight - footerZone));
        if (t->object && !inZone) WriteImageToken(*t);
      }
      t = t->next;
      continue;
    }
    if (t->kind != Token::kText) {
      // Form-field controls are placed by the Word automation flow.
      t = t->next;
      continue;
    }
    if (!textWritten && graphicsStepRan) {
      if (rtf) WriteRtfFirstParagraphMark();
      if (odt) WriteOdtSpacerParagraph();
      if (publisherLayout == 3) {
        // Publisher's story opens with an empty paragraph of 12 points.
        PublisherTextRange story(publisherShapes.textRange);
        PublisherTextRange opening = story.Paragraphs(publisherShapes.paragraphCount + 1);
        WritePublisherEmptyParagraph(0, 0, opening, 12.0);
        ++publisherShapes.paragraphCount;
      }
      lastLineY = currentY;
    }
    if (documentOutput && !firstTokenWritten) {
      if (rtf) WriteRtfPageBookmark();
      firstTokenWritten = t;
    }
    paragraphBounds = {};
    CalcParagraphBounds(paragraphBounds, t);
    Token* last = nullptr;
    if (flowingDocument && t->gridTableIndex >= 0) {
      last = WriteWordGridTable(t, docx);
      // A table whose grid record is unusable gives its tokens back: they go to the other
      // writers from here.
      if (t->gridTableIndex < 0) {
        textWritten = true;
        continue;
      }
    } else if (!t->isParagraphLine || t->columnParagraphIndex > 0) {
      currentTableNumber = t->blockIndex;
      last = t->columnParagraphIndex > 0
                 ? WriteColumnSectionParagraph(t, variant, publisherLayout, presentationKind, docx)
                 : WriteTableTextBlock(t, variant, publisherLayout, presentationKind, docx);
    } else {
      currentParagraphGroup = t->blockIndex;
      last = WriteFlowingParagraph(t, variant, publisherLayout, presentationKind, docx);
    }
    textWritten = true;
    if (documentOutput && options.GetAnchorVGrToPar() && document->vectorGraphicsAsShapes)
      WritePageShapes(-1, 0);
    t = last ? last->next : nullptr;
  }

  if (document->vectorGraphicsAsShapes && !odt && publisherLayout == 0 && presentationKind != 2) {
    if (docx) lastLineY = currentY;
    WritePageShapes(-1, -1);
  }
  // A column section the page's tokens left open ends with the page.
  if (odt && odtSectionOpen) {
    GetOdtStream() << "</text:section>\n";
    odtSectionOpen = false;
  }
  // Drawings still pending become a paragraph of their own.
  if (docx) CloseDocxPendingParagraph();
  if (partsKeptForAnchoring) PlaceAnchoredParts(nullptr);
  backgroundParts.clear();
  partsKeptForAnchoring = partsToHeaderFooter = false;

  if (documentOutput && (positionedTokenCount >= 1 || (flowingDocument && zones))) WritePositionedBoxes();

  if (docx) MoveDocxPendingDrawings();
  RestorePageOrder();
  // An ODT page needs a paragraph to carry its master page, also when it has no text.
  if (odt && ((graphicsStepRan && !textWritten) || odtParagraphStyleCounter == 0)) WriteOdtEmptyPageParagraph();
  if (publisherLayout == 0 && presentationKind != 2 && rtf) {
    if (graphicsStepRan && !textWritten) WriteRtfEmptyParagraphMark();
    WriteRtfSectionBreak();
  }
  backgroundJpeg = {};
  headerPicturePending = false;
}

}  // namespace Velmora::Tolk
