// The page structure over token lists built in code: rows, their kinds and blocks on the tokens,
// the alignment of number columns, and the clustering of table columns.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "engine/base/options.h"
#include "engine/layout/linesorter.h"
#include "engine/layout/tablecolumns.h"
#include "engine/layout/tokenizer.h"
#include "tests/engine/document/documentkit.h"
#include "tests/engine/layout/layoutkit.h"

namespace Velmora::Tolk::Testing {
namespace {

// A selected text token on `baseline` from `left` to `right`, 10 high.
Token* StructureToken(float baseline, float left, float right, bool number = false,
                      const std::u16string& text = u"w") {
  // The token's top edge is baseline minus 10, so y grows downwards here: a token on baseline 100
  // covers 90 to 100.
  Token* token = MakeTextToken({text, baseline, left, right, baseline - 10});
  token->textRight = right;
  // Set because an unselected token gets no row, as PageWithoutLiveTokens checks; number columns
  // also need isNumber for their alignment.
  token->isSelected = true;
  token->isNumber = number;
  return token;
}

std::vector<std::int32_t> StructureRowPositions(const Tokenizer& analyser) {
  std::vector<std::int32_t> out;
  // The rows may be absent before a structure is built; an empty list then fails the comparison
  // instead of dereferencing null.
  if (analyser.rows) {
    for (const Line& row : *analyser.rows->lines) out.push_back(row.position);
  }
  return out;
}

// Per token in list order: 'P' or 'T' and its block number.
std::string StructureBlocks(const Tokenizer& analyser) {
  std::string out;
  for (const Token* t = analyser.firstToken; t; t = t->next) {
    if (!out.empty()) out += ' ';
    // Paragraph and table blocks are numbered separately, so "P0 T0 P1" is one table between two
    // paragraph blocks.
    out += (t->isParagraphLine ? "P" : "T") + std::to_string(t->blockIndex);
  }
  return out;
}

// 100 and 103 stay apart on their own, so in the first case it is the token at 102 that brings 103
// into the row. In the third case the raw gap is 2.3, below the tolerance of 3, but the cut values
// 100 and 103 are 3 apart and give two rows.
TEST(PageStructureTest, RowsFromBaselines) {
  FixtureDocument document({{612, 792}});
  struct Case {
    const char* what;
    std::vector<float> baselines;
    std::vector<std::int32_t> rows;
  } const cases[] = {
      {"100, 102 and 103 form one row at 101", {100, 102, 103}, {101}},
      {"100 and 103 stay two rows", {100, 103}, {100, 103}},
      {"fractions are cut toward zero", {100.9f, 103.2f}, {100, 103}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Tokenizer analyser(&document, 1);
    std::vector<Token*> tokens;
    float x = 50;
    for (const float baseline : c.baselines) {
      tokens.push_back(StructureToken(baseline, x, x + 40));
      // Tokens are 40 wide and start 100 apart, so they do not overlap and their baselines alone
      // decide the rows.
      x += 100;
    }
    AppendTokens(analyser, tokens);
    analyser.BuildPageStructure(false, false);
    EXPECT_EQ(StructureRowPositions(analyser), c.rows);
  }

  // Tolerance 5 on a page without text and in OCR mode, 3 otherwise; page 0 has no content kind.
  Options ocr;
  ocr.SetOCRMode(2);
  FixtureDocument ocrDocument({{612, 792}}, ocr);
  FixtureDocument noText({{612, 792, 0, 2}});
  const struct {
    const char* what;
    Document* document;
    std::uint32_t page;
    std::size_t rows;
  } tolerances[] = {{"a text page", &document, 1, 2},
                    {"a page without text", &noText, 1, 1},
                    {"page number 0 of that document", &noText, 0, 2},
                    {"OCR mode yes", &ocrDocument, 1, 1}};
  for (const auto& [what, doc, number, count] : tolerances) {
    SCOPED_TRACE(what);
    Tokenizer analyser(doc, number);
    // Baselines 4 apart lie between the two tolerances: a tolerance of 3 gives two rows, and 5
    // gives one.
    AppendTokens(analyser, {StructureToken(100, 50, 90), StructureToken(104, 150, 190)});
    // In OCR mode the tokens stand as recognised ones, for the page's (empty) selection.
    analyser.ocrTokens = doc == &ocrDocument;
    analyser.BuildPageStructure(false, false);
    EXPECT_EQ(StructureRowPositions(analyser).size(), count);
  }
}

TEST(PageStructureTest, PageWithoutLiveTokens) {
  FixtureDocument document({{612, 792}});
  Tokenizer empty(&document, 1);
  empty.BuildPageStructure(true, true);
  // The row sorter exists even for a page without tokens, so its line count can be read after a
  // build.
  ASSERT_TRUE(empty.rows);
  EXPECT_EQ(empty.rows->lineCount, 0u);
  EXPECT_TRUE(empty.tableColumns.empty());

  Tokenizer unselected(&document, 1);
  std::vector<Token*> tokens = {StructureToken(100, 50, 90), StructureToken(100, 150, 190)};
  tokens[0]->isSelected = tokens[1]->isSelected = false;
  // This token is selected, so its kind alone has to keep it out of the rows.
  tokens.push_back(StructureToken(100, 250, 290));
  tokens.back()->kind = Token::kObject;
  AppendTokens(unselected, tokens);
  unselected.BuildPageStructure(false, false);
  EXPECT_EQ(unselected.rows->lineCount, 0u);
  EXPECT_TRUE(unselected.tableColumns.empty());
  // A token left out of the rows has block -1, which cannot be confused with the first block, 0.
  EXPECT_EQ(tokens[0]->blockIndex, -1);
}

TEST(PageStructureTest, ParagraphsTableParagraph) {
  FixtureDocument document({{612, 792}});
  Tokenizer analyser(&document, 1);
  std::vector<Token*> tokens;
  // y runs on through the three loops: paragraph rows at 100 and 112, table rows at 124, 136 and
  // 148, closing rows at 160 and 172. The step of 12 is well above the row tolerance.
  float y = 100;
  for (int i = 0; i < 2; ++i, y += 12) tokens.push_back(StructureToken(y, 50, 500));
  for (int i = 0; i < 3; ++i, y += 12) {
    for (const float x : {50.f, 200.f, 350.f}) tokens.push_back(StructureToken(y, x, x + 40));
  }
  for (int i = 0; i < 2; ++i, y += 12) tokens.push_back(StructureToken(y, 50, 500));
  AppendTokens(analyser, tokens);
  analyser.BuildPageStructure(false, false);
  // Two paragraph tokens, three rows of three table tokens, then two paragraph tokens: 13 entries
  // in list order.
  EXPECT_EQ(StructureBlocks(analyser), "P0 P0 T0 T0 T0 T0 T0 T0 T0 T0 T0 P1 P1");
  ASSERT_EQ(analyser.tableColumns.size(), 1u);
  // The nine table tokens share the left edges 50, 200 and 350, which leaves one column line for
  // each of the three.
  EXPECT_EQ(analyser.tableColumns[0]->left->lineCount, 3u);

  // With the option NoTables every row is running text.
  Options noTables;
  noTables.SetNoTables(true);
  FixtureDocument plain({{612, 792}}, noTables);
  Tokenizer text(&plain, 1);
  AppendTokens(text, {StructureToken(100, 50, 90), StructureToken(100, 150, 190)});
  text.BuildPageStructure(false, false);
  EXPECT_EQ(StructureBlocks(text), "P0 P0");
  EXPECT_TRUE(text.tableColumns.empty());
}

// The codes are 1 for left, 2 for centre and 3 for right, and an edge has to be shared by at least
// four numbers to count. In the centred case all spans have their middle at 275, such as (250 +
// 300) / 2 and (230 + 320) / 2. In the last case three right edges at 300 are too few, so the
// result falls back to 2.
TEST(PageStructureTest, NumberColumnAlignment) {
  FixtureDocument document({{612, 792}});
  struct Case {
    const char* what;
    int rows;
    // The numbers' left and right edges, by row.
    std::vector<std::pair<float, float>> numbers;
    std::int32_t alignment;
  } const cases[] = {
      {"right edges shared by more than three",
       5,
       {{260, 300}, {280, 300}, {240, 300}, {270, 300}, {250, 300}},
       3},
      {"left edges shared", 5, {{250, 300}, {250, 270}, {250, 290}, {250, 260}, {250, 280}}, 1},
      {"centres shared", 5, {{250, 300}, {260, 290}, {240, 310}, {255, 295}, {230, 320}}, 2},
      {"fewer than four at every edge", 3, {{260, 300}, {280, 300}, {240, 300}}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Tokenizer analyser(&document, 1);
    std::vector<Token*> numbers, texts;
    for (int i = 0; i < c.rows; ++i) {
      texts.push_back(StructureToken(100.f + 12 * i, 50, 100));
      const auto [left, right] = c.numbers[static_cast<std::size_t>(i)];
      numbers.push_back(StructureToken(100.f + 12 * i, left, right, true, u"1"));
      AppendTokens(analyser, {texts.back(), numbers.back()});
    }
    analyser.BuildPageStructure(true, false);
    for (const Token* t : numbers) {
      EXPECT_FALSE(t->isParagraphLine);
      EXPECT_EQ(t->columnAlignment, c.alignment);
    }
    // The text column shares both of its edges in all rows, yet keeps 0: the alignment is worked
    // out for number tokens.
    for (const Token* t : texts) EXPECT_EQ(t->columnAlignment, 0);
    ASSERT_EQ(analyser.tableColumns.size(), 1u);
    // The numbers' left edges differ by up to 40 in the first case, and clustering still has to
    // bring them into one column beside the text column.
    EXPECT_EQ(analyser.tableColumns[0]->left->lineCount, 2u);
  }
}

// The token is 40 wide and 10 high. With rotation handled, its row span is 10 long, the token's
// height; with the flag off, the same rotation of 90 leaves the plain span of 100 to 140. Values
// beyond a full turn, of either sign, are accepted.
TEST(PageStructureTest, RotatedTokensAreProjected) {
  FixtureDocument document({{612, 792}});
  const struct {
    std::int32_t rotation;
    bool handle;
    std::int32_t start, end;
  } cases[] = {{600, true, 100, 110}, {-500, true, 100, 110}, {90, true, 90, 100}, {90, false, 100, 140}};
  for (const auto& [rotation, handle, start, end] : cases) {
    SCOPED_TRACE(rotation);
    Tokenizer analyser(&document, 1);
    // Has to be set before the build, which projects the tokens while it makes the rows.
    analyser.handleRotation = handle;
    Token* token = StructureToken(100, 100, 140);
    token->rotation = rotation;
    AppendTokens(analyser, {token});
    analyser.BuildPageStructure(true, false);
    ASSERT_EQ(analyser.rows->lineCount, 1u);
    EXPECT_EQ(analyser.rows->lines->front().start, start);
    EXPECT_EQ(analyser.rows->lines->front().end, end);
  }
}

// A table of the given rows, each a list of token spans, put in table 0 by hand, so that the
// clustering alone is tested.
struct ClusterTable {
  // The steps depend on their order: rows are made first, then rows and tokens are marked as table
  // 0 so that the vertical lines are collected for that table, and clustering comes last. A
  // rowBlock other than 0 renumbers the rows in between, which leaves table 0 with columns but no
  // rows of its own.
  explicit ClusterTable(const std::vector<std::vector<std::pair<float, float>>>& rows,
                        std::int32_t rowBlock = 0)
      : document({{612, 792}}), analyser(&document, 1) {
    std::vector<Token*> tokens;
    float y = 100;
    for (const auto& row : rows) {
      for (const auto& [left, right] : row) tokens.push_back(StructureToken(y, left, right));
      y += 12;
    }
    AppendTokens(analyser, tokens);
    analyser.PopulateAndClusterHorizontalLines(true);
    for (Line& line : *analyser.rows->lines) line.blockIndex = 0;
    for (Token* t : tokens) t->isParagraphLine = false;
    analyser.PopulateVerticalLines(true);
    for (Line& line : *analyser.rows->lines) line.blockIndex = rowBlock;
    analyser.ClusterTablesToMaximumWithoutConflicts(true);
  }
  // at() throws when no table was collected, so a broken setup ends the test instead of reading
  // past the vector.
  const TableColumns& Set() const { return *analyser.tableColumns.at(0); }
  // Declared before the analyser, which takes its address: members are built in this order and
  // destroyed in reverse, so the document outlives the analyser.
  FixtureDocument document;
  Tokenizer analyser;
};

TEST(PageStructureTest, ClusterTableColumns) {
  // With one token per row no two tokens can meet in a cell, so left edges as far apart as 100,
  // 300 and 500 fall into one column on the first attempt.
  const ClusterTable single({{{100, 150}}, {{300, 350}}, {{500, 550}}});
  EXPECT_EQ(single.Set().clusterAttempts, 1);
  EXPECT_EQ(single.Set().left->lineCount, 1u);

  const ClusterTable apart({{{100, 150}, {400, 450}}, {{100, 160}, {400, 440}}, {{100, 140}, {400, 460}}});
  EXPECT_EQ(apart.Set().clusterAttempts, 1);
  EXPECT_DOUBLE_EQ(apart.Set().clusterFactor, 1.0);
  EXPECT_EQ(apart.Set().left->lineCount, 2u);

  // Two tokens with the same span on one row cannot be separated by any column edges, so the
  // attempts run to their limit. The factor is 1.0 on the first attempt; even steps of 0.2 would
  // bring it to 1.0 + 95 * 0.2 = 20 on the 96th.
  ClusterTable overlapping({{{100, 150}, {100, 150}}, {{300, 350}}});
  EXPECT_EQ(overlapping.Set().clusterAttempts, 96);
  EXPECT_GT(overlapping.Set().clusterFactor, 19.99);
  // The conflict remains in the final columns: running out of attempts keeps a result rather than
  // dropping the table.
  EXPECT_TRUE(overlapping.analyser.HasCellConflict(*overlapping.Set().left, 0));

  // No row of the table's number: the edges are kept as they are.
  const ClusterTable noRow({{{100, 150}, {400, 450}}, {{102, 152}, {404, 454}}}, 7);
  // The left edges 100, 102, 400 and 404 all survive, though the pairs are just 2 and 4 apart.
  EXPECT_EQ(noRow.Set().left->lineCount, 4u);
  EXPECT_EQ(noRow.Set().clusterAttempts, 1);

  // Tables after an empty slot are not clustered.
  FixtureDocument document({{612, 792}});
  Tokenizer analyser(&document, 1);
  // Slot 0 stays null, and the loop over the tables stops there instead of skipping it; zero
  // attempts on slot 1 shows that it was not reached.
  analyser.tableColumns.resize(2);
  analyser.tableColumns[1] = std::make_unique<TableColumns>(false);
  analyser.tableColumns[1]->left->AddLine(10, 1, 0, 0, 0, false, 0, 0);
  analyser.ClusterTablesToMaximumWithoutConflicts(false);
  EXPECT_EQ(analyser.tableColumns[1]->clusterAttempts, 0);
}

// Hostile pages end: more than 10,000 tables (two-token rows between runs of four one-token
// rows, which are too many to join), and one row of 2,000 tokens.
TEST(PageStructureTest, HostilePagesEnd) {
  FixtureDocument document({{612, 792}});
  Tokenizer many(&document, 1);
  std::vector<Token*> tokens;
  float y = 100;
  // Each round adds six tokens on five rows and moves y down by 60, so the page holds 60,300
  // tokens and runs far below its height of 792.
  for (int table = 0; table < 10050; ++table) {
    tokens.push_back(StructureToken(y, 100, 150));
    tokens.push_back(StructureToken(y, 300, 350));
    y += 12;
    for (int i = 0; i < 4; ++i, y += 12) tokens.push_back(StructureToken(y, 100, 200));
  }
  AppendTokens(many, tokens);
  many.BuildPageStructure(true, true);
  std::set<std::int32_t> tables;
  for (const Token* t : tokens) {
    if (!t->isParagraphLine) tables.insert(t->blockIndex);
  }
  EXPECT_GT(tables.size(), 10000u);
  EXPECT_GT(many.tableColumns.size(), 10000u);
  // The last table still gets its two columns, at 100 and 300, so tables past the 10,000th are
  // clustered too.
  EXPECT_EQ(many.tableColumns.back()->left->lineCount, 2u);

  Tokenizer wide(&document, 1);
  std::vector<Token*> row;
  // Tokens are 6 wide with gaps of 4, and every third is a number, so text and number tokens mix
  // in the one row.
  for (int i = 0; i < 2000; ++i) row.push_back(StructureToken(100, 10.f * i, 10.f * i + 6, i % 3 == 0));
  AppendTokens(wide, row);
  wide.BuildPageStructure(true, false);
  ASSERT_EQ(wide.tableColumns.size(), 1u);
  EXPECT_GE(wide.tableColumns[0]->clusterAttempts, 1);
  // All tokens are on one row, so no conflict means that no two of the 2,000 share a column.
  EXPECT_FALSE(wide.HasCellConflict(*wide.tableColumns[0]->left, 0));
}

}  // namespace
}  // namespace Velmora::Tolk::Testing
