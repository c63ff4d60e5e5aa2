#pragma once
// The column detection of custom spreadsheet sections: when the user asks the engine for the
// column lines of a section, the section's rows are walked for candidate columns made from the
// gaps of one or two rows (sectioncolumns.cpp), the candidates are checked against the rest of
// the table and the page's rules (sectioncolumns_refine.cpp, sectioncolumns_percolumn.cpp), and
// the column lines are placed in the emptiest part of each gap, snapped to vertical rules
// (sectioncolumns_lines.cpp).
//
// The tokens are the live text tokens of the spreadsheet cell list (IsGridWordToken) whose row
// index (lineIndex) is above 0; a band (top, bottom) keeps those whose vertical middle lies
// between the two, a negative bottom meaning no band. Column lists hold at most 250 columns and
// never grow past that.
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace Velmora::Tolk {

class Options;
class Page;
class Section;
class Token;
class Tokenizer;

inline constexpr std::size_t kMaxSectionColumns = 250;

// Column extents, left to right.
struct ColumnList {
  std::vector<float> starts;
  std::vector<float> ends;

  std::size_t Count() const { return starts.size(); }
  bool Full() const { return starts.size() >= kMaxSectionColumns; }
  // Appends unless the list is full; false when it was.
  bool Add(float start, float end);
  // Inserts at `index` unless the list is full; false when it was.
  bool Insert(std::size_t index, float start, float end);
  void Erase(std::size_t index);
  // Column `index` takes the end of the next column, which goes.
  void JoinWithNext(std::size_t index);
  void Clear();
};

// What the detection reads of the conversion.
struct SectionColumnsContext {
  // The conversion options; required.
  const Options* options = nullptr;
  // The page: its graphic lines and its height. May be null (no rules, no page checks).
  Page* page = nullptr;
  // Joins tokens; may be null, then nothing is joined.
  Tokenizer* analyser = nullptr;
  // The page goes through OCR: irregular numbers count as numbers.
  bool ocrPage = false;
};

// A band of the page; bottom < 0 stands for no band.
struct SectionBand {
  double top = 0;
  double bottom = -1;
};

// The best column set DetectSectionColumns found.
struct DetectedColumns {
  ColumnList columns;
  // The row at which it was found, and 2 when it came from merging two rows, 1 from one row.
  std::int32_t bestRow = -1;
  std::int32_t kind = 0;
  // The largest number of intervals in one row.
  std::int32_t maxIntervals = 0;
  // The template count and the row count of the best merge.
  std::pair<std::int32_t, std::int32_t> tieCounts{0, 0};
};

// Finds the columns of the section's table row by row; false when a row holds 250 intervals or
// a merge would pass 250 columns (nothing found then).
bool DetectSectionColumns(const SectionColumnsContext& context, Token* first, DetectedColumns& result,
                          SectionBand band);
// Whether the rows below `currentRow` keep the split between `column` (start, end) and the row
// interval ending at `rowEnd`.
bool ColumnsHoldInRowsBelow(const SectionColumnsContext& context, Token* first, float columnStart,
                            float columnEnd, float rowEnd, std::int32_t currentRow, SectionBand band);
// Whether the gaps between `columns` are wide enough, or rows from `rowsAbove` above `row` to 5
// below show such gaps.
bool GapsLookLikeColumns(Token* first, const ColumnList& columns, std::int32_t row, std::int32_t rowsAbove,
                         double ratio, SectionBand band);

// Whether `token` belongs to column `index` of the list.
bool FitsColumn(const ColumnList& columns, const Token& token, std::size_t index);
// Clears every token's excluded mark, then marks the tokens below `firstRow` that span three
// columns each of which holds tokens of its own.
void MarkColumnSpanningTokens(Token* first, const ColumnList& columns, std::int32_t firstRow,
                              std::int32_t maxIntervals, SectionBand band);
// The working columns from the tokens of rows (rowAfter, lastRow] between startX and limitX,
// together with the given columns.
void BuildColumnIntervals(ColumnList& out, const ColumnList& given, std::int32_t rowAfter, std::int32_t lastRow,
                          Token* first, float startX, float limitX);
// Merges into their left neighbour the columns that hold nothing or only "TOTAL" labels, and a
// lone word continuing the lone word of its neighbour (whose tokens are joined).
void MergeTotalAndEmptyColumns(const SectionColumnsContext& context, ColumnList& columns, const ColumnList& given,
                               std::int32_t firstRow, std::int32_t rowsAbove, std::int32_t lastRow, Token*& first);
// Columns drawn as rule segments at one height around the header rows; false unless more than
// one segment is found and the rows below fit them.
bool FindRuleSegmentColumns(const SectionColumnsContext& context, ColumnList& segments, double& segmentY,
                            std::int32_t firstRow, std::int32_t kind, std::int32_t lastRow, Token* first);
// Joins two working columns lying under one segment unless a row puts two tokens under it.
void MergeColumnsUnderOneSegment(ColumnList& columns, const ColumnList& segments, double segmentY,
                                 std::int32_t lastRow, Token* first);
// Splits and extends working columns at long vertical rules of the page.
void SplitColumnsAtVerticalLines(const SectionColumnsContext& context, ColumnList& columns, const ColumnList& given,
                                 std::int32_t tableTop, std::int32_t tableBottom);

// The last row of the table, leaving out a trailing page-number line.
std::int32_t LastTableRow(const SectionColumnsContext& context, Token* first, SectionBand band);
// The smallest row in the band; -1 for none.
std::int32_t FirstTableRow(Token* first, SectionBand band);
// The largest token bottom, truncated; -1 for none.
std::int32_t LowestTokenBottom(Token* first);
// Top and bottom of the row's first token, truncated; -1 when the row has none.
std::int32_t RowTop(Token* first, std::int32_t row);
std::int32_t RowBottom(Token* first, std::int32_t row);
// Moves x onto the long vertical rule between fromX and toX, unless there is none or two of them
// more than 2 points apart.
void SnapToVerticalLine(const SectionColumnsContext& context, double fromX, double toX, std::int32_t& x);
// Places a column line between each pair of neighbouring working columns into `section` (its
// lines recreated, the first at 0). With `firstOnly` nothing is stored and the first line's x is
// answered; otherwise 0.
std::int32_t PlaceColumnLines(const SectionColumnsContext& context, const ColumnList& columns,
                              const ColumnList& detected, std::int32_t firstRow, std::int32_t lastRow, Token* first,
                              bool firstOnly, Section* section);

// Decides column by column how many columns the tokens inside form; false when the list would
// pass 250 columns.
bool RefineSectionColumns(const SectionColumnsContext& context, ColumnList& columns, ColumnList& detected,
                          std::int32_t firstRow, std::int32_t kind, std::int32_t lastRow, Token* first,
                          std::pair<std::int32_t, std::int32_t> tieCounts);
// Replaces column `column` by one column per token of the row holding the most tokens (at least
// two) inside it; false when there is no such row or no room.
bool SplitColumnByRowTokens(ColumnList& columns, Token* first, float left, float right, std::size_t column,
                            std::int32_t firstRow, std::int32_t lastRow);
// The numbers of rows [firstRow, lastRow] starting before x1 and ending after x2.
std::int32_t CountNumbersAcross(const SectionColumnsContext& context, Token* first, double x1, double x2,
                                std::int32_t firstRow, std::int32_t lastRow);
// Widens columns `from` to `to` into the emptiest part of the gaps between them.
void PlaceColumnBoundaries(ColumnList& columns, std::size_t from, std::size_t to, std::int32_t firstRow,
                           std::int32_t lastRow, Token* first);

// What the section steps of the recalculation found: the working columns, the detected columns
// the lines are placed against, the table's rows, and the lowest token bottom once the table's
// last row was known.
struct SectionColumnsResult {
  ColumnList working;
  ColumnList detected;
  std::int32_t firstRow = -1;
  std::int32_t lastRow = -1;
  std::int32_t lowestBottom = -1;
};

// The column steps of one section's band, from the detection to the per-column pass; false when
// no table is found or the refinement declines. Tokens may be joined, so `first` may change.
bool ComputeSectionColumns(const SectionColumnsContext& context, Token*& first, SectionBand band,
                           std::int32_t sectionTop, SectionColumnsResult& result);

// A token the detection looks at: live text with a row, inside the band when there is one.
bool IsSectionToken(const Token& token, SectionBand band);

// The live text tokens with a row of a list, in list order, with the stretch of them that can
// hold given rows: when the rows never decrease along the list the stretch is found by binary
// search, otherwise it is the whole list. The walks that rescan the rows below a row use it, so
// that they visit the same tokens in the same order without starting from the list's head.
class SectionTokenIndex {
 public:
  explicit SectionTokenIndex(Token* first);
  // [begin, end) of the tokens that may lie in rows lo..hi.
  std::pair<std::size_t, std::size_t> Rows(std::int32_t lo, std::int32_t hi) const;
  const std::vector<Token*>& Tokens() const { return tokens_; }

 private:
  std::vector<Token*> tokens_;
  bool increasing_ = true;
};

}  // namespace Velmora::Tolk
