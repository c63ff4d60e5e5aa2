// Ruled tables found from a page's graphic lines: hand-written line lists around selected text,
// the tolerances of line ends, the clean-up of inner lines and hostile amounts of lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/base/error.h"
#include "engine/document/document.h"
#include "engine/document/page.h"
#include "engine/document/pdfdocument.h"
#include "engine/input/draw.h"
#include "engine/layout/gridfree.h"
#include "engine/layout/token.h"
#include "engine/layout/tokenizer.h"
#include "tests/engine/document/documentkit.h"
#include "tests/pdf/dal/dal_testsupport.h"

namespace Velmora::Tolk::Testing {
namespace {

// GraphicLine begins with start, end and position, so the arguments are reordered: GlH(100, 50,
// 300) is the line at height 100 running from 50 to 300 across. GlV does the same with the axes
// exchanged.
GraphicLine GlH(double y, double x0, double x1) { return {x0, x1, y, -1.0, -1, 0}; }
GraphicLine GlV(double x, double y0, double y1) { return {y0, y1, x, -1.0, -1, 0}; }

// A word box; selected unless told otherwise.
struct GlText {
  double left, top, right, bottom;
  bool selected = true;
};

struct GlCase {
  // Names the case in the trace of a failure.
  const char* what;
  std::vector<GraphicLine> hor;
  std::vector<GraphicLine> vert;
  std::vector<GlText> text;
  // rowBounds and colBounds of each table found.
  std::vector<std::vector<std::int32_t>> rows;
  // One list for each expected table, in the order found; no lists at all means that no table is
  // expected.
  std::vector<std::vector<std::int32_t>> columns;
  // Decides what becomes of an inner row line with a loose end. When off, the line is dropped;
  // when on, a vertical line is made up at the loose end if nothing stands in its way.
  bool extended = true;
  double minLength = 10;
};

// A table of three rows and one column, 100 to 300 across, 100 to 220 down, with a word in
// its first row.
std::vector<GraphicLine> GlRows(std::vector<GraphicLine> more = {}) {
  std::vector<GraphicLine> lines{GlH(100, 100, 300), GlH(140, 100, 300), GlH(180, 100, 300),
                                 GlH(220, 100, 300)};
  // Extra lines go to the end, out of position order, so a case that adds one inside the table
  // also needs the page's lists to be sorted.
  lines.insert(lines.end(), more.begin(), more.end());
  return lines;
}
// Left and right borders over the full height of GlRows, 100 to 220, followed by the extra lines.
std::vector<GraphicLine> GlSides(std::vector<GraphicLine> more = {}) {
  std::vector<GraphicLine> lines{GlV(100, 100, 220), GlV(300, 100, 220)};
  lines.insert(lines.end(), more.begin(), more.end());
  return lines;
}
// Selected, and wholly inside the first row: 110 to 125 down, between the lines at 100 and 140.
const std::vector<GlText> kGlWord{{120, 110, 160, 125}};
const std::vector<std::int32_t> kGlRowBounds{100, 140, 180, 220};
const std::vector<std::int32_t> kGlColBounds{100, 300};

class GlPage {
 public:
  // Puts lines and words on the page by hand instead of drawing it, so a case controls each
  // coordinate. The options have to be complete before the document is built, since its
  // constructor takes them.
  GlPage(const std::vector<GraphicLine>& hor, const std::vector<GraphicLine>& vert,
         const std::vector<GlText>& text, bool extended = true, double minLength = 10) {
    Options options;
    options.SetMSWordTablesExtended(extended);
    options.SetMSWordTableHLnLenMin(minLength);
    document = std::make_unique<FixtureDocument>(std::vector<PageSpec>{PageSpec{}}, options);
    page = document->GetPage(1);
    page->HorGraphicLines = hor;
    page->VertGraphicLines = vert;
    // The counts are kept apart from the lists, so they are set along with them.
    page->HorGraphicLineCount = static_cast<std::int32_t>(hor.size());
    page->VertGraphicLineCount = static_cast<std::int32_t>(vert.size());
    // Has to come before the loop, which appends its tokens to this tokenizer.
    page->CreateTokenizer();
    for (const GlText& t : text) {
      Token* token = AppendToken(*page->tokenizer, WordToken({"cell", t.left, t.top, t.right, t.bottom, 1}));
      token->isSelected = t.selected;
    }
  }

  std::unique_ptr<FixtureDocument> document;
  std::shared_ptr<Page> page;
};

TEST(GraphicLineTablesTest, Cases) {
  // Three lines each way give no table; the smallest grid accepted here has four row lines and two
  // sides. Bounds are rounded, so 139.6 becomes 140. Of inner lines at 140 and 143, the longer one
  // at 140 stays. A border at 100 stays even beside a longer line at 101.5. A loose end at 150
  // gets no made-up line when a vertical line already stands at 153: the row line goes and 153
  // remains a column bound.
  const GlCase cases[] = {
      {"a ruled box", {GlH(100, 100, 300), GlH(220, 100, 300)}, GlSides(), kGlWord, {}, {}},
      {"three lines each way",
       {GlH(100, 100, 300), GlH(160, 100, 300), GlH(220, 100, 300)},
       GlSides({GlV(200, 100, 220)}),
       kGlWord,
       {},
       {}},
      {"three rows in one column", GlRows(), GlSides(), kGlWord, {kGlRowBounds}, {kGlColBounds}},
      {"positions rounded",
       {GlH(100.4, 100, 300), GlH(139.6, 100, 300), GlH(180.2, 100, 300), GlH(220.3, 100, 300)},
       {GlV(99.6, 100.4, 220.3), GlV(300.4, 100.4, 220.3)},
       kGlWord,
       {{100, 140, 180, 220}},
       {{100, 300}}},
      {"short top lines start none",
       {GlH(100, 100, 150), GlH(140, 100, 150), GlH(180, 100, 150), GlH(220, 100, 150)},
       {GlV(100, 100, 220), GlV(150, 100, 220)},
       {{110, 110, 140, 125}},
       {},
       {},
       true,
       60},
      {"a short line serves inside",
       GlRows({GlH(200, 100, 150)}),
       GlSides({GlV(150, 180, 220)}),
       kGlWord,
       {{100, 140, 180, 200, 220}},
       {{100, 150, 300}},
       true,
       60},
      {"lines less than 5 apart",
       {GlH(100, 100, 300), GlH(101.5, 100, 300), GlH(103, 100, 300), GlH(104.5, 100, 300)},
       {GlV(100, 100, 104.5), GlV(300, 100, 104.5)},
       {{120, 101, 160, 104}},
       {},
       {}},
      {"no text", GlRows(), GlSides(), {}, {}, {}},
      {"text not selected", GlRows(), GlSides(), {{120, 110, 160, 125, false}}, {}, {}},
      {"text across the left side", GlRows(), GlSides(), {{120, 110, 160, 125}, {90, 150, 130, 165}}, {}, {}},
      {"text past the top line's end",
       GlRows(),
       GlSides(),
       {{120, 110, 160, 125}, {280, 150, 310, 165}},
       {},
       {}},
      {"text inside the lines' tolerance",
       GlRows(),
       GlSides(),
       {{98, 110, 160, 125}, {250, 150, 302, 165}},
       {kGlRowBounds},
       {kGlColBounds}},
      {"a table below a table",
       {GlH(100, 100, 300), GlH(130, 100, 300), GlH(160, 100, 300), GlH(190, 100, 300), GlH(220, 100, 300),
        GlH(300, 100, 300), GlH(330, 100, 300), GlH(360, 100, 300), GlH(390, 100, 300)},
       {GlV(100, 100, 220), GlV(300, 100, 220), GlV(100, 130, 220), GlV(300, 130, 220), GlV(100, 300, 390),
        GlV(300, 300, 390)},
       {{120, 105, 160, 120}, {120, 305, 160, 320}},
       {{100, 130, 160, 190, 220}, {300, 330, 360, 390}},
       {{100, 300}, {100, 300}}},
      {"a loose inner line goes (plain)",
       GlRows({GlH(200, 150, 300)}),
       GlSides(),
       kGlWord,
       {kGlRowBounds},
       {kGlColBounds},
       false},
      {"a loose left end gets a made-up line",
       GlRows({GlH(200, 150, 300)}),
       GlSides(),
       kGlWord,
       {{100, 140, 180, 200, 220}},
       {{100, 150, 300}}},
      {"no made-up line through text",
       GlRows({GlH(200, 150, 300)}),
       GlSides(),
       {{120, 110, 160, 125}, {140, 195, 170, 205, false}},
       {kGlRowBounds},
       {kGlColBounds}},
      {"no made-up line beside a vertical line",
       GlRows({GlH(200, 150, 300)}),
       GlSides({GlV(153, 182, 218)}),
       kGlWord,
       {kGlRowBounds},
       {{100, 153, 300}}},
      {"inner lines 3 apart keep the longer",
       GlRows({GlH(143, 100, 200)}),
       GlSides({GlV(200, 100, 220)}),
       kGlWord,
       {kGlRowBounds},
       {{100, 200, 300}}},
      {"inner lines 1 apart, side by side, both stay",
       GlRows({GlH(160, 100, 200), GlH(161, 200, 300)}),
       GlSides({GlV(200, 100, 220)}),
       kGlWord,
       {{100, 140, 160, 180, 220}},
       {{100, 200, 300}}},
      {"the border wins against a close line",
       GlRows(),
       GlSides({GlV(101.5, 99, 221)}),
       kGlWord,
       {kGlRowBounds},
       {kGlColBounds}},
      // The close line is the second of the page's list, so the right border is found first.
      {"the right border stays beside a longer line",
       GlRows(),
       GlSides({GlV(301.5, 99, 221), GlV(500, 600, 700)}),
       kGlWord,
       {kGlRowBounds},
       {kGlColBounds}},
  };
  for (const GlCase& c : cases) {
    SCOPED_TRACE(c.what);
    GlPage fixture(c.hor, c.vert, c.text, c.extended, c.minLength);
    Page& page = *fixture.page;
    // Lines, counts and selected tokens all have to be on the page by now, since the search reads
    // them from there.
    page.BuildGraphicLineTables();
    // Bounds are gathered over all tables and compared whole, so a missing, extra or misplaced
    // table fails as well.
    std::vector<std::vector<std::int32_t>> rows, columns;
    for (const GraphicLineTable& table : page.GraphicLineTables) {
      rows.push_back(table.rowBounds);
      columns.push_back(table.colBounds);
      // Bounds enclose the rows, so there is one more of them than rows: 100, 140, 180, 220 for
      // three rows.
      EXPECT_EQ(table.rows + 1, static_cast<std::int32_t>(table.rowBounds.size()));
      EXPECT_EQ(table.columns + 1, static_cast<std::int32_t>(table.colBounds.size()));
      // The last-line fields are indexes, one less than the size. The number of kept lines is not
      // compared with the number of bounds, because side-by-side lines at 160 and 161 share the
      // bound 160.
      EXPECT_EQ(table.lastHorLine + 1, static_cast<std::int32_t>(table.horLines.size()));
      EXPECT_EQ(table.lastVertLine + 1, static_cast<std::int32_t>(table.vertLines.size()));
      EXPECT_EQ(table.rowOfHorLine.size(), table.horLines.size());
      EXPECT_EQ(table.colOfVertLine.size(), table.vertLines.size());
      // Each kept line is mapped to the number of its bound, so the lowest line maps to the row
      // count.
      EXPECT_EQ(table.rowOfHorLine.back(), table.rows);
    }
    EXPECT_EQ(rows, c.rows);
    EXPECT_EQ(columns, c.columns);

    // The page's lists end sorted, the lines themselves unchanged.
    auto sortedHor = c.hor, sortedVert = c.vert;
    // Order is by position cut to a whole number, then by start. In the case with two tables the
    // vertical lines at 100 thus come as those starting at 100, 130 and 300, ahead of the ones at
    // 300. The sorts are stable, so lines with equal keys keep their order.
    const auto key = [](const GraphicLine& a, const GraphicLine& b) {
      return std::pair(static_cast<int>(a.position), static_cast<int>(a.start)) <
             std::pair(static_cast<int>(b.position), static_cast<int>(b.start));
    };
    std::stable_sort(sortedHor.begin(), sortedHor.end(), key);
    std::stable_sort(sortedVert.begin(), sortedVert.end(), key);
    // Coordinates are compared exactly, since rounding may affect the bounds only. This form of
    // std::equal also fails on different lengths, so a made-up line added to the page's own list
    // would be noticed.
    const auto same = [](const std::vector<GraphicLine>& a, const std::vector<GraphicLine>& b) {
      return std::equal(
          a.begin(), a.end(), b.begin(), b.end(), [](const GraphicLine& x, const GraphicLine& y) {
            return x.start == y.start && x.end == y.end && x.position == y.position && x.index == y.index;
          });
    };
    EXPECT_TRUE(same(page.HorGraphicLines, sortedHor));
    EXPECT_TRUE(same(page.VertGraphicLines, sortedVert));
  }
}

TEST(GraphicLineTablesTest, TableRecordsTheLinesItKept) {
  // The added row line starts at 150 instead of at the left border, so the search has to make up a
  // vertical line there.
  GlPage fixture(GlRows({GlH(200, 150, 300)}), GlSides(), kGlWord);
  fixture.page->BuildGraphicLineTables();
  ASSERT_EQ(fixture.page->GraphicLineTables.size(), 1u);
  const GraphicLineTable& table = fixture.page->GraphicLineTables[0];
  EXPECT_TRUE(table.active);
  // Left border, made-up line and right border; the checks below index the middle one.
  ASSERT_EQ(table.vertLines.size(), 3u);
  // The made-up line stands for horizontal line 3 of the table (the one at 200).
  EXPECT_EQ(table.vertLines[1].index, -3);
  // The made-up line reaches from the row line above the loose one, at 180, to the one below it,
  // at 220.
  EXPECT_EQ(table.vertLines[1].start, 180);
  EXPECT_EQ(table.vertLines[1].end, 220);
  // The line was appended fifth but sorts fourth, between 180 and 220, so its index is its place
  // in the sorted list.
  EXPECT_EQ(table.horLines[3].index, 3) << "the page's index of the line at 200";
  // Making up a line does not stretch the loose line to the border: its start stays at 150.
  EXPECT_EQ(table.horLines[3].start, 150);
  EXPECT_EQ(table.rowOfHorLine, (std::vector<std::int32_t>{0, 1, 2, 3, 4}));
  EXPECT_EQ(table.colOfVertLine, (std::vector<std::int32_t>{0, 1, 2}));
}

TEST(GraphicLineTablesTest, VerticalLineEndsMatchWithinTheirTolerance) {
  struct Probe {
    const char* what;
    GraphicLine line;
    float x, y1, y2;
    // Index in the page's vertical list, or -1 for no match. Each probe page has a single line, so
    // 0 is the only index possible.
    std::int32_t found;
  };
  const Probe probes[] = {
      {"short, ends 1.4 off", GlV(50, 100, 106), 50, 101.4f, 106, 0},
      {"short, ends 1.6 off", GlV(50, 100, 106), 50, 101.6f, 106, -1},
      {"long, ends 2.9 off", GlV(50, 100, 200), 50, 102.9f, 197.1f, 0},
      {"long, ends 3.1 off", GlV(50, 100, 200), 50, 100, 203.1f, -1},
      {"long, 3 aside", GlV(50, 100, 200), 53, 100, 200, 0},
      {"short, 2 aside", GlV(50, 100, 106), 52, 100, 106, -1},
      {"ends given upside down", GlV(50, 100, 200), 50, 200, 100, 0},
  };
  for (const Probe& p : probes) {
    SCOPED_TRACE(p.what);
    // The lookup needs neither text nor horizontal lines, and no tables have to be built first.
    GlPage fixture({}, {p.line}, {});
    EXPECT_EQ(fixture.page->FindVerticalGraphicLine(p.x, p.y1, p.y2), p.found);
  }
}

// A token blocks the grid when it is selected, lies level with the left line and sticks out past
// the left line or the top line's right end. With the left line at 100, a token starting at 97 is
// still let through and one at 96 is not.
TEST(GraphicLineTablesTest, GridFreeLooksAlongTheLeftLineOnly) {
  const GraphicLine top = GlH(100, 100, 300);
  const GraphicLine left = GlV(100, 100, 220);
  // Builds a loose, non-blank text token, so that only the box and the selection mark vary between
  // the checks. The bottom of the box goes into the baseline.
  const auto check = [&](double l, double t, double r, double b, bool selected) {
    Token token;
    token.kind = Token::kText;
    token.isBlank = false;
    token.isSelected = selected;
    token.left = static_cast<float>(l);
    token.right = static_cast<float>(r);
    token.top = static_cast<float>(t);
    token.baseline = static_cast<float>(b);
    return IsGridFree(&token, top, left);
  };
  // No token at all counts as free.
  EXPECT_TRUE(IsGridFree(nullptr, top, left));
  EXPECT_FALSE(check(96, 150, 120, 160, true)) << "4 left of the line";
  EXPECT_TRUE(check(97, 150, 120, 160, true)) << "3 left of the line";
  EXPECT_FALSE(check(250, 150, 304, 160, true)) << "past the top line's end";
  EXPECT_TRUE(check(96, 150, 120, 160, false)) << "not selected";
  EXPECT_TRUE(check(50, 230, 80, 240, true)) << "below the left line";
}

// Lines as dense as the collectors allow, as a grid and as random segments: the search ends
// and keeps its records whole.
TEST(GraphicLineTablesTest, HostileAmountsOfLinesEnd) {
  constexpr int kLines = 999;
  {
    SCOPED_TRACE("dense grid");
    std::vector<GraphicLine> hor, vert;
    for (int k = 0; k < kLines; ++k) {
      // With steps of 0.7 and 0.5 the last lines lie at 748.6 down and 549 across. That is still
      // within the ends at 750 and 550, so each line crosses all those of the other direction.
      hor.push_back(GlH(50 + k * 0.7, 50, 550));
      vert.push_back(GlV(50 + k * 0.5, 50, 750));
    }
    GlPage fixture(hor, vert, {{100, 100, 140, 110}});
    fixture.page->BuildGraphicLineTables();
    // How many tables come out is left open, and none would pass too. The point is that the search
    // returns and that each record's counts agree.
    for (const GraphicLineTable& table : fixture.page->GraphicLineTables) {
      EXPECT_EQ(table.rows + 1, static_cast<std::int32_t>(table.rowBounds.size()));
    }
  }
  {
    SCOPED_TRACE("random segments");
    // The fixed seed gives the same segments on each run with the same standard library, so a
    // failure can be repeated.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> coordinate(0, 700);
    std::vector<GraphicLine> hor, vert;
    for (int k = 0; k < kLines; ++k) {
      // Drawn in declarations of their own, which fixes the order of the two draws; as arguments
      // of one call their order would be unspecified. The smaller value then becomes the start.
      const double a = coordinate(random), b = coordinate(random);
      hor.push_back(GlH(coordinate(random), std::min(a, b), std::max(a, b)));
      const double c = coordinate(random), d = coordinate(random);
      vert.push_back(GlV(coordinate(random), std::min(c, d), std::max(c, d)));
    }
    std::vector<GlText> text;
    for (int k = 0; k < 50; ++k) {
      const double x = coordinate(random), y = coordinate(random);
      text.push_back({x, y, x + 30, y + 10});
    }
    GlPage fixture(hor, vert, text);
    fixture.page->BuildGraphicLineTables();
    for (const GraphicLineTable& table : fixture.page->GraphicLineTables) {
      EXPECT_EQ(table.columns + 1, static_cast<std::int32_t>(table.colBounds.size()));
    }
  }
}

// Real pages, drawn through page input: the lines it collects make the tables.
class GraphicLineTablesFileTest : public Mosk::DAL::Testing::DalTest {
 protected:
  // The page's tables; haveLines tells whether page input left the page any lines.
  std::vector<GraphicLineTable> Tables(const std::string& name, bool& haveLines) {
    // release() gives up the opened document, and the shared pointer owns it from here on.
    std::shared_ptr<Mosk::DAL::Document> pdf(Open(DocumentFixture(name)).release());
    document_ = std::make_unique<PDF::Document>(Options(), pdf, 0, nullptr);
    // The steps build on each other: select the page, draw it to collect lines and tokens, mark
    // the tokens, then search. Unmarked text would leave the search without a table.
    document_->SelectPage(1);
    try {
      document_->GetDrawer()->DrawSelectedPage(1, false, false, nullptr, 1);
    } catch (const Error& e) {
      ADD_FAILURE() << e.ToString();
      // Callers assert haveLines right after the call, so a failed drawing ends the test there
      // instead of going on with an empty list.
      haveLines = false;
      return {};
    }
    const std::shared_ptr<Page> page = document_->GetPage(1);
    haveLines = page->HorGraphicLineCount > 0 && page->VertGraphicLineCount > 0;
    document_->MarkAllSelectedTokens(1);
    page->BuildGraphicLineTables();
    // The caller gets a copy. The page itself stays with document_, where DrawnPage can reach it
    // for further steps.
    return page->GraphicLineTables;
  }

  // The document uses the file opened through the base class, so it is let go before the base
  // tears down.
  void TearDown() override {
    document_.reset();
    DalTest::TearDown();
  }

  // The page Tables drew.
  std::shared_ptr<Page> DrawnPage() const { return document_->GetPage(1); }

 private:
  std::unique_ptr<PDF::Document> document_;
};

TEST_F(GraphicLineTablesFileTest, StrokedTablesAtKnownCoordinates) {
  bool haveLines = false;
  const std::vector<GraphicLineTable> tables = Tables("ruled-gs.pdf", haveLines);
  ASSERT_TRUE(haveLines);
  // The coordinates tests/fixtures/make_ruledtables.sh strokes.
  const std::vector<std::vector<double>> rows{{100, 130, 160, 190, 220}, {400, 440, 480, 520}};
  const std::vector<std::vector<double>> columns{{72, 200, 330, 460}, {100, 300, 500}};
  // Asserted because the loop indexes both tables; the bound counts are asserted for the same
  // reason.
  ASSERT_EQ(tables.size(), 2u);
  for (std::size_t t = 0; t < 2; ++t) {
    SCOPED_TRACE(t);
    ASSERT_EQ(tables[t].rowBounds.size(), rows[t].size());
    ASSERT_EQ(tables[t].colBounds.size(), columns[t].size());
    // Bounds are whole numbers, so a stroked position may come back slightly moved; a difference
    // of up to 1 is accepted.
    for (std::size_t k = 0; k < rows[t].size(); ++k) EXPECT_NEAR(tables[t].rowBounds[k], rows[t][k], 1.0);
    for (std::size_t k = 0; k < columns[t].size(); ++k)
      EXPECT_NEAR(tables[t].colBounds[k], columns[t][k], 1.0);
  }
}

TEST_F(GraphicLineTablesFileTest, BorderedWriterTableHoldsEveryWordInACell) {
  if (!HavePoppler()) GTEST_SKIP() << "poppler-utils missing";
  bool haveLines = false;
  const std::vector<GraphicLineTable> tables = Tables("table-ruled.pdf", haveLines);
  ASSERT_TRUE(haveLines);
  ASSERT_EQ(tables.size(), 1u);
  const GraphicLineTable& table = tables[0];
  std::size_t inside = 0;
  for (const Word& w : PdftotextWords(DocumentFixture("table-ruled.pdf"), 1)) {
    // The title above the table: pdftotext's boxes reach a font's full descent below the
    // baseline, past the table's top border.
    const double middle = (w.yMin + w.yMax) / 2;
    if (middle < table.rowBounds.front() || middle > table.rowBounds.back()) continue;
    SCOPED_TRACE(w.text);
    // Both edges of the word have to fall between the same two neighbouring bounds. With bounds
    // 100, 140, 180, a word from 110 to 125 fits, while one from 130 to 145 fits nowhere.
    const auto cell = [](const std::vector<std::int32_t>& bounds, double low, double high) {
      for (std::size_t k = 0; k + 1 < bounds.size(); ++k) {
        if (bounds[k] <= low && high <= bounds[k + 1]) return true;
      }
      return false;
    };
    EXPECT_TRUE(cell(table.rowBounds, w.yMin, w.yMax));
    EXPECT_TRUE(cell(table.colBounds, w.xMin, w.xMax));
    ++inside;
  }
  // Guards against a loop that skipped the words and so checked nothing.
  EXPECT_EQ(inside, 24u);
}

// The document paragraph builder puts into each cell of the ruled table exactly the words
// pdftotext finds in it.
TEST_F(GraphicLineTablesFileTest, GridTablesTakeTheWordsOfEachCell) {
  if (!HavePoppler()) GTEST_SKIP() << "poppler-utils missing";
  bool haveLines = false;
  const std::vector<GraphicLineTable> tables = Tables("table-ruled.pdf", haveLines);
  ASSERT_TRUE(haveLines);
  ASSERT_EQ(tables.size(), 1u);
  const GraphicLineTable& table = tables[0];
  // Gives the cell number of a middle point, counted from 0, or -1 outside the bounds or exactly
  // on one. With bounds 100, 140, 180, the value 150 gives 1.
  const auto index = [](const std::vector<std::int32_t>& bounds, double v) {
    for (std::size_t k = 0; k + 1 < bounds.size(); ++k) {
      if (bounds[k] < v && v < bounds[k + 1]) return static_cast<int>(k);
    }
    return -1;
  };
  using Cells = std::map<std::pair<int, int>, std::multiset<std::string>>;
  // A multiset for each cell, so a word that occurs twice in a cell has to be found twice there.
  Cells expected;
  for (const Word& w : PdftotextWords(DocumentFixture("table-ruled.pdf"), 1)) {
    const int row = index(table.rowBounds, (w.yMin + w.yMax) / 2);
    const int column = index(table.colBounds, (w.xMin + w.xMax) / 2);
    if (row >= 0 && column >= 0) expected[{row, column}].insert(w.text);
  }
  // The page as Tables left it, with its lines, marks and tables still in place for the paragraph
  // builder.
  const std::shared_ptr<Page> page = DrawnPage();
  page->tokenizer->BuildPageStructure(false, true);
  const Token* head = page->tokenizer->BuildParagraphsForDocument(false, page);
  // Checked on the page itself after the builder has run, since `table` is an earlier copy that
  // would not show a change.
  ASSERT_TRUE(page->GraphicLineTables.at(0).active);
  Cells found;
  for (const Token* t = head; t; t = t->next) {
    // Only text that the builder assigned to the first grid table counts.
    if (t->kind != Token::kText || t->gridTableIndex != 0) continue;
    const int row = index(table.rowBounds, (double(t->top) + t->baseline) / 2);
    const int column = index(table.colBounds, (double(t->left) + t->right) / 2);
    std::string text(t->text.begin(), t->text.end());
    std::istringstream words(text);
    // One token may hold several words, while pdftotext lists them singly, so the text is split at
    // white space. A token outside the bounds would be entered under -1, a key that `expected`
    // does not have, and so fail the comparison.
    for (std::string word; words >> word;) found[{row, column}].insert(word);
  }
  EXPECT_EQ(found, expected);
}

}  // namespace
}  // namespace Velmora::Tolk::Testing
