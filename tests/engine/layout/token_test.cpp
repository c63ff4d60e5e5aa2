/*
 * Checks the editing operations of a single token: cutting it in two, joining two into one,
 * copying, and adding or removing characters. A token keeps its text beside parallel lists of
 * character positions and fonts, so the tests look for lists that stay equally long after an edit.
 * They also follow what hangs on the characters, such as script runs, links, right edges and the
 * date value, and the list links to the neighbours. Many cases start from one helper that places
 * characters 10 apart from x 10, which makes the expected positions easy to work out by hand.
 */
#include "engine/layout/token.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/layout/tokenizer.h"
#include "tests/engine/base/codeof.h"
#include "tests/engine/document/documentkit.h"
#include "tests/engine/layout/layoutkit.h"

namespace Velmora::Tolk::Testing {
namespace {

// A text token whose characters stand at 10, 20, 30 ... with `right` after the last.
std::unique_ptr<Token> TokenOpsWord(const std::u16string& text, float right) {
  // The box starts at the first character's x of 10 and lies between y 10 and 20.
  auto token = std::make_unique<Token>(Token::kText, 10, 20, right, 10, false);
  for (std::size_t i = 0; i < text.size(); ++i)
    token->PushBackChar(text[i], 7, 10.0f + 10.0f * float(i), false);
  // A new token counts as blank, and both Split and RemoveLeadingChar refuse blank tokens, so the
  // mark has to be cleared here.
  token->isBlank = false;
  // The three right edges start out equal, so a test can tell whether an edit moved them together.
  token->textRight = token->gapRight = right;
  return token;
}

// In "abcd" the characters start at 10, 20, 30 and 40. A cut at 26 lies nearer to 30 and gives
// "ab" and "cd"; a cut at 25 is as far from 20 as from 30, takes 20 and gives "a" and "bcd".
TEST(TokenTest, SplitAtAPosition) {
  struct Case {
    const char* what;
    std::u16string text;
    float right, x;
    // Forcing gets past the margins but not past the basics: 15.5 is refused unforced and cut when
    // forced, while a cut at 15 falls to the first character and would leave nothing before it.
    bool force, splits;
    std::u16string first, second;
    // The right edge expected for the first part is the cut itself, or 0.1 before the copy's first
    // character if that is smaller. A cut at 26 before a copy at 30 gives 26; a cut at 25 before a
    // copy at 20 gives 19.9.
    float firstRight;
    bool secondBlank;
  } const cases[] = {
      {"nearer the third boundary", u"abcd", 50, 26, false, true, u"ab", u"cd", 26, false},
      {"a tie goes to the earlier boundary; the right edge stops short of the copy", u"abcd", 50, 25, false,
       true, u"a", u"bcd", 19.9f, false},
      {"within the 0.4 margin of the second character", u"abcd", 50, 15.5f, false, false, u"", u"", 0, false},
      {"the same place forced", u"abcd", 50, 15.5f, true, true, u"a", u"bcd", 15.5f, false},
      {"forced too near the first character", u"abcd", 50, 15, true, false, u"", u"", 0, false},
      {"right of the last character", u"abcd", 50, 45, false, false, u"", u"", 0, false},
      {"the same place forced: the right edge stops short of the copy", u"abcd", 50, 45, true, true, u"abc",
       u"d", 39.9f, false},
      {"the spaces after the cut go", u"ab cd", 60, 26, false, true, u"ab", u"cd", 26, false},
      {"nothing but spaces left: a blank copy", u"ab  ", 50, 26, false, true, u"ab", u"", 26, true},
      {"on the right edge", u"abcd", 50, 50, true, false, u"", u"", 0, false},
      {"one character", u"a", 50, 30, true, false, u"", u"", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<Token> token = TokenOpsWord(c.text, c.right);
    // A date value is planted so that the test can see it dropped from both halves: a cut text is
    // no longer the date that was read.
    token->dateSerial = 40000;
    Token follower;
    token->next = &follower;
    follower.previous = follower.previousKept = token.get();
    ASSERT_EQ(Token::Split(token.get(), c.x, c.force), c.splits);
    // A refused cut must leave the token as it was, with its text and its link to the follower
    // untouched.
    if (!c.splits) {
      EXPECT_EQ(token->text, c.text);
      EXPECT_EQ(token->next, &follower);
      continue;
    }
    // Split allocates the second half and hangs it in the list; here the test takes it over and
    // frees it.
    std::unique_ptr<Token> copy(token->next);
    EXPECT_EQ(token->text, c.first);
    EXPECT_EQ(copy->text, c.second);
    EXPECT_EQ(copy->isBlank, c.secondBlank);
    // A blank copy has no characters, so it has no first position to read. It stands at the old
    // right edge instead.
    EXPECT_FLOAT_EQ(copy->left, c.secondBlank ? c.right : copy->charX.front());
    EXPECT_FLOAT_EQ(token->right, c.firstRight);
    EXPECT_FLOAT_EQ(token->textRight, c.firstRight);
    EXPECT_FLOAT_EQ(token->gapRight, c.firstRight);
    EXPECT_EQ(copy->text.size(), copy->charX.size());
    EXPECT_EQ(token->dateSerial, -1);
    EXPECT_EQ(copy->dateSerial, -1);
    // The copy goes in between the token and its follower, linked every way.
    EXPECT_EQ(copy->previous, token.get());
    EXPECT_EQ(copy->previousKept, token.get());
    EXPECT_EQ(copy->next, &follower);
    EXPECT_EQ(follower.previous, copy.get());
    EXPECT_EQ(follower.previousKept, copy.get());
  }
  // A null token is accepted and simply not split.
  EXPECT_FALSE(Token::Split(nullptr, 20, true));
  std::unique_ptr<Token> blank = TokenOpsWord(u"abcd", 50);
  blank->isBlank = true;
  EXPECT_FALSE(Token::Split(blank.get(), 26, true));
  std::unique_ptr<Token> stray = TokenOpsWord(u"abcd", 50);
  // The third character now lies at 70, beyond the right edge at 50. Such a token is refused even
  // when forced.
  stray->charX[2] = 70;
  EXPECT_FALSE(Token::Split(stray.get(), 26, true)) << "a character outside the box";
}

// The tokens are joined in reading order whatever the argument order, and the result goes into the
// first. Characters are 10 wide, so the limit for a space is a gap of 5: from 30 to 34.9 is too
// little, from 30 to 35 is enough.
TEST(TokenTest, MergeTokens) {
  FixtureDocument document({{612, 792}});
  struct Case {
    const char* what;
    TokenSpec first, second;
    bool handleRotation = false;
    std::int32_t firstRotation = 0, secondRotation = 0;
    std::u16string text;
    float left, right;
  } const cases[] = {
      {"left to right with a space",
       {u"ab", 20, 10, 30, 10, 10, 10},
       {u"cd", 20, 40, 60, 10, 10, 10},
       false,
       0,
       0,
       u"ab cd",
       10,
       60},
      {"a gap under half a character width",
       {u"ab", 20, 10, 30, 10, 10, 10},
       {u"cd", 20, 34.9f, 60, 10, 10, 10},
       false,
       0,
       0,
       u"abcd",
       10,
       60},
      {"a gap of exactly half a character width",
       {u"ab", 20, 10, 30, 10, 10, 10},
       {u"cd", 20, 35, 60, 10, 10, 10},
       false,
       0,
       0,
       u"ab cd",
       10,
       60},
      {"the second token stands left",
       {u"cd", 20, 40, 60, 10, 10, 10},
       {u"ab", 20, 10, 30, 10, 10, 10},
       false,
       0,
       0,
       u"ab cd",
       10,
       60},
      {"one above the other: top to bottom",
       {u"cd", 40, 15, 35, 30, 10, 10},
       {u"ab", 20, 10, 30, 10, 10, 10},
       false,
       0,
       0,
       u"abcd",
       10,
       35},
      {"a rotated blank token is left alone",
       {u"ab", 20, 10, 30, 10, 10, 10},
       {u"cd", 20, 40, 60, 10, 10, 10},
       false,
       90,
       90,
       u"ab",
       10,
       30},
      {"a rotated pair joins with handleRotation, the first keeping its right",
       {u"ab", 20, 10, 30, 10, 10, 10},
       {u"cd", 20, 40, 60, 10, 10, 10},
       true,
       90,
       90,
       u"ab cd",
       10,
       30},
      {"an empty second token",
       {u"ab", 20, 10, 30, 10, 10, 10},
       {u"", 20, 40, 60, 10, 10, 10},
       false,
       0,
       0,
       u"ab",
       10,
       30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Tokenizer analyser(&document, 1);
    analyser.handleRotation = c.handleRotation;
    std::unique_ptr<Token> first(MakeTextToken(c.first));
    // The test owns both tokens to the end of the case, so the merge must not free the second one.
    std::unique_ptr<Token> second(MakeTextToken(c.second));
    first->rotation = c.firstRotation;
    second->rotation = c.secondRotation;
    // The rotated cases need a blank second token. Without handleRotation such a pair stays as it
    // is, though the call still returns true.
    if (c.secondRotation != 0) second->isBlank = true;
    // A font other than the 5 that the first token has, so the joined token mixes two and is
    // expected to end with index 0.
    second->fontIndex = 9;
    second->lastHeight = 12;
    // A number and a date are planted in the first token. A join has to clear both, and a merge
    // that changes nothing has to keep them.
    first->isNumber = true;
    first->dateSerial = 40000;
    // An unchanged text in the table stands for a merge that does nothing.
    const bool joins = c.text != c.first.text;
    EXPECT_TRUE(analyser.MergeTokens(first.get(), second.get()));
    EXPECT_EQ(first->text, c.text);
    // The inserted space needs a position and a font of its own, or the lists would fall out of
    // step with the text.
    EXPECT_EQ(first->charX.size(), first->text.size());
    EXPECT_EQ(first->charFonts.size(), first->text.size());
    EXPECT_FLOAT_EQ(first->left, c.left);
    EXPECT_FLOAT_EQ(first->right, c.right);
    EXPECT_EQ(first->fontIndex, joins ? 0 : 5);
    EXPECT_EQ(first->isNumber, !joins);
    EXPECT_EQ(first->dateSerial, joins ? -1 : 40000);
    if (joins && c.text.find(u' ') != std::u16string::npos) {
      const std::size_t space = c.text.find(u' ');
      // The space takes the earlier token's last font and its right edge.
      EXPECT_EQ(first->charFonts[space], 5);
      EXPECT_FLOAT_EQ(first->charX[space], c.first.left < c.second.left ? c.first.right : c.second.right);
    }
  }
  Tokenizer analyser(&document, 1);
  std::unique_ptr<Token> one(MakeTextToken({u"ab", 20, 10, 30, 10}));
  // Merging a token with itself is refused with false, unlike the merges above that return true
  // without changing anything.
  EXPECT_FALSE(analyser.MergeTokens(one.get(), one.get()));
  // Objects and controls have no text to give. The call returns true and the first token keeps its
  // own.
  for (const std::int32_t kind : {Token::kObject, Token::kControl}) {
    std::unique_ptr<Token> object(MakeTextToken({u"P", 20, 40, 60, 10}));
    object->kind = kind;
    EXPECT_TRUE(analyser.MergeTokens(one.get(), object.get()));
    EXPECT_EQ(one->text, u"ab") << kind;
  }
}

// The two ways of copying differ. The copy constructor takes over everything, list links included,
// while assignment takes the content and leaves the target at its own place in the list.
TEST(TokenTest, CopyAndAssignment) {
  std::unique_ptr<Token> source = TokenOpsWord(u"www.a.b c", 100);
  Token neighbour;
  // The links all point at one neighbour, so a link carried over by mistake shows up as non-null
  // in the target.
  source->next = source->previous = source->previousKept = source->overlaidToken = &neighbour;
  source->isOverlay = true;
  source->linkCount = 1;
  source->links[0] = {1, 7, u"http://www.a.b/"};
  source->scriptRuns = {{8, 8, 1}};
  source->lineIndex = 4;

  const Token copy(*source);
  EXPECT_EQ(copy.text, source->text);
  EXPECT_EQ(copy.next, &neighbour);
  EXPECT_EQ(copy.overlaidToken, &neighbour);
  EXPECT_TRUE(copy.isOverlay);
  EXPECT_EQ(copy.links[0].address, u"http://www.a.b/");
  EXPECT_EQ(copy.scriptRuns.size(), 1u);

  // The target starts with another kind, a character and two script runs, so that old content left
  // behind would be noticed; the single run expected below shows that the runs are replaced and
  // not appended.
  Token target(Token::kObject, 1, 2, 3, 4, true);
  target.PushBackChar(u'x', 1, 1, false);
  target.scriptRuns = {{0, 0, 0}, {0, 0, 1}};
  target = *source;
  EXPECT_EQ(target.text, source->text);
  EXPECT_EQ(target.charX, source->charX);
  EXPECT_EQ(target.kind, Token::kText);
  EXPECT_EQ(target.lineIndex, 4);
  EXPECT_EQ(target.linkCount, 1);
  EXPECT_EQ(target.links[0].lastChar, 7);
  ASSERT_EQ(target.scriptRuns.size(), 1u);
  EXPECT_EQ(target.scriptRuns[0].first, 8);
  // The list links and the overlay mark stay the target's own.
  EXPECT_EQ(target.next, nullptr);
  EXPECT_EQ(target.previous, nullptr);
  EXPECT_EQ(target.previousKept, nullptr);
  EXPECT_EQ(target.overlaidToken, nullptr);
  EXPECT_FALSE(target.isOverlay);
}

// Each operation checks its lists before it edits. Lists of different lengths give
// ERR_INCONSISTENCY, and an edit of a character that does not exist gives
// ERR_OBJ_NOT_SUPPORTED_OPERATION.
TEST(TokenTest, CharacterOperationsAndTheirErrors) {
  struct Case {
    const char* what;
    // The lambda first damages the token and then calls the operation under test, in that order,
    // through the comma operator.
    std::function<void(Token&)> op;
    std::int32_t code;
    const char* function;
  } const cases[] = {
      {"push onto uneven lists", [](Token& t) { t.charX.pop_back(), t.PushBackChar(u'x', 1, 1, true); },
       ERR_INCONSISTENCY, "Velmora::Tolk::Token::PushBackChar"},
      {"insert into uneven lists", [](Token& t) { t.charFonts.pop_back(), t.InsertChar(0, u'x', 1, 1); },
       ERR_INCONSISTENCY, "Velmora::Tolk::Token::InsertChar"},
      {"first of nothing", [](Token& t) { t.text.clear(), t.RemoveFirstChar(); },
       ERR_OBJ_NOT_SUPPORTED_OPERATION, "Velmora::Tolk::Token::RemoveFirstChar"},
      {"first of uneven lists", [](Token& t) { t.charX.pop_back(), t.RemoveFirstChar(); }, ERR_INCONSISTENCY,
       "Velmora::Tolk::Token::RemoveFirstChar"},
      {"last of nothing", [](Token& t) { t.text.clear(), t.RemoveLastChar(); },
       ERR_OBJ_NOT_SUPPORTED_OPERATION, "Velmora::Tolk::Token::RemoveLastChar"},
      {"last of uneven lists", [](Token& t) { t.charFonts.push_back(1), t.RemoveLastChar(); },
       ERR_INCONSISTENCY, "Velmora::Tolk::Token::RemoveLastChar"},
      {"an index beyond the text", [](Token& t) { t.RemoveChar(3); }, ERR_OBJ_NOT_SUPPORTED_OPERATION,
       "Velmora::Tolk::Token::RemoveChar"},
      {"an index in uneven lists", [](Token& t) { t.charX.pop_back(), t.RemoveChar(0); }, ERR_INCONSISTENCY,
       "Velmora::Tolk::Token::RemoveChar"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<Token> token = TokenOpsWord(u"abc", 40);
    try {
      c.op(*token);
      // Reached when nothing was thrown; without it a missing error would pass unnoticed.
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_EQ(e.GetCode(), c.code);
      EXPECT_STREQ(e.GetFunction(), c.function);
    }
  }
  std::unique_ptr<Token> token = TokenOpsWord(u"abc", 40);
  token->RemoveLastChar();
  EXPECT_EQ(token->text, u"ab");
  // The removed character stood at 30, and the three right edges fall back to that place together.
  EXPECT_FLOAT_EQ(token->right, 30);
  EXPECT_FLOAT_EQ(token->textRight, 30);
  EXPECT_FLOAT_EQ(token->gapRight, 30);
}

// Runs are pairs of first and last index, counted from 0 with the last one included. Inserting at
// or before the start moves a run, inserting inside stretches it, and a run that loses its only
// character disappears: {1, 1} goes and {3, 4} becomes {2, 3}.
TEST(TokenTest, ScriptRunsFollowTheCharacters) {
  struct Case {
    const char* what;
    std::vector<ScriptRun> before;
    std::function<void(Token&)> op;
    std::vector<std::pair<std::int32_t, std::int32_t>> after;
  } const cases[] = {
      {"insert before a run", {{2, 3, 1}}, [](Token& t) { t.InsertChar(1, u'x', 1, 15); }, {{3, 4}}},
      {"insert at a run's start", {{2, 3, 1}}, [](Token& t) { t.InsertChar(2, u'x', 1, 25); }, {{3, 4}}},
      {"insert inside a run", {{1, 3, 1}}, [](Token& t) { t.InsertChar(2, u'x', 1, 25); }, {{1, 4}}},
      {"insert after a run", {{1, 2, 0}}, [](Token& t) { t.InsertChar(3, u'x', 1, 35); }, {{1, 2}}},
      {"push with the runs kept", {{1, 4, 1}}, [](Token& t) { t.PushBackChar(u'x', 1, 60, true); }, {{1, 4}}},
      {"remove before a run", {{2, 3, 1}}, [](Token& t) { t.RemoveFirstChar(); }, {{1, 2}}},
      {"remove inside a run", {{1, 3, 1}}, [](Token& t) { t.RemoveChar(2); }, {{1, 2}}},
      {"remove a run's only character", {{1, 1, 1}, {3, 4, 0}}, [](Token& t) { t.RemoveChar(1); }, {{2, 3}}},
      {"remove the last character", {{3, 4, 1}}, [](Token& t) { t.RemoveLastChar(); }, {{3, 3}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<Token> token = TokenOpsWord(u"abcde", 60);
    token->scriptRuns = c.before;
    c.op(*token);
    std::vector<std::pair<std::int32_t, std::int32_t>> runs;
    for (const ScriptRun& run : token->scriptRuns) {
      runs.emplace_back(run.first, run.last);
      // The last index is inclusive, so it must stay below the length of the text after the edit.
      EXPECT_LT(run.last, static_cast<std::int32_t>(token->text.size()));
    }
    EXPECT_EQ(runs, c.after);
  }
}

// Links count characters from 1, unlike script runs. Taking away the leading bracket turns {3, 5}
// into {2, 4}, shortens {1, 4} to {1, 3} and drops {1, 1}, whose one character is gone.
TEST(TokenTest, RemoveLeadingCharMovesTheLinks) {
  struct Case {
    const char* what;
    std::vector<TokenLink> links;
    std::vector<std::pair<std::int32_t, std::int32_t>> after;
  } const cases[] = {
      {"a link of the first character goes, the next moves up", {{1, 1, u"a"}, {3, 5, u"b"}}, {{2, 4}}},
      {"a one-character link moves down", {{2, 2, u"a"}}, {{1, 1}}},
      {"a link starting with the removed character keeps the rest", {{1, 4, u"a"}}, {{1, 3}}},
      {"two links move down", {{2, 3, u"a"}, {4, 6, u"b"}}, {{1, 2}, {3, 5}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<Token> token = TokenOpsWord(u"(abcdef", 80);
    // The count says how many entries of links are in use, so it has to be set together with them.
    token->linkCount = static_cast<std::int32_t>(c.links.size());
    for (std::size_t i = 0; i < c.links.size(); ++i) token->links[i] = c.links[i];
    ASSERT_TRUE(token->RemoveLeadingChar());
    EXPECT_EQ(token->text, u"abcdef");
    // The left edge moves to the new first character, which stands at 20.
    EXPECT_FLOAT_EQ(token->left, 20);
    std::vector<std::pair<std::int32_t, std::int32_t>> links;
    for (std::int32_t i = 0; i < token->linkCount; ++i)
      links.emplace_back(token->links[i].firstChar, token->links[i].lastChar);
    EXPECT_EQ(links, c.after);
  }
  std::unique_ptr<Token> raised = TokenOpsWord(u"2nd", 40);
  // The leading "2" is part of a script run. Such a character is not removed and the text stays
  // whole.
  raised->scriptRuns = {{0, 0, 1}};
  EXPECT_FALSE(raised->RemoveLeadingChar());
  EXPECT_EQ(raised->text, u"2nd");
  std::unique_ptr<Token> blank = TokenOpsWord(u"(x", 40);
  blank->isBlank = true;
  EXPECT_FALSE(blank->RemoveLeadingChar());
  Token empty;
  // The blank mark is cleared, so the refusal has to come from the empty text itself.
  empty.isBlank = false;
  EXPECT_FALSE(empty.RemoveLeadingChar());
}

// The distance runs from x to the nearest space in the given direction, or to the token's edge if
// there is none. From 45 it is 5 back to the space's end at 40 and 15 on to the right edge at 60.
// Inside a space it is 0, and outside the token -1.
TEST(TokenTest, DistancesToTheSpaces) {
  // "ab cd": characters at 10 to 50, the space from 30 to 40, the right edge at 60.
  std::unique_ptr<Token> token = TokenOpsWord(u"ab cd", 60);
  struct Case {
    double x;
    std::int32_t direction;
    double distance;
  } const cases[] = {{45, -1, 5}, {45, 1, 15}, {15, -1, 5}, {15, 1, 15},
                     {35, -1, 0}, {35, 1, 0},  {5, 1, -1},  {61, -1, -1}};
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(token->GetDistanceToCharEdge(c.x, c.direction), c.distance) << c.x << " " << c.direction;
  }
  FixtureDocument document({{612, 792}});
  // The next token starts at 70, so on the same line the gap is 70 - 60 = 10.
  Token next(Token::kText, 70, 20, 90, 10, false);
  token->next = &next;
  token->lineIndex = next.lineIndex = 2;
  EXPECT_DOUBLE_EQ(token->GetGapToNextToken(*document.GetPage(1)), 10);
  // On another line the neighbour no longer counts and the gap runs to the page edge: 612 - 60 =
  // 552.
  next.lineIndex = 3;
  EXPECT_DOUBLE_EQ(token->GetGapToNextToken(*document.GetPage(1)), 552);
}

// Pins the starting values that the other operations build on.
TEST(TokenTest, Construction) {
  const Token token(Token::kObject, 1, 20, 30, 8, true);
  EXPECT_EQ(token.kind, Token::kObject);
  // Blank until someone clears the mark, even when the box has a real size.
  EXPECT_TRUE(token.isBlank);
  EXPECT_TRUE(token.fromPlainText);
  EXPECT_FLOAT_EQ(token.left, 1);
  EXPECT_FLOAT_EQ(token.right, 30);
  // The value for no date, which Split and MergeTokens also go back to after changing the text.
  EXPECT_EQ(token.dateSerial, -1);
  EXPECT_EQ(token.sourceIndex, -1);
  EXPECT_EQ(token.paragraphColumn, 1);
  EXPECT_DOUBLE_EQ(token.cropWidth, 1);
  EXPECT_FLOAT_EQ(token.leaderEnd, -1);
  EXPECT_EQ(token.colour, 0xff000000u);
  // Room is reserved up front, so that adding characters one at a time does not reallocate the
  // text again and again.
  EXPECT_GE(token.text.capacity(), 50u);
}

}  // namespace
}  // namespace Velmora::Tolk::Testing
