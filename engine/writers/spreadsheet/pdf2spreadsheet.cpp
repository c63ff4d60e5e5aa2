/*
 * Drives the conversion of a document's selected pages into one grid of spreadsheet cells.
 * Conversion_Excel_Auto21 checks the path, then either recalculates column lines or runs Convert,
 * and on failure shuts Excel down. Convert collects the page numbers, prepares the first page,
 * starts the output the mode needs, and then for each page cleans the tokens, builds cell
 * paragraphs, repairs their rows and columns and places them. The current page, the row counters
 * and the output handles are members shared by these steps, so a page must be drawn and its tokens
 * marked before its cells are built.
 */
#include "engine/writers/spreadsheet/pdf2spreadsheet.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <typeinfo>

#include "engine/base/encoding.h"
#include "engine/base/error.h"
#include "engine/base/filesystem.h"
#include "engine/base/options.h"
#include "engine/base/progressmonitor.h"
#include "engine/document/document.h"
#include "engine/document/page.h"
#include "engine/input/draw.h"
#include "engine/layout/token.h"
#include "engine/layout/tokenizer.h"
#include "engine/writers/document/automation/officecontrol.h"
#include "engine/writers/spreadsheet/cminiexcel.h"
#include "engine/writers/spreadsheet/tokengrid.h"

namespace Velmora::Tolk {

namespace {

constexpr const char* kDriver = "Velmora::Tolk::PDF2Spreadsheet::Conversion_Excel_Auto21";

// Runs `run`; an engine error passes through, anything else becomes the driver's
// ERR_NOT_ENOUGH_MEMORY or ERR_UNKNOWN.
template <class Run>
void SheetDriverTranslated(Run run) {
  try {
    run();
  } catch (const Platform::ErrorChain&) {
    throw;
  } catch (const std::bad_alloc&) {
    throw Error(kDriver, ERR_NOT_ENOUGH_MEMORY, __LINE__);
  } catch (...) {
    throw Error(kDriver, ERR_UNKNOWN, __LINE__);
  }
}

}  // namespace

PDF2Spreadsheet::PDF2Spreadsheet(Document* document_) : document(document_) {
  if (!document) throw Error("Velmora::Tolk::PDF2Spreadsheet::PDF2Spreadsheet", ERR_WRONG_PARAM, __LINE__);
  decimalComma = document->GetOptions().GetEuropNumbers();
}

// The stream is dropped in the body, so it is gone before the destruction of any member,
// outputFile included.
PDF2Spreadsheet::~PDF2Spreadsheet() {
  // A CSV file still open here belongs to a failed conversion: the File removes what it made
  // and the guard anything left at the path.
  csvStream.reset();
}

bool PDF2Spreadsheet::CollectSelectedPages() {
  pages.clear();
  // A page listed with no rectangles does not count as selected. The order of the selection is
  // kept, and Convert's search for its first page relies on it being ascending.
  for (const auto& [number, rects] : document->GetSelection()) {
    if (!rects.empty()) pages.push_back(number);
  }
  previewRow = previewColumn = 0;
  if (!pages.empty()) return true;
  if (document->IsCustSpreadsheetModeEnabled()) return false;
  throw Error(kDriver, ERR_NO_SELECTION, __LINE__);
}

// Only tokens that were unselected are recorded, so a rotated token that was already selected
// stays selected afterwards. The flags must be set before both build calls and restored after
// them.
Token* PDF2Spreadsheet::BuildCellParagraphs(Tokenizer& analyser, const std::shared_ptr<Page>& owner) {
  // Rotated text takes part only when the options ask for it: selected for the build, then
  // left unselected again.
  const bool rotated = document->GetOptions().GetRotTokensToExcel();
  std::vector<Token*> rotatedMarked;
  if (rotated) {
    for (Token* t = analyser.firstToken; t; t = t->next) {
      if (t->kind == Token::kText && t->rotation != 0 && !t->isSelected) {
        t->isSelected = true;
        rotatedMarked.push_back(t);
      }
    }
    if (!rotatedMarked.empty()) analyser.handleRotation = true;
  }
  analyser.BuildPageStructure(true, false);
  Token* cells = analyser.BuildParagraphs(true, owner);
  if (rotated) {
    for (Token* t : rotatedMarked) t->isSelected = false;
    analyser.handleRotation = false;
  }
  return cells;
}

// The tokenizer must exist before drawing, because its formMode is passed to the drawer, and
// tokens are marked only once drawing has produced them. Resetting rowCount and fontName makes
// this the start of a conversion; Convert's later pages repeat the other steps inline so that both
// values carry over.
void PDF2Spreadsheet::PreparePage(std::int32_t number) {
  pageNumber = number;
  rowCount = 0;
  page.reset();
  fontName.clear();
  page = document->GetPage(static_cast<std::uint32_t>(number));
  page->CreateTokenizer();
  const std::shared_ptr<Draw>& drawer = document->GetDrawer();
  if (!drawer) throw Error(kDriver, ERR_INCONSISTENCY, __LINE__, 0, "the document has no page drawer");
  drawer->DrawSelectedPage(static_cast<std::uint32_t>(number), true, true, nullptr,
                           page->tokenizer->formMode);
  document->MarkAllSelectedTokens(static_cast<std::uint32_t>(number));
}

void PDF2Spreadsheet::HideRepeatedCharTokens(bool keepEqualSigns) {
  const Options& options = document->GetOptions();
  if (!options.GetEliminateRepeatedChars() || !options.GetEliminateRepeatedForExcelOnly()) return;
  if (!page || !page->tokenizer) return;
  for (Token* t = page->tokenizer->firstToken; t; t = t->next) {
    if (t->leaderKind == 2 || (t->leaderKind == 1 && !keepEqualSigns)) t->isSelected = false;
  }
}

// Needs a current page. For example, with width 600, a first line at 0 and content from 50.7 to
// 500.2, the left edge becomes 48.7, so the first line moves to 48 and a skipped column is
// inserted at 0. The right edge becomes 502.2, so a skipped column is appended at 503.
void PDF2Spreadsheet::AddSkippedEdgeColumns(std::uint32_t section, bool useGivenEdges, std::int32_t givenLeft,
                                            std::int32_t givenRight) {
  const double width = static_cast<double>(page->GetWidth(true));
  if (!page->csData || section >= page->csData->sections.size()) {
    throw Error("Velmora::Tolk::PDF2Spreadsheet::AddSkippedEdgeColumns", ERR_WRONG_PARAM, __LINE__, section);
  }
  std::vector<VertLine>& lines = page->csData->sections[section]->VertLines;
  const auto addLeft = [&](std::int32_t left) {
    // The former first column now begins where the margin ends. With an empty list there is
    // nothing to move, and only the skipped column at 0 is added.
    if (!lines.empty()) lines.front().Pos = left;
    lines.insert(lines.begin(), VertLine{0, kColumnSkip, 0});
  };
  if (useGivenEdges) {
    // A left edge of 0 or a right edge equal to the truncated page width means there is no margin
    // on that side.
    if (givenLeft != 0) addLeft(givenLeft);
    if (givenRight != static_cast<std::int32_t>(width)) lines.push_back(VertLine{givenRight, kColumnSkip, 0});
    return;
  }
  const double top = page->GetSectTopPos(section);
  const double bottom = page->GetSectBottomPos(section);
  double minLeft = -1, maxRight = -1;
  bool any = false;
  if (page->tokenizer) {
    for (const Token* t = page->tokenizer->firstToken; t; t = t->next) {
      if (!t->isSelected || t->kind == Token::kControl || t->isBlank) continue;
      const double x1 = std::min(t->left, t->right), x2 = std::max(t->left, t->right);
      const double y1 = std::min(t->baseline, t->top), y2 = std::max(t->baseline, t->top);
      // Keeps a token whose lower edge or upper edge falls inside the band; merely touching it is
      // not enough. For a band of 100 to 200, a token at 90 to 110 counts, while one at 80 to 100
      // or 200 to 210 does not.
      if (!((top < y2 && y2 <= bottom) || (top <= y1 && y1 < bottom))) continue;
      minLeft = any ? std::min(minLeft, x1) : x1;
      maxRight = any ? std::max(maxRight, x2) : x2;
      any = true;
    }
  }
  // With these values neither test below succeeds (left is -2, right is width + 2), so a section
  // without content gets no skipped columns.
  if (!any) {
    minLeft = 0;
    maxRight = width;
  }
  // Leaves 2 units of air beside the content. Content starting at 2.5 gives 0.5, which floors to 0
  // and adds no column.
  const double left = std::max(minLeft, 0.0) - 2;
  if (std::floor(left) > 0) addLeft(static_cast<std::int32_t>(std::floor(left)));
  const double right = maxRight + 2;
  if (width > std::floor(right)) {
    lines.push_back(VertLine{static_cast<std::int32_t>(std::ceil(std::min(right, width))), kColumnSkip, 0});
  }
}

void PDF2Spreadsheet::Conversion_Excel_Auto21(ProgressMonitor* progress, const std::u16string& outputPath,
                                              std::u16string& previewText, PreviewTable& previewTable,
                                              std::int32_t mode_, PageInterval pageWindow, bool recalculate,
                                              SectionSet& sectionFilter) {
  if (!outputPath.empty() && FileDirExists(outputPath)) throw Error(kDriver, ERR_FILE_SAVE, __LINE__);
  // Excel accepts neither square brackets in a workbook name nor a full path above 218 characters,
  // so both are refused before Excel is started.
  if (mode_ == 5) {
    if (outputPath.find_first_of(u"[]") != std::u16string::npos)
      throw Error(kDriver, ERR_WRONG_PARAM, __LINE__);
    if (outputPath.size() > 218) {
      throw Error(kDriver, ERR_WRONG_PARAM, __LINE__, static_cast<std::int64_t>(outputPath.size()));
    }
  }
  mode = mode_;
  // This path starts no output, so it needs no Excel cleanup. It is also the only one that uses
  // sectionFilter.
  if (recalculate) {
    SheetDriverTranslated([&] { RecalculateColumnLines(progress, pageWindow, sectionFilter); });
    return;
  }
  // A failure leaves no Excel behind: what this conversion started is shut down first.
  try {
    Convert(progress, outputPath, previewText, previewTable, pageWindow, recalculate);
  } catch (const Platform::ErrorChain&) {
    KillMSExcelProcess(excel);
    ReleaseExcel();
    throw;
  } catch (const std::bad_alloc&) {
    KillMSExcelProcess(excel);
    ReleaseExcel();
    throw Error(kDriver, ERR_NOT_ENOUGH_MEMORY, __LINE__);
  } catch (...) {
    KillMSExcelProcess(excel);
    ReleaseExcel();
    throw Error(kDriver, ERR_UNKNOWN, __LINE__);
  }
  // After success Excel is released but not killed, since with an empty path the finished workbook
  // stays open for the user.
  ReleaseExcel();
}

void PDF2Spreadsheet::Convert(ProgressMonitor* progress, const std::u16string& outputPath,
                              std::u16string& previewText, PreviewTable& previewTable,
                              PageInterval pageWindow, bool recalculate) {
  const Options& options = document->GetOptions();
  const bool custom = document->IsCustSpreadsheetModeEnabled();
  if (!CollectSelectedPages()) return;
  // Counts the whole selection, not just the pages in the window, so converting one page of a
  // large selection still takes the many-pages route.
  const bool manyPages = pages.size() > options.GetNumOfPagesToCleanTokVHLines();
  // Finds the first selected page at or after the window's start: with pages 2, 5, 9 and a start
  // of 4, work begins at page 5. A start of 0 skips nothing.
  std::size_t at = 0;
  while (at < pages.size() && pages[at] < pageWindow.first) ++at;
  // Returning here, and preparing the page before any output is started, means an empty window or
  // a failed first page leaves no file or Excel behind.
  if (at == pages.size()) return;
  PreparePage(static_cast<std::int32_t>(pages[at]));

  if (mode == 5) StartExcel();
  if (mode == 1 && !outputPath.empty()) OpenCsv(outputPath);
  // Mode 6 needs no output object, and neither does mode 1 with an empty path, which gathers its
  // text in csvPreview. Any unlisted mode falls through to the worksheet model.
  if (mode != 1 && mode != 5 && mode != 6) StartWorksheet();
  if (custom) document->ClearVertLinesHitCounts();

  ProgressMonitorWrapper reporter(progress, 0, static_cast<std::int32_t>(pages.size()), 0,
                                  PROGRESS_MSG_OPERATION, 1);
  const std::int32_t rowsBetween = static_cast<std::int32_t>(options.GetNumOfRowsBetweenPagesExcel());
  const bool singlePage = pageWindow.first == pageWindow.last && pageWindow.first != 0;
  nextTableRow = 0;
  std::int32_t pageIndex = 0;
  for (;;) {
    // Zero marks the first page, whose rows start at 1. Later pages leave the gap: a next row of
    // 12 with 2 rows between pages becomes 14.
    nextTableRow = nextTableRow != 0 ? nextTableRow + rowsBetween : 1;
    ClearCustomRow();
    inCustomRow = false;
    reporter.SetProgress(pageIndex + 1);
    if (page->IsOCRPage()) reporter.SetMessage();
    Tokenizer& analyser = *page->tokenizer;
    TokenGridContext context;
    context.analyser = &analyser;
    context.europNumbers = options.GetEuropNumbers();
    context.keepSeparateUSD = options.GetKeepSeparateUSD();
    context.customMode = custom;
    if (manyPages) {
      SplitTokensAtWideGaps(analyser.firstToken);
      SplitPercentBeforeDollar(context, analyser.firstToken);
    }
    std::int32_t symbols = 0;
    // The count decides whether the merge is repeated on the finished cells further down; if this
    // pass returns 0, that one is skipped.
    if (!context.keepSeparateUSD) symbols = MergeCurrencySymbols(context, analyser.firstToken, true, true);
    // Conversion_Excel_Auto21 reaches Convert only with recalculate false, so runs of '=' are
    // deselected here too. It must come before the cells are built.
    HideRepeatedCharTokens(recalculate);
    Token* cells = BuildCellParagraphs(analyser, custom ? page : std::shared_ptr<Page>());
    // Taken before this page's cells are placed, so it rests on the rows counted so far: 40 rows
    // and a gap of 2 give 42.
    sheetRowOffset = rowsBetween + rowCount;
    if (cells) {
      DropLeaderRows(cells);
      StripLeadingDots(cells);
      MakeRowIndicesIncrease(cells);
      MergeCloseRows(context, cells);
      analyser.firstSequenceToken = cells;
      if (symbols >= 1 && !context.keepSeparateUSD) MergeCurrencySymbols(context, cells, false, false);
      if (!custom) {
        SeparateOverlappingColumns(cells);
        if (options.GetImpove1TokRowPosExcel()) AlignLastTokenUnderColumn(cells);
      }
    }
    if (custom && page->csData && !page->IsCustHorLinesEnabled()) {
      page->ClearHorLinesAutoPage();
      page->CalcPageHorLinesAuto(false, false, nullptr);
    }
    // Also called when the page produced no cells, with a null list.
    PlacePageCells(cells, previewTable);
    // A window naming exactly one page keeps that page's analysis; a window of 0 to 0 means the
    // whole selection and does not count as one page.
    if (!singlePage) page->ResetAnalysis(manyPages, true);

    ++pageIndex;
    ++at;
    // Leaves before the next page is loaded, so the last converted page is still current while the
    // output is finished.
    if (at >= pages.size() || (pageWindow.last != 0 && pages[at] > pageWindow.last)) break;
    // Checked only between pages: 65000 rows pass, 65001 stop the conversion if another page
    // follows. CSV and plain XLSX are exempt.
    if (mode != 1 && mode != 4 && rowCount > 65000)
      throw Error(kDriver, ERR_OUT_DOC_CANNOT_FIT_DATA, __LINE__);
    pageNumber = static_cast<std::int32_t>(pages[at]);
    page = document->GetPage(pages[at]);
    page->CreateTokenizer();
    const std::shared_ptr<Draw>& drawer = document->GetDrawer();
    if (!drawer) throw Error(kDriver, ERR_INCONSISTENCY, __LINE__, 0, "the document has no page drawer");
    drawer->DrawSelectedPage(pages[at], false, true, nullptr, page->tokenizer->formMode);
    document->MarkAllSelectedTokens(pages[at]);
  }
  if (mode == 1) CloseCsv(previewText);
  if (mode == 5) FinishExcel(outputPath);
  if (sheet) FinishWorksheet(outputPath);
}

}  // namespace Velmora::Tolk
