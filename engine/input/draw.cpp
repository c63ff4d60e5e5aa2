/*
 * Takes a page from drawing to finished layout tokens, or to a cropped picture. DrawSelectedPage
 * calls the drawer's DrawThePage unless the tokens are done; StartDrawing prepares the page and
 * the glyph collection, and CompletePageTokenizationProcess sorts the collected glyphs, feeds them
 * to the page's tokenizer and runs the clean-up passes. The tokenizer's tokensDone flag links
 * these steps: it is set near the end of the pass, and while it holds, the page is not analysed
 * again. CropPageImage instead asks for a drawing in mode 2 and cuts the margins off the result.
 */
#include "engine/input/draw.h"

#include <algorithm>
#include <cmath>

#include "engine/base/error.h"
#include "engine/base/progressmonitor.h"
#include "engine/document/document.h"
#include "engine/document/page.h"
#include "engine/layout/occupancygrid.h"
#include "engine/layout/tokenizer.h"
#include "engine/writers/imageconverter.h"

namespace Velmora::Tolk {

namespace {

// A crop edge in pixels: truncated towards zero and held inside 0 to `limit`; NaN gives 0.
std::int64_t CropEdge(double pixels, std::int64_t limit) {
  // Written as a negated test because a comparison with NaN is false, so NaN ends here together
  // with zero and negative values.
  if (!(pixels > 0)) return 0;
  // Compared while still a double, since casting a value outside the integer's range is undefined.
  // What reaches the cast lies between 0 and the limit, so 99.9 becomes 99.
  if (pixels >= static_cast<double>(limit)) return limit;
  return static_cast<std::int64_t>(pixels);
}

}  // namespace

Draw::Draw(Document* document_) : document(document_) {
  if (!document) throw Error("Velmora::Tolk::Draw::Draw", ERR_WRONG_PARAM, __LINE__);
}

Draw::~Draw() {
  page.reset();
  glyphs.reset();
}

void Draw::StartDrawing(std::uint32_t pageNumber) {
  page = document->GetPage(pageNumber);
  // Read before the page pass, which sets the page's drawn flag.
  firstDrawing = !page->drawn;
  page->CreateTokenizer();
  // A finished analysis keeps its tokens and needs no glyph collection; the page pass tests the
  // same flag before it asks for one.
  if (page->tokenizer->tokensDone) return;
  // A drawing that failed or was cancelled may have left tokens behind; the page's tokens are
  // those of one drawing.
  page->tokenizer->DeleteTokens();
  glyphs = std::make_unique<GlyphSorter>();
}

void Draw::DrawSelectedPage(std::uint32_t pageNumber, bool leaveOutPaths, bool reanalyse,
                            ProgressMonitor* progress, std::int32_t formMode) {
  const std::shared_ptr<Page> target = document->GetPage(pageNumber);
  if (!document->IsAnythingSelectedOnPage(pageNumber)) {
    throw Error("Velmora::Tolk::Draw::DrawSelectedPage", ERR_WRONG_PARAM, __LINE__, pageNumber);
  }
  if (reanalyse) target->ResetAnalysis(false, true);
  // Only a page with form fields depends on the form mode; other pages keep their analysis when
  // the mode changes.
  if (target->tokenizer && target->tokenizer->hasFormFields && target->tokenizer->formMode != formMode)
    target->ResetAnalysis(false, true);
  // Looked up again, because a reset above may have changed the tokenizer. Tokens without
  // tokensDone belong to an unfinished drawing and must not mix with the new ones.
  if (target->tokenizer) {
    if (target->tokenizer->tokensDone) return;
    target->tokenizer->DeleteTokens();
  }
  DrawThePage(pageNumber, 1, false, true, leaveOutPaths, formMode, progress);
}

void Draw::DrawSelectedPages(const std::vector<std::uint32_t>& pages, bool reanalyse, ProgressMonitor* progress,
                             std::int32_t formMode, const std::function<void(std::uint32_t)>& beforePage) {
  const auto count = static_cast<std::int32_t>(pages.size());
  // One page is drawn too quickly for a progress display of its own.
  ProgressMonitorWrapper drawing(count > 1 ? progress : nullptr, 0, count, 0, PROGRESS_MSG_PREPARING, 1);
  for (std::int32_t k = 0; k < count; ++k) {
    const std::uint32_t number = pages[static_cast<std::size_t>(k)];
    // Called even for a page whose cached analysis then makes DrawSelectedPage return at once. If
    // a page throws, the pages after it are not reached.
    if (beforePage) beforePage(number);
    DrawSelectedPage(number, true, reanalyse, progress, formMode);
    drawing.SetProgress(k);
  }
}

std::shared_ptr<ImageConverter> Draw::CropPageImage(bool leaveOutImages, bool leaveOutText,
                                                    std::int32_t leftMargin, std::int32_t rightMargin,
                                                    std::int32_t topMargin, std::int32_t bottomMargin,
                                                    ProgressMonitor* progress,
                                                    const std::shared_ptr<Page>& target) {
  if (!target) throw Error("Velmora::Tolk::Draw::CropPageImage", ERR_WRONG_PARAM, __LINE__);
  const double width = target->GetWidth(true);
  const double height = target->GetHeight(true);
  const Options& options = document->GetOptions();
  // Pixels per point: at 144 samples per inch the scale is 2.
  const double scale = options.GetBackgroundImageSPI() / 72.0;
  std::shared_ptr<ImageConverter> picture =
      DrawThePage(target->pageNumber, 2, leaveOutText, leaveOutImages, false, 1, progress);
  if (!picture || !picture->IsLoaded() || picture->GetWidth() <= 0 || picture->GetHeight() <= 0) return {};
  double left, top, right, bottom;
  // Only four zeros together select the margins of the options. As soon as one margin is set, a
  // zero among the others means no margin on that side.
  if (leftMargin == 0 && rightMargin == 0 && topMargin == 0 && bottomMargin == 0) {
    left = options.GetLeftMargin() * scale;
    top = options.GetTopMargin() * scale;
    right = width * scale;
    bottom = height * scale;
  } else {
    // A twip is a twentieth of a point. At scale 2 a left margin of 720 gives 72 pixels, and on a
    // page 612 points wide the same right margin puts the edge at (612 - 36) * 2 = 1152.
    left = leftMargin * scale / 20;
    top = topMargin * scale / 20;
    right = (width - rightMargin / 20.0) * scale;
    bottom = (height - bottomMargin / 20.0) * scale;
  }
  // Margins are the caller's numbers: the crop stays inside the picture, and margins that meet
  // or cross leave nothing.
  const std::int64_t pictureWidth = picture->GetWidth();
  const std::int64_t pictureHeight = picture->GetHeight();
  const std::int64_t x0 = CropEdge(left, pictureWidth), x1 = CropEdge(right, pictureWidth);
  const std::int64_t y0 = CropEdge(top, pictureHeight), y1 = CropEdge(bottom, pictureHeight);
  if (x0 >= x1 || y0 >= y1) return {};
  picture->Crop(static_cast<std::int32_t>(x0), static_cast<std::int32_t>(y0), static_cast<std::int32_t>(x1),
                static_cast<std::int32_t>(y1));
  return picture;
}

void Draw::CompletePageTokenizationProcess(std::int32_t mode) {
  if (!page || !page->tokenizer) return;
  const std::shared_ptr<Tokenizer> analyser = page->tokenizer;
  if (!analyser->tokensDone) {
    if (!glyphs) {
      throw Error("Velmora::Tolk::Draw::CompletePageTokenizationProcess", ERR_NOT_INITIALIZED, __LINE__);
    }
    const bool useGrid = mode == 1 || mode == 2;
    std::unique_ptr<OccupancyGrid> grid;
    if (useGrid) grid = std::make_unique<OccupancyGrid>(page->GetHeight(true), page->GetWidth(true));
    SortGlyphsInsideEachRow();
    ChangeGlyphsOrder();
    if (glyphsSorted) glyphsSorted(*glyphs->glyphs);
    if (grid) {
      // Upright glyphs mark four rows from their baseline down.
      for (const Glyph& glyph : *glyphs->glyphs) {
        // Truncated before the sign test, so an x of -0.4 counts as column 0. The width is rounded
        // on its own: a glyph at 100.7 that is 5.6 wide is marked from 100 to 106.
        const auto x = static_cast<std::int32_t>(glyph.x);
        if (glyph.rotation != 0 || x < 0) continue;
        const auto y = static_cast<std::int32_t>(glyph.y);
        grid->MarkCells(glyph.code, y + 2, x, y, x + static_cast<std::int32_t>(glyph.width + 0.5f));
      }
      // Gaps are sought after the loop, because a later glyph may still fill a column that looks
      // empty.
      grid->MarkColumnGaps(static_cast<std::int32_t>(document->GetOptions().GetNumOfRowsForGlyphGap()));
    }
    analyser->previousChar = 0;
    analyser->underlineAbsorbed = false;
    analyser->structureState = 0;
    {
      const std::shared_ptr<GlyphList> list = glyphs->glyphs;
      for (auto g = list->begin(); g != list->end(); ++g) {
        const auto after = std::next(g);
        const std::uint16_t nextCode = after == list->end() ? 0 : after->code;
        // Truncated exactly as for the marking, so that the question meets the cells the glyph was
        // marked in.
        const bool gap =
            grid && grid->IsGapOnLeft(static_cast<std::int32_t>(g->x), static_cast<std::int32_t>(g->y));
        analyser->CreateTokens(g->code, g->x, g->y, g->width, g->height, g->colour, g->font, 0, nullptr,
                               0xff000000, 0, 0, 0, gap ? 1 : 0, 0, g->order, nullptr, -1, g->rotation, 0,
                               nextCode);
      }
    }
    grid.reset();
    glyphs.reset();
    if (Token* current = analyser->currentToken) {
      DotLeader& leader = analyser->dotLeader;
      if (leader.count > 5 && leader.count < 1000) leader.isLeader = true;
      current->Classify(leader, document);
      // An overlay that goes into the tokens it was drawn over leaves the list, which the token
      // before it then ends; ResolveOverlay unlinks and deletes it.
      if (current->isOverlay) analyser->ResolveOverlay(current);
    }
    analyser->EliminateOverlappedTokens();
    analyser->MergeAdjacentTokens();
    analyser->SplitTokensAtVerticalRules(page->VertGraphicLines, page->VertGraphicLineCount);
    // Set only after the steps above have succeeded. If one throws, the flag stays false and the
    // next drawing starts again from an empty token list.
    analyser->tokensDone = true;
    page->drawn = true;
  }
  // Stands outside the block above, so it also clears blank tokens of a page analysed earlier.
  for (Token* token = analyser->firstToken; token; token = token->next) {
    if (token->isBlank) token->isSelected = false;
  }
}

}  // namespace Velmora::Tolk
