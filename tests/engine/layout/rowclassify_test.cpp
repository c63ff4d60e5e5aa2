// Row classification: joining table rows over dense rows, numbering blocks, giving lone dense
// rows back to the text and finding paragraph rows among table rows.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "engine/layout/linesorter.h"
#include "engine/layout/token.h"

namespace Velmora::Tolk::Testing {
namespace {

// 'P' a paragraph row, 'T' a table row; a dense row covers its whole extent, a sparse one a
// third of it. Rows stand 12 apart at font size 10 unless given.
struct RowPlan {
  char kind;
  // The number of tokens in the row.
  std::int32_t count = 1;
  bool dense = true;
  std::int32_t start = 100;
  std::int32_t end = 400;
  double fontSize = 10;
  std::int32_t fontIndex = 5;
  // The distance to the row that follows, not to the one before.
  std::int32_t gap = 12;
};

LineSorter RowsOf(const std::vector<RowPlan>& wanted, bool spreadsheet) {
  LineSorter rows(spreadsheet);
  std::int32_t y = 100;
  for (const RowPlan& row : wanted) {
    // With the default extent of 100 to 400 a dense row covers 300 units and a sparse one 100.
    const std::int32_t covered = row.dense ? row.end - row.start : (row.end - row.start) / 3;
    rows.AddLine(y, row.count, covered, row.start, row.end, false, row.fontIndex, row.fontSize);
    // y grows from row to row, so the row just added is the last one. A negative gap in a plan
    // would break this.
    rows.lines->back().isParagraphRow = row.kind == 'P';
    y += row.gap;
  }
  return rows;
}

std::string RowKinds(const LineSorter& rows) {
  std::string out;
  for (const Line& row : *rows.lines) out += row.isParagraphRow ? 'P' : 'T';
  return out;
}

std::vector<std::int32_t> RowBlocks(const LineSorter& rows) {
  std::vector<std::int32_t> out;
  for (const Line& row : *rows.lines) out.push_back(row.blockIndex);
  return out;
}

// Shared plans for the cases: three tokens over a sparse extent for a table row, one token over
// the full extent for dense text, and a sparse text row that does not count as dense.
const RowPlan kTableRow{'T', 3, false};
const RowPlan kDenseRow{'P'};
const RowPlan kSparseRow{'P', 2, false};

// Up to three dense text rows between two table rows are drawn into the table. A fourth one, a
// sparse row or a missing closing row leaves them as text.
TEST(RowClassifyTest, JoinTableRows) {
  struct Case {
    const char* what;
    std::vector<RowPlan> rows;
    bool spreadsheet;
    std::string after;
  } const cases[] = {
      {"one dense row", {kTableRow, kDenseRow, kTableRow}, true, "TTT"},
      {"three dense rows", {kTableRow, kDenseRow, kDenseRow, kDenseRow, kTableRow}, true, "TTTTT"},
      {"four dense rows stay",
       {kTableRow, kDenseRow, kDenseRow, kDenseRow, kDenseRow, kTableRow},
       true,
       "TPPPPT"},
      {"a sparse row stops the join", {kTableRow, kDenseRow, kSparseRow, kTableRow}, true, "TPPT"},
      {"no closing table row", {kTableRow, kDenseRow, kDenseRow}, true, "TPP"},
      {"outside spreadsheet mode a paragraph row after the closing row stops it",
       {kTableRow, kDenseRow, kTableRow, kDenseRow},
       false,
       "TPTP"},
      {"outside spreadsheet mode a table row after it lets it join",
       {kTableRow, kDenseRow, kTableRow, kTableRow},
       false,
       "TTTT"},
      {"in spreadsheet mode the row after it does not matter",
       {kTableRow, kDenseRow, kTableRow, kDenseRow},
       true,
       "TTTP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The argument must not change which rows join; it is just recorded on the joined ones.
    for (const bool pass : {false, true}) {
      LineSorter rows = RowsOf(c.rows, c.spreadsheet);
      rows.JoinTableRows(pass, nullptr);
      EXPECT_EQ(RowKinds(rows), c.after);
      for (const Line& row : *rows.lines) {
        // A table row may carry the mark when the pass was true, and not otherwise.
        if (!row.isParagraphRow && row.joinPass) {
          EXPECT_TRUE(pass);
        }
      }
      // Here the middle row is the joined one, so its mark has to equal the argument exactly.
      if (c.after == "TTT") {
        EXPECT_EQ(std::next(rows.lines->begin())->joinPass, pass);
      }
    }
  }

  // A two-cell row is not joined over a dense row that spans the gap between its cells; with
  // the cells apart from the dense row's ends it is.
  for (const auto& [start, end, after] : {std::tuple{100, 400, "TPT"}, std::tuple{300, 400, "TTT"}}) {
    // The cells leave a gap from 150 to 250. A dense row from 100 to 400 runs right across it and
    // stays text; one from 300 to 400 lies beyond the gap and joins.
    LineSorter rows = RowsOf({{'T', 2, false}, {'P', 1, true, start, end}, kTableRow}, true);
    // Both tokens stand at baseline 100, the y of the first row, which makes them that row's
    // cells.
    Token a(Token::kText, 100, 100, 150, 90, false), b(Token::kText, 250, 100, 300, 90, false);
    a.isSelected = b.isSelected = true;
    // The tokens live on the stack and are linked by hand; the list ends at b.
    a.next = &b;
    rows.JoinTableRows(false, &a);
    EXPECT_EQ(RowKinds(rows), after) << start;
  }
}

// Text blocks and table blocks have separate counters, which is why the first case starts its
// table rows at 0 again after text block 0. Within a kind the number goes up when the font, the
// gap or a short row ends the block.
TEST(RowClassifyTest, RenumberBlocks) {
  struct Case {
    const char* what;
    std::vector<RowPlan> rows;
    std::vector<std::int32_t> blocks;
  } const cases[] = {
      {"kinds numbered apart",
       {kDenseRow, kDenseRow, kTableRow, kTableRow, kDenseRow, kTableRow},
       {0, 0, 0, 0, 1, 1}},
      {"a smaller font below cuts the block",
       {{'P', 1, true, 100, 400, 14}, kDenseRow, kDenseRow},
       {0, 1, 1}},
      {"a larger font below does not", {kDenseRow, {'P', 1, true, 100, 400, 11.4}}, {0, 0}},
      {"different font indices cut", {kDenseRow, {'P', 1, true, 100, 400, 10, 6}}, {0, 1}},
      {"no font index does not", {kDenseRow, {'P', 1, true, 100, 400, 10, 0}}, {0, 0}},
      {"a short row ends its block", {kDenseRow, {'P', 1, true, 100, 200}, kDenseRow}, {0, 0, 1}},
      {"a wide gap cuts paragraphs",
       {kDenseRow, {'P', 1, true, 100, 400, 10, 5, 40}, kDenseRow, kDenseRow},
       {0, 0, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LineSorter rows = RowsOf(c.rows, false);
    rows.RenumberBlocks();
    EXPECT_EQ(RowBlocks(rows), c.blocks);
    // The last row closes its block whatever its kind, as nothing follows that could do so.
    EXPECT_TRUE(rows.lines->back().blockBreak);
  }
}

TEST(RowClassifyTest, DemoteLoneDenseRows) {
  // Two tokens that together cover the full extent: a table row that looks like a line of text.
  const RowPlan denseTable{'T', 2, true};
  struct Case {
    const char* what;
    std::vector<RowPlan> rows;
    std::string after;
  } const cases[] = {
      {"after a paragraph, followed by a paragraph", {kDenseRow, denseTable, kDenseRow}, "PPP"},
      {"followed by a row of its own table", {kDenseRow, denseTable, kTableRow}, "PTT"},
      {"a sparse table row stays", {kDenseRow, kTableRow, kDenseRow}, "PTP"},
      {"at the end of the page", {kDenseRow, denseTable}, "PP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LineSorter rows = RowsOf(c.rows, false);
    // The blocks are numbered first, because the outcome depends on whether the next row belongs
    // to the same table.
    rows.RenumberBlocks();
    rows.DemoteLoneDenseRows();
    EXPECT_EQ(RowKinds(rows), c.after);
  }
}

// A table row that sits closely over a text row and ends at the same x is text too. Right ends of
// 400 and 410 differ by the full font size of 10, which is already too much, and so is a step of
// 20 instead of 12.
TEST(RowClassifyTest, DetectParagraphRows) {
  struct Case {
    const char* what;
    std::vector<RowPlan> rows;
    std::string after;
  } const cases[] = {
      {"a first table row over a paragraph row of the same right end", {kTableRow, kDenseRow}, "PP"},
      {"right ends apart by the font size", {kTableRow, {'P', 1, true, 100, 410}}, "TP"},
      {"too far above its next row", {{'T', 3, false, 100, 400, 10, 5, 20}, kDenseRow}, "TP"},
      {"a table row close under a paragraph row above it", {kDenseRow, kTableRow, kDenseRow}, "PTP"},
      {"a single-token row going on from a marked pair",
       {{'T', 3, false, 100, 400, 10, 5, 12}, {'P', 1, true, 100, 400, 10, 5, 12}, {'T', 1, false, 100, 300}},
       "PPP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LineSorter rows = RowsOf(c.rows, false);
    rows.RenumberBlocks();
    // No tokens are passed, so these cases are decided from the rows alone.
    rows.DetectParagraphRows(nullptr);
    EXPECT_EQ(RowKinds(rows), c.after);
  }

  // A marked row's next row takes its block number, and every row after it moves as much.
  LineSorter rows =
      RowsOf({kTableRow, kDenseRow, kTableRow, {'T', 3, false, 100, 400, 10, 5, 40}, kTableRow}, false);
  rows.RenumberBlocks();
  // The text row has its own counter and is block 0 beside table block 0; the gap of 40 after the
  // fourth row starts table block 2.
  ASSERT_EQ(RowBlocks(rows), (std::vector<std::int32_t>{0, 0, 1, 1, 2}));
  auto it = rows.lines->begin();
  // A number out of step makes the move visible: the second row goes from 0 to 3, and the rows
  // after it gain the same 3, so 1, 1, 2 become 4, 4, 5.
  it->blockIndex = 3;
  rows.DetectParagraphRows(nullptr);
  EXPECT_EQ(RowKinds(rows), "PPTTT");
  EXPECT_EQ(RowBlocks(rows), (std::vector<std::int32_t>{3, 3, 4, 4, 5}));

  // A two-token row over a one-token row: marked when its cells' gap lies inside the row.
  LineSorter pair = RowsOf({{'T', 2, false}, {'T', 1, false, 100, 150}}, false);
  // The gap between the cells, 150 to 250, lies within the first row's extent of 100 to 400.
  Token a(Token::kText, 100, 100, 150, 90, false), b(Token::kText, 250, 100, 400, 90, false);
  a.isSelected = b.isSelected = true;
  a.next = &b;
  pair.DetectParagraphRows(&a);
  EXPECT_EQ(RowKinds(pair), "PP");
}

}  // namespace
}  // namespace Velmora::Tolk::Testing
