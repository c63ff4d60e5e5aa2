// The page structure: the baselines of the page's live text tokens clustered into rows, each
// row running text or part of a table, the rows grouped into paragraph blocks and tables, and
// per table the edges of its tokens collected for the column clustering. Every writer, the text
// search and the row-line calculation ask for it before they read a page's layout.
#include <cmath>
#include <cstdlib>

#include "engine/base/options.h"
#include "engine/document/document.h"
#include "engine/document/page.h"
#include "engine/input/ocr.h"
#include "engine/layout/tokenizer.h"

namespace Velmora::Tolk {

namespace {

// The passes below share this filter. That matters because the later ones dereference the row
// found for a token's baseline without a check, so they may look up only tokens that were added
// when the rows were built.
bool IsLiveText(const Token& token) { return token.kind == Token::kText && token.isSelected; }

// A token's horizontal extent as the structure passes measure it: a rotated token (when the
// analyser handles rotation) is projected onto the row, its extent the height of its text.
struct StructureSpan {
  double left;
  double right;
  bool projected = false;
  // Set only for a projected token; otherwise it stays 0 and the covered width is right minus
  // left.
  double height = 0;
};

StructureSpan SpanOf(const Token& token, bool handleRotation, bool textRight) {
  if (!handleRotation || token.rotation == 0) {
    return {token.left, textRight ? token.textRight : token.right};
  }
  // Rotations of 500 and more, in either direction, count as no turn; the rest are degrees. With
  // left 50, top 100 and baseline 120, a rotation of 90 shifts by 20 and gives the span 30 to 50,
  // while 500 gives 50 to 70.
  const double angle = std::llabs(token.rotation) >= 500 ? 0.0 : token.rotation * 3.14159265359 / 180;
  const double height = double(token.baseline) - token.top;
  const float shift = static_cast<float>(std::sin(angle) * height);
  const double left = double(token.left) - shift;
  return {left, left + height, true, height};
}

// The mode matters only when the sorter is created here; an existing sorter keeps the mode it was
// built with.
LineSorter& Rows(std::unique_ptr<LineSorter>& rows, bool isSpreadsheetMode) {
  if (!rows) rows = std::make_unique<LineSorter>(isSpreadsheetMode);
  return *rows;
}

}  // namespace

// The rows go together with the column sets, so a Line reference taken earlier dangles after this
// call.
void Tokenizer::DeleteTableColumns() {
  tableColumns.clear();
  rows.reset();
}

void Tokenizer::BuildPageStructure(bool isSpreadsheetMode, bool checkTwoTokenRows) {
  if (document && pageNumber != 0 && document->GetPage(pageNumber)->IsOCRPage()) InstallOcrTokens();
  DeleteTableColumns();
  AssignLinesTablesAndSections(isSpreadsheetMode, checkTwoTokenRows);
  ClusterTablesToMaximumWithoutConflicts(isSpreadsheetMode);
}

void Tokenizer::InstallOcrTokens() {
  const Document::Selection& selection = document->GetSelection();
  const auto rects = [&] {
    // The lookup is made afresh on each call and hands back a copy. A page without an entry gives
    // an empty list, which compares equal to an empty list stored earlier.
    const auto found = selection.find(pageNumber);
    return found == selection.end() ? std::vector<SelectionRect>{} : found->second;
  };
  // Recognition runs once per analysis of the page and selection.
  if (ocrTokens && ocrSelection == rects()) return;
  Token* recognised = OCR::Do(*this);
  // The drawn tokens make way; the page is not drawn again for them.
  const bool done = tokensDone;
  DeleteTokens();
  tokensDone = done;
  firstToken = recognised;
  // Finds the tail of the new list. With nothing recognised the loop does not run, and
  // currentToken stays as DeleteTokens left it.
  for (Token* t = firstToken; t; t = t->next) currentToken = t;
  lastKeptToken = currentToken;
  ocrTokens = true;
  // Recognition may have turned the page, and its selection with it.
  ocrSelection = rects();
}

void Tokenizer::AssignLinesTablesAndSections(bool isSpreadsheetMode, bool checkTwoTokenRows) {
  PopulateAndClusterHorizontalLines(isSpreadsheetMode);
  InitialParagraphAndTokenLineAssignment();
  LineSorter& sorter = *rows;
  // A null list turns off the test in JoinTableRows that leaves a two-token row alone when a dense
  // row below it covers the gap between its tokens.
  const Token* twoTokenRows = checkTwoTokenRows ? firstToken : nullptr;
  sorter.JoinTableRows(false, twoTokenRows);
  // Joining changes row kinds, and DemoteLoneDenseRows compares block numbers, so they must be
  // renewed in between.
  sorter.RenumberBlocks();
  sorter.DemoteLoneDenseRows();
  sorter.RenumberBlocks();
  // The demotion may have turned rows back into text, so there can be new dense rows lying between
  // two table rows.
  sorter.JoinTableRows(true, twoTokenRows);
  sorter.RenumberBlocks();
  sorter.DemoteLoneDenseRows();
  sorter.DetectParagraphRows(firstToken);
  sorter.RenumberBlocks();
  AssignParagraphTableAndSection();
  // Has to run before PopulateVerticalLines, which reads columnAlignment to decide which edge of a
  // number to mark.
  AssignTableColumnAlignment(isSpreadsheetMode);
  PopulateVerticalLines(isSpreadsheetMode);
}

void Tokenizer::PopulateAndClusterHorizontalLines(bool isSpreadsheetMode) {
  rows = std::make_unique<LineSorter>(isSpreadsheetMode);
  for (const Token* t = firstToken; t; t = t->next) {
    if (!IsLiveText(*t)) continue;
    const StructureSpan span = SpanOf(*t, handleRotation, false);
    const std::int32_t left = LayoutCoordinate(span.left);
    const std::int32_t covered = LayoutCoordinate(span.projected ? span.height : span.right - span.left);
    const std::int32_t right = LayoutCoordinate(span.projected ? span.left + span.height : span.right);
    rows->AddLine(LayoutCoordinate(t->baseline), 1, covered, left, right, false, t->fontIndex,
                  t->averageHeight);
  }
  // Rows of recognised text stand less exactly on one line.
  bool loose = document && document->GetOptions().GetOCRMode() == 2;
  if (pageNumber != 0 && page && page->pageType == 2) loose = true;
  rows->MergeCloseLines(loose ? 5 : 3);
}

void Tokenizer::InitialParagraphAndTokenLineAssignment() {
  LineSorter& sorter = Rows(rows, false);
  const bool noTables = document && document->GetOptions().GetNoTables();
  for (const Token* t = firstToken; t; t = t->next) {
    if (!IsLiveText(*t)) continue;
    Line& row = *sorter.GetLineWithValue(LayoutCoordinate(t->baseline));
    // A row with three tokens and a fill of 0.95 stays a table row; at 0.98 it becomes text. With
    // tables turned off the rows all start as text and remain so, because JoinTableRows sets out
    // only from a table row.
    if (row.count == 1 || row.fill > 0.97 || noTables) row.isParagraphRow = true;
  }
}

void Tokenizer::AssignParagraphTableAndSection() {
  LineSorter& sorter = Rows(rows, false);
  for (Token* t = firstToken; t; t = t->next) {
    if (!IsLiveText(*t)) continue;
    const Line& row = *sorter.GetLineWithValue(LayoutCoordinate(t->baseline));
    // The block number means nothing without this flag: NumberBlocks counts paragraphs and tables
    // separately, so both can have a block 0.
    t->isParagraphLine = row.isParagraphRow;
    t->blockIndex = row.blockIndex;
  }
}

namespace {

TableColumns& ColumnSet(std::vector<std::unique_ptr<TableColumns>>& sets, std::int32_t table,
                        bool isSpreadsheetMode) {
  const auto slot = static_cast<std::size_t>(table);
  // Callers rule out negative numbers first, since the cast would turn one into a huge slot. The
  // sets are held by pointer, so a reference to one survives the vector growing.
  if (sets.size() <= slot) sets.resize(slot + 1);
  if (!sets[slot]) sets[slot] = std::make_unique<TableColumns>(isSpreadsheetMode);
  return *sets[slot];
}

}  // namespace

void Tokenizer::AssignTableColumnAlignment(bool isSpreadsheetMode) {
  LineSorter& sorter = Rows(rows, isSpreadsheetMode);
  for (Token* t = firstToken; t; t = t->next) {
    if (!IsLiveText(*t)) continue;
    t->blockIndex = sorter.GetLineWithValue(LayoutCoordinate(t->baseline))->blockIndex;
    if (t->isParagraphLine || t->blockIndex < 0) continue;
    TableColumns& set = ColumnSet(tableColumns, t->blockIndex, isSpreadsheetMode);
    const StructureSpan span = SpanOf(*t, handleRotation, true);
    const std::int32_t top = LayoutCoordinate(t->top), baseline = LayoutCoordinate(t->baseline);
    set.left->AddLine(LayoutCoordinate(span.left), 1, 0, top, baseline, t->isNumber, 0, 0);
    set.right->AddLine(LayoutCoordinate(span.right), 1, 0, top, baseline, t->isNumber, 0, 0);
    set.centre->AddLine(LayoutCoordinate((span.left + span.right) * 0.5), 1, 0, top, baseline, t->isNumber, 0,
                        0);
  }
  for (const auto& set : tableColumns) {
    if (!set) break;
    set->left->MergeCloseLines(10);
    set->centre->MergeCloseLines(3);
    set->right->MergeCloseLines(10);
  }
  for (Token* t = firstToken; t; t = t->next) {
    if (!IsLiveText(*t) || t->isParagraphLine) continue;
    t->blockIndex = sorter.GetLineWithValue(LayoutCoordinate(t->baseline))->blockIndex;
    t->columnAlignment = 0;
    if (!t->isNumber || t->blockIndex < 0) continue;
    // The set exists because the first loop created it for this same token under the same
    // conditions.
    const TableColumns& set = *tableColumns[static_cast<std::size_t>(t->blockIndex)];
    const StructureSpan span = SpanOf(*t, handleRotation, true);
    const std::int32_t l = set.left->GetLineWithValue(LayoutCoordinate(span.left))->count;
    const std::int32_t r = set.right->GetLineWithValue(LayoutCoordinate(span.right))->count;
    const std::int32_t c =
        set.centre->GetLineWithValue(LayoutCoordinate((span.left + span.right) * 0.5))->count;
    // The edge shared by the most tokens wins, but only strictly. Counts of left 5, centre 2,
    // right 3 give 1; left 2, centre 3, right 6 give 3; a tie of left 5 and right 5 falls through
    // to 2.
    if (l > 3 && c < l && r < l) {
      t->columnAlignment = 1;
    } else if (c > 3 && l < c && r < c) {
      t->columnAlignment = 2;
    } else if (r < 4) {
      t->columnAlignment = 2;
    } else if (l < r && c < r) {
      t->columnAlignment = 3;
    } else {
      t->columnAlignment = 2;
    }
  }
  // These merged sets were only for counting; PopulateVerticalLines fills new ones, which must
  // start empty or the edges would be counted twice.
  tableColumns.clear();
}

void Tokenizer::PopulateVerticalLines(bool isSpreadsheetMode) {
  LineSorter& sorter = Rows(rows, isSpreadsheetMode);
  for (Token* t = firstToken; t; t = t->next) {
    if (!IsLiveText(*t) || t->isParagraphLine) continue;
    t->blockIndex = sorter.GetLineWithValue(LayoutCoordinate(t->baseline))->blockIndex;
    if (t->blockIndex < 0) continue;
    TableColumns& set = ColumnSet(tableColumns, t->blockIndex, isSpreadsheetMode);
    const StructureSpan span = SpanOf(*t, handleRotation, true);
    const std::int32_t left = LayoutCoordinate(span.left), right = LayoutCoordinate(span.right);
    // Summed in 64 bits so that two large coordinates cannot overflow; edges 10 and 15 give 12.
    const auto centre = static_cast<std::int32_t>((std::int64_t{left} + right) / 2);
    const std::int32_t top = LayoutCoordinate(t->top), baseline = LayoutCoordinate(t->baseline);
    const std::int32_t marked = t->isNumber ? t->columnAlignment : 0;
    // A number marks just the edge it is aligned on, so with alignment 3 only its right edge
    // carries the flag. Other text marks none.
    set.left->AddLine(left, 1, 0, top, baseline, marked == 1, 0, 0);
    set.centre->AddLine(centre, 1, 0, top, baseline, marked == 2, 0, 0);
    set.right->AddLine(right, 1, 0, top, baseline, marked == 3, 0, 0);
  }
}

}  // namespace Velmora::Tolk
