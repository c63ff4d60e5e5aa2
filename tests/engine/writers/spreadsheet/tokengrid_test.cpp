// The passes that repair the token cell grid, over hand-built chains.
#include "engine/writers/spreadsheet/tokengrid.h"

#include <gtest/gtest.h>

#include <functional>

#include "engine/layout/tokenizer.h"
#include "tests/engine/writers/spreadsheet/sheetkit.h"

namespace Velmora::Tolk::Testing {

namespace {

// Runs each grid-repairing pass over token chains built by hand and compares the row, column and
// text of what stays selected with a literal string. Most passes share one table, whose lambdas
// give passes of different signatures a common shape; passes that report a result or move an edge
// have tests of their own. Currency marks take two calls: one moves the sign's kind onto the
// amount, the next, run on the same chain, writes it into the text. The passes change tokens in
// place, so every case builds a fresh chain, while the fixture's context is shared and must stay
// unchanged.
class TokenGridTest : public WriterEngineTest {
 protected:
  void SetUp() override {
    WriterEngineTest::SetUp();
    analyser = std::make_unique<Tokenizer>(&document, 1);
    // The context holds a bare pointer, so the fixture keeps ownership and the tokenizer must
    // outlive every pass a test runs.
    context.analyser = analyser.get();
  }
  void TearDown() override {
    // The tokenizer was built on top of the base fixture's set-up, so it goes first, in reverse
    // order.
    analyser.reset();
    WriterEngineTest::TearDown();
  }

  FixtureDocument document{std::vector<PageSpec>{PageSpec{}}};
  std::unique_ptr<Tokenizer> analyser;
  TokenGridContext context;
};

// Both currency phases as the driver runs them: the mark phase on the page's tokens, the merge
// phase on what stays selected.
std::int32_t GridCurrencyPhases(const TokenGridContext& context, SheetChain& chain) {
  const std::int32_t count = MergeCurrencySymbols(context, chain.first, true, true);
  // The second phase runs only when the first found a mark. The returned count is the first
  // phase's, so a case can tell that nothing was merged.
  if (count > 0) MergeCurrencySymbols(context, chain.first, false, false);
  return count;
}

TEST_F(TokenGridTest, RepairPassesOverChains) {
  struct Case {
    const char* name;
    std::vector<SheetTok> tokens;
    std::function<void(const TokenGridContext&, SheetChain&)> run;
    std::string expected;
  };
  const auto currency = [](const TokenGridContext& c, SheetChain& chain) { GridCurrencyPhases(c, chain); };
  const auto keepSeparate = [](const TokenGridContext& c, SheetChain& chain) {
    // The flag is set on a copy: the context belongs to the fixture and serves the later cases of
    // the table too.
    TokenGridContext kept = c;
    kept.keepSeparateUSD = true;
    EXPECT_EQ(GridCurrencyPhases(kept, chain), 0);
  };
  const auto leaders = [](const TokenGridContext&, SheetChain& chain) { DropLeaderRows(chain.first); };
  const auto dots = [](const TokenGridContext&, SheetChain& chain) { StripLeadingDots(chain.first); };
  const auto percent = [](const TokenGridContext& c, SheetChain& chain) {
    SplitPercentBeforeDollar(c, chain.first);
  };
  const auto close = [](const TokenGridContext& c, SheetChain& chain) { MergeCloseRows(c, chain.first); };
  const auto increase = [](const TokenGridContext&, SheetChain& chain) {
    MakeRowIndicesIncrease(chain.first);
  };
  const auto overlap = [](const TokenGridContext&, SheetChain& chain) {
    SeparateOverlappingColumns(chain.first);
  };
  const auto align = [](const TokenGridContext&, SheetChain& chain) {
    AlignLastTokenUnderColumn(chain.first);
  };

  // Fields left out take the defaults of SheetTok: left 72, baseline 100, row 1, column 1, and a
  // right edge at 6 points a character. In the close-row cases the baselines 100 and 103 join and
  // 100 and 107 do not; at 103 a token from 100 to 106 still keeps its row, because it lies inside
  // "Amount", which spans 72 to 108.
  const std::vector<Case> cases = {
      {"dollar sign before an amount",
       {{u"$", 72, 78}, {u"1,234", 80, 110, 100, 1, 2}},
       currency,
       "1.2:$1,234"},
      {"US$ stands for the dollar",
       {{u"US$", 72, 90}, {u"12.50", 92, 122, 100, 1, 2}},
       currency,
       "1.2:$12.50"},
      {"an amount that holds its sign already",
       {{u"\u00A3", 72, 78},
        {u"\u00A3"
         u"25",
         80, 98, 100, 1, 2}},
       currency,
       "1.1:\u00A3 | 1.2:\u00A3"
       "25"},
      {"letters before a number are no symbol", {{u"EUR 12", 72, 108}}, currency, "1.1:EUR 12"},
      {"KeepSeparateUSD",
       {{u"$", 72, 78}, {u"1,234", 80, 110, 100, 1, 2}},
       keepSeparate,
       "1.1:$ | 1.2:1,234"},
      {"a dotted row goes and the rows below move up",
       {{u"A", 72, 0, 100, 1}, {u"........", 72, 0, 112, 2}, {u"B", 72, 0, 124, 3}, {u"C", 72, 0, 136, 4}},
       leaders,
       "1.1:A | 2.1:B | 3.1:C"},
      {"a row of dashes with a word stays",
       {{u"----", 72, 0, 100, 1}, {u"Total", 110, 0, 100, 1, 2}, {u"C", 72, 0, 112, 2}},
       leaders,
       "1.1:---- | 1.2:Total | 2.1:C"},
      {"leading dots go, dots alone stay",
       {{u"..........Total"}, {u".....", 72, 0, 112, 2}},
       dots,
       "1.1:Total | 2.1:....."},
      {"percent split from a dollar amount (its blank goes at placement)",
       {{u"5.5% $200", 72, 126}},
       percent,
       "1.1:5.5%  | 1.1:$200"},
      {"percent before a word stays", {{u"5.5% USD", 72, 120}}, percent, "1.1:5.5% USD"},
      {"percent after a word stays", {{u"abc% $200", 72, 126}}, percent, "1.1:abc% $200"},
      {"a line 3 points under the row above joins it",
       {{u"Title", 72, 0, 80, 1},
        {u"Amount", 72, 108, 100, 2},
        {u"1", 200, 206, 103, 3},
        {u"Next", 72, 0, 120, 4}},
       close,
       "1.1:Title | 2.1:Amount | 2.2:1 | 3.1:Next"},
      {"a line 7 points under stays a row",
       {{u"Title", 72, 0, 80, 1},
        {u"Amount", 72, 108, 100, 2},
        {u"1", 200, 206, 107, 3},
        {u"Next", 72, 0, 120, 4}},
       close,
       "1.1:Title | 2.1:Amount | 3.1:1 | 4.1:Next"},
      {"a close line that collides stays a row",
       {{u"Title", 72, 0, 80, 1}, {u"Amount", 72, 108, 100, 2}, {u"1", 100, 106, 103, 3}},
       close,
       "1.1:Title | 2.1:Amount | 3.1:1"},
      {"rows put in increasing order",
       {{u"a", 72, 0, 100, 1}, {u"b", 72, 0, 112, 3}, {u"c", 72, 0, 124, 2}},
       increase,
       "1.1:a | 3.1:b | 4.1:c"},
      {"two overlapping columns separated",
       {{u"Alpha", 72, 100, 100, 1, 1},
        {u"10", 150, 160, 100, 1, 2},
        {u"Gamma delta", 72, 135, 112, 2, 2},
        {u"Beta", 72, 100, 124, 3, 1},
        {u"30", 150, 160, 124, 3, 2}},
       overlap,
       "1.1:Alpha | 1.2:10 | 2.1:Gamma delta | 3.1:Beta | 3.2:30"},
      {"a lone last token moves under the column above",
       {{u"A", 72, 0, 100, 1, 1},
        {u"B", 200, 0, 100, 1, 2},
        {u"C", 300, 0, 100, 1, 3},
        {u"Total", 301, 0, 112, 2, 1}},
       align,
       "1.1:A | 1.2:B | 1.3:C | 2.3:Total"},
  };
  for (const Case& c : cases) {
    SheetChain chain(c.tokens);
    c.run(context, chain);
    // Cells() passes over deselected tokens, so a merged sign or a dropped leader row shows up as
    // missing text, and a renumbered row as a changed index.
    EXPECT_EQ(chain.Cells(), c.expected) << c.name;
  }
}

TEST_F(TokenGridTest, CurrencyMarkPhaseMovesTheKindToTheAmount) {
  SheetChain chain({{u"$", 72, 78}, {u"1,234", 80, 110, 100, 1, 2}});
  EXPECT_EQ(MergeCurrencySymbols(context, chain.first, true, true), 1);
  // The sign stays in the list, only deselected, so the amount is still the second token. Its text
  // has no sign yet: the kind waits in currencyKind for the second phase.
  EXPECT_FALSE(chain.At(0)->isSelected);
  EXPECT_EQ(chain.At(1)->currencyKind, 1);
  EXPECT_EQ(chain.Cells(), "1.2:1,234");
}

TEST_F(TokenGridTest, OverlappingEdgesAreTrimmed) {
  SheetChain chain({{u"Wide", 72, 120}, {u"Next", 110, 140, 100, 1, 2}, {u"Other", 200, 230, 112, 2, 1}});
  TrimOverlappingTokenEdges(chain.first);
  // "Wide" reached 120 while its neighbour in the row starts at 110, so its right edge is pulled
  // back to 0.1 before that start. "Next" keeps its edge, as "Other" is in another row and further
  // right.
  EXPECT_FLOAT_EQ(chain.At(0)->right, 109.9f);
  EXPECT_FLOAT_EQ(chain.At(1)->right, 140.0f);
}

TEST_F(TokenGridTest, WideGapsSplitTokens) {
  struct Case {
    const char* name;
    std::vector<SheetTok> tokens;
    bool split;
    std::string expected;
  };
  // At 6 points a character "Item      12.50" has its gap from 96 to 132. In the blocking case the
  // token one line above starts at the same left edge and has the word "words" over that stretch,
  // so the gap is no column boundary.
  const std::vector<Case> cases = {
      {"six blanks split before the number", {{u"Item      12.50"}}, true, "1.1:Item | 1.1:12.50"},
      {"three blanks do not", {{u"Item   12.50"}}, false, "1.1:Item   12.50"},
      {"seven characters are never looked at", {{u"A     B"}}, false, "1.1:A     B"},
      {"an aligned token above without a gap blocks",
       {{u"Some words here", 72, 0, 88}, {u"Item      12.50"}},
       false,
       "1.1:Some words here | 1.1:Item      12.50"},
  };
  for (const Case& c : cases) {
    SheetChain chain(c.tokens);
    EXPECT_EQ(SplitTokensAtWideGaps(chain.first), c.split) << c.name;
    EXPECT_EQ(chain.Cells(), c.expected) << c.name;
  }
  // The cell text does not show edges, so the split is made once more to measure them: four
  // letters of 6 points from 72 end at 96.
  SheetChain chain({{u"Item      12.50"}});
  SplitTokensAtWideGaps(chain.first);
  // The left part ends where its first trailing blank began.
  EXPECT_FLOAT_EQ(chain.At(0)->right, 96.0f);
}

TEST_F(TokenGridTest, ContentTokensInABand) {
  // A lone dot or underscore is a leader, not content, whether the band covers it or the whole
  // list is searched.
  SheetChain leaders({{u".", 72, 0, 100}, {u"_", 100, 0, 100, 1, 2}});
  EXPECT_FALSE(HasContentTokens(leaders.first, 0, 200));
  EXPECT_FALSE(HasContentTokens(leaders.first, -1, -1));
  // The only content, "-5", has its baseline at 300. The band from 0 to 200 therefore holds just
  // the dot, while 400 and 250 enclose the number although the larger bound comes first.
  SheetChain number({{u".", 72, 0, 100}, {u"-5", 72, 0, 300, 2}});
  EXPECT_TRUE(HasContentTokens(number.first, -1, -1)) << "the whole list";
  EXPECT_TRUE(HasContentTokens(number.first, 400, 250)) << "bounds either way round";
  EXPECT_FALSE(HasContentTokens(number.first, 0, 200)) << "outside the band";
}

TEST(TokenGridNumbers, EuropeanGroupedNumbers) {
  // The result has three values: 2 when dots group the digits by three, 1 for plain digits with or
  // without a decimal comma, and 0 for anything else. "1.5" gives 0 because one digit after a dot
  // is no group, and "1,234,567" because a number has one decimal comma at most.
  const std::pair<const char16_t*, std::int32_t> cases[] = {
      {u"1.234", 2},     {u"1.234,56", 2}, {u"1234,5", 1}, {u"1234", 1}, {u"1.5", 0},
      {u"1,234,567", 0}, {u"", 0},         {u"12a", 0},    {u".", 0}};
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(IsEuropeanGroupedNumber(text), expected) << U16ToU8(text);
}

}  // namespace
}  // namespace Velmora::Tolk::Testing
