#pragma once
// One-dimensional clustering of a page's positions into lines: the baselines of the text tokens
// into text rows, and per table the left edges, centres and right edges of its tokens into
// column lines. The sorter keeps its lines in ascending order of position, folds an item into
// the line of equal position, merges neighbours closer than a tolerance and answers the line
// nearest to a position. The row operations (joining table rows, numbering blocks) work on the
// rows of a page's row sorter, top to bottom.
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <vector>

#include "engine/base/iterator.h"

namespace Velmora::Tolk {

class Token;

// One cluster: a text row or a column line.
struct Line {
  // The clustered coordinate: a row's baseline y, a column line's x. Read-only to users of the
  // sorter, which orders and finds its lines by it.
  std::int32_t position = 0;
  // Items folded in; merges add the counts.
  std::int32_t count = 1;
  // Smallest and largest extent of the items along the other axis (a row's left and right x, a
  // column line's top and baseline).
  std::int32_t start = -1;
  std::int32_t end = -1;
  // The row holds running text rather than a table row.
  bool isParagraphRow = false;
  // The row-joining pass (0 or 1) that made the row a table row.
  bool joinPass = false;
  // A paragraph block or table ends after this row.
  bool blockBreak = false;
  // The paragraph block or table of the row; both are numbered from 0 on their own.
  std::int32_t blockIndex = -1;
  // Sum of the items' lengths along the other axis.
  std::int32_t coveredLength = 0;
  // coveredLength / (end - start): infinite or not-a-number for an extent of no width.
  double fill = 0.0;
  double fontSize = 0.0;
  // The items' font index in the document's font data; 0 once two items differ.
  std::int32_t fontIndex = 0;
  // OR of the items' flags (column lines: the token is a number).
  bool isMarked = false;
};

using LineList = std::list<Line>;
using LineIterator = Iterator<LineList>;

// A coordinate as the layout passes cluster it: truncated toward zero, not-a-number as 0 and
// values beyond the 32-bit range held at its ends.
std::int32_t LayoutCoordinate(double value);

class LineSorter {
 public:
  explicit LineSorter(bool isSpreadsheetMode);
  // A copy would share the line list but not the lookups kept beside it; Merge copies lines.
  LineSorter(const LineSorter&) = delete;
  LineSorter& operator=(const LineSorter&) = delete;
  LineSorter(LineSorter&&) = default;
  LineSorter& operator=(LineSorter&&) = default;

  // Inserts one item, or folds it into the line of equal position.
  void AddLine(std::int32_t position, std::int32_t count, std::int32_t coveredLength, std::int32_t start,
               std::int32_t end, bool isMarked, std::int32_t fontIndex, double fontSize);
  // Merges neighbours closer than `tolerance` (in spreadsheet mode lowered for rows of small
  // type) into their count-weighted mean.
  void MergeCloseLines(std::int32_t tolerance);
  // The line at or nearest to `value`, ties to the line before. An empty sorter:
  // ERR_INCONSISTENCY.
  LineIterator GetLineWithValue(std::int32_t value) const;
  // Zero-based index of the line nearest to `value`, ties to the lower index; mode 0 all lines,
  // mode 1 marked lines only (ERR_UNKNOWN when none is marked), other modes the first marked
  // line. -1 for an empty sorter.
  std::int32_t GetClosestLineIndex(std::int32_t value, std::int32_t mode);
  // Position of the line at a zero-based index, -1 at or past the end.
  std::int32_t GetLinePosition(std::int32_t index) const;
  // The largest count of a line of the block, 0 when none.
  std::int32_t GetMaxCountInBlock(std::int32_t blockIndex) const;
  // Adds every line of `source` through AddLine. A null source: ERR_WRONG_PARAM.
  void Merge(const LineSorter* source);
  // Removes the line at `line`. At the end: ERR_WRONG_PARAM.
  void Delete(LineIterator line);

  LineIterator Begin() const { return LineIterator(lines); }

  // Row classification (the page's row sorter), top to bottom.
  // Up to three dense paragraph rows between two table rows become table rows; with `tokens`, a
  // two-cell row is not joined over rows that span the gap between its cells.
  void JoinTableRows(bool passNumber, const Token* tokens);
  // Marks where paragraph blocks and tables end and numbers them, each kind from 0.
  void RenumberBlocks();
  // A dense table row starting a table that goes no further is given back to the text.
  void DemoteLoneDenseRows();
  // Table rows that read as the lines of a paragraph become paragraph rows.
  void DetectParagraphRows(const Token* tokens);

  std::shared_ptr<LineList> lines = std::make_shared<LineList>();
  bool isSpreadsheetMode;
  // Largest and smallest position ever inserted; merges and deletions keep them.
  std::int32_t maxInserted = 0;
  std::int32_t minInserted = 0;
  std::uint32_t lineCount = 0;

 private:
  struct IndexEntry {
    std::int32_t position;
    bool isMarked;
  };
  void Insert(LineList::iterator before, const Line& line);
  void MarkBlockBreaks();
  void NumberBlocks();
  void BuildIndex();

  // Every line by its position, for the lookups; kept with the list.
  std::map<std::int32_t, LineList::iterator> byPosition_;
  // Snapshot of the lines for GetClosestLineIndex, rebuilt when the lines changed, and the
  // indices of its marked entries.
  std::vector<IndexEntry> index_;
  std::vector<std::int32_t> markedIndex_;
  bool indexStale_ = true;
};

}  // namespace Velmora::Tolk
