// The spreadsheet driver's recalculation path: instead of writing cells, the column lines of the
// sections of the first page of each page range are found from the page's text and rules, and
// the lines of odd and even pages are aligned. Nothing is written to a file on this path.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/base/error.h"
#include "engine/base/options.h"
#include "engine/base/progressmonitor.h"
#include "engine/document/document.h"
#include "engine/document/page.h"
#include "engine/input/draw.h"
#include "engine/layout/token.h"
#include "engine/layout/tokenizer.h"
#include "engine/writers/spreadsheet/pdf2spreadsheet.h"
#include "engine/writers/spreadsheet/sectioncolumns.h"
#include "engine/writers/spreadsheet/tokengrid.h"

namespace Velmora::Tolk {

namespace {

// Finds the column lines of page sections and stores them in the page's section records, one page
// range after another. RecalculateColumnLines walks the selected pages and hands the current one
// to RecalculatePageSections, which turns its text into cells, runs ComputeSectionColumns on the
// band of a section and has the lines placed. The two page methods share a ColumnRecalculation:
// lastRangePage says up to which page the work is done, and deferredPage names a page whose
// successor is still needed for the odd/even shift. The members page and pageNumber must describe
// the same page before it is worked on.
constexpr const char* kRecalculation = "Velmora::Tolk::PDF2Spreadsheet::Conversion_Excel_Auto21";

}  // namespace

// Detects columns first, then turns them into working columns that are merged, split at vertical
// lines and refined. On false the working list may be half built, so the caller must not place
// lines from it.
bool ComputeSectionColumns(const SectionColumnsContext& context, Token*& cells, SectionBand band,
                           std::int32_t sectionTop, SectionColumnsResult& result) {
  result = SectionColumnsResult{};
  DetectedColumns detected;
  if (!DetectSectionColumns(context, cells, detected, band)) return false;
  MarkColumnSpanningTokens(cells, detected.columns, detected.bestRow, detected.maxIntervals, band);
  const std::int32_t lastRow = LastTableRow(context, cells, band);
  // Set before the refinement can fail, because the caller reads it even when false comes back. It
  // covers the whole token list, not just this band.
  result.lowestBottom = LowestTokenBottom(cells);
  const std::int32_t firstRow = FirstTableRow(cells, band);
  // The best row can lie above the first row of the band. The columns are then built from the
  // band's own rows, passing firstRow - 1 as the row before the first one.
  const bool fromFirstRow = detected.bestRow < firstRow;
  ColumnList& working = result.working;
  if (fromFirstRow) {
    BuildColumnIntervals(working, detected.columns, firstRow - 1, lastRow, cells, 0, 10000);
    MergeTotalAndEmptyColumns(context, working, detected.columns, firstRow - 1, detected.kind, lastRow, cells);
  } else {
    BuildColumnIntervals(working, detected.columns, detected.bestRow, lastRow, cells, 0, 10000);
    MergeTotalAndEmptyColumns(context, working, detected.columns, detected.bestRow, detected.kind, lastRow, cells);
    ColumnList segments;
    double segmentY = -1;
    if (FindRuleSegmentColumns(context, segments, segmentY, detected.bestRow, detected.kind, lastRow, cells))
      MergeColumnsUnderOneSegment(working, segments, segmentY, lastRow, cells);
  }
  std::int32_t tableTop = RowTop(cells, detected.bestRow);
  // RowTop and RowBottom give -1 for a row without a token. The edges of the section then stand
  // in, so the search for vertical lines still has a height range.
  if (tableTop == -1) tableTop = sectionTop;
  std::int32_t tableBottom = RowBottom(cells, lastRow);
  if (tableBottom == -1) tableBottom = static_cast<std::int32_t>(band.bottom);
  SplitColumnsAtVerticalLines(context, working, detected.columns, tableTop, tableBottom);
  // Merged once more because the split works on the same column list and can change what the first
  // merge left.
  MergeTotalAndEmptyColumns(context, working, detected.columns, detected.bestRow, detected.kind, lastRow, cells);
  result.firstRow = firstRow;
  result.lastRow = lastRow;
  if (fromFirstRow) {
    // With an empty detected list and kind 0 the refinement goes by the rows alone. It starts at
    // its row argument - kind + 1, so a firstRow of 7 is passed as 6 and read back as 7.
    ColumnList none;
    if (!RefineSectionColumns(context, working, none, firstRow - 1, 0, lastRow, cells, detected.tieCounts))
      return false;
  } else {
    if (!RefineSectionColumns(context, working, detected.columns, detected.bestRow, detected.kind, lastRow, cells,
                              detected.tieCounts))
      return false;
    // Copied after the refinement, which joins and erases detected columns. When the columns come
    // from the first row this list stays empty, and PlaceColumnLines begins with the middle of the
    // gaps.
    result.detected = detected.columns;
  }
  return true;
}

// Visits one page after another until a range is done, then jumps to the next range. Returns
// without touching a section when no page is selected or none lies at or after the start of the
// window.
void PDF2Spreadsheet::RecalculateColumnLines(ProgressMonitor* progress, PageInterval pageWindow,
                                             const SectionSet& sectionFilter) {
  const Options& options = document->GetOptions();
  const bool custom = document->IsCustSpreadsheetModeEnabled();
  if (!CollectSelectedPages()) return;
  const bool manyPages = pages.size() > options.GetNumOfPagesToCleanTokVHLines();
  // Callers recalculate only in custom spreadsheet mode; outside it there are no sections.
  if (!custom) return;
  std::size_t at = 0;
  while (at < pages.size() && pages[at] < pageWindow.first) ++at;
  if (at == pages.size()) return;
  PreparePage(static_cast<std::int32_t>(pages[at]));
  document->ClearVertLinesHitCounts();
  ProgressMonitorWrapper reporter(progress, 0, static_cast<std::int32_t>(pages.size()), 0,
                                  PROGRESS_MSG_OPERATION, 1);
  const bool singlePage = pageWindow.first == pageWindow.last && pageWindow.first != 0;
  ColumnRecalculation state;
  std::int32_t pageIndex = 0;
  for (;;) {
    reporter.SetProgress(pageIndex + 1);
    if (page->IsOCRPage()) reporter.SetMessage();
    // False ends the whole walk, not just this page; it comes from an OCR page when lines are not
    // to be calculated for OCR.
    if (!RecalculatePageSections(state, sectionFilter)) return;
    if (!singlePage) page->ResetAnalysis(manyPages, true);
    const PageRange range = document->GetPageRange(static_cast<std::uint32_t>(pageNumber));
    // On the last page of a range there is no further page to try, so the range counts as done
    // even if no columns were found.
    if (document->IsPageLastInRange(static_cast<std::uint32_t>(pageNumber))) state.lastRangePage = range.last;
    if (state.lastRangePage >= static_cast<std::uint32_t>(pageNumber)) {
      const std::int32_t type = options.GetExcelColumnsText() ? kColumnText : kColumnDefault;
      for (const auto& section : page->csData->sections) {
        // A section of a finished range must not stay without lines, so it gets a single line at
        // 0, which makes it one column.
        if (section->VertLines.empty()) section->VertLines.push_back(VertLine{0, type, 0});
      }
    }
    ++pageIndex;
    ++at;
    // The other pages of a range whose lines are done share them.
    while (at < pages.size() && pages[at] <= range.last && pages[at] <= state.lastRangePage) ++at;
    // A window end of 0 means no upper limit.
    if (at >= pages.size() || (pageWindow.last != 0 && pages[at] > pageWindow.last)) break;
    pageNumber = static_cast<std::int32_t>(pages[at]);
    page = document->GetPage(pages[at]);
    // The tokenizer must exist before the page is drawn, because its formMode is passed to the
    // drawer.
    page->CreateTokenizer();
    const std::shared_ptr<Draw>& drawer = document->GetDrawer();
    if (!drawer) throw Error(kRecalculation, ERR_INCONSISTENCY, __LINE__, 0, "the document has no page drawer");
    drawer->DrawSelectedPage(pages[at], false, true, nullptr, page->tokenizer->formMode);
    document->MarkAllSelectedTokens(pages[at]);
  }
}

// Returns true also when the page yields nothing; lastRangePage then stays as it is and the next
// page of the range gets its turn. False stops the caller's walk.
bool PDF2Spreadsheet::RecalculatePageSections(ColumnRecalculation& state, const SectionSet& filter) {
  const Options& options = document->GetOptions();
  const auto number = static_cast<std::uint32_t>(pageNumber);
  // A wait for alignment must not carry over from the previous range.
  if (document->IsPageFirstInRange(number)) state.deferredPage = -1;
  Tokenizer& analyser = *page->tokenizer;
  const bool ocr = page->IsOCRPage();
  // Passes over pages of a finished range and pages without tokens, except OCR pages, which still
  // have to reach the check below.
  if (!(number > state.lastRangePage && (analyser.firstToken || ocr))) return true;
  Page::CSData& record = *page->csData;
  std::vector<std::shared_ptr<Section>>& sections = record.sections;
  const auto inFilter = [&](std::size_t k) {
    return filter.sections.empty() || filter.sections.count(static_cast<std::uint32_t>(k)) != 0;
  };
  if (ocr && !options.GetCalcVertLinesForOCR()) {
    for (std::size_t k = 0; k < sections.size(); ++k) {
      if (inFilter(k) && sections[k]->VertLines.empty()) sections[k]->VertLines.push_back(VertLine{0, kColumnSkip, 0});
    }
    return false;
  }

  HideRepeatedCharTokens(true);
  SplitTokensAtWideGaps(analyser.firstToken);
  Token* cells = BuildCellParagraphs(analyser, std::shared_ptr<Page>());
  bool anyText = false;
  for (const Token* t = cells; t && !anyText; t = t->next) anyText = !t->text.empty();
  if (!anyText) {
    // Only the sections asked for lose their lines: the skipped bands around a table keep theirs.
    for (std::size_t k = 0; k < sections.size(); ++k) {
      if (inFilter(k)) sections[k]->VertLines.clear();
    }
    return true;
  }
  TokenGridContext grid;
  grid.analyser = &analyser;
  grid.europNumbers = options.GetEuropNumbers();
  grid.keepSeparateUSD = options.GetKeepSeparateUSD();
  grid.customMode = true;
  TrimOverlappingTokenEdges(cells);
  DropLeaderRows(cells);
  MakeRowIndicesIncrease(cells);
  SplitPercentBeforeDollar(grid, cells);
  MergeCurrencySymbols(grid, cells, true, true);
  MergeCloseRows(grid, cells);
  // Set again after a section is computed, since ComputeSectionColumns takes the list head by
  // reference and may leave another token in front.
  analyser.firstSequenceToken = cells;

  SectionColumnsContext context;
  context.options = &options;
  context.page = page.get();
  context.analyser = &analyser;
  context.ocrPage = ocr;
  const double height = page->GetHeight(false);
  bool handled = false;
  for (std::size_t k = 0; k < sections.size(); ++k) {
    if (!inFilter(k)) continue;
    Section& section = *sections[k];
    // A section reaches down to the top of the next one, the last to the page bottom. With tops 0
    // and 300 on a page 792 high the bands are 0 to 300 and 300 to 792.
    const SectionBand band{double(section.PosTop), k + 1 < sections.size() ? double(sections[k + 1]->PosTop) : height};
    if (!HasContentTokens(cells, section.PosTop, static_cast<std::int32_t>(band.bottom))) {
      section.VertLines.clear();
      continue;
    }
    std::vector<VertLine>& lines = section.VertLines;
    bool givenEdges = false;
    std::int32_t givenLeft = 0, givenRight = 0;
    // Keeps the outer edges of a table framed by skipped margins, since placing new lines
    // overwrites the old ones. Lines at 0 (skipped), 40, 300 and 560 (skipped) give 40 and 560.
    if (!filter.flag && lines.size() >= 3 && lines[0].ColumnType == kColumnSkip &&
        lines[1].ColumnType != kColumnSkip && lines.back().ColumnType == kColumnSkip) {
      givenEdges = true;
      givenLeft = lines[1].Pos;
      givenRight = lines.back().Pos;
    }
    SectionColumnsResult found;
    const bool ok = ComputeSectionColumns(context, cells, band, section.PosTop, found);
    analyser.firstSequenceToken = cells;
    // With a height of 792 and a footer position of 10 the edge is 782, so a lowest bottom of 785
    // sets both positions to 3.
    if (found.lowestBottom >= 0 && page->GetFooterPos() < 13 &&
        double(page->GetHeight(true)) - page->GetFooterPos() < double(found.lowestBottom)) {
      // Text below the footer edge: neither band may take it.
      record.props.HeaderPos = 3;
      record.props.FooterPos = 3;
    }
    // A section whose columns could not be worked out keeps the lines it had.
    if (!ok) continue;
    const ColumnList& working = found.working;
    const ColumnList& given = found.detected;
    const std::int32_t firstRow = found.firstRow, lastRow = found.lastRow;
    for (std::size_t i = 1; i < lines.size();) {
      // Compares with the last line kept, so 0, 50, 51, 60 becomes 0, 50, 60. The index stays put
      // after an erase to test the line that moved up.
      if (lines[i].Pos < lines[i - 1].Pos + 2) {
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
      } else {
        ++i;
      }
    }
    if (working.Count() >= 1) {
      // The page before this one asked for alignment. Here the first section with columns serves
      // just to measure the shift: its line is returned in u and the stored lines are not
      // replaced.
      if (static_cast<std::int64_t>(number) == state.deferredPage + 1) {
        std::int32_t u = PlaceColumnLines(context, working, given, firstRow, lastRow, cells, true, &section);
        if (page->VertGraphicLineCount > 2 && working.Count() >= 2)
          SnapToVerticalLine(context, working.ends[0], working.starts[1], u);
        // The line to compare with is the first line between two columns of the first section:
        // its second line, or its third when the second is the left edge of a table framed by
        // a skipped margin column.
        const std::vector<VertLine>& firstLines = sections[0]->VertLines;
        const bool framed = firstLines.size() >= 3 && firstLines[0].ColumnType == kColumnSkip &&
                            firstLines[1].ColumnType != kColumnSkip;
        const std::size_t compared = framed ? 2 : 1;
        if (firstLines.size() > compared && firstLines[compared].ColumnType != kColumnSkip)
          AlignRangePages(u, firstLines[compared].Pos);
        state.deferredPage = -1;
        state.lastRangePage = document->GetPageRange(number).last;
        return true;
      }
      PlaceColumnLines(context, working, given, firstRow, lastRow, cells, false, &section);
    }
    if (!lines.empty()) lines[0].Pos = 0;
    // The types are reset before the skipped edge columns are added; the other way round their
    // skip type would be lost.
    for (VertLine& line : lines) line.ColumnType = kColumnDefault;
    handled = true;
    AddSkippedEdgeColumns(static_cast<std::uint32_t>(k), givenEdges, givenLeft, givenRight);
  }
  if (record.deferredAlignment) {
    // lastRangePage is left alone here, so that the next page is visited and can be compared.
    state.deferredPage = number;
  } else if (handled) {
    state.lastRangePage = document->GetPageRange(number).last;
  }
  return true;
}

// Takes the line position on this page (u) and the stored one (p). Differences of 201 or more are
// not treated as a shift, and nothing changes.
void PDF2Spreadsheet::AlignRangePages(std::int32_t u, std::int32_t p) {
  Page::CSData& record = *page->csData;
  if (std::abs(u - p) >= 201) return;
  if (pageNumber % 2 == 1) {
    for (const auto& section : record.sections) {
      std::vector<VertLine>& lines = section->VertLines;
      // The stored lines are moved to fit the odd page and the even pages get the opposite shift.
      // With u 120 and p 100 the lines move by 20 and ShiftEvenPages becomes -20. The first line
      // stays at the page edge.
      for (std::size_t i = 1; i < lines.size(); ++i) lines[i].Pos += u - p;
      // A line moved onto or past the left page edge no longer starts a column.
      while (lines.size() > 1 && lines[1].Pos <= 0) lines.erase(lines.begin() + 1);
    }
    record.props.ShiftEvenPages = p - u;
  } else {
    record.props.ShiftEvenPages = u - p;
  }
}

}  // namespace Velmora::Tolk
