// Row and column numbers, the paragraph sequence for the writers and its passes, the document
// writer's variant with headers and footers, ruled grids, and custom spreadsheet cells cut at
// the user's column lines, over tokens built in code.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/base/error.h"
#include "engine/base/options.h"
#include "engine/document/page.h"
#include "engine/document/section.h"
#include "engine/layout/rowcolumn.h"
#include "engine/layout/tablecolumns.h"
#include "engine/layout/tokenizer.h"
#include "tests/engine/document/documentkit.h"
#include "tests/engine/layout/layoutkit.h"

namespace Velmora::Tolk::Testing {
namespace {

// A selected text token with its characters spread evenly over [left, right].
Token* ParaToken(const std::u16string& text, float left, float right, float baseline, double size = 10) {
  // The top is the baseline less the size, so a token at baseline 100 with size 10 covers 90 to
  // 100; y grows down the page.
  Token* token = MakeTextToken({text, baseline, left, right, static_cast<float>(baseline - size), size});
  token->textRight = right;
  // ParaSequenceText skips unselected tokens, so a token without this mark would be missing from
  // the compared strings.
  token->isSelected = true;
  return token;
}

// The same token with its row and column already numbered.
Token* ParaCell(const std::u16string& text, float left, float right, std::int32_t line, std::int32_t column,
                bool paragraph = true, std::int32_t block = 0) {
  Token* token = ParaToken(text, left, right, 100.0f + 20.0f * line);
  token->lineIndex = line;
  // The same value as the baseline above, kept as an integer, so that the row position and the box
  // agree.
  token->linePosition = 100 + 20 * line;
  token->columnIndex = column;
  // Tests of table cells pass false here; the default makes a paragraph line in block 0.
  token->isParagraphLine = paragraph;
  token->blockIndex = block;
  return token;
}

// Links tokens as a sequence of the analyser.
void ParaSetSequence(Tokenizer& analyser, const std::vector<Token*>& tokens) {
  // The old sequence goes before firstSequenceToken is overwritten below.
  analyser.DeleteSequence();
  Token* last = nullptr;
  for (Token* t : tokens) {
    // The links are written as the loop goes, and the final token's next is left alone. Tokens
    // must therefore arrive with a null next, as freshly built ones do, or the walk would run on
    // past the list.
    t->previous = last;
    if (last) {
      last->next = t;
    } else {
      analyser.firstSequenceToken = t;
    }
    last = t;
  }
}

// "line:column text" of every live entry of the sequence, "|" between them.
std::string ParaSequenceText(const Tokenizer& analyser) {
  std::string out;
  for (const Token* t = analyser.firstSequenceToken; t; t = t->next) {
    // Object tokens and unselected ones leave no trace in the string, so a test that cares about
    // them has to look at the tokens themselves.
    if (t->kind != Token::kText || !t->isSelected) continue;
    if (!out.empty()) out += '|';
    // The 16-bit characters are narrowed one by one, which keeps ASCII text intact but would
    // garble other characters. Texts in these tests should stay ASCII.
    out += std::to_string(t->lineIndex) + ":" + std::to_string(t->columnIndex) + " " +
           std::string(t->text.begin(), t->text.end());
  }
  return out;
}

// Paragraph rows count their tokens from 1 in each row, while the table row takes its columns from
// the column lines of its block. Both rules are checked on one page.
TEST(RowColumnTest, RowAndColumnNumbering) {
  FixtureDocument document({{612, 792}});
  Tokenizer analyser(&document, 1);
  // Two paragraph rows (3 and 1 tokens), then a table row with a word and a number.
  AppendTokens(analyser, {ParaToken(u"a", 10, 20, 100), ParaToken(u"b", 30, 40, 100), ParaToken(u"c", 50, 60, 100),
                          ParaToken(u"d", 10, 20, 120), ParaToken(u"w", 100, 120, 200),
                          ParaToken(u"7", 100, 120, 200)});
  analyser.rows = std::make_unique<LineSorter>(false);
  // One row per baseline used by the tokens above. A token added at a new baseline needs its own
  // entry here to find a row.
  for (const std::int32_t y : {100, 120, 200}) analyser.rows->AddLine(y, 1, 0, 0, 0, false, 0, 10);
  std::vector<Token*> tokens;
  for (Token* t = analyser.firstToken; t; t = t->next) tokens.push_back(t);
  // The first four tokens, a to d, form the two paragraph rows in block 0; the last two are left
  // as table cells.
  for (int k = 0; k < 4; ++k) {
    tokens[k]->isParagraphLine = true;
    tokens[k]->blockIndex = 0;
  }
  // Block 1 is also the index of the column lines set up below, which is how the cells and their
  // lines belong together.
  tokens[4]->blockIndex = tokens[5]->blockIndex = 1;
  tokens[5]->isNumber = true;
  // Two slots make index 1 valid. Slot 0 stays null, as block 0 holds paragraph rows and no table.
  analyser.tableColumns.resize(2);
  analyser.tableColumns[1] = std::make_unique<TableColumns>(false);
  // Column line 100 unmarked, 160 carries numbers.
  analyser.tableColumns[1]->left->AddLine(100, 1, 0, 0, 0, false, 0, 10);
  // The word and the number have the same box, 100 to 120, so position cannot tell them apart. The
  // number mark on this line does: the word is expected in column 1 and the number in column 2.
  analyser.tableColumns[1]->left->AddLine(160, 1, 0, 0, 0, true, 0, 10);

  analyser.AssignRowNumbers();
  analyser.AssignColumnIndices(nullptr);
  EXPECT_EQ(analyser.lineCount, 3);
  EXPECT_EQ(analyser.maxTableIndex, 1);
  // The three columns come from the paragraph row a, b, c; the table has just two.
  EXPECT_EQ(analyser.columnCount, 3);
  const std::vector<std::pair<int, int>> expected = {{1, 1}, {1, 2}, {1, 3}, {2, 1}, {3, 1}, {3, 2}};
  for (std::size_t k = 0; k < tokens.size(); ++k) {
    EXPECT_EQ(tokens[k]->lineIndex, expected[k].first) << k;
    EXPECT_EQ(tokens[k]->columnIndex, expected[k].second) << k;
  }
  EXPECT_EQ(tokens[4]->linePosition, 200);

  // OrderColumnIndicesByX: columns grow with left within the row and block only.
  tokens[0]->columnIndex = 3;
  // The numbers of a and c are now swapped around b. Sorting by the left edges 10, 30 and 50 must
  // bring back 1, 2, 3.
  tokens[2]->columnIndex = 1;
  // An odd number for a token alone in its row. It must survive, which shows that the pass hands
  // out the numbers already present in a row and does not count again from 1.
  tokens[3]->columnIndex = 7;
  analyser.OrderColumnIndicesByX();
  EXPECT_EQ(tokens[0]->columnIndex, 1);
  EXPECT_EQ(tokens[1]->columnIndex, 2);
  EXPECT_EQ(tokens[2]->columnIndex, 3);
  EXPECT_EQ(tokens[3]->columnIndex, 7);

  // A page without rows numbers nothing.
  Tokenizer empty(&document, 1);
  // This analyser was given no rows, so the call has to cope with that and leave the count at 0.
  empty.AssignRowNumbers();
  EXPECT_EQ(empty.lineCount, 0);
}

// The function returns the length of the run of spaces at x and may move x, which it takes by
// reference. A negative result means that the run lies before x. In "ab  cd" the spaces cover 20
// to 40: x 12 moves forward to 25, the middle of the first space, with result 2, and x 42 moves
// back to 35, the middle of the second, with result -2.
TEST(RowColumnTest, FindSpaceRunAtX) {
  struct Case {
    const char* what;
    std::u16string text;
    std::int32_t x;
    std::int32_t run;
    std::int32_t movedX;
  } const cases[] = {
      // Characters 10 wide from 0.
      {"x in the second of two spaces", u"ab  cd", 35, 2, 35},
      {"x in the only space", u"ab cd", 25, 1, 25},
      {"two characters", u"ab", 5, 0, 5},
      {"outside the token", u"ab  cd", 70, 0, 70},
      {"no spaces", u"abcdef", 25, 0, 25},
      {"just before two spaces: the cut moves into them", u"ab  cd", 12, 2, 25},
      {"just after two spaces: the cut moves back into them", u"ab  cd", 42, -2, 35},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The width is ten times the length, so character k covers 10k to 10k + 10.
    std::unique_ptr<Token> token(ParaToken(c.text, 0, 10.0f * c.text.size(), 100));
    // A copy, since the call changes x and the case is const.
    std::int32_t x = c.x;
    EXPECT_EQ(FindSpaceRunAtX(*token, x), c.run);
    EXPECT_EQ(x, c.movedX);
  }
}

TEST(RowColumnTest, CalcParagraphBoundsStopsAtTheNextBlock) {
  // The list below holds plain pointers; these owners free the tokens when the test ends.
  std::vector<std::unique_ptr<Token>> owned;
  std::vector<Token*> list = {ParaCell(u"one", 10, 50, 1, 1), ParaCell(u"two", 60, 90, 1, 2),
                              ParaCell(u"", 0, 500, 2, 1), ParaCell(u"three", 20, 80, 2, 1),
                              ParaCell(u"other", 5, 300, 3, 1, true, 1)};
  // The blank token's box, 0 to 500, is wider than the others. If it were counted, minLeft would
  // be 0 and maxRight 500 instead of 10 and 90.
  list[2]->isBlank = true;
  for (std::size_t k = 0; k < list.size(); ++k) {
    owned.emplace_back(list[k]);
    if (k > 0) {
      list[k]->previous = list[k - 1];
      list[k - 1]->next = list[k];
    }
  }
  ParagraphBounds bounds;
  // Columns count from 1, so slots 1 and 2 serve the two columns in use. Slot 3 is there to show
  // what a column without tokens is left with.
  bounds.columnLeft.resize(4);
  bounds.columnRight.resize(4);
  bounds.columnTop.resize(4);
  EXPECT_EQ(CalcParagraphBounds(bounds, list[0]), list[0]);
  EXPECT_EQ(bounds.lineCount, 2);
  EXPECT_EQ(bounds.maxColumn, 2);
  EXPECT_FLOAT_EQ(bounds.minLeft, 10);
  EXPECT_FLOAT_EQ(bounds.maxRight, 90);
  EXPECT_FLOAT_EQ(bounds.maxBaseline, 140);
  EXPECT_FLOAT_EQ(bounds.minTop, 110);
  EXPECT_FLOAT_EQ(bounds.columnLeft[1], 10);
  // Column 1 holds "one", 10 to 50, and "three", 20 to 80, so its left comes from the first and
  // its right from the second.
  EXPECT_FLOAT_EQ(bounds.columnRight[1], 80);
  EXPECT_FLOAT_EQ(bounds.columnLeft[2], 60);
  // The resize above filled the slots with 0, so this large start value is written by the call.
  // Being larger than a real left edge, it gives way to the first token of a column.
  EXPECT_FLOAT_EQ(bounds.columnLeft[3], 100000);
}

// A 2 x 2 grid: rows at y 100, 150, 200 and columns at x 50, 150, 250.
GraphicLineTable ParaGrid() {
  GraphicLineTable grid;
  // The fields are the start, the end and the fixed coordinate: horizontal lines run from x 50 to
  // 250, vertical ones from y 100 to 200.
  for (const double y : {100.0, 150.0, 200.0}) grid.horLines.push_back({50, 250, y});
  for (const double x : {50.0, 150.0, 250.0}) grid.vertLines.push_back({100, 200, x});
  // These are indices of the last lines and not counts: three lines each way give 2.
  grid.lastHorLine = grid.lastVertLine = 2;
  return grid;
}

// Tokens inside a grid are put in order cell by cell, and within a cell from top to bottom. A grid
// that cannot take its tokens cleanly, or has none, is switched off.
TEST(RowColumnTest, GridTables) {
  FixtureDocument document({{612, 792}});
  struct Case {
    const char* what;
    std::vector<Token*> tokens;
    bool active;
    std::string order;
    std::vector<int> grids;
  };
  std::vector<Case> cases;
  // "low" and "high" share the cell from x 50 to 150, so "high" has to come before "low", and both
  // before "right" in the next cell. "outside" starts at 300, past the right border at 250, and
  // keeps its place at the head.
  cases.push_back({"two lines of one cell given bottom first, a word in the next cell and one outside",
                   {ParaCell(u"outside", 300, 340, 10, 1), ParaCell(u"low", 60, 90, 2, 1),
                    ParaCell(u"high", 60, 90, 1, 1), ParaCell(u"right", 160, 200, 1, 2)},
                   true,
                   "10:1 outside|1:1 high|2:1 low|1:2 right",
                   {-1, 0, 0, 0}});
  cases.push_back(
      {"a token crossing the left border disables the grid", {ParaCell(u"cross", 30, 90, 1, 1)}, false, "", {-1}});
  cases.push_back({"a grid without tokens is disabled", {ParaCell(u"away", 300, 340, 10, 1)}, false, "", {-1}});
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    Tokenizer analyser(&document, 1);
    // Lines 1 and 2 lie at baselines 120 and 140: middles 115 and 135, inside the top row.
    ParaSetSequence(analyser, c.tokens);
    std::vector<GraphicLineTable> grids = {ParaGrid()};
    analyser.AssignTokensToGridTables(grids);
    EXPECT_EQ(grids[0].active, c.active);
    // The disabled cases give no order, so just the flag and the indices are compared for them.
    if (!c.order.empty()) {
      EXPECT_EQ(ParaSequenceText(analyser), c.order);
    }
    std::vector<int> taken;
    // The indices are read in the new sequence order, so the -1 of "outside" comes first. The
    // others name the grid by its position in the vector, 0.
    for (const Token* t = analyser.firstSequenceToken; t; t = t->next) taken.push_back(t->gridTableIndex);
    if (c.active) {
      EXPECT_EQ(taken, (std::vector<int>{-1, 0, 0, 0}));
    } else {
      EXPECT_EQ(taken, c.grids);
    }
  }
}

// Two neighbouring paragraph tokens with a narrow gap become one entry, which keeps the first
// one's column. The two cases hold the limit between 1.9 and 2.0 for these sizes.
TEST(ParagraphsTest, SequenceCells) {
  FixtureDocument document({{612, 792}});
  struct Case {
    const char* what;
    float gap;
    std::string sequence;
  } const cases[] = {
      {"sizes 10.9 and 10 at a gap of 1.9 join", 1.9f, "1:1 alphabeta"},
      {"a gap of 2.0 keeps them apart", 2.0f, "1:1 alpha|1:2 beta"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Tokenizer analyser(&document, 1);
    Token* alpha = ParaCell(u"alpha", 0, 50, 1, 1);
    // The sizes differ on purpose: alpha has 10.9 against 10 for beta, and the limit has to hold
    // for such a mixed pair.
    alpha->averageHeight = 10.9;
    // Alpha ends at 50, so beta's left edge is 50 plus the gap under test.
    Token* beta = ParaCell(u"beta", 50 + c.gap, 80, 1, 2);
    AppendTokens(analyser, {alpha, beta});
    beta->previousKept = nullptr;
    // The numbering passes are not run here, so the counts that they would leave are set by hand
    // to match the cells.
    analyser.lineCount = 1;
    analyser.columnCount = 2;
    analyser.BuildSequenceCells();
    EXPECT_EQ(ParaSequenceText(analyser), c.sequence);
  }
  // Three tokens of one table cell, in any list order, become one entry left to right; an
  // object token comes first.
  Tokenizer analyser(&document, 1);
  // ParaSequenceText leaves out objects, so this token is checked through the returned head
  // instead.
  auto* object = new Token(Token::kObject, 0, 10, 10, 0, false);
  object->isSelected = true;
  // The list order is c, a, b, while the left edges 60, 0 and 30 ask for a, b, c. The gaps of 20
  // between them turn into single spaces in the joined text.
  AppendTokens(analyser, {object, ParaCell(u"c", 60, 70, 1, 1, false), ParaCell(u"a", 0, 10, 1, 1, false),
                          ParaCell(u"b", 30, 40, 1, 1, false)});
  analyser.lineCount = analyser.columnCount = 1;
  Token* head = analyser.BuildSequenceCells();
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(head->kind, Token::kObject);
  EXPECT_EQ(ParaSequenceText(analyser), "1:1 a b c");
  // The joined entry must be separate from the list tokens, otherwise "a" here would already read
  // "a b c".
  EXPECT_EQ(ListText(analyser), u"[]|c|a|b") << "the token list is left as it is";
}

// Column 1 covers x 10 to 100 and column 2 covers 90 to 200, so they overlap by 10. Columns that
// overlap and have no line in common are really one, and the right one's tokens move to the left
// one's number.
TEST(ParagraphsTest, FoldDisjointColumns) {
  FixtureDocument document({{612, 792}});
  struct Case {
    const char* what;
    bool sharedLine;
    std::string sequence;
  } const cases[] = {
      {"overlapping columns that never share a line fold", false, "1:1 a|2:1 b|3:1 c|4:1 d"},
      {"one shared line keeps them apart", true, "1:1 a|2:1 b|2:2 x|3:2 c|4:2 d"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Tokenizer analyser(&document, 1);
    std::vector<Token*> list = {ParaCell(u"a", 10, 100, 1, 1, false), ParaCell(u"b", 10, 100, 2, 1, false)};
    if (c.sharedLine) list.push_back(ParaCell(u"x", 150, 200, 2, 2, false));
    list.push_back(ParaCell(u"c", 90, 200, 3, 2, false));
    list.push_back(ParaCell(u"d", 90, 200, 4, 2, false));
    ParaSetSequence(analyser, list);
    // Set by hand, as no numbering pass has run on this sequence.
    analyser.columnCount = 2;
    analyser.FoldDisjointColumns();
    EXPECT_EQ(ParaSequenceText(analyser), c.sequence);
  }
}

// The results are 1 for left, 2 for centred, 3 for right and 4 for justified. In the centred case
// the edges differ but the middles agree: 100 and 400, 120 and 380, 140 and 360 all have their
// middle at 250.
TEST(ParagraphsTest, AssignParagraphAlignment) {
  FixtureDocument document({{612, 792}});
  struct Case {
    const char* what;
    // Left and right edges, one pair per line from top to bottom. The pair of lines ending at 400
    // would pass for right aligned by its edges, yet two lines are too few to tell and stay left.
    std::vector<std::pair<float, float>> lines;
    std::int32_t alignment;
  } const cases[] = {
      {"left, ragged right", {{50, 300}, {50, 280}, {50, 260}}, 1},
      {"centred", {{100, 400}, {120, 380}, {140, 360}}, 2},
      {"right", {{100, 400}, {150, 400}, {120, 400}}, 3},
      {"justified with a short last line", {{50, 400}, {50, 400}, {50, 200}}, 4},
      {"justified with an indented first line", {{80, 400}, {50, 400}, {50, 400}, {50, 100}}, 4},
      {"two lines stay left whatever their edges", {{100, 400}, {150, 400}}, 1},
      {"one line", {{200, 300}}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Tokenizer analyser(&document, 1);
    std::vector<Token*> list;
    // Rows count from 1, hence k + 1. The lines share column 1 and block 0, so they make one
    // paragraph.
    for (std::size_t k = 0; k < c.lines.size(); ++k)
      list.push_back(ParaCell(u"text", c.lines[k].first, c.lines[k].second, static_cast<std::int32_t>(k + 1), 1));
    ParaSetSequence(analyser, list);
    analyser.AssignParagraphAlignment();
    // The whole paragraph gets one alignment, including a short last line or an indented first
    // one.
    for (const Token* t = analyser.firstSequenceToken; t; t = t->next) EXPECT_EQ(t->alignment, c.alignment);
  }
}

// A page of a custom spreadsheet document with one section and the given column lines.
std::unique_ptr<FixtureDocument> ParaCustomDocument(const std::vector<std::int32_t>& lines, std::int32_t split,
                                                    std::int32_t spaces = 0, std::int32_t evenShift = 0) {
  // Two pages are needed for the shift of even pages; the other tests use page 1.
  auto document = std::make_unique<FixtureDocument>(std::vector<PageSpec>{{612, 792}, {612, 792}});
  document->SetCustomSpreadsheetMode(true);
  auto data = std::make_shared<Page::CSData>(PageRangeProps(false));
  // A single section that starts at the top of the page, so its lines hold for the full height.
  auto section = std::make_shared<Section>(0);
  for (const std::int32_t x : lines) section->VertLines.push_back({x});
  data->sections.push_back(section);
  data->props.SplitMode = split;
  data->props.NumOfSpacesToCutTokens = spaces;
  data->props.ShiftEvenPages = evenShift;
  // Both pages share one data object, so a change made through one page shows on the other. Pages
  // count from 1.
  for (std::uint32_t n = 1; n <= 2; ++n) document->GetPage(n)->csData = data;
  return document;
}

TEST(ParagraphsTest, CustomSpreadsheetCuts) {
  struct Case {
    const char* what;
    // With kind 1, a spaces value of 0 is content with a single space, while 1 asks for a longer
    // run, so the one space in "Total 1234" no longer gives a cut.
    std::int32_t split, spaces, shift;
    std::uint32_t page;
    std::string sequence;
  } const cases[] = {
      {"split kind 2 cuts at the line", 2, 0, 0, 1, "1:1 Total|1:2 1234"},
      {"split kind 0 keeps the token whole", 0, 0, 0, 1, "1:1 Total 1234"},
      {"split kind 1 cuts at a single space between any words", 1, 0, 0, 1, "1:1 Total|1:2 1234"},
      {"split kind 1 asking for two spaces keeps it", 1, 1, 0, 1, "1:1 Total 1234"},
      {"the even-page shift moves the line", 2, 0, 20, 2, "1:1 Total 1|1:2 234"},
      {"odd pages are not shifted", 2, 0, 20, 1, "1:1 Total|1:2 1234"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto document = ParaCustomDocument({0, 115}, c.split, c.spaces, c.shift);
    Tokenizer analyser(document.get(), c.page);
    // Characters 10 wide from 60: the space at 110 to 120.
    AppendTokens(analyser, {ParaToken(u"Total 1234", 60, 160, 300)});
    // The page structure comes first, because BuildParagraphs works on the rows that it finds.
    analyser.BuildPageStructure(true, false);
    analyser.BuildParagraphs(false, analyser.page);
    EXPECT_EQ(ParaSequenceText(analyser), c.sequence);
  }
}

TEST(ParagraphsTest, CustomSpreadsheetSecondTokenMovesOn) {
  struct Case {
    const char* what;
    std::vector<std::int32_t> lines;
    std::string sequence;
  } const cases[] = {
      {"a line well inside the second token", {0, 115}, "1:1 Total|1:2 ab"},
      {"a line near the second token's right end", {0, 150}, "1:1 Totalab"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto document = ParaCustomDocument(c.lines, 0);
    Tokenizer analyser(document.get(), 1);
    // Drawn right to left: the line test only looks at a token that starts its cell in the list.
    AppendTokens(analyser, {ParaToken(u"ab", 102, 160, 300), ParaToken(u"Total", 60, 100, 300)});
    analyser.BuildPageStructure(true, false);
    analyser.BuildParagraphs(false, analyser.page);
    EXPECT_EQ(ParaSequenceText(analyser), c.sequence);
  }
}

TEST(ParagraphsTest, CustomSpreadsheetColumnLookup) {
  auto document = ParaCustomDocument({0, 100}, 1);
  // A reference into the data shared by the pages, read again after the loop for the hit count.
  Page::CSData& data = *document->GetPage(1)->csData;
  data.props.UseHeader = true;
  data.props.HeaderPos = 50;
  Tokenizer analyser(document.get(), 1);
  struct Case {
    const char* what;
    std::u16string text;
    float left, right, baseline;
    std::int32_t column;
  } const cases[] = {
      {"a word starting on the line", u"word", 100, 130, 300, 1},
      {"a number whose centre lies past the next line", u"1234", 90, 130, 300, 1},
      {"a word mostly left of the line", u"words", 60, 105, 300, 0},
      {"a word crossing the line in the header band", u"header", 60, 130, 45, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<Token> token(ParaToken(c.text, c.left, c.right, c.baseline));
    // The middle of the token's height: baseline 300 gives 295, and baseline 45 gives 40, which is
    // above HeaderPos 50.
    const auto y = static_cast<std::int32_t>((token->top + token->baseline) / 2);
    EXPECT_EQ(analyser.GetClosestLineIndexExcel(*token, y, analyser.page), c.column);
  }
  // Of the two words running onto the next line only the body row was counted: the other lies
  // above HeaderPos.
  EXPECT_EQ(data.sections[0]->VertLines[1].HitCount, 1);
  // With no page there are no lines to look up, and the answer must be -1 and not 0, since 0 is a
  // real column.
  Tokenizer noPage(document.get(), 1);
  std::unique_ptr<Token> token(ParaToken(u"x", 0, 5, 10));
  EXPECT_EQ(noPage.GetClosestLineIndexExcel(*token, 5, nullptr), -1);
}

TEST(ParagraphsTest, SectionsAndCutsInBands) {
  auto document = ParaCustomDocument({0, 100}, 2);
  Page& page = *document->GetPage(1);
  // The second section starts at y 300, which the cases below approach from both sides.
  page.csData->sections.push_back(std::make_shared<Section>(300));
  Tokenizer analyser(document.get(), 1);
  // The height compared is the middle of top and linePosition: 280 and 310 give 295, 290 and 310
  // give exactly 300, 290 and 320 give 305. A middle equal to the section's top still belongs to
  // the section above.
  struct SectCase {
    const char* what;
    std::int32_t linePosition;
    float top;
    std::uint32_t section;
  } const sects[] = {
      {"middle above the second top", 310, 280, 0},
      {"middle on the second top", 310, 290, 0},
      {"middle below it", 320, 290, 1},
  };
  for (const SectCase& c : sects) {
    SCOPED_TRACE(c.what);
    // The baseline of 400 is a decoy. Taken with top 280 it would give 340 and the second section,
    // so the expected 0 shows that linePosition is used.
    std::unique_ptr<Token> token(ParaToken(u"x", 0, 10, 400));
    token->linePosition = c.linePosition;
    token->top = c.top;
    EXPECT_EQ(analyser.iSectForToken(*token, page), c.section);
  }
  // From here on y up to 50 is the header band and y from 700 the footer band; column lines do not
  // cut tokens there.
  page.csData->props.UseHeader = true;
  page.csData->props.HeaderPos = 50;
  page.csData->props.UseFooter = true;
  page.csData->props.FooterPos = 700;
  struct CutCase {
    const char* what;
    float baseline;
    std::int32_t x;
    bool cut;
  } const cuts[] = {
      {"in the body", 300, 100, true},
      {"x on the left edge", 300, 60, false},
      {"in the header band", 45, 100, false},
      {"in the footer band", 720, 100, false},
  };
  for (const CutCase& c : cuts) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<Token> token(ParaToken(u"Total", 60, 160, c.baseline));
    EXPECT_EQ(token->IsCutByColumnLine(analyser, c.x, &page), c.cut);
  }
}

// The page is 792 high, so sizes of 50 reach down to 50 for the header and up to 742 for the
// footer. The first token, 30 to 40, and the last, 770 to 780, lie inside these bands and the body
// text lies between them.
TEST(DocumentParagraphsTest, HeadersAndFooters) {
  struct Case {
    const char* what;
    // With the automatic header the known texts decide. If there are none for the header, the
    // footer stays unmarked too, although "Page" is known for it.
    bool autoHeader;
    std::vector<std::u16string> known;
    double sizes;
    bool marked;
  } const cases[] = {
      {"bands set", false, {}, 50, true},
      {"known header text found", true, {u"ACME"}, 50, true},
      {"automatic header without known texts", true, {}, 50, false},
      {"both sizes 0", false, {}, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Options options;
    options.SetAddHeader(true);
    options.SetAddFooter(true);
    options.SetAutoHeader(c.autoHeader);
    options.SetHeaderSize(c.sizes);
    options.SetFooterSize(c.sizes);
    options.SetHeaderLineSpacing(0);
    options.SetMSWordTables(false);
    FixtureDocument document({{612, 792}, {612, 792}, {612, 792}}, options);
    document.knownHeaderTexts = c.known;
    document.knownFooterTexts = {u"Page"};
    // The digit of the page text is built as '0' + n, which holds for up to nine pages.
    for (std::uint32_t n = 1; n <= 3; ++n) {
      Tokenizer analyser(&document, n);
      AppendTokens(analyser, {ParaToken(u"ACME Report", 50, 150, 40), ParaToken(u"Body text here", 50, 300, 300),
                              ParaToken(u"Page " + std::u16string(1, char16_t(u'0' + n)), 280, 320, 780)});
      analyser.BuildPageStructure(false, false);
      Token* head = analyser.BuildParagraphsForDocument(true, analyser.page);
      ASSERT_NE(head, nullptr);
      std::vector<std::int32_t> kinds;
      for (const Token* t = head; t; t = t->next) {
        kinds.push_back(t->headerFooterKind);
        // A header or footer token is set apart and no longer selected, so that it does not run
        // into the body text. Both flags must follow the kind on each token.
        EXPECT_EQ(t->isApart, t->headerFooterKind != 0);
        EXPECT_EQ(t->isSelected, t->headerFooterKind == 0);
      }
      // The kinds are 1 for header, 0 for body and 2 for footer, in the order of the sequence.
      EXPECT_EQ(kinds, c.marked ? std::vector<std::int32_t>({1, 0, 2}) : std::vector<std::int32_t>({0, 0, 0}));
      EXPECT_EQ(analyser.page->hasHeader, c.marked);
      EXPECT_EQ(analyser.page->hasFooter, c.marked);
    }
  }
}

// Pages far larger than usual must still be worked through to a result, without a crash or an
// endless loop.
TEST(ParagraphsTest, HostilePagesEnd) {
  FixtureDocument document({{612, 792}});
  {
    // One row of 2,000 tokens: every column numbered and measured.
    Tokenizer analyser(&document, 1);
    std::vector<Token*> row;
    // Tokens 6 wide at steps of 10 leave gaps of 4, too wide to join at size 10, so each keeps its
    // own column. The row runs to 19996, far beyond the page width of 612.
    for (int k = 0; k < 2000; ++k) row.push_back(ParaToken(u"ab", 10.0f * k, 10.0f * k + 6, 100));
    AppendTokens(analyser, row);
    analyser.BuildPageStructure(false, false);
    ASSERT_NE(analyser.BuildParagraphs(false, analyser.page), nullptr);
    EXPECT_EQ(analyser.columnCount, 2000);
    // Columns count from 1, so reading index 2000 needs at least 2001 entries. The check has to be
    // an ASSERT, because the next line would otherwise read out of bounds.
    ASSERT_GT(analyser.columnTextWidths.size(), 2000u);
    // The width is counted in characters: "ab" gives 2.
    EXPECT_EQ(analyser.columnTextWidths[2000], 2);
    ASSERT_NE(analyser.BuildParagraphsForDocument(false, analyser.page), nullptr);
  }
  {
    // 100,000 tokens over 500 rows of 200.
    Tokenizer analyser(&document, 1);
    std::vector<Token*> tokens;
    for (int r = 0; r < 500; ++r) {
      // The last row lies at 10 + 1.5 * 499 = 758.5 and the last token ends at 599, so the dense
      // page still fits into 612 by 792.
      for (int k = 0; k < 200; ++k) tokens.push_back(ParaToken(u"x", 3.0f * k, 3.0f * k + 2, 10.0f + 1.5f * r, 1));
    }
    AppendTokens(analyser, tokens);
    analyser.BuildPageStructure(true, false);
    ASSERT_NE(analyser.BuildParagraphs(false, analyser.page), nullptr);
    // The second builder runs on the same analyser, so it must also cope with what the first one
    // left behind.
    ASSERT_NE(analyser.BuildParagraphsForDocument(false, analyser.page), nullptr);
  }
}

}  // namespace
}  // namespace Velmora::Tolk::Testing
