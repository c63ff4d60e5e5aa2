// The column detection of custom spreadsheet sections over fixture chains and pages: candidate
// columns from one or two rows, their refinement against the table and the page's rules, the
// table rows and the placed column lines, the per-column pass, and the driver's recalculation
// path over a fixture document.
#include "engine/writers/spreadsheet/sectioncolumns.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <tuple>
#include <sstream>

#include "engine/base/options.h"
#include "engine/document/document.h"
#include "engine/document/section.h"
#include "engine/writers/spreadsheet/pdf2spreadsheet.h"
#include "tests/engine/writers/spreadsheet/sheetkit.h"

namespace Velmora::Tolk::Testing {

namespace {

// "start-end" of each column, in whole points.
std::string ColsText(const ColumnList& columns) {
  std::ostringstream out;
  for (std::size_t i = 0; i < columns.Count(); ++i) {
    if (i) out << ' ';
    // Rounding to whole points keeps fractions of a point out of the expected texts.
    out << std::lround(columns.starts[i]) << '-' << std::lround(columns.ends[i]);
  }
  return out.str();
}

// The counterpart of ColsText: builds a list from start and end pairs, in the order given. The
// cases list their columns from left to right.
ColumnList ColsOf(const std::vector<std::pair<float, float>>& extents) {
  ColumnList list;
  for (const auto& [a, b] : extents) list.Add(a, b);
  return list;
}

// A row of tokens at `baseline`: (text, left, right) each.
std::vector<SheetTok> ColsRow(std::int32_t row, float baseline,
                              const std::vector<std::tuple<std::u16string, float, float>>& words) {
  std::vector<SheetTok> out;
  // Each token gets column 1, so the cases tell columns apart by their horizontal extents alone.
  // The size of 10 matters for the gap that separates two tables: 2.2 times 10 is 22, which is
  // more than the fixed 15.
  for (const auto& [text, left, right] : words) out.push_back({text, left, right, baseline, row, 1, 10});
  return out;
}

// Puts the rows one after the other. The chain keeps this order, so a token can be looked up by
// its position, and rows are given from top to bottom.
std::vector<SheetTok> ColsJoin(std::initializer_list<std::vector<SheetTok>> rows) {
  std::vector<SheetTok> out;
  for (const auto& r : rows) out.insert(out.end(), r.begin(), r.end());
  return out;
}

// Start and end run along the line and the position lies across it. A horizontal rule therefore
// has x values in the first two and a y in the third, and a vertical rule the other way round.
GraphicLine ColsLine(double start, double end, double position) {
  GraphicLine line;
  line.start = start;
  line.end = end;
  line.position = position;
  return line;
}

// A page of a fixture document whose graphic lines the test sets.
struct ColsPage {
  ColsPage() : document(std::vector<PageSpec>{PageSpec{}}) { page = document.GetPage(1); }
  // Sets the rules and their count together, since the page keeps the count in a field of its own;
  // changing only one would leave them out of step.
  void Horizontal(std::vector<GraphicLine> lines) {
    page->HorGraphicLines = std::move(lines);
    page->HorGraphicLineCount = static_cast<std::int32_t>(page->HorGraphicLines.size());
  }
  void Vertical(std::vector<GraphicLine> lines) {
    page->VertGraphicLines = std::move(lines);
    page->VertGraphicLineCount = static_cast<std::int32_t>(page->VertGraphicLines.size());
  }
  // The context points into this object, so the ColsPage has to live as long as the context is
  // used. A caller may set the page to null to run without rules.
  SectionColumnsContext Context() {
    SectionColumnsContext context;
    context.options = &options;
    context.page = page.get();
    return context;
  }
  Options options;
  FixtureDocument document;
  std::shared_ptr<Page> page;
};

class SectionColumnsTest : public WriterEngineTest {};

// Six words in a row from x 72, 70 points apart.
std::vector<SheetTok> ColsWide(std::int32_t row, float baseline, std::int32_t count, float from = 72,
                               float pitch = 70) {
  std::vector<SheetTok> out;
  for (std::int32_t i = 0; i < count; ++i) {
    // With a pitch of 114 three words lie at 72-102, 186-216 and 300-330; with a pitch of 78 four
    // words lie at 72-102, 150-180, 228-258 and 306-336. The expected columns of the merging case
    // follow from these two rows.
    const float left = from + pitch * static_cast<float>(i);
    out.push_back({u"word", left, left + 30, baseline, row, 1, 10});
  }
  return out;
}

// Runs the detection over small tables and checks its columns together with the row it settled on,
// the kind of result and the largest number of intervals found in a row.
TEST_F(SectionColumnsTest, DetectionOfCandidateColumns) {
  struct Case {
    const char* name;
    std::vector<SheetTok> tokens;
    bool result;
    std::string columns;  // "" to leave unchecked
    // A negative value leaves that result unchecked, except for the best row when no columns are
    // expected.
    std::int32_t count, bestRow, kind, maxIntervals;
    // Horizontal rules of a page given to the detection; none: no page.
    std::vector<GraphicLine> rules = {};
  };
  // Two short rules far below: a page whose rules box nothing.
  const std::vector<GraphicLine> farRules = {ColsLine(72, 82, 600), ColsLine(72, 82, 700)};
  // Makes one row of tokens 1 point wide, either touching or 1 point apart, to reach the limit on
  // intervals. With a gap of 1, 250 tokens end at x 500. A second row of two words follows, and it
  // supplies the largest count of 2 when the first row closes up into one interval.
  const auto manyTokens = [](std::int32_t count, float gap) {
    std::vector<SheetTok> out;
    for (std::int32_t i = 0; i < count; ++i) {
      const float left = 1 + static_cast<float>(i) * (1 + gap);
      out.push_back({u"x", left, left + 1, 100, 1, 1, 1});
    }
    auto second = ColsRow(2, 114, {{u"a", 10, 20}, {u"b", 40, 50}});
    out.insert(out.end(), second.begin(), second.end());
    return out;
  };
  // Rows of different spacing show the merging: 186-216 of one row fits between 150-180 and
  // 228-258 of the other and stays a column of its own, while 300-330 and 306-336 overlap and
  // become 300-336. Moving the second pair of rows down to 200 makes a gap of 86, so they count as
  // a new table and only their own four columns remain. 250 intervals in a row make the detection
  // give up with false, and 249 are still accepted.
  const std::vector<Case> cases = {
      {"rows of single tokens give no columns",
       ColsJoin({ColsRow(1, 100, {{u"alpha", 72, 102}}), ColsRow(2, 114, {{u"beta", 200, 224}}),
                 ColsRow(3, 128, {{u"gamma", 300, 330}})}),
       true, "", 0, -1, 0, 0},
      {"Name Qty Price over Apples 3 1.20",
       ColsJoin({ColsRow(1, 100, {{u"Name", 72, 110}, {u"Qty", 200, 220}, {u"Price", 300, 330}}),
                 ColsRow(2, 114, {{u"Apples", 72, 108}, {u"3", 206, 212}, {u"1.20", 300, 324}})}),
       true, "72-110 200-220 300-330", 3, 1, 1, 3},
      // The title ends before a third of the table: the next rows start without a template.
      {"a short title restarts the detection",
       ColsJoin({ColsWide(1, 100, 6), ColsRow(2, 114, {{u"Quarterly", 72, 106}, {u"report", 106, 140}}),
                 ColsWide(3, 128, 7, 72, 60), ColsWide(4, 142, 7, 72, 60)}),
       true, "", 7, 3, 1, 7},
      {"rows close together merge",
       ColsJoin({ColsWide(1, 100, 3, 72, 114), ColsWide(2, 114, 3, 72, 114), ColsWide(3, 128, 4, 72, 78),
                 ColsWide(4, 142, 4, 72, 78)}),
       true, "72-102 150-180 186-216 228-258 300-336", 5, 3, 2, 4},
      {"a gap above max(15, 2.2 x size) starts a new table",
       ColsJoin({ColsWide(1, 100, 3, 72, 114), ColsWide(2, 114, 3, 72, 114), ColsWide(3, 200, 4, 72, 78),
                 ColsWide(4, 214, 4, 72, 78)}),
       true, "", 4, 3, 1, 4},
      {"12 touching % is one interval",
       ColsJoin({ColsRow(1, 100, {{u"Item", 72, 96}, {u"12", 200, 212}, {u"%", 212, 218}}),
                 ColsRow(2, 114, {{u"Bolt", 72, 96}, {u"34", 200, 212}, {u"%", 212, 218}})}),
       true, "72-96 200-218", 2, 1, 1, 2},
      {"a row of 250 intervals", manyTokens(250, 1), false, "", -1, -1, -1, -1},
      {"a row of 249 intervals", manyTokens(249, 1), true, "", -1, -1, -1, 249},
      {"300 touching tokens are one interval", manyTokens(300, 0), true, "", -1, -1, -1, 2},
      // The checks of the best result, made only on a page with rules.
      {"the boxed header row gives its own intervals",
       ColsJoin({ColsRow(1, 100, {{u"Report", 72, 120}, {u"2026", 400, 430}}),
                 ColsRow(2, 120, {{u"Name", 72, 100}, {u"Qty", 200, 220}, {u"Unit", 300, 330}, {u"Sum", 400, 430}}),
                 ColsRow(3, 140, {{u"bolt", 72, 96}, {u"12", 200, 212}, {u"3.5", 300, 318}, {u"42", 400, 412}})}),
       true, "72-100 200-220 300-330 400-430", 4, 2, 1, 4, {ColsLine(70, 440, 105), ColsLine(70, 440, 125)}},
      {"not boxed: the merged columns stay",
       ColsJoin({ColsRow(1, 100, {{u"Report", 72, 120}, {u"2026", 400, 430}}),
                 ColsRow(2, 120, {{u"Name", 72, 100}, {u"Qty", 200, 220}, {u"Unit", 300, 330}, {u"Sum", 400, 430}}),
                 ColsRow(3, 140, {{u"bolt", 72, 96}, {u"12", 200, 212}, {u"3.5", 300, 318}, {u"42", 400, 412}})}),
       true, "72-120 200-220 300-330 400-430", 4, 2, 2, 4, farRules},
      {"a single-token best row joins its column to the one before",
       ColsJoin({ColsRow(1, 100, {{u"Name", 72, 100}, {u"Note", 150, 170}}),
                 ColsRow(2, 114, {{u"x", 200, 215}, {u".", 400, 402}})}),
       true, "72-100 150-215", 2, 1, 1, 2, farRules},
      {"a number of the row below across a boundary joins the two columns",
       ColsJoin({ColsRow(1, 100, {{u"Item", 72, 100}, {u"Amount", 200, 290}}),
                 ColsRow(2, 114, {{u"bolt", 72, 100}, {u"1,234.00", 200, 240}, {u"x", 250, 290}}),
                 ColsRow(3, 128, {{u"nut", 72, 100}, {u"12,345.00", 210, 290}})}),
       true, "72-100 200-290", 2, 2, 2, 3, farRules},
      {"a label of the row above over an empty column between two full ones removes it",
       ColsJoin({ColsRow(1, 100, {{u"Key", 20, 40}, {u"Group", 180, 260}}),
                 ColsRow(2, 114, {{u"bolt", 72, 100}, {u"12", 150, 160}, {u"7", 280, 290}})}),
       true, "20-40 72-100 150-160 280-290", 4, 2, 2, 3, farRules},
      {"without a page the columns stay",
       ColsJoin({ColsRow(1, 100, {{u"Item", 72, 100}, {u"Amount", 200, 290}}),
                 ColsRow(2, 114, {{u"bolt", 72, 100}, {u"1,234.00", 200, 240}, {u"x", 250, 290}}),
                 ColsRow(3, 128, {{u"nut", 72, 100}, {u"12,345.00", 210, 290}})}),
       true, "72-100 200-240 250-290", 3, 2, 2, 3},
  };
  for (const Case& c : cases) {
    SheetChain chain(c.tokens);
    ColsPage page;
    SectionColumnsContext context = page.Context();
    // Without a page the checks against rules are left out. The last case has the same tokens as
    // the one with the number across a boundary and keeps three columns where that one gets two.
    context.page = nullptr;
    if (!c.rules.empty()) {
      page.Horizontal(c.rules);
      context.page = page.page.get();
    }
    DetectedColumns found;
    EXPECT_EQ(DetectSectionColumns(context, chain.first, found, {}), c.result) << c.name;
    if (!c.columns.empty()) {
      EXPECT_EQ(ColsText(found.columns), c.columns) << c.name;
    }
    if (c.count >= 0) {
      EXPECT_EQ(static_cast<std::int32_t>(found.columns.Count()), c.count) << c.name;
    }
    // When no columns are expected the best row has to be -1, which the test for a negative value
    // alone would skip.
    if (c.bestRow >= 0 || c.count == 0) {
      EXPECT_EQ(found.bestRow, c.bestRow) << c.name;
    }
    if (c.kind >= 0) {
      EXPECT_EQ(found.kind, c.kind) << c.name;
    }
    if (c.maxIntervals >= 0) {
      EXPECT_EQ(found.maxIntervals, c.maxIntervals) << c.name;
    }
  }
}


// Each case builds its chain (and page), runs one operation and answers what it changed.
struct ColsCase {
  const char* name;
  // Does its own setup and returns the result as text, so that operations with quite different
  // arguments can share one loop and one comparison.
  std::function<std::string()> run;
  std::string expected;
};

// Takes the steps that follow the detection one at a time, each on its own chain, page and
// columns: merging, splitting, finding the table's rows, snapping to rules and placing the lines.
TEST_F(SectionColumnsTest, RefinementRowsAndLines) {
  const std::vector<ColsCase> cases = {
      {"a TOTAL column and an empty column merge into their left neighbours",
       [] {
         SheetChain chain(ColsJoin({ColsRow(1, 100, {{u"Item", 72, 96}, {u"Qty", 200, 218}}),
                                    ColsRow(2, 114, {{u"Bolts", 72, 102}, {u"12", 200, 212}}),
                                    ColsRow(3, 128, {{u"Nuts", 72, 96}, {u"7", 200, 206}}),
                                    ColsRow(4, 142, {{u"Sum", 72, 90}, {u"Totals", 300, 336}})}));
         ColsPage page;
         ColumnList columns = ColsOf({{72, 110}, {200, 230}, {300, 340}, {400, 430}});
         // The third column holds only "Totals" and the fourth holds nothing, so both join the
         // second, which grows from 200-230 to 200-430. The last of the three numbers is the
         // table's last row.
         MergeTotalAndEmptyColumns(page.Context(), columns, ColumnList{}, 1, 1, 4, chain.first);
         return ColsText(columns);
       },
       "72-110 200-430"},
      {"a column of words that are not all TOTAL stays",
       [] {
         // "Tote" starts like a total but is not one, and a single such word is enough to keep the
         // column.
         SheetChain chain(ColsJoin({ColsRow(2, 114, {{u"Bolts", 72, 102}, {u"Totals", 300, 336}}),
                                    ColsRow(3, 128, {{u"Nuts", 72, 96}, {u"Tote", 300, 324}})}));
         ColsPage page;
         ColumnList columns = ColsOf({{72, 110}, {300, 340}});
         MergeTotalAndEmptyColumns(page.Context(), columns, ColumnList{}, 1, 1, 3, chain.first);
         return ColsText(columns);
       },
       "72-110 300-340"},
      {"two columns under one underline segment merge",
       [] {
         // The segment from 195 to 250 covers the second and the third column. Row 2 has a token
         // only in the one and row 3 only in the other, so they are read as a single column,
         // 200-246.
         SheetChain chain(ColsJoin({ColsRow(2, 114, {{u"Bolts", 72, 102}, {u"12", 200, 212}}),
                                    ColsRow(3, 128, {{u"Nuts", 72, 96}, {u"7", 240, 246}})}));
         ColumnList columns = ColsOf({{72, 102}, {200, 212}, {240, 246}});
         MergeColumnsUnderOneSegment(columns, ColsOf({{70, 110}, {195, 250}}), 105, 3, chain.first);
         return ColsText(columns);
       },
       "72-102 200-246"},
      {"but not when a row puts two tokens under it",
       [] {
         // Here row 2 fills both columns with 12 and 9, which shows that they are separate; the
         // shared underline then does not count.
         SheetChain chain(ColsJoin({ColsRow(2, 114, {{u"Bolts", 72, 102}, {u"12", 200, 212}, {u"9", 240, 246}}),
                                    ColsRow(3, 128, {{u"Nuts", 72, 96}, {u"7", 240, 246}})}));
         ColumnList columns = ColsOf({{72, 102}, {200, 212}, {240, 246}});
         MergeColumnsUnderOneSegment(columns, ColsOf({{70, 110}, {195, 250}}), 105, 3, chain.first);
         return ColsText(columns);
       },
       "72-102 200-212 240-246"},
      {"rule segments under each heading are found at their height",
       [] {
         SheetChain chain(ColsJoin({ColsRow(1, 100, {{u"Item", 72, 96}, {u"Qty", 200, 218}}),
                                    ColsRow(2, 120, {{u"Bolts", 72, 102}, {u"12", 200, 212}}),
                                    ColsRow(3, 134, {{u"Nuts", 72, 96}, {u"7", 200, 206}})}));
         ColsPage page;
         // The rules at 104 and 104.5 are taken as one height although they differ by half a
         // point. The third rule, at 300, lies below the last row and does not become a segment.
         page.Horizontal({ColsLine(70, 110, 104), ColsLine(195, 250, 104.5), ColsLine(70, 250, 300)});
         ColumnList segments;
         double y = 0;
         const bool found = FindRuleSegmentColumns(page.Context(), segments, y, 1, 1, 3, chain.first);
         return std::to_string(found) + " " + ColsText(segments) + " " + std::to_string(std::lround(y));
       },
       "1 70-110 195-250 104"},
      {"a long vertical rule splits a wide column",
       [] {
         ColsPage page;
         // The rule runs from 50 to 600 and so covers the whole height from 60 to 500 that is
         // asked about. The column is cut at x 200, the left part ending 1 point before it.
         page.Vertical({ColsLine(50, 600, 200)});
         ColumnList columns = ColsOf({{72, 400}});
         SplitColumnsAtVerticalLines(page.Context(), columns, ColumnList{}, 60, 500);
         return ColsText(columns);
       },
       "72-199 200-400"},
      {"a short vertical rule does not",
       [] {
         ColsPage page;
         // This rule ends at 150 and covers only 90 of the 440 points between 60 and 500, so the
         // column stays whole.
         page.Vertical({ColsLine(50, 150, 200)});
         ColumnList columns = ColsOf({{72, 400}});
         SplitColumnsAtVerticalLines(page.Context(), columns, ColumnList{}, 60, 500);
         return ColsText(columns);
       },
       "72-400"},
      {"a title across three columns is excluded and does not join them",
       [] {
         SheetChain chain(ColsJoin({ColsRow(1, 100, {{u"A", 72, 80}, {u"B", 200, 208}, {u"C", 300, 308}}),
                                    ColsRow(2, 114, {{u"Quarterly results", 74, 306}}),
                                    ColsRow(3, 128, {{u"x", 72, 80}, {u"y", 200, 208}, {u"z", 300, 308}})}));
         const ColumnList detected = ColsOf({{72, 80}, {200, 208}, {300, 308}});
         // Marking has to come before the intervals are built. The title runs from 74 to 306, and
         // if it were still counted it would join all three columns into one.
         MarkColumnSpanningTokens(chain.first, detected, 0, 3, {});
         ColumnList working;
         BuildColumnIntervals(working, detected, 0, 3, chain.first, 0, 10000);
         // Index 3 is the title, which follows the three headings in the chain.
         return std::to_string(chain.At(3)->isExcluded) + " " + ColsText(working);
       },
       "1 72-80 200-208 300-308"},
      {"the last row leaves out a page line when the band reaches the page bottom",
       [] {
         SheetChain chain(ColsJoin({ColsRow(1, 100, {{u"a", 72, 80}}), ColsRow(2, 114, {{u"b", 72, 80}}),
                                    ColsRow(3, 770, {{u"Page 3 of 7", 72, 130}}), ColsRow(4, 785, {{u"end", 72, 90}})}));
         ColsPage page;
         // With the band ending at 792 the table stops at row 2, above the "Page 3 of 7" line.
         // With the band ending at 790 that line is kept and the answer is row 3.
         return std::to_string(LastTableRow(page.Context(), chain.first, {0, 792})) + " " +
                std::to_string(LastTableRow(page.Context(), chain.first, {0, 790}));
       },
       "2 3"},
      {"rows, tops and bottoms",
       [] {
         SheetChain chain(ColsJoin({ColsRow(2, 100, {{u"a", 72, 80}}), ColsRow(3, 114, {{u"b", 72, 80}})}));
         // A band from 105 to 200 leaves out the row at 100, so the first row is 3; the default
         // band starts with row 2. The top of row 3 is its baseline 114 less the size of 10. A row
         // that does not exist gives -1.
         return std::to_string(FirstTableRow(chain.first, {105, 200})) + " " + std::to_string(FirstTableRow(chain.first, {})) +
                " " + std::to_string(LowestTokenBottom(chain.first)) + " " + std::to_string(RowTop(chain.first, 3)) + " " +
                std::to_string(RowBottom(chain.first, 2)) + " " + std::to_string(RowTop(chain.first, 9));
       },
       "3 2 114 104 100 -1"},
      {"two rules 1 point apart snap to the later, 5 apart not at all",
       [] {
         std::string out;
         // Rules at 200 and 201 count as one double rule, and the line moves from 190 to the
         // second. Rules at 200 and 205 are two separate candidates inside the window, and the
         // position stays at 190.
         for (const double second : {201.0, 205.0}) {
           ColsPage page;
           page.Vertical({ColsLine(50, 600, 200), ColsLine(50, 600, second)});
           std::int32_t x = 190;
           SnapToVerticalLine(page.Context(), 180, 220, x);
           out += std::to_string(x) + " ";
         }
         return out;
       },
       "201 190 "},
      {"a first guess cutting a word moves right until it no longer cuts it",
       [] {
         SheetChain chain(ColsJoin({ColsRow(1, 100, {{u"wordy", 140, 165}, {u"x", 190, 200}}),
                                    ColsRow(2, 114, {{u"a", 72, 80}, {u"y", 190, 200}})}));
         Section section;
         ColsPage page;
         // The gap between the columns runs from 150 to 170, but "wordy" reaches from 140 to 165
         // and covers most of it. The line ends up at 165, where the word stops. The line at 0
         // opens the first column.
         PlaceColumnLines(page.Context(), ColsOf({{72, 150}, {170, 250}}), ColsOf({{72, 140}, {180, 250}}), 1, 2,
                          chain.first, false, &section);
         std::string out;
         for (const VertLine& line : section.VertLines) out += std::to_string(line.Pos) + " ";
         return out;
       },
       "0 165 "},
  };
  for (const ColsCase& c : cases) EXPECT_EQ(c.run(), c.expected) << c.name;
}

// Covers the pass that looks at one column after the other and may split it, join it to another or
// leave it alone.
TEST_F(SectionColumnsTest, PerColumnRefinement) {
  const std::vector<ColsCase> cases = {
      {"debit and credit amounts under one heading split into two columns",
       [] {
         SheetChain chain(ColsJoin({ColsRow(1, 100, {{u"Name", 72, 96}, {u"Amount", 300, 340}}),
                                    ColsRow(2, 114, {{u"rent", 72, 96}, {u"1200.00", 300, 336}}),
                                    ColsRow(3, 128, {{u"fee", 72, 90}, {u"75.50", 364, 394}}),
                                    ColsRow(4, 142, {{u"tax", 72, 90}, {u"310.00", 303, 336}}),
                                    ColsRow(5, 156, {{u"refund", 72, 108}, {u"980.25", 360, 394}})}));
         ColsPage page;
         ColumnList columns = ColsOf({{72, 108}, {300, 394}});
         ColumnList detected = ColsOf({{72, 96}, {300, 394}});
         // The amounts form two groups by their right edges: 336 for rent and tax, 394 for fee and
         // refund. No amount crosses from one group to the other, so the column 300-394 splits.
         // The left part ends at 340, the right end of the heading, and the right part starts at
         // 360 with the leftmost credit amount.
         RefineSectionColumns(page.Context(), columns, detected, 1, 1, 5, chain.first, {0, 2});
         return ColsText(columns);
       },
       "72-108 300-340 360-394"},
      {"two detected columns under one heading whose tokens run across them join",
       [] {
         SheetChain chain(ColsJoin({ColsRow(1, 100, {{u"Name", 72, 96}, {u"Description", 205, 300}}),
                                    ColsRow(2, 114, {{u"a", 72, 80}, {u"first long text", 205, 310}}),
                                    ColsRow(3, 128, {{u"b", 72, 80}, {u"second long text", 210, 318}})}));
         ColsPage page;
         ColumnList columns = ColsOf({{72, 96}, {200, 320}});
         ColumnList detected = ColsOf({{72, 96}, {200, 250}, {270, 320}});
         // The texts from 205 to 310 and from 210 to 318 run across the gap between 250 and 270,
         // so the two detected columns are really one. The list of detected columns is corrected
         // in place, which is why both lists are compared.
         RefineSectionColumns(page.Context(), columns, detected, 1, 1, 3, chain.first, {0, 2});
         return ColsText(columns) + " / " + ColsText(detected);
       },
       "72-96 200-320 / 72-96 200-320"},
  };
  for (const ColsCase& c : cases) EXPECT_EQ(c.run(), c.expected) << c.name;
  // A lone word continuing its neighbour's text in the same row and font joins it, unless a
  // vertical rule stands between them.
  for (const bool ruled : {false, true}) {
    SheetChain chain(ColsJoin({ColsRow(1, 100, {{u"Name", 72, 96}}), ColsRow(2, 114, {{u"Long", 72, 140}, {u"word", 145, 175}}),
                               ColsRow(3, 128, {{u"short", 72, 102}})}));
    ColsPage page;
    // The rule at 142 stands in the gap between "Long", which ends at 140, and "word", which
    // starts at 145.
    if (ruled) page.Vertical({ColsLine(50, 600, 142)});
    ColumnList columns = ColsOf({{72, 140}, {145, 220}});
    ColumnList detected = ColsOf({{72, 140}, {145, 220}});
    RefineSectionColumns(page.Context(), columns, detected, 1, 1, 3, chain.first, {0, 1});
    EXPECT_EQ(ColsText(columns), ruled ? "72-140 145-220" : "72-220") << ruled;
  }
}


// A document of `pages` equal pages, all selected, each drawing a table of three columns (a text
// column at 72, numbers at 200 and 330) under a header row, in custom spreadsheet mode with the
// pages grouped by `grouping`; every range has the one section at 0 without column lines.
struct ColsDriverDoc {
  // Builds the whole input of a recalculation. The extra tokens are put on each page before the
  // shift is applied, so on even pages they move along with the table. The selection is made
  // before the section records are created.
  ColsDriverDoc(std::uint32_t pages, std::int32_t grouping, const Options& options = Options{},
                std::vector<WriterTokenDef> extra = {}, float evenShift = 0)
      : document(std::vector<PageSpec>(pages, PageSpec{}), options) {
    const std::int32_t font = AddFixtureFont(document, {});
    std::map<std::uint32_t, std::vector<WriterTokenDef>> tokens;
    for (std::uint32_t p = 1; p <= pages; ++p) {
      std::vector<WriterTokenDef>& page = tokens[p];
      page.push_back({u"Item", font, 72, 90, 96, 100, 1});
      page.push_back({u"Count", font, 200, 90, 230, 100, 1});
      page.push_back({u"Price", font, 330, 90, 360, 100, 1});
      for (std::int32_t r = 0; r < 8; ++r) {
        // Eight rows follow the header at baselines 116 to 228, 16 points apart. Row 1 reads
        // "thing1", "10" and "1.25".
        const float base = 116 + 16 * static_cast<float>(r);
        const std::u16string n = std::u16string(1, char16_t(u'1' + r));
        // The widest text of each column sets the gaps the tests look for: "thing1" ends at 108,
        // the heading "Count" at 230 and the heading "Price" at 360.
        page.push_back({u"thing" + n, font, 72, base - 10, 108, base, r + 2});
        page.push_back({n + u"0", font, 200, base - 10, 212, base, r + 2});
        page.push_back({n + u".25", font, 330, base - 10, 354, base, r + 2});
      }
      for (const WriterTokenDef& def : extra) page.push_back(def);
      // Moves only the even pages, as mirrored margins would, while the odd pages keep the
      // positions given above.
      if (p % 2 == 0) {
        for (WriterTokenDef& def : page) {
          def.left += evenShift;
          def.right += evenShift;
        }
      }
    }
    drawer = std::make_shared<TokenDrawer>(&document, tokens);
    document.SetDrawer(drawer);
    document.SelectAllPages();
    // A grouping of 2 puts all pages of these documents into one range with a shared record; with
    // 3 each page has a record of its own, as the OCR case below relies on.
    document.CreateCSStructs(grouping);
  }
  // Returns the list itself, so a test can both set the lines and read the result. Within one
  // range any page leads to the same list.
  std::vector<VertLine>& Lines(std::uint32_t page, std::size_t section = 0) {
    return document.GetPage(page)->csData->sections[section]->VertLines;
  }
  std::string LinesText(std::uint32_t page, std::size_t section = 0) {
    std::string out;
    for (const VertLine& line : Lines(page, section))
      out += std::to_string(line.Pos) + (line.ColumnType == kColumnSkip ? "s " : " ");
    return out;
  }
  // The page numbers in the order they were drawn. A page drawn twice would appear twice, so
  // comparing the whole list also shows that no page was analysed again.
  std::vector<std::uint32_t> DrawnPages() const {
    std::vector<std::uint32_t> out;
    for (const auto& call : drawer->calls) out.push_back(call.pageNumber);
    return out;
  }
  // Runs the driver in mode 4, which produces no file. The text and table arguments are there only
  // because the call needs them; the result is the column lines left in the section records.
  void Recalculate(PageInterval window, SectionSet filter = {}) {
    std::u16string text;
    PreviewTable table;
    PDF2Spreadsheet writer(&document);
    writer.Conversion_Excel_Auto21(nullptr, {}, text, table, 4, window, true, filter);
  }
  FixtureDocument document;
  std::shared_ptr<TokenDrawer> drawer;
};

// Follows the recalculation from the document's entry point to the stored lines. Each block builds
// a new document, since the lines and the record of drawn pages would otherwise carry over.
TEST_F(SectionColumnsTest, RecalculationPath) {
  {
    SCOPED_TRACE("a range of three pages analyses only its first page");
    ColsDriverDoc doc(3, 2);
    doc.document.RecalculateVertLines({1, 3}, 0, false, nullptr);
    EXPECT_EQ(doc.DrawnPages(), std::vector<std::uint32_t>{1});
    const std::vector<VertLine>& lines = doc.Lines(1);
    // Five lines are expected for three columns: the skipped left margin, one line at the start of
    // each column and the skipped right margin.
    ASSERT_EQ(lines.size(), 5u) << doc.LinesText(1);
    EXPECT_EQ(lines[0].Pos, 0);
    EXPECT_EQ(lines[0].ColumnType, kColumnSkip);
    // The first column starts 2 points left of its text at 72. The next two lines need only lie
    // inside the gaps, 108 to 200 and 230 to 330, so the exact choice within a gap is left open.
    EXPECT_EQ(lines[1].Pos, 70);
    EXPECT_GT(lines[2].Pos, 108);
    EXPECT_LT(lines[2].Pos, 200);
    EXPECT_GT(lines[3].Pos, 230);
    EXPECT_LT(lines[3].Pos, 330);
    EXPECT_EQ(lines[4].ColumnType, kColumnSkip);
    EXPECT_GE(lines[4].Pos, 360);
    // The range shares one record: the other pages show the same lines.
    EXPECT_EQ(doc.LinesText(3), doc.LinesText(1));
  }
  {
    SCOPED_TRACE("an OCR page without CalcVertLinesForOCR ends the call");
    Options options;
    options.SetOCRMode(2);
    options.SetCalcVertLinesForOCR(false);
    ColsDriverDoc doc(2, 3, options);
    doc.Lines(1) = {};
    doc.Recalculate({});
    // The first page is drawn and its emptied list receives a single skipped column at 0. The call
    // ends there: the second page, in a range of its own, is neither drawn nor given a line.
    EXPECT_EQ(doc.LinesText(1), "0s ");
    EXPECT_EQ(doc.LinesText(2), "");
    EXPECT_EQ(doc.DrawnPages(), std::vector<std::uint32_t>{1});
  }
  for (const bool flag : {false, true}) {
    SCOPED_TRACE("a section framed by skipped edge columns keeps its edges unless the flag is set");
    ColsDriverDoc doc(1, 2);
    // The outer lines start skipped columns, which marks 60 and 500 as edges that someone has set.
    // Without the flag they stay and only the lines between them are found anew. With it the edges
    // are measured from the table again and give 70 and 362, the latter just past the heading that
    // ends at 360.
    doc.Lines(1) = {{0, kColumnSkip, 0}, {60, kColumnDefault, 0}, {500, kColumnSkip, 0}};
    doc.document.RecalculateVertLines({1, 1}, 0, flag, nullptr);
    const std::vector<VertLine>& lines = doc.Lines(1);
    ASSERT_EQ(lines.size(), 5u) << doc.LinesText(1);
    EXPECT_EQ(lines[1].Pos, flag ? 70 : 60);
    EXPECT_EQ(lines.back().Pos, flag ? 362 : 500);
    EXPECT_EQ(lines.back().ColumnType, kColumnSkip);
  }
  {
    SCOPED_TRACE("text below a footer edge of 12 sets both band edges to 3");
    ColsDriverDoc doc(1, 2, Options{}, {{u"footnote", 2, 72, 775, 120, 785, 30}});
    // Only the footer edge is changed here, yet the header edge is reset along with it.
    doc.document.GetPage(1)->csData->props.FooterPos = 12;
    doc.document.RecalculateVertLines({1, 1}, 0, false, nullptr);
    EXPECT_EQ(doc.document.GetPage(1)->csData->props.HeaderPos, 3);
    EXPECT_EQ(doc.document.GetPage(1)->csData->props.FooterPos, 3);
  }
  {
    SCOPED_TRACE("a page whose tokens hold no text clears the lines of the section asked for only");
    ColsDriverDoc doc(1, 2);
    // Replaces the fixture's drawer by one whose only token has an empty text, so the page is
    // analysed but offers nothing to build columns from.
    doc.drawer = std::make_shared<TokenDrawer>(
        &doc.document, std::map<std::uint32_t, std::vector<WriterTokenDef>>{{1, {WriterTokenDef{u""}}}});
    doc.document.SetDrawer(doc.drawer);
    Page::CSData& record = *doc.document.GetPage(1)->csData;
    record.sections = {Section::MakeSkippedSection(0), std::make_shared<Section>(100)};
    record.sections[1]->VertLines = {{0, kColumnDefault, 0}, {200, kColumnDefault, 0}};
    // Asks for the section with index 1. The skipped section before it keeps its line, while the
    // one asked for loses the line at 200 and is left with the one at 0.
    doc.document.RecalculateVertLines({1, 1}, 1, true, nullptr);
    EXPECT_EQ(doc.LinesText(1, 0), "0s ");
    EXPECT_EQ(doc.LinesText(1, 1), "0 ");
  }
}

// Checks first the alignment step by itself, with made-up line positions, and then the whole path
// in which a range is left open for its second page.
TEST_F(SectionColumnsTest, OddAndEvenPagesAligned) {
  struct Case {
    const char* name;
    std::int32_t page, u, p;
    std::string lines;
    std::int32_t shift;
  };
  const Case cases[] = {
      {"odd page: the lines move by U - P", 3, 120, 100, "0 120 220 ", -20},
      {"even page: the lines stay", 2, 120, 100, "0 100 200 ", 20},
      {"201 apart: nothing moves", 3, 301, 100, "0 100 200 ", 0},
      {"200 apart: aligned", 3, 300, 100, "0 300 400 ", -200},
  };
  for (const Case& c : cases) {
    ColsDriverDoc doc(3, 2);
    // The three pages share one record, so lines set through page 1 are also those of page 2 or 3,
    // on which the writer stands.
    doc.Lines(1) = {{0, kColumnDefault, 0}, {100, kColumnDefault, 0}, {200, kColumnDefault, 0}};
    PDF2Spreadsheet writer(&doc.document);
    writer.page = doc.document.GetPage(static_cast<std::uint32_t>(c.page));
    // The number is set together with the page because the step treats odd and even pages
    // differently.
    writer.pageNumber = c.page;
    writer.AlignRangePages(c.u, c.p);
    EXPECT_EQ(doc.LinesText(1), c.lines) << c.name;
    EXPECT_EQ(writer.page->csData->props.ShiftEvenPages, c.shift) << c.name;
  }
  // A page asking for deferred alignment leaves the range open: the page after it (its table 20
  // points right) places its first line only and compares it with the range's first line between
  // two columns; the range then counts as done.
  ColsDriverDoc doc(3, 2, Options{}, {}, 20);
  doc.document.GetPage(1)->csData->deferredAlignment = true;
  // The lines of a single page with the same table, worked out without any alignment, serve as the
  // measure for the range below.
  const std::string before = [&] {
    ColsDriverDoc plain(1, 2);
    plain.document.RecalculateVertLines({1, 1}, 0, false, nullptr);
    return plain.LinesText(1);
  }();
  doc.document.RecalculateVertLines({1, 3}, 0, false, nullptr);
  // The second page is drawn because the range was left open, and the third is not because the
  // range is finished by then. The shift of 20 is stored, and the shared lines are still those of
  // the first page.
  EXPECT_EQ(doc.DrawnPages(), (std::vector<std::uint32_t>{1, 2}));
  EXPECT_EQ(doc.document.GetPage(1)->csData->props.ShiftEvenPages, 20);
  EXPECT_EQ(doc.LinesText(1), before);
}

}  // namespace
}  // namespace Velmora::Tolk::Testing
