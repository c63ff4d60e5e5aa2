// Token creation glyph by glyph: which glyphs are dropped, continue the current token (with or
// without spaces before them) or start a new one, and what finishing a token does to it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/encoding.h"
#include "engine/base/geometry.h"
#include "engine/document/document.h"
#include "engine/document/page.h"
#include "engine/input/font.h"
#include "engine/layout/tokenizer.h"
#include "tests/engine/document/documentkit.h"
#include "tests/engine/layout/layoutkit.h"

namespace Velmora::Tolk::Testing {
namespace {

// One glyph as Feed hands it to CreateTokens. Tests fill it by position (code, x, width, height,
// y, grid, ocr, order), so a field added in the middle silently shifts the values of those lists.
// y is the baseline and grows downwards: with the defaults a glyph covers y from 90 to 100.
struct CreationGlyph {
  char16_t code;
  float x;
  float width = 5;
  float height = 10;
  float y = 100;
  std::int32_t grid = 0;
  std::uint8_t ocr = 0;
  std::int32_t order = 0;
};

// Glyphs of `text` side by side from x, each `width` wide.
std::vector<CreationGlyph> CreationRun(std::u16string_view text, float x, float width = 5, float height = 10,
                                       float y = 100) {
  // grid, ocr and order keep their defaults here; a test that needs others changes the returned
  // glyphs. The run ends at x plus the summed widths, so "ab" from 100 ends at 110, the figure the
  // tests measure their gaps from.
  std::vector<CreationGlyph> glyphs;
  for (const char16_t c : text) {
    glyphs.push_back({c, x, width, height, y});
    x += width;
  }
  return glyphs;
}

// Positions are absolute and are not shifted on joining, so the caller chooses the gap: "ab" from
// 100 followed by a glyph at 115 leaves 5 free, one default width.
std::vector<CreationGlyph> CreationJoin(std::initializer_list<std::vector<CreationGlyph>> parts) {
  std::vector<CreationGlyph> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// One page's analyser over a document of the given kind and options, fed like page input feeds
// it, and finished as the page pass finishes the last token.
class CreationPage {
 public:
  // The analyser is given the document's address, so document has to stay declared before
  // analyser: members are built in order of declaration. Page number 1 is the one that tests reach
  // through GetPage(1) to add lines, links and masks.
  explicit CreationPage(const Options& options = Options(), std::int32_t kind = Document::kPdfDocument)
      : document({{612, 792}}, options, kind), analyser(&document, 1), font(std::make_shared<Font>()) {
    font->systemFontName = u"Qelvo";
  }

  // The last argument is the code of the glyph that follows, or 0 at the end of the batch. Two
  // calls therefore differ slightly from one call with all the glyphs, since the last glyph of the
  // first batch sees no successor. The analyser keeps its state between calls, so tests can look
  // at it halfway.
  void Feed(const std::vector<CreationGlyph>& glyphs) {
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
      const CreationGlyph& g = glyphs[i];
      analyser.CreateTokens(g.code, g.x, g.y, g.width, g.height, 0xff000000, font, 0, nullptr, 0xff000000, 0,
                            0, 0, g.grid, g.ocr, g.order, nullptr, -1, 0, 0,
                            i + 1 < glyphs.size() ? glyphs[i + 1].code : 0);
    }
  }
  void Finish() {
    // currentToken is null when nothing was fed or every glyph was dropped. Tests that check an
    // earlier token often add a far-off 'x', which starts a new token, so that this call is left
    // with the 'x'.
    if (analyser.currentToken) analyser.currentToken->Classify(analyser.dotLeader, &document);
  }
  std::u16string List() { return ListText(analyser); }
  // Counts from 0 and gives null past the end of the list. Callers that use the result unchecked
  // rely on the token being there.
  Token* Nth(std::size_t n) {
    Token* t = analyser.firstToken;
    while (t && n-- > 0) t = t->next;
    return t;
  }

  FixtureDocument document;
  Tokenizer analyser;
  std::shared_ptr<Font> font;
};

// Gap handling for the decision tests: ForceSpaces is off, so a wide gap shows up as a plain
// continuation or a break, not as an added space. Cases that need something else override it
// through setOptions.
Options CreationOptions() {
  Options options;
  options.SetDefaultConversionFactorDX(100);
  options.SetForceSpaces(false);
  return options;
}

// Each case feeds its glyphs to a fresh page and compares the resulting list, in which '|' stands
// between tokens. Several cases come in pairs that differ in one thing: the gap of 5 after "ab" or
// "12" continues letters but breaks digits, and the same glyphs give "ab c" once ForceSpaces is
// on.
TEST(TokenDecisionTest, BreaksAndSpaces) {
  struct Case {
    const char* what;
    std::vector<CreationGlyph> glyphs;
    std::u16string tokens;
    std::function<void(Options&)> setOptions = nullptr;
    std::function<void(CreationPage&)> prepare = nullptr;
  } const cases[] = {
      {"letters continue two widths on", CreationJoin({CreationRun(u"ab", 100), {{u'c', 115}}}), u"abc"},
      {"with ForceSpaces a space past the limit", CreationJoin({CreationRun(u"ab", 100), {{u'c', 115}}}),
       u"ab c", [](Options& o) { o.SetForceSpaces(true); }},
      {"digits at the same gap break", CreationJoin({CreationRun(u"12", 100), {{u'3', 115}}}), u"12|3"},
      {"a dollar after a number", CreationRun(u"100$", 100), u"100|$"},
      {"a dollar after a number and a space", CreationRun(u"100 $", 100), u"100|$"},
      {"a bracket after a number", CreationRun(u"12(", 100), u"12|("},
      {"a bracket after a word", CreationRun(u"ab(", 100), u"ab("},
      {"five '=' and a space with SeparateEqualSigns", CreationRun(u"===== a", 100), u"=====|a"},
      {"five '=' and a space without it", CreationRun(u"===== a", 100), u"===== a",
       [](Options& o) { o.SetSeparateEqualSigns(false); }},
      {"a grid gap half a width after a letter", {{u'a', 100}, {u'b', 107.5f, 5, 10, 100, 1}}, u"ab"},
      {"a grid gap between digits", {{u'1', 100}, {u'2', 107.5f, 5, 10, 100, 1}}, u"1|2"},
      {"a size jump", {{u'a', 100, 15, 30}, {u'b', 115, 5, 10}}, u"a|b"},
      {"a column line between two glyphs",
       {{u'a', 100}, {u'b', 107.5f}},
       u"a|b",
       nullptr,
       [](CreationPage& p) {
         // The line at 106 lies in the gap between the right edge of 'a' at 105 and the left edge
         // of 'b' at 107.5, and its span from 0 to 200 takes in the text at y 100. Without it the
         // same half-width gap would not be a reason to break letters.
         p.document.GetPage(1)->columnLines.push_back({0, 200, 106});
       }},
      // The d drawn over x is an overlay of "xy" to overprint detection, which is left out here.
      {"out-of-order text", CreationJoin({CreationRun(u"xy", 112), CreationRun(u"abcd", 100)}), u"xy|abc|d",
       [](Options& o) { o.SetEliminateOverlapped(false); }},
      {"the same without the earlier token", CreationRun(u"abcd", 100), u"abcd"},
      {"a dot leader taken into the token before it",
       CreationJoin(
           {CreationRun(u"ab", 100), CreationRun(u"......", 110, 2.5f), {{u' ', 125, 2.5f}, {u'5', 140}}}),
       u"ab|5"},
      {"the dots stay without DotsAfterToken",
       CreationJoin({CreationRun(u"ab", 100), CreationRun(u"......", 110, 2.5f), {{u'5', 140}}}),
       u"ab...|[...]|5", [](Options& o) { o.SetDotsAfterToken(false); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Options options = CreationOptions();
    // Options go in before the page is built because its constructor takes them, while prepare
    // needs the finished page and has to run before the first glyph is fed.
    if (c.setOptions) c.setOptions(options);
    CreationPage page(options);
    if (c.prepare) c.prepare(page);
    page.Feed(c.glyphs);
    page.Finish();
    EXPECT_EQ(page.List(), c.tokens);
    EXPECT_TRUE(LinksAgree(page.analyser));
  }
}

TEST(TokenDecisionTest, RaisedGlyphAndLeaderEnd) {
  {
    CreationPage page(CreationOptions());
    // The '2' is smaller and its baseline is 96, 4 above that of 'a'. It joins the token as a
    // script run without moving the token's own baseline from 100.
    page.Feed({{u'a', 100}, {u'2', 105, 3, 6, 96}});
    Token* token = page.analyser.firstToken;
    ASSERT_TRUE(token);
    EXPECT_EQ(token->text, u"a2");
    ASSERT_EQ(token->scriptRuns.size(), 1u);
    EXPECT_EQ(token->scriptRuns[0].first, 1);
    EXPECT_EQ(token->scriptRuns[0].last, 1);
    EXPECT_EQ(token->scriptRuns[0].raised, 1);
    EXPECT_FLOAT_EQ(token->baseline, 100);
  }
  {
    SCOPED_TRACE("a raised run, then a lowered run of the same size, then the baseline again");
    CreationPage page(CreationOptions());
    // All six glyphs have the same height, so the change of y alone has to open the runs: "cd"
    // sits 5 above the baseline and "ef" 5 below it.
    page.Feed(CreationJoin(
        {CreationRun(u"ab", 100), CreationRun(u"cd", 110, 5, 10, 95), CreationRun(u"ef", 120, 5, 10, 105)}));
    const Token* token = page.analyser.firstToken;
    ASSERT_TRUE(token);
    EXPECT_EQ(token->text, u"abcdef");
    ASSERT_EQ(token->scriptRuns.size(), 2u);
    // first and last are inclusive indexes into the text, counted from 0: "cd" is 2 to 3 with
    // raised 1, "ef" is 4 to 5 with raised 0.
    EXPECT_EQ(std::vector<std::int32_t>({token->scriptRuns[0].first, token->scriptRuns[0].last,
                                         token->scriptRuns[0].raised, token->scriptRuns[1].first,
                                         token->scriptRuns[1].last, token->scriptRuns[1].raised}),
              std::vector<std::int32_t>({2, 3, 1, 4, 5, 0}));
    EXPECT_FLOAT_EQ(token->baseline, 100);
  }
  {
    CreationPage page(CreationOptions());
    // Six dots of 2.5 run from 110 to 125. The token remembers that end in leaderEnd, while
    // textRight stays at 110, where the letters stop, so the leader does not widen the text.
    page.Feed(CreationJoin({CreationRun(u"ab", 100), CreationRun(u"......", 110, 2.5f), {{u'5', 140}}}));
    EXPECT_FLOAT_EQ(page.analyser.firstToken->leaderEnd, 125);
    EXPECT_FLOAT_EQ(page.analyser.firstToken->textRight, 110);
  }
}

TEST(TokenCreationTest, GlyphsAndTokens) {
  {
    SCOPED_TRACE("a glyph 0.5 high is dropped, a picture glyph of any size is not");
    CreationPage page;
    page.Feed({{u'a', 100, 5, 0.5f}});
    EXPECT_EQ(page.analyser.firstToken, nullptr);
    // Called directly because Feed always passes the font and a 0 where a picture glyph has no
    // font and a 1. At 0.2 high it is smaller than the letter dropped above, yet it must give a
    // token.
    page.analyser.CreateTokens(u'P', 50, 60, 0.1f, 0.2f, 0xff000000, nullptr, 1, nullptr, 0xff000000, 0, 0, 0,
                               0, 0, 1, nullptr, -1, 0, 0, 0);
    ASSERT_TRUE(page.analyser.firstToken);
    EXPECT_EQ(page.analyser.firstToken->kind, Token::kObject);
    EXPECT_FALSE(page.analyser.firstToken->isBlank);
  }
  {
    SCOPED_TRACE("ffi ligature split into thirds");
    CreationPage page;
    // The width of 9 is shared out evenly, 3 to each letter, which puts them at 100, 103 and 106
    // and the right edge at 109. Text and charX have to grow together.
    page.Feed({{0xFB03, 100, 9}});
    const Token* token = page.analyser.firstToken;
    ASSERT_TRUE(token);
    EXPECT_EQ(token->text, u"ffi");
    EXPECT_EQ(token->charX, (std::vector<float>{100, 103, 106}));
    EXPECT_FLOAT_EQ(token->gapRight, 109);
  }
  {
    SCOPED_TRACE("a narrow '%' is widened");
    CreationPage page;
    page.Feed({{u'%', 100, 0.5f, 10}});
    // The fed width would put the right edge at 100.5; the token ends at 103 instead.
    EXPECT_FLOAT_EQ(page.analyser.firstToken->textRight, 103);
  }
  {
    SCOPED_TRACE("six dots make a leader when the next other glyph comes");
    CreationPage page;
    // The dots are fed on their own to show that counting and deciding are separate steps: count
    // is already 6, but isLeader stays false until a different glyph closes the run.
    page.Feed(CreationRun(u"......", 100, 2.5f));
    EXPECT_FALSE(page.analyser.dotLeader.isLeader);
    EXPECT_EQ(page.analyser.dotLeader.count, 6);
    page.Feed({{u'x', 115}});
    EXPECT_TRUE(page.analyser.dotLeader.isLeader);
  }
  {
    SCOPED_TRACE("five dots do not");
    CreationPage page;
    page.Feed(CreationJoin({CreationRun(u".....", 100, 2.5f), {{u'x', 112.5f}}}));
    EXPECT_FALSE(page.analyser.dotLeader.isLeader);
  }
  {
    SCOPED_TRACE("a leading space gives an empty token the next glyph reuses");
    CreationPage page;
    // The blank token stays in the list as a placeholder. The pointer comparison below proves that
    // 'a' fills this same object, and left has to move from the space's position to 130.
    page.Feed({{u' ', 100}});
    Token* empty = page.analyser.firstToken;
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->text.empty());
    EXPECT_TRUE(empty->isBlank);
    page.Feed({{u'a', 130}});
    EXPECT_EQ(page.analyser.firstToken, empty);
    EXPECT_EQ(empty->text, u"a");
    EXPECT_FLOAT_EQ(empty->left, 130);
    EXPECT_EQ(empty->next, nullptr);
  }
  {
    SCOPED_TRACE("two numbers set apart by spaces in one token");
    CreationPage page;
    // The two spaces fill 110 to 114 exactly, so "34" follows with no gap and all of it is
    // gathered into one token first. The break comes from the pair rule when the token is
    // finished, not from the distance between glyphs.
    page.Feed(CreationJoin(
        {CreationRun(u"12", 100), CreationRun(u"  ", 110, 2), CreationRun(u"34", 114), {{u'x', 300}}}));
    page.Finish();
    EXPECT_EQ(page.List(), u"12|34|x");
    EXPECT_TRUE(page.Nth(0)->isNumber);
    EXPECT_TRUE(page.Nth(1)->isNumber);
    // After the split lastKeptToken has to name the second half; left on "12" it would skip a
    // token that is in the list.
    EXPECT_EQ(page.analyser.lastKeptToken, page.Nth(1));
  }
  {
    SCOPED_TRACE("one space that groups thousands or sets off a share in brackets keeps the token");
    const struct {
      const char16_t* text;
      const char16_t* list;
    } cases[] = {
        {u"15 455", u"15 455|x"},
        {u"1 234 567", u"1 234 567|x"},
        {u"1269 (19.9%)", u"1269 (19.9%)|x"},
        {u"12 345", u"12 345|x"},
        // Not a regular grouping, or no share: the pair rule splits.
        {u"15 45", u"15|45|x"},
        {u"1269 (19.9)", u"1269|(19.9)|x"},
        {u"15  455", u"15|455|x"},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(U16ToU8(c.text));
      CreationPage page;
      // The longest text has 12 characters and ends at 160, so the 'x' at 400 is well clear of it
      // and cannot take part in the number rules.
      page.Feed(CreationJoin({CreationRun(c.text, 100, 5), {{u'x', 400}}}));
      page.Finish();
      EXPECT_EQ(page.List(), c.list);
    }
  }
  {
    SCOPED_TRACE("a word and a number of two words stay one token");
    CreationPage page;
    page.Feed(CreationJoin(
        {CreationRun(u"ab", 100), CreationRun(u"  ", 110, 2), CreationRun(u"34", 114), {{u'x', 300}}}));
    page.Finish();
    EXPECT_EQ(page.List(), u"ab  34|x");
  }
}

TEST(TokenCreationTest, MissingSpacesAndLinks) {
  Options options;
  options.SetDX1Basic(50);
  {
    SCOPED_TRACE("a gap the advances show is put back as a space");
    CreationPage page(options);
    // "ab" ends at 110 and 'c' starts at 113, so 3 units are unaccounted for. The space put back
    // starts where 'b' ends, which is why charX[2] is 110.
    page.Feed(CreationJoin({CreationRun(u"ab", 100), {{u'c', 113}, {u'x', 300}}}));
    page.Finish();
    EXPECT_EQ(page.List(), u"ab c|x");
    EXPECT_FLOAT_EQ(page.Nth(0)->charX[2], 110);
  }
  {
    SCOPED_TRACE("near the length limit");
    CreationPage page(options);
    // 990 letters side by side, then eight 3 apart.
    std::vector<CreationGlyph> glyphs = CreationRun(std::u16string(990, u'a'), 10);
    // The letters end at 10 + 990 * 5 = 4960, so the first 'b' leaves a gap of 3, and steps of 8
    // with a width of 5 repeat it. Eight gaps give eight spaces: 990 + 8 + 8 = 1006 characters.
    for (int i = 0; i < 8; ++i) glyphs.push_back({u'b', 4963 + 8.0f * i});
    // Another line, at y 200, so this glyph starts a token of its own and the long one is closed.
    glyphs.push_back({u'x', 600, 5, 10, 200});
    page.Feed(glyphs);
    EXPECT_EQ(page.Nth(0)->text.size(), 1006u);
    EXPECT_EQ(std::count(page.Nth(0)->text.begin(), page.Nth(0)->text.end(), u' '), 8);
  }
  {
    SCOPED_TRACE("glyphs inside a web link's area");
    CreationPage page;
    // The area reaches from 95 to 130 across and 85 to 105 down, which holds both letters but not
    // the 'x' at 300.
    page.document.GetPage(1)->linkAreas.push_back({95, 130, 85, 105, "http://a.org/"});
    page.Feed(CreationJoin({CreationRun(u"ab", 100), {{u'x', 300}}}));
    const Token* token = page.Nth(0);
    EXPECT_EQ(token->linkCount, 1);
    EXPECT_EQ(token->linkIndex, 0);
    EXPECT_EQ(token->links[0].address, u"http://a.org/");
    // Link ranges count characters from 1 and include the last, unlike the script runs, which
    // count from 0. A token without links has linkIndex -1.
    EXPECT_EQ(token->links[0].firstChar, 1);
    EXPECT_EQ(token->links[0].lastChar, 2);
    EXPECT_EQ(page.Nth(1)->linkCount, 0);
    EXPECT_EQ(page.Nth(1)->linkIndex, -1);
  }
}

TEST(TokenCreationTest, JoinAcrossASetApartToken) {
  // A small recognised word is set apart; the next token, drawn over its right edge, moves to
  // its end and takes it in.
  Options options;
  options.SetMinFontSizeForOCR(20);
  CreationPage page(options);
  std::vector<CreationGlyph> glyphs = CreationRun(u"abcdef", 100);
  for (CreationGlyph& g : glyphs) g.ocr = 1;
  // The word ends at 130, so a '1' at 128 overlaps it by 2. The digits after it go on from 133,
  // its right edge, and keep ocr at 0.
  glyphs.push_back({u'1', 128, 5, 10, 100, 1, 1});
  for (const CreationGlyph& g : CreationRun(u"23456", 133)) glyphs.push_back(g);
  glyphs.push_back({u'x', 300});
  page.Feed(glyphs);
  page.Finish();
  EXPECT_EQ(page.List(), u"abcdef123456|x");
  EXPECT_FLOAT_EQ(page.Nth(0)->left, 100);
  EXPECT_TRUE(LinksAgree(page.analyser));
}

// The picture covers 90 to 140 across and 80 to 110 down, and both "a" and "b" lie inside it.
// Their order 3 is below its 10, so they vanish with UseZOrder on, even though the picture reaches
// the analyser first. With it off, the order has no effect.
TEST(TokenCreationTest, StackingOrder) {
  for (const bool useZOrder : {true, false}) {
    SCOPED_TRACE(useZOrder);
    Options options;
    options.SetUseZOrder(useZOrder);
    CreationPage page(options);
    // An opaque picture drawn tenth over text drawn third.
    page.analyser.CreateTokens(u'P', 90, 110, 50, 30, 0xff000000, nullptr, 1, nullptr, 0xff000000, 0, 0, 0, 0,
                               0, 10, nullptr, -1, 0, 0, 0);
    page.Feed({{u'a', 100, 5, 10, 100, 0, 0, 3}, {u'b', 105, 5, 10, 100, 0, 0, 3}});
    // Text drawn after the picture stays.
    page.Feed({{u'c', 200, 5, 10, 100, 0, 0, 12}});
    page.Finish();
    std::u16string text;
    // The picture's token adds no text, so joining the texts leaves just the letters that
    // survived, however they are divided into tokens.
    for (const Token* t = page.analyser.firstToken; t; t = t->next) text += t->text;
    EXPECT_EQ(text, useZOrder ? u"c" : u"abc");
  }
}

// An opaque fill as the PDF drawer records it with UseZOrder on: the extent of its outlines
// (page units, truncated) goes in at the front of the masks, each outline at the front of the
// outlines under the same order.
struct CreationMask {
  std::int32_t order;
  std::vector<std::vector<Point>> outlines;
};

// Call it in drawing order: both lists are filled at the front, so the latest fill comes first.
// The mask orders have to be above 0, because 0 in firstMaskOrder means that no mask has been
// recorded yet.
void CreationAddMask(Page& page, const CreationMask& mask) {
  Shape extent{0, 0, 0, 0, 12700, Shape::kSegment, 0, mask.order};
  // Declared outside both loops so that the extent starts from the very first point and then grows
  // over all outlines of the fill. Two squares at 100 to 140 and 160 to 200 give one extent from
  // 100 to 200, including the space between them.
  bool first = true;
  for (const auto& outline : mask.outlines) {
    for (const Point& p : outline) {
      const auto x = std::int32_t(p.x), y = std::int32_t(p.y);
      extent.x0 = first ? x : std::min(extent.x0, x);
      extent.x1 = first ? x : std::max(extent.x1, x);
      extent.y0 = first ? y : std::min(extent.y0, y);
      extent.y1 = first ? y : std::max(extent.y1, y);
      first = false;
    }
    page.zOrderOutlines.push_front({mask.order, outline});
  }
  page.zOrderMasks->push_front(extent);
  // These two bracket the orders of all masks on the page: fills 2, 10 and 12 leave 2 as the first
  // and 12 as the last.
  page.lastMaskOrder = std::max(page.lastMaskOrder, mask.order);
  if (page.firstMaskOrder == 0 || page.firstMaskOrder > mask.order) page.firstMaskOrder = mask.order;
}

// A glyph is dropped when its centre lies in the extent of a later fill, edges included, and also
// in or close to one of its outlines. Against the triangle, (125, 105) sums to 230, about 7 from
// the long side, and stays; (120.25, 100) and (139.5, 81.5) are less than 1 away and go. (141,
// 100) is just as near the square but off its extent, so it stays.
TEST(TokenCreationTest, HiddenUnderLaterFills) {
  const std::vector<Point> square{{100, 80}, {140, 80}, {140, 120}, {100, 120}};
  // Its long side runs along x + y = 220.
  const std::vector<Point> triangle{{100, 80}, {140, 80}, {100, 120}};
  const std::vector<Point> farSquare{{160, 80}, {200, 80}, {200, 120}, {160, 120}};
  struct Case {
    const char* what;
    // In drawing order.
    std::vector<CreationMask> masks;
    // The glyph's centre and drawing order.
    Point centre;
    // Must be strictly below the fill's order for the glyph to be hidden: 3 is under 10, while 10
    // itself and 12 are not. 0 means the order is unknown, and such a glyph is kept.
    std::int32_t order;
    bool dropped;
    bool useZOrder = true;
  } const cases[] = {
      {"centre inside a fill drawn later", {{10, {square}}}, {120, 100}, 3, true},
      {"centre outside the fill", {{10, {square}}}, {150, 100}, 3, false},
      {"centre on the extent's edge", {{10, {square}}}, {140, 100}, 3, true},
      {"centre within the tolerance but off the extent", {{10, {square}}}, {141, 100}, 3, false},
      {"inside the extent, outside the outline", {{10, {triangle}}}, {125, 105}, 3, false},
      {"inside the extent, just off the outline's long side", {{10, {triangle}}}, {120.25, 100}, 3, true},
      {"inside the extent, near a corner outside the outline", {{10, {triangle}}}, {139.5, 81.5}, 3, true},
      {"glyph drawn after the fill", {{10, {square}}}, {120, 100}, 12, false},
      {"glyph drawn by the fill's operator", {{10, {square}}}, {120, 100}, 10, false},
      {"UseZOrder off", {{10, {square}}}, {120, 100}, 3, false, false},
      {"no drawing order", {{10, {square}}}, {120, 100}, 0, false},
      {"second outline of the fill", {{10, {square, farSquare}}}, {180, 100}, 3, true},
      {"between the outlines of the fill", {{10, {square, farSquare}}}, {150, 100}, 3, false},
      {"only an earlier fill covers it", {{2, {square}}, {10, {farSquare}}}, {120, 100}, 5, false},
      {"a later fill among earlier ones", {{2, {farSquare}}, {10, {square}}, {12, {farSquare}}},
       {120, 100}, 5, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Options options;
    options.SetUseZOrder(c.useZOrder);
    CreationPage page(options);
    for (const CreationMask& mask : c.masks) CreationAddMask(*page.document.GetPage(1), mask);
    // Turns the centre into the left edge and baseline of a glyph 4 wide and 10 high: the centre
    // (120, 100) becomes x 118 and y 105.
    const float x = float(c.centre.x) - 2, y = float(c.centre.y) + 5;
    // The 'b' at 300 is right of every fill and has the same order, so it must survive each case.
    // It shows that a missing 'a' was dropped on its own and that the rest of the page was still
    // read.
    page.Feed({{u'a', x, 4, 10, y, 0, 0, c.order}, {u'b', 300, 4, 10, y, 0, 0, c.order}});
    page.Finish();
    std::u16string text;
    for (const Token* t = page.analyser.firstToken; t; t = t->next) text += t->text;
    EXPECT_EQ(text, c.dropped ? u"b" : u"ab");
  }
}

// Both repairs start from the original text, so neither sees the other's result. The semicolon
// becomes a comma in "12;345" but not between letters. For separators, the first '.' in
// "1.234,567" turns into a comma, and the space in "12,345 678" into a decimal point.
TEST(TokenCreationTest, OcrRepairs) {
  CreationPage page;
  struct Case {
    std::u16string text, semicolonFixed, separatorsFixed;
  } const cases[] = {
      {u"12;345", u"12,345", u"12;345"},
      {u"ab;cdef", u"ab;cdef", u"ab;cdef"},
      {u"1.234,567", u"1.234,567", u"1,234,567"},
      {u"12,345 678", u"12,345 678", u"12,345.678"},
      {u"12,34 5678", u"12,34 5678", u"12,345678"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
    std::u16string text = c.text;
    page.analyser.FixOcrSemicolon(text);
    EXPECT_EQ(text, c.semicolonFixed);
    Token* token = MakeTextToken({c.text, 100, 0, 100, 90});
    page.analyser.FixOcrSeparators(token);
    EXPECT_EQ(token->text, c.separatorsFixed);
    // A repair may shorten the text: "12,34 5678" loses its space and goes from 10 characters to
    // 9. The position of the removed character has to go too, or later positions would belong to
    // the wrong letters.
    EXPECT_EQ(token->charX.size(), token->text.size());
    // This token was never linked into the page's list, so the test frees it itself.
    delete token;
  }
}

// Guards against running time or recursion that grows out of hand with the length of a token. The
// checks on the result are slight; what counts is that Feed and Finish return.
TEST(TokenCreationTest, HostileInputEnds) {
  {
    SCOPED_TRACE("a token of 100,000 characters without spaces");
    CreationPage page;
    std::vector<CreationGlyph> glyphs;
    // Steps of 0.005 with a width of 0.01 make each glyph overlap the next, so no gap breaks the
    // text, and a digit before every two letters keeps it from being a plain word or number.
    for (int i = 0; i < 100000; ++i)
      glyphs.push_back({char16_t(i % 3 == 0 ? u'1' : u'a'), 10 + 0.005f * i, 0.005f * 2, 10});
    page.Feed(glyphs);
    page.Finish();
    ASSERT_TRUE(page.analyser.firstToken);
  }
  // Both settings are run because dots are treated differently after a token and on their own.
  // Here no text comes before them, so whatever tokens remain must be blank.
  for (const bool dotsAfterToken : {true, false}) {
    SCOPED_TRACE("100,000 dots in a row");
    Options options;
    options.SetDotsAfterToken(dotsAfterToken);
    CreationPage page(options);
    page.Feed(CreationRun(std::u16string(100000, u'.'), 10, 0.005f));
    page.Finish();
    for (const Token* t = page.analyser.firstToken; t; t = t->next) EXPECT_TRUE(t->isBlank);
  }
}

}  // namespace
}  // namespace Velmora::Tolk::Testing
