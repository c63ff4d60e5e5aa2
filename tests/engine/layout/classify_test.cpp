// Classification of finished tokens (leader runs, trailing spaces, dates, numbers, narrow
// tokens, dot leaders) and the web addresses found in a token's text.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/document/document.h"
#include "engine/input/font.h"
#include "engine/layout/token.h"
#include "tests/engine/document/documentkit.h"
#include "tests/engine/layout/layoutkit.h"

namespace Velmora::Tolk::Testing {
namespace {

// Checks what a finished token is taken for, first through the date parser alone and then through
// whole tokens. Most cases build a token by hand, classify it against a document carrying the
// chosen options, and read the outcome from the token's own fields. A dot leader tracker is passed
// along with each classification and carries state from one token to the next, so independent
// cases start with a new one and the chapter test sets it deliberately. Link detection runs
// separately and needs only the token and its successor.
TEST(TokenClassifyTest, Dates) {
  struct Case {
    std::u16string text;
    bool dayFirst;
    std::int32_t serial;
  } const cases[] = {
      {u"12/31/2020", false, 44196}, {u"12/31/2020", true, -1},   {u"29/02/1900", true, 60},
      {u"29/02/1901", true, -1},     {u"1/1/1900", false, 1},     {u"1/1/1901", false, 367},
      {u"1/2/99", false, 36162},     {u"1/2/15", false, 42006},   {u"1/2/29", false, 47120},
      {u"1/2/30", false, 10960},     {u"1/2/123", false, -1},     {u"2/30/2020", false, -1},
      {u"4/31/2020", false, -1},     {u"12/31/2100", false, -1},  {u"1/2/3/4", false, -1},
      {u"1a/2/2020", false, -1},     {u"12/31/20201", false, -1}, {u"1/1/1", false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
    EXPECT_EQ(Token::DateSerial(c.text, c.dayFirst), c.serial);
  }
}

// One row of the table test. A null setOptions leaves the default options, but check is called
// unconditionally and must be set.
struct ClassifyCase {
  const char* what;
  std::u16string text;
  // Left and right of the token; its characters are spread evenly between them.
  float left = 100, right = 160;
  std::function<void(Options&)> setOptions = nullptr;
  std::function<void(const Token&)> check;
};

TEST(TokenClassifyTest, Table) {
  // The state of a removed token: blank, deselected and moved far outside the page. The loop
  // selects every token first, so the deselection seen here is the work of Classify.
  const auto offPage = [](const Token& t) {
    EXPECT_TRUE(t.isBlank);
    EXPECT_FALSE(t.isSelected);
    EXPECT_EQ(t.left, -100000.0f);
    EXPECT_EQ(t.baseline, -100000.0f);
  };
  // With both options on, a run of six is only marked through leaderKind and stays in place. With
  // the second one off, as in the next lambda, runs are taken off the page.
  const auto bothRepeatOptions = [](Options& o) {
    o.SetEliminateRepeatedChars(true);
    o.SetEliminateRepeatedForExcelOnly(true);
  };
  const auto repeatsEverywhere = [](Options& o) {
    o.SetEliminateRepeatedChars(true);
    o.SetEliminateRepeatedForExcelOnly(false);
  };
  const std::vector<ClassifyCase> cases = {
      {"six dots, whatever the options", u"......", 100, 160,
       [](Options& o) { o.SetEliminateRepeatedChars(false); }, offPage},
      {"a lone dot", u".", 100, 105, nullptr, offPage},
      {"six '=' for spreadsheets", u"======", 100, 160, bothRepeatOptions,
       [](const Token& t) {
         EXPECT_EQ(t.leaderKind, 1);
         EXPECT_FALSE(t.isBlank);
         EXPECT_EQ(t.left, 100);
       }},
      {"six '-' for spreadsheets", u"------", 100, 160, bothRepeatOptions,
       [](const Token& t) { EXPECT_EQ(t.leaderKind, 2); }},
      {"five '=' stay", u"=====", 100, 160, bothRepeatOptions,
       [](const Token& t) {
         EXPECT_EQ(t.leaderKind, 0);
         EXPECT_FALSE(t.isBlank);
       }},
      {"seven '-' removed", u"-------", 100, 160, repeatsEverywhere, offPage},
      {"six '*' a star run", u"******", 100, 160, repeatsEverywhere, offPage},
      {"six 'a' no run", u"aaaaaa", 100, 160, repeatsEverywhere,
       [](const Token& t) { EXPECT_FALSE(t.isBlank); }},
      {"two trailing spaces", u"word  ", 100, 160, nullptr,
       [](const Token& t) {
         // Six characters over 60 units are 10 wide each, so dropping the two spaces moves the
         // right edge from 160 to 100 + 4 * 10 = 140.
         EXPECT_EQ(t.text, u"word");
         EXPECT_EQ(t.right, 140);
         EXPECT_EQ(t.gapRight, 140);
       }},
      {"one space stays", u" ", 100, 105, nullptr, [](const Token& t) { EXPECT_EQ(t.text, u" "); }},
      {"a number", u"1,234.50", 100, 160, nullptr,
       [](const Token& t) {
         EXPECT_TRUE(t.isNumber);
         EXPECT_EQ(t.dateSerial, -1);
       }},
      {"a European number", u"1.234,50", 100, 160, [](Options& o) { o.SetEuropNumbers(true); },
       [](const Token& t) { EXPECT_TRUE(t.isNumber); }},
      {"a date", u"12/31/2020", 100, 160, nullptr, [](const Token& t) { EXPECT_EQ(t.dateSerial, 44196); }},
      {"a soft hyphen in front", u"\u00AD5", 100, 110, nullptr,
       [](const Token& t) {
         // The soft hyphen has to become a plain minus before the number check, or the text would
         // not read as -5.
         EXPECT_EQ(t.text, u"-5");
         EXPECT_TRUE(t.isNumber);
       }},
      {"narrower than TokenMinLength", u"ab", 100, 100.8f, [](Options& o) { o.SetTokenMinLength(2); },
       [](const Token& t) { EXPECT_TRUE(t.isBlank); }},
      {"wide enough", u"ab", 100, 103, [](Options& o) { o.SetTokenMinLength(2); },
       [](const Token& t) { EXPECT_FALSE(t.isBlank); }},
  };
  for (const ClassifyCase& c : cases) {
    SCOPED_TRACE(c.what);
    Options options;
    if (c.setOptions) c.setOptions(options);
    // The options are complete before the document is constructed from them, since Classify
    // receives the document and not the options.
    FixtureDocument document({{612, 792}}, options);
    Token* token = MakeTextToken({c.text, 100, c.left, c.right, 90});
    token->isSelected = true;
    DotLeader leader;
    token->Classify(leader, &document);
    c.check(*token);
    delete token;
  }
}

TEST(TokenClassifyTest, DateOrderOfTheDocument) {
  FixtureDocument document({{612, 792}});
  // Pins the default order; the loop below then changes it on the same document.
  EXPECT_EQ(document.dateOrder, Document::kMonthFirst);
  for (const auto& [order, serial] :
       {std::pair{Document::kMonthFirst, 44196}, std::pair{Document::kDayFirst, -1}}) {
    document.dateOrder = order;
    // A new token for each order, so a serial found under the previous one cannot linger.
    Token* token = MakeTextToken({u"12/31/2020", 100, 100, 160, 90});
    DotLeader leader;
    token->Classify(leader, &document);
    EXPECT_EQ(token->dateSerial, serial);
    delete token;
  }
}

TEST(TokenClassifyTest, ChapterDotsAndPageNumber) {
  for (const bool dotsAfterToken : {false, true}) {
    SCOPED_TRACE(dotsAfterToken);
    Options options;
    options.SetDotsAfterToken(dotsAfterToken);
    FixtureDocument document({{612, 792}}, options);
    Tokenizer analyser(&document, 1);
    // A font of size 10 for the average heights.
    const std::int32_t font = document.GetFontTracker().GetFontIndex(std::make_shared<Font>(), 10, 0, false);
    Token* chapter = MakeTextToken({u"Chapter 1", 100, 100, 150, 90, 10, 5, font});
    Token* dots = MakeTextToken({u"........", 100, 155, 195, 90, 10, 5, font});
    Token* number = MakeTextToken({u"5", 100, 200, 205, 90, 10, 5, font});
    // The three tokens are joined in reading order because classifying the number can also write
    // to the chapter token, two places before it.
    AppendTokens(analyser, {chapter, dots, number});
    DotLeader leader;
    chapter->Classify(leader, &document);
    dots->Classify(leader, &document);
    EXPECT_TRUE(dots->isBlank);
    EXPECT_EQ(dots->left, -100000.0f);
    // The page pass leaves the tracker like this for the token after the leader.
    leader = DotLeader{190, 100, 8, true, false};
    number->Classify(leader, &document);
    // The leader is recorded in one place or the other. With the option off the number is flagged
    // and the chapter keeps -1; with it on the chapter holds 195, the right edge the dots had
    // before they were moved away.
    EXPECT_EQ(number->followsLeader, !dotsAfterToken);
    EXPECT_EQ(chapter->leaderEnd, dotsAfterToken ? 195.0f : -1.0f);
    // Classifying the number uses up the leader in both modes, so it cannot attach to a later
    // token.
    EXPECT_EQ(leader.count, 0);
    EXPECT_FALSE(leader.isLeader);
  }
}

TEST(TokenClassifyTest, WebAddresses) {
  // An empty nextLine means the token has no successor. A bare host gains a scheme and a final
  // slash, but a host followed by a query gets no slash, and letter case is kept.
  struct Case {
    const char* what;
    std::u16string text;
    std::vector<std::u16string> addresses;
    std::u16string nextLine = u"";
  } const cases[] = {
      {"a host alone", u"www.example.com", {u"http://www.example.com/"}},
      {"in angle brackets up to the space", u"<http://a.org/x y>", {u"http://a.org/x"}},
      {"two in one token", u"www.a.com,www.b.org", {u"http://www.a.com/", u"http://www.b.org/"}},
      {"continued on the next line", u"http://x.org/docs/", {u"http://x.org/docs/page.htm"}, u"page.htm"},
      {"the next line is no page", u"http://x.org/docs/", {u"http://x.org/docs/"}, u"chapter"},
      {"kept as written", u"HTTP://Example.COM/Docs/Report.PDF", {u"HTTP://Example.COM/Docs/Report.PDF"}},
      {"a query", u"https://example.com/a.php?id=3", {u"https://example.com/a.php?id=3"}},
      {"a scheme and host", u"see:http://host", {u"http://host/"}},
      {"a host and a query", u"http://host?q=1", {u"http://host?q=1"}},
      {"none", u"example.com", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Token* token = MakeTextToken({c.text, 100, 100, 300, 90});
    token->lineIndex = 1;
    Token* next = nullptr;
    if (!c.nextLine.empty()) {
      next = MakeTextToken({c.nextLine, 112, 100, 200, 102});
      // The successor sits on the directly following line, the situation in which an address may
      // run on: page.htm is joined to it, chapter is not.
      next->lineIndex = 2;
      token->next = next;
    }
    token->DetectHyperLink();
    // Asserted rather than expected, because the loop below indexes links by the expected count.
    ASSERT_EQ(token->linkCount, std::int32_t(c.addresses.size()));
    for (std::size_t i = 0; i < c.addresses.size(); ++i) EXPECT_EQ(token->links[i].address, c.addresses[i]);
    // Only the row with two addresses gets here. Positions count from 1 and include both ends: the
    // first address fills 1 to 9, the comma is 10, and the second fills 11 to 19.
    if (c.addresses.size() == 2) {
      EXPECT_EQ(token->links[0].firstChar, 1);
      EXPECT_EQ(token->links[0].lastChar, 9);
      EXPECT_EQ(token->links[1].firstChar, 11);
      EXPECT_EQ(token->links[1].lastChar, 19);
    }
    // Null when the row has no next line, and deleting null does nothing.
    delete next;
    delete token;
  }
}

}  // namespace
}  // namespace Velmora::Tolk::Testing
