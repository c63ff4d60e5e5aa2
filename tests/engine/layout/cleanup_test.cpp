// The clean-up passes after the last glyph of a page: repeated tokens blanked, the tokens of a
// line put left to right and touching ones joined.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/layout/tokenizer.h"
#include "tests/engine/document/documentkit.h"
#include "tests/engine/layout/layoutkit.h"

namespace Velmora::Tolk::Testing {
namespace {

// Every case runs on a fresh Tokenizer over the one shared document: the tokens are appended, the
// pass runs once, and the whole list is compared as text. A blanked token is not taken out. It
// stays in its place and is listed in brackets, so the number of items never changes.
TEST(CleanupTest, EliminateOverlappedTokens) {
  FixtureDocument document({{612, 792}});
  struct Case {
    const char* what;
    // The values of a spec are text, baseline, left, right and top, so {u"word", 20, 10, 40, 10}
    // is a box 30 wide and 10 high standing on 20.
    std::vector<TokenSpec> tokens;
    std::u16string after;
  } const cases[] = {
      {"a repeat 0.1 to the right is blanked",
       {{u"word", 20, 10, 40, 10}, {u"word", 20, 10.1f, 40.1f, 10}},
       u"word|[word]"},
      {"a repeat 3 lower at height 10 is not",
       {{u"word", 20, 10, 40, 10}, {u"word", 23, 10, 40, 13}},
       u"word|word"},
      {"just inside 0.3 of the height",
       {{u"word", 20, 10, 40, 10}, {u"word", 22.9f, 10, 40, 12.9f}},
       u"word|[word]"},
      {"another text at the same place stays",
       {{u"word", 20, 10, 40, 10}, {u"wore", 20, 10, 40, 10}},
       u"word|wore"},
      {"every later repeat is blanked, a token between them too",
       {{u"a", 20, 10, 20, 10}, {u"b", 20, 50, 60, 10}, {u"a", 20, 10, 20, 10}, {u"a", 20, 10.5f, 20, 10}},
       u"a|b|[a]|[a]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Tokenizer analyser(&document, 1);
    std::vector<Token*> tokens;
    for (const TokenSpec& spec : c.tokens) tokens.push_back(MakeTextToken(spec));
    AppendTokens(analyser, tokens);
    analyser.EliminateOverlappedTokens();
    EXPECT_EQ(ListText(analyser), c.after);
  }

  // Rotations three degrees apart are different tokens; object tokens are never compared.
  Tokenizer analyser(&document, 1);
  std::vector<Token*> tokens = {MakeTextToken({u"x", 20, 10, 20, 10}), MakeTextToken({u"x", 20, 10, 20, 10}),
                                MakeTextToken({u"P", 20, 10, 20, 10}), MakeTextToken({u"P", 20, 10, 20, 10})};
  // Text and box are the same for both "x" tokens, so the rotation alone keeps the second from
  // being blanked.
  tokens[1]->rotation = 3;
  // Without the object kind the second "P" would be a plain repeat of the first and would be
  // listed in brackets.
  tokens[2]->kind = tokens[3]->kind = Token::kObject;
  AppendTokens(analyser, tokens);
  analyser.EliminateOverlappedTokens();
  EXPECT_EQ(ListText(analyser), u"x|x|P|P");
}

// Each case checks three things after one run of the pass: the texts in list order, the links, and
// the left edge of every token that remains. The x in front of most join cases is needed because
// the first token of the list is never joined.
TEST(CleanupTest, MergeAdjacentTokens) {
  FixtureDocument document({{612, 792}});
  struct Case {
    const char* what;
    std::vector<TokenSpec> tokens;
    std::u16string after;
    // One left per remaining token, in list order. A joined token has a single entry, the left of
    // its first part: "x|abcd" goes with {0, 10}.
    std::vector<float> lefts;
  } const cases[] = {
      {"B (left 20) and A (left 10) on one line swap",
       {{u"B", 20, 20, 25, 10}, {u"A", 20, 10, 15, 10}},
       u"A|B",
       {10, 20}},
      {"a token moves back past several",
       {{u"first", 5, 10, 40, 0},
        {u"d", 20, 40, 45, 10},
        {u"c", 20, 30, 35, 10},
        {u"b", 20, 20, 25, 10},
        {u"a", 20, 10, 15, 10}},
       u"first|a|b|c|d",
       {10, 10, 20, 30, 40}},
      {"tokens of different lines keep their order",
       {{u"B", 20, 20, 25, 10}, {u"A", 30, 10, 15, 20}},
       u"B|A",
       {20, 10}},
      {"heights apart by 1 keep their order",
       {{u"B", 20, 20, 25, 10, 10}, {u"A", 20, 10, 15, 10, 11}},
       u"B|A",
       {20, 10}},
      {"a gap of 0.3 is joined",
       {{u"x", 20, 0, 5, 10}, {u"ab", 20, 10, 50, 10}, {u"cd", 20, 50.3f, 60, 10}},
       u"x|abcd",
       {0, 10}},
      {"a gap of 0.5 is not",
       {{u"x", 20, 0, 5, 10}, {u"ab", 20, 10, 50, 10}, {u"cd", 20, 50.5f, 60, 10}},
       u"x|ab|cd",
       {0, 10, 50.5f}},
      {"an overlap of 0.5 is moved to 50.01 and joined",
       {{u"x", 20, 0, 5, 10}, {u"ab", 20, 10, 50, 10}, {u"cd", 20, 49.5f, 60, 10}},
       u"x|abcd",
       {0, 10}},
      {"the first token is never joined",
       {{u"ab", 20, 10, 50, 10}, {u"cd", 20, 50.3f, 60, 10}},
       u"ab|cd",
       {10, 50.3f}},
      {"rotated tokens are not joined",
       {{u"x", 20, 0, 5, 10}, {u"ab", 20, 10, 50, 10}, {u"cd", 20, 50.3f, 60, 10}},
       u"x|ab|cd",
       {0, 10, 50.3f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Tokenizer analyser(&document, 1);
    std::vector<Token*> tokens;
    for (const TokenSpec& spec : c.tokens) tokens.push_back(MakeTextToken(spec));
    // TokenSpec values here carry no rotation, so this case is picked out by the first word of its
    // description. If that text is changed, the tokens stay unrotated, the gap of 0.3 is joined
    // and the case fails.
    if (std::string(c.what).starts_with("rotated")) tokens[2]->rotation = 90;
    AppendTokens(analyser, tokens);
    analyser.MergeAdjacentTokens();
    EXPECT_EQ(ListText(analyser), c.after);
    EXPECT_TRUE(LinksAgree(analyser));
    std::vector<float> lefts;
    // This walk follows next only, so a wrong previous pointer would not show in the lefts; the
    // links have their own check above.
    for (const Token* t = analyser.firstToken; t; t = t->next) lefts.push_back(t->left);
    // The floats are compared exactly. That works because a token that is not joined keeps the
    // very left it was given, such as 50.3f.
    EXPECT_EQ(lefts, c.lefts);
  }

  // A picture standing right after a word is not joined into it, nor the word into a picture.
  for (const std::size_t object : {1u, 2u}) {
    Tokenizer pictures(&document, 1);
    std::vector<Token*> tokens = {MakeTextToken({u"x", 20, 0, 5, 10}), MakeTextToken({u"ab", 20, 10, 50, 10}),
                                  MakeTextToken({u"P", 20, 50.2f, 60, 10})};
    // The gap is 0.2, less than the 0.3 that is joined between words, so only the kind can prevent
    // the join. Object 1 makes "ab" the picture and object 2 makes it "P".
    tokens[object]->kind = Token::kObject;
    AppendTokens(pictures, tokens);
    pictures.MergeAdjacentTokens();
    EXPECT_EQ(ListText(pictures), u"x|ab|P") << object;
  }

  // The overlapping token is moved to 50.01 before the join: its characters go along.
  Tokenizer analyser(&document, 1);
  AppendTokens(analyser, {MakeTextToken({u"x", 20, 0, 5, 10}), MakeTextToken({u"ab", 20, 10, 50, 10}),
                          MakeTextToken({u"cd", 20, 49.5f, 60, 10})});
  analyser.MergeAdjacentTokens();
  const Token* joined = analyser.firstToken->next;
  // This must stop the test on failure, because charX[2] below exists only once the two texts are
  // one.
  ASSERT_EQ(joined->text, u"abcd");
  // Index 2 is the "c", the first character of the moved token. It shifts by 0.51, from 49.5 to
  // 50.01, and the right edge shifts alike from 60 to 60.51.
  EXPECT_FLOAT_EQ(joined->charX[2], 50.01f);
  EXPECT_FLOAT_EQ(joined->right, 60.51f);
  // "cd" is no longer in the list after the join, so currentToken has to be the token that took it
  // in.
  EXPECT_EQ(analyser.currentToken, joined);

  // A move that would run the token into the one after it is refused; the join still happens.
  Tokenizer refused(&document, 1);
  // Moved by 0.51, "cd" would end at 60.51, past the left of "ef" at 60.2. "ef" has its baseline
  // at 23, so it is on another line but still shares height with "cd".
  AppendTokens(refused,
               {MakeTextToken({u"x", 20, 0, 5, 10}), MakeTextToken({u"ab", 20, 10, 50, 10}),
                MakeTextToken({u"cd", 20, 49.5f, 60, 10}), MakeTextToken({u"ef", 23, 60.2f, 70, 13})});
  refused.MergeAdjacentTokens();
  const Token* kept = refused.firstToken->next;
  ASSERT_EQ(kept->text, u"abcd");
  // Both numbers are the unmoved ones: the "c" still starts at 49.5 and the joined token ends at
  // 60.
  EXPECT_FLOAT_EQ(kept->charX[2], 49.5f);
  EXPECT_FLOAT_EQ(kept->right, 60);
}

}  // namespace
}  // namespace Velmora::Tolk::Testing
