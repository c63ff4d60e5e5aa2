// Column paragraphs over sequences built in code: the overlap test, the pre-pass that pulls
// apart entries of different size, joining narrow columns, the layout check, the nested column
// search, the scan that stores and relinks stretches, graphic lines that cut or forbid joins,
// and hostile pages.
#include "engine/layout/columnparagraphs.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/base/options.h"
#include "engine/document/page.h"
#include "engine/layout/tokenizer.h"
#include "tests/engine/document/documentkit.h"
#include "tests/engine/layout/layoutkit.h"

namespace Velmora::Tolk::Testing {
namespace {

// A live sequence entry on line `line`, its box `size` high above `baseline`.
Token* ColumnsEntry(const std::u16string& text, float left, float right, float baseline, std::int32_t line,
                    double size = 10) {
  // The top is derived from the size, so a test that needs another box height has to change top
  // afterwards.
  Token* token = MakeTextToken({text, baseline, left, right, static_cast<float>(baseline - size), size});
  // The three right edges agree at the start, which lets a test see whether a later move carries
  // all of them along.
  token->textRight = token->gapRight = right;
  token->isSelected = true;
  token->lineIndex = line;
  return token;
}

// Builds the sequence straight from the given tokens, in their order and without a sort. Their old
// links are overwritten, so the same tokens can only be in one sequence at a time.
void ColumnsLink(Tokenizer& analyser, const std::vector<Token*>& tokens) {
  // Whatever sequence the tokenizer already holds has to go first, or its entries would be left
  // behind when the first pointer is replaced.
  analyser.DeleteSequence();
  Token* last = nullptr;
  for (Token* t : tokens) {
    t->previous = last;
    t->next = nullptr;
    if (last) {
      last->next = t;
    } else {
      analyser.firstSequenceToken = t;
    }
    last = t;
  }
}

// A page of `lines` lines, 12 points apart from y = 100, with one entry per column a line,
// each filling its column [left, right] (points); "c<column>l<line>" as text.
std::vector<Token*> ColumnsPage(const std::vector<std::pair<float, float>>& columns, std::int32_t lines,
                                std::int32_t firstLine = 1, float top = 100) {
  // Entries come line by line, as in c1l1 c2l1 c1l2 c2l2, so entry k is in column k %
  // columns.size(). CheckColumnLayout below relies on this.
  std::vector<Token*> out;
  for (std::int32_t l = 0; l < lines; ++l) {
    for (std::size_t c = 0; c < columns.size(); ++c) {
      const std::string name = "c" + std::to_string(c + 1) + "l" + std::to_string(firstLine + l);
      // firstLine changes only the names and line numbers. The position comes from top alone,
      // which is the baseline of the first line and not its upper edge.
      out.push_back(ColumnsEntry(std::u16string(name.begin(), name.end()), columns[c].first,
                                 columns[c].second, top + 12.0f * static_cast<float>(l), firstLine + l));
    }
  }
  return out;
}

// The texts in sequence order, separated by blanks. The characters are narrowed one by one, which
// is enough for the plain ASCII names used in these tests.
std::string ColumnsOrder(const Tokenizer& analyser) {
  std::string out;
  for (const Token* t = analyser.firstSequenceToken; t; t = t->next) {
    if (!out.empty()) out += ' ';
    out += std::string(t->text.begin(), t->text.end());
  }
  return out;
}

// "index:column:mark" of every entry that has a mark.
std::string ColumnsMarks(const Tokenizer& analyser) {
  std::string out;
  for (const Token* t = analyser.firstSequenceToken; t; t = t->next) {
    // Most entries have no mark even inside a record, so the result lists only the places where
    // something starts or ends.
    if (t->columnParagraphMark == 0) continue;
    if (!out.empty()) out += ' ';
    // The text of the entry comes first, as in "c2l2=1:2:2": record 1, column 2, mark 2.
    out += std::string(t->text.begin(), t->text.end()) + "=" + std::to_string(t->columnParagraphIndex) + ":" +
           std::to_string(t->paragraphColumn) + ":" + std::to_string(t->columnParagraphMark);
  }
  return out;
}

TEST(ColumnParagraphsTest, VerticalOverlapKind) {
  struct Case {
    const char* what;
    double size, otherSize;
    // The other entry's baseline minus the entry's top, the entry's left, and other's text.
    double reach;
    // 100 puts the entry at 100 to 180, sharing 50 points with the other one at 50 to 150. 300
    // puts it clear to the right.
    float left;
    std::u16string otherText;
    std::int32_t kind;
  } const cases[] = {
      {"10 pt within 2.0", 10, 10, 1.9, 100, u"word", 0},
      {"10 pt past 2.0, side by side", 10, 10, 2.1, 100, u"word", 2},
      {"10 pt past 2.0, apart", 10, 10, 2.1, 300, u"word", 1},
      {"12 pt within 2.5", 12, 12, 2.4, 100, u"word", 0},
      {"12 pt past 2.5", 12, 12, 2.6, 100, u"word", 2},
      {"16 pt within 5.0", 16, 16, 4.9, 100, u"word", 0},
      {"16 pt past 5.0", 16, 16, 5.1, 100, u"word", 2},
      {"8 pt past 1.5", 8, 8, 1.6, 100, u"word", 2},
      {"4 pt past 1.0", 4, 4, 1.1, 100, u"word", 2},
      {"1.5 pt past 0.5", 1.5, 1.5, 0.6, 100, u"word", 2},
      {"small lead: a 7 pt mark of 3 characters above 10 pt", 10, 7, 3.0, 100, u"abc", 0},
      {"the same with 4 characters", 10, 7, 3.0, 100, u"abcd", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The other entry ends at x 150 on line 1; the entry starts at `left` on line 2, its top
    // `reach` above the other's baseline at 200.
    Token* other = ColumnsEntry(c.otherText, 50, 150, 200, 1, c.otherSize);
    // A reach of 2.1 at size 10 gives a top of 197.9 and a baseline of 207.9, against the other
    // entry's box from 190 to 200.
    const float top = static_cast<float>(200 - c.reach);
    Token* token = ColumnsEntry(u"token", c.left, c.left + 80, static_cast<float>(top + c.size), 2, c.size);
    EXPECT_EQ(GetVerticalOverlapKind(*token, *other), c.kind);
    // These tokens were never linked into a tokenizer, so the test has to delete them itself.
    delete other;
    delete token;
  }
  // Size differences on one line: a 4-point entry whose baseline lies within a 10-point one.
  Token* big = ColumnsEntry(u"big", 100, 150, 200, 1, 10);
  // The small box runs from 192 to 196, inside the big one from 190 to 200, and shares only the
  // point from 149 to 150 with it across.
  Token* small = ColumnsEntry(u"s", 149, 152, 196, 1, 4);
  EXPECT_EQ(GetVerticalOverlapKind(*big, *small), 2);
  // The answer must not depend on which of the two is passed first.
  EXPECT_EQ(GetVerticalOverlapKind(*small, *big), 2);
  delete big;
  delete small;
}

// Result 0 leaves both entries alone, 1 means that Q was moved and 2 that it was joined into P. P
// always spans 100 to 130, so a move to the right puts Q at 130 + 5 = 135, and a move to the left
// makes it end at 100 - 5 = 95.
TEST(ColumnParagraphsTest, SeparateTokenPair) {
  FixtureDocument document({{612, 792}});
  struct Case {
    const char* what;
    // P's top (its box 8 or 12 points high); Q's text, left, right, top and size; the shifting
    // mode; a third entry at [left, right].
    float pTop;
    std::u16string text;
    float left, right, top;
    double size;
    bool shifting;
    float blockLeft, blockRight;
    std::int32_t result;
    // For a move to the left this follows from the width: Q from 80 to 100.3 is 20.3 wide, and
    // ending at 95 it starts at 74.7. Where nothing moves it is the old left, and for a join it is
    // not read.
    float newLeft;
  } const cases[] = {
      {"12 pt 0.3 inside an 8 pt entry moves 5 right", 192, u"Beta", 129.7f, 150, 188, 12, false, 0, 0, 1,
       135.0f},
      {"refused where another entry holds the new left", 192, u"Beta", 129.7f, 150, 188, 12, false, 134, 160,
       0, 129.7f},
      {"ending inside moves 5 left", 192, u"Beta", 80, 100.3f, 188, 12, false, 0, 0, 1, 74.7f},
      {"within a tenth of a height: joined", 188, u"Beta", 129.7f, 150, 188.5f, 12, false, 0, 0, 2, 0},
      {"within a tenth of a height, shifting: nothing", 188, u"Beta", 129.7f, 150, 188.5f, 12, true, 0, 0, 0,
       129.7f},
      {"a lone period stays", 192, u".", 129.7f, 131, 188, 12, false, 0, 0, 0, 129.7f},
      {"sizes within 1.5 stay", 192, u"Beta", 129.7f, 150, 188, 9, false, 0, 0, 0, 129.7f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Tokenizer analyser(&document, 1);
    Token* p = ColumnsEntry(u"alpha", 100, 130, 200, 1, 8);
    // The helper has set the top from the size. The cases that test the tenth of a height need
    // their own, such as 188 against 188.5.
    p->top = c.pTop;
    Token* q = ColumnsEntry(c.text, c.left, c.right, 200, 1, c.size);
    q->top = c.top;
    std::vector<Token*> list = {p, q};
    // A right edge of 0 means that there is no third entry.
    if (c.blockRight > 0) list.push_back(ColumnsEntry(u"block", c.blockLeft, c.blockRight, 200, 1, 12));
    ColumnsLink(analyser, list);
    // Both values are taken before the call, because it changes the entry in place.
    const float firstX = q->charX.front();
    const float width = q->right - q->left;
    EXPECT_EQ(SeparateTokenPair(p, q, analyser, c.shifting), c.result);
    if (c.result == 2) {
      // After a join Q is out of the sequence, so P is followed by the third entry or by nothing.
      // The checks further down read Q and are left out for this result.
      EXPECT_EQ(p->next, c.blockRight > 0 ? list[2] : nullptr);
      EXPECT_EQ(p->text, u"alphaBeta");
      continue;
    }
    EXPECT_NEAR(q->left, c.newLeft, 1e-3);
    EXPECT_NEAR(q->right - q->left, width, 1e-3);
    // The characters must shift by the same distance as the left edge; where the move is refused
    // that distance is 0.
    EXPECT_NEAR(q->charX.front() - firstX, c.newLeft - c.left, 1e-3);
    EXPECT_NEAR(q->textRight, q->right, 1e-3) << "the entry moves whole";
    EXPECT_NEAR(q->gapRight, q->right, 1e-3);
  }
}

// A candidate with the columns given in twips and no entries.
ColumnCandidate ColumnsCandidate(const std::vector<ColumnExtent>& columns,
                                 const std::vector<std::pair<std::int32_t, std::int32_t>>& conflicts = {}) {
  // first and last stay unset here. A test that calls something working on the entries has to fill
  // them in.
  ColumnCandidate candidate;
  candidate.columns = columns;
  candidate.conflicts = conflicts;
  return candidate;
}

std::string ColumnsExtents(const ColumnCandidate& candidate) {
  std::string out;
  for (const ColumnExtent& c : candidate.columns) {
    if (!out.empty()) out += ',';
    out += std::to_string(c.left) + "-" + std::to_string(c.right);
  }
  return out;
}

// A narrow column is merged into one of its neighbours by widening that neighbour over it. Each
// case gives the extents before and after, in twips, together with what may stand in the way of a
// join: conflict pairs or a vertical rule.
TEST(ColumnParagraphsTest, JoinNarrowColumns) {
  struct Case {
    const char* what;
    // In the first case the middle column is 1000 wide and both gaps are 200. The right neighbour,
    // 2600 against 3000, is the narrower one and becomes 3200-7000. In the second the column is
    // only 80 wide, so the gaps decide: 200 to the left against 1120 to the right gives 0-3280.
    std::vector<ColumnExtent> columns;
    // Pairs of column numbers counted from 1, so {2, 3} bars the middle column from joining the
    // right one.
    std::vector<std::pair<std::int32_t, std::int32_t>> conflicts;
    // A vertical rule at this x in points (0 none), and whether such rules count.
    double rule;
    bool useRules;
    std::string result;
  } const cases[] = {
      {"to the narrower neighbour", {{0, 3000}, {3200, 4200}, {4400, 7000}}, {}, 0, true, "0-3000,3200-7000"},
      {"below 100 twips across the smaller gap",
       {{0, 3000}, {3200, 3280}, {4400, 7000}},
       {},
       0,
       true,
       "0-3280,4400-7000"},
      {"a conflict pair forbids the right join",
       {{0, 3000}, {3200, 4200}, {4400, 7000}},
       {{2, 3}},
       0,
       true,
       "0-4200,4400-7000"},
      {"pairs on both sides forbid both",
       {{0, 3000}, {3200, 4200}, {4400, 7000}},
       {{1, 2}, {2, 3}},
       0,
       true,
       "0-3000,3200-4200,4400-7000"},
      {"pairs do not hold a column narrower than the shifted width",
       {{0, 3000}, {3200, 3250}, {4400, 7000}},
       {{1, 2}, {2, 3}},
       0,
       true,
       "0-3250,4400-7000"},
      {"a vertical rule forbids the join across it",
       {{0, 3000}, {3200, 3280}, {4400, 7000}},
       {},
       155,
       true,
       "0-3000,3200-7000"},
      {"rules not used", {{0, 3000}, {3200, 3280}, {4400, 7000}}, {}, 155, false, "0-3280,4400-7000"},
      {"two wide columns stay", {{0, 3000}, {4000, 7000}}, {}, 0, true, "0-3000,4000-7000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Options options;
    // The options are handed to the document when it is built, so they must be set before that.
    options.SetUseVertGraphicLines(c.useRules);
    FixtureDocument document({{612, 792}}, options);
    Tokenizer analyser(&document, 1);
    std::shared_ptr<Page> page = document.GetPage(1);
    // Only the rule of the case may be on the page, or another line could bar a join.
    page->VertGraphicLines.clear();
    // The rule runs from 80 to 700 and so passes the whole height between the two entries at 200
    // and 400.
    if (c.rule > 0) page->VertGraphicLines.push_back({80, 700, c.rule, -1.0, 1, 0});
    // The count is held apart from the vector and has to be brought in line by hand after every
    // change.
    page->VertGraphicLineCount = static_cast<std::int32_t>(page->VertGraphicLines.size());
    Token* first = ColumnsEntry(u"first", 0, 100, 200, 1);
    Token* last = ColumnsEntry(u"last", 0, 100, 400, 10);
    ColumnsLink(analyser, {first, last});
    ColumnCandidate candidate = ColumnsCandidate(c.columns, c.conflicts);
    candidate.first = first;
    candidate.last = last;
    JoinNarrowColumns(analyser, candidate, page.get());
    EXPECT_EQ(ColumnsExtents(candidate), c.result);
  }
}

// The columns are given ready made, so this tests the check alone, without the search that would
// normally find them. Each case fills its columns with eight lines of entries.
TEST(ColumnParagraphsTest, CheckColumnLayout) {
  struct Case {
    const char* what;
    std::vector<std::pair<float, float>> columns;
    // Columns whose entries are short numbers.
    std::vector<bool> numeric;
    bool landscape;
    bool passes;
  } const cases[] = {
      {"two text columns", {{72, 290}, {322, 540}}, {false, false}, false, true},
      {"two wide gaps off the middle on a portrait page",
       {{10, 110}, {250, 350}, {475, 575}},
       {false, false, false},
       false,
       false},
      {"the same gaps on a landscape page",
       {{10, 110}, {250, 350}, {475, 575}},
       {false, false, false},
       true,
       true},
      {"a numeric column beside a text one", {{72, 290}, {322, 540}}, {false, true}, false, true},
      {"text, text, numbers", {{72, 200}, {220, 350}, {400, 540}}, {false, false, true}, false, true},
      {"numbers, numbers, text", {{72, 200}, {220, 350}, {400, 540}}, {true, true, false}, false, false},
      {"two numeric columns", {{72, 200}, {300, 400}}, {true, true}, false, false},
      {"a narrow column leaves one", {{72, 400}, {420, 440}}, {false, false}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FixtureDocument document({c.landscape ? PageSpec{792, 612} : PageSpec{612, 792}});
    Tokenizer analyser(&document, 1);
    std::vector<Token*> entries = ColumnsPage(c.columns, 8);
    ColumnCandidate candidate;
    for (std::size_t k = 0; k < entries.size(); ++k) {
      const std::size_t column = k % c.columns.size();
      // Column numbers count from 1. They are set by hand because no search has run over these
      // entries.
      entries[k]->paragraphColumn = static_cast<std::int32_t>(column) + 1;
      if (c.numeric[column]) {
        entries[k]->isNumber = true;
        entries[k]->text = u"12";
        // A number fills only 8 points of its column, while a text entry fills the whole width.
        entries[k]->right = entries[k]->left + 8;
      }
    }
    for (const auto& [left, right] : c.columns) {
      // The extents are the plain edges in twips: 72 to 290 points becomes 1440 to 5800.
      candidate.columns.push_back(
          {static_cast<std::int32_t>(left * 20), static_cast<std::int32_t>(right * 20)});
    }
    ColumnsLink(analyser, entries);
    candidate.first = entries.front();
    candidate.last = entries.back();
    EXPECT_EQ(CheckColumnLayout(analyser, candidate, document.GetPage(1).get()), c.passes);
  }
}

// The result is the number of the line where the nested columns begin, or -1 when none are found.
// Each run builds its own sequence, so the four calls do not affect each other.
TEST(ColumnParagraphsTest, FindNestedColumns) {
  FixtureDocument document({{612, 792}});
  // One wide column [0, 500] pt: lines 2 to 4 full, then lines that split in two halves; the
  // line `bad` (when set) holds one entry over both halves.
  const auto run = [&document](std::int32_t bad, std::int32_t splitLines, std::int32_t perLine) {
    Tokenizer analyser(&document, 1);
    std::vector<Token*> entries;
    for (std::int32_t line = 1; line <= 4; ++line)
      entries.push_back(ColumnsEntry(u"full", 0, 500, 12.0f * line, line));
    for (std::int32_t line = 5; line < 5 + splitLines; ++line) {
      if (line == bad) {
        // 150 to 350 covers the gap between the halves, 200 to 300, and reaches into both, so the
        // line fits neither of them.
        entries.push_back(ColumnsEntry(u"across", 150, 350, 12.0f * line, line));
        continue;
      }
      entries.push_back(ColumnsEntry(u"left", 0, 200, 12.0f * line, line));
      if (perLine > 1 || line == 5 || line == bad + 1)
        entries.push_back(ColumnsEntry(u"right", 300, 500, 12.0f * line, line));
    }
    // A full line closes the split part, so the run always ends on an entry that belongs to the
    // wide column.
    Token* last = ColumnsEntry(u"end", 0, 500, 12.0f * (5 + splitLines), 5 + splitLines);
    entries.push_back(last);
    ColumnsLink(analyser, entries);
    // 10000 twips are 500 points, the full width of the lines above.
    ColumnCandidate candidate = ColumnsCandidate({{0, 10000}});
    candidate.first = entries.front();
    candidate.last = last;
    return FindNestedColumns(analyser, -1, candidate, last, 1);
  };
  EXPECT_EQ(run(0, 8, 2), 5) << "two sub-columns from line 5, known after five lines";
  EXPECT_EQ(run(0, 3, 2), -1) << "too few lines";
  // One entry a line after the pattern: the count grows by one a line.
  EXPECT_EQ(run(11, 12, 1), -1) << "a line that fits no sub-column 6 lines after the pattern ends the search";
  EXPECT_EQ(run(7, 14, 1), 8) << "2 lines after: the pattern is dropped and the next line opens a new one";
}

// One stretch below a heading goes through the whole path: it is found, stored as a record, and
// relinked so that each column is read to its end before the next begins.
TEST(ColumnParagraphsTest, TwoColumnsRelinked) {
  FixtureDocument document({{612, 792}});
  Tokenizer analyser(&document, 1);
  std::vector<Token*> entries = {ColumnsEntry(u"Heading", 72, 300, 80, 1, 18)};
  for (Token* t : ColumnsPage({{72, 290}, {322, 540}}, 6, 2)) entries.push_back(t);
  ColumnsLink(analyser, entries);
  BuildColumnParagraphs(analyser, analyser.page);
  ASSERT_EQ(analyser.columnParagraphs.size(), 1u);
  const auto& columns = analyser.columnParagraphs[0].columns;
  ASSERT_EQ(columns.size(), 2u);
  // The stored left is 10 twips less than that of the entries: 72 points give 1440 - 10 = 1430.
  EXPECT_EQ(columns[0].left, 72 * 20 - 10);
  // The width is the plain one, 218 * 20 = 4360, so the right edge is shifted by the same 10
  // twips, to 5790.
  EXPECT_EQ(columns[0].width, (290 - 72) * 20);
  EXPECT_EQ(columns[1].left, 322 * 20 - 10);
  EXPECT_EQ(ColumnsOrder(analyser), "Heading c1l2 c1l3 c1l4 c1l5 c1l6 c1l7 c2l2 c2l3 c2l4 c2l5 c2l6 c2l7");
  // Mark 1 is on the first entry of the stretch, 2 on the first entry of the next column and 3 on
  // the very last entry. The entries between them belong to the record but have no mark.
  EXPECT_EQ(ColumnsMarks(analyser), "c1l2=1:1:1 c2l2=1:2:2 c2l7=1:2:3");
  EXPECT_EQ(analyser.firstSequenceToken->columnParagraphIndex, 0) << "the heading stays out";
  for (const Token* t = analyser.firstSequenceToken; t; t = t->next) {
    // Each entry must be the previous one of its successor. The last entry has none and is
    // compared with itself, which always holds.
    EXPECT_EQ(t->next ? t->next->previous : t, t);
  }
  // No page: nothing happens.
  Tokenizer bare(&document, 1);
  ColumnsLink(bare, ColumnsPage({{72, 290}, {322, 540}}, 6));
  BuildColumnParagraphs(bare, nullptr);
  EXPECT_TRUE(bare.columnParagraphs.empty());
}

// In each case nothing at all may change: no record, no new order and no mark.
TEST(ColumnParagraphsTest, StretchesThatStayInLineOrder) {
  FixtureDocument document({{612, 792}});
  struct Case {
    const char* what;
    std::vector<std::pair<float, float>> columns;
    std::int32_t lines;
  } const cases[] = {
      {"a single column", {{72, 540}}, 10},
      {"a narrow second column is joined, leaving one", {{72, 400}, {420, 440}}, 10},
      {"two columns over three lines", {{72, 290}, {322, 540}}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Tokenizer analyser(&document, 1);
    ColumnsLink(analyser, ColumnsPage(c.columns, c.lines));
    // Taken before the call, because relinking works on the same tokens.
    const std::string before = ColumnsOrder(analyser);
    BuildColumnParagraphs(analyser, analyser.page);
    EXPECT_TRUE(analyser.columnParagraphs.empty());
    EXPECT_EQ(ColumnsOrder(analyser), before);
    // A stretch that is given up must not leave marks on its entries, even though no record refers
    // to them.
    EXPECT_EQ(ColumnsMarks(analyser), "");
  }
}

// A spreadsheet page of 25 rows: two short text columns and three right-aligned number columns,
// with empty cells that make a row skip a column. Skipping a column records a pair but overlaps
// nothing, so the stretch still goes through the layout check, which finds no columns of text.
TEST(ColumnParagraphsTest, TableWithEmptyCellsIsNoStretch) {
  FixtureDocument document({{595, 842}});
  Tokenizer analyser(&document, 1);
  std::vector<Token*> tokens;
  for (std::int32_t row = 0; row < 25; ++row) {
    const float baseline = 97 + 15.0f * static_cast<float>(row);
    // Goes 0, 3, 6, 9 and starts again. It shortens the text cells on the right and the first
    // number column on the left, so texts align left and numbers align right.
    const float shorter = static_cast<float>(row % 4) * 3;
    const struct {
      const char* text;
      float left;
      float right;
      bool number;
    } cells[] = {{"Orchard", 55, 99 - shorter, false},
                 {"timber", 153, 189 - shorter, false},
                 {"6,938", 301 + shorter, 333, true},
                 {"417.56", 378, 417, true},
                 {"30264", 466, 501, true}};
    // A skipped cell adds no entry at all, so row 11 goes straight from the first column to the
    // third.
    for (std::int32_t column = 0; column < 5; ++column) {
      // Empty cells in the place, amount and price columns.
      if ((row == 11 && column == 1) || (row == 15 && column == 2) || (row == 8 && column == 3)) continue;
      const std::string text = cells[column].text;
      Token* t = ColumnsEntry(std::u16string(text.begin(), text.end()), cells[column].left, cells[column].right,
                              baseline, row + 1, 11);
      // Set by hand, since the entries are built here without any step that would recognise
      // numbers.
      t->isNumber = cells[column].number;
      tokens.push_back(t);
    }
  }
  ColumnsLink(analyser, tokens);
  const std::string before = ColumnsOrder(analyser);
  BuildColumnParagraphs(analyser, analyser.page);
  EXPECT_TRUE(analyser.columnParagraphs.empty());
  EXPECT_EQ(ColumnsOrder(analyser), before);
}

TEST(ColumnParagraphsTest, AdjacentStretchesShareOneRecord) {
  FixtureDocument document({{612, 792}});
  Tokenizer analyser(&document, 1);
  // Six lines of two columns, then six of slightly shifted columns whose first line reaches up
  // into the last line above: the first stretch ends there and the second follows at once.
  std::vector<Token*> entries = ColumnsPage({{72, 290}, {322, 540}}, 6);
  std::vector<Token*> second = ColumnsPage({{80, 280}, {330, 530}}, 6, 7);
  second[0]->top -= 10;
  // The raised top makes this one entry 20 high in place of 10, and the average height goes up
  // with it. All other entries of the second block keep their size.
  second[0]->averageHeight = 16;
  // The new text replaces "c1l7", so the entry can be found in the expected order below.
  second[0]->text = u"tall";
  for (Token* t : second) entries.push_back(t);
  ColumnsLink(analyser, entries);
  BuildColumnParagraphs(analyser, analyser.page);
  ASSERT_EQ(analyser.columnParagraphs.size(), 1u);
  // The record must cover both stretches. The second one lies inside the first, 80 to 280 within
  // 72 to 290 and 330 to 530 within 322 to 540, so the outer edges are those of the first.
  const auto& columns = analyser.columnParagraphs[0].columns;
  ASSERT_EQ(columns.size(), 2u);
  EXPECT_EQ(columns[0].left, 72 * 20 - 10);
  // 290 * 20 - 10 = 5790; had the later stretch replaced the edges, this would be 5590.
  EXPECT_EQ(columns[0].left + columns[0].width, 290 * 20 - 10);
  EXPECT_EQ(columns[1].left, 322 * 20 - 10);
  EXPECT_EQ(columns[1].left + columns[1].width, 540 * 20 - 10);
  // The first column is read through both stretches before the second begins, not stretch by
  // stretch.
  EXPECT_EQ(ColumnsOrder(analyser),
            "c1l1 c1l2 c1l3 c1l4 c1l5 c1l6 tall c1l8 c1l9 c1l10 c1l11 c1l12 "
            "c2l1 c2l2 c2l3 c2l4 c2l5 c2l6 c2l7 c2l8 c2l9 c2l10 c2l11 c2l12");
  // Nothing is marked where the two stretches meet: "c2l6" has lost its place as the last entry
  // and "tall" does not open a record.
  EXPECT_EQ(ColumnsMarks(analyser), "c1l1=1:1:1 c2l1=1:2:2 c2l12=1:2:3");
}

// The same entries are built twice and only the option differs, so a different count can come from
// the rule alone.
TEST(ColumnParagraphsTest, HorizontalRuleCutsTheStretch) {
  for (const bool useRules : {true, false}) {
    SCOPED_TRACE(useRules ? "rule used" : "rule not used");
    Options options;
    options.SetUseHorGraphicLines(useRules);
    FixtureDocument document({{612, 792}}, options);
    Tokenizer analyser(&document, 1);
    // Eight lines of two columns, a rule across both, then three more lines.
    std::vector<Token*> entries = ColumnsPage({{72, 290}, {322, 540}}, 8);
    // The eight lines above end at 184 and these start at 210, which leaves the rule at 200
    // between them.
    for (Token* t : ColumnsPage({{72, 290}, {322, 540}}, 3, 9, 210)) entries.push_back(t);
    ColumnsLink(analyser, entries);
    // The line is put on the page before the build, with its ends at 72 and 540 and its height at
    // 200, so it crosses both columns.
    analyser.page->HorGraphicLines = {{72, 540, 200, -1.0, 1, 0}};
    analyser.page->HorGraphicLineCount = 1;
    BuildColumnParagraphs(analyser, analyser.page);
    ASSERT_EQ(analyser.columnParagraphs.size(), 1u);
    std::int32_t inRecord = 0;
    for (const Token* t = analyser.firstSequenceToken; t; t = t->next)
      inRecord += t->columnParagraphIndex != 0;
    // Eight lines of two entries make 16, and eleven make 22. The three lines below the rule are
    // too few for a stretch of their own, so there is one record either way.
    EXPECT_EQ(inRecord, useRules ? 16 : 22);
  }
}

// Each block builds a page that is far too large or too dense for real columns and checks that the
// work ends within its limits and leaves the sequence usable.
TEST(ColumnParagraphsTest, HostilePagesEnd) {
  {
    // 150 stretches of five lines, each closed by a line across both columns: 100 records.
    FixtureDocument document({{612, 14400}});
    Tokenizer analyser(&document, 1);
    std::vector<Token*> entries;
    std::int32_t line = 1;
    for (int s = 0; s < 150; ++s) {
      // Five lines are enough for a stretch here, so each block could give a record of its own.
      for (Token* t : ColumnsPage({{72, 290}, {322, 540}}, 5, line, 12.0f * static_cast<float>(line)))
        entries.push_back(t);
      line += 5;
      // The entry spans both columns, so no stretch can run on past it into the next block.
      entries.push_back(ColumnsEntry(u"across", 72, 540, 12.0f * static_cast<float>(line), line));
      ++line;
    }
    ColumnsLink(analyser, entries);
    BuildColumnParagraphs(analyser, analyser.page);
    // 150 stretches are offered, and those past the limit must not be stored.
    EXPECT_EQ(analyser.columnParagraphs.size(), kMaxColumnParagraphs);
  }
  {
    // Lines of 150 entries: the candidate stops at 100 columns, the nested search at 100
    // sub-columns.
    Options options;
    // The entries are only 2 points wide, so the minimum width is set low.
    options.SetColParMinWidth(0.5);
    FixtureDocument document({{612, 792}}, options);
    Tokenizer analyser(&document, 1);
    std::vector<Token*> entries;
    for (std::int32_t l = 1; l <= 8; ++l) {
      for (int k = 0; k < 150; ++k) {
        entries.push_back(ColumnsEntry(u"x", 4.0f * static_cast<float>(k), 4.0f * static_cast<float>(k) + 2,
                                       12.0f * static_cast<float>(l), l));
      }
    }
    ColumnsLink(analyser, entries);
    // 12000 twips are 600 points. The last entry of a line ends at 4 * 149 + 2 = 598, so the one
    // wide column holds all of them.
    ColumnCandidate candidate = ColumnsCandidate({{0, 12000}});
    candidate.first = entries.front();
    candidate.last = entries.back();
    EXPECT_EQ(FindNestedColumns(analyser, 0, candidate, entries.back(), 0), 1);
    BuildColumnParagraphs(analyser, analyser.page);
    EXPECT_TRUE(analyser.columnParagraphs.empty());
  }
  {
    // 300 tall entries over three columns, each reaching into the lines above.
    FixtureDocument document({{612, 792}});
    Tokenizer analyser(&document, 1);
    std::vector<Token*> entries;
    for (int k = 0; k < 300; ++k) {
      // Three columns with 100 lines each: 72 to 200, 232 to 360 and 392 to 520. The lines are 2
      // points apart and the entries 30 high, so each box overlaps those of many lines before it.
      const auto column = static_cast<float>(k % 3);
      entries.push_back(ColumnsEntry(u"tall", 72 + 160 * column, 200 + 160 * column,
                                     100 + 2.0f * static_cast<float>(k / 3), 1 + k / 3, 30));
    }
    ColumnsLink(analyser, entries);
    BuildColumnParagraphs(analyser, analyser.page);
    std::int32_t count = 0;
    // A ring in the links would keep this loop from ending.
    for (const Token* t = analyser.firstSequenceToken; t; t = t->next) ++count;
    // No entry may be lost or linked twice. Whether columns are found on such a page is left open.
    EXPECT_EQ(count, 300);
  }
}

}  // namespace
}  // namespace Velmora::Tolk::Testing
