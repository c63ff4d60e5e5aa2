/*
 * Drives the engine's page drawing with made-up content and checks when a page is drawn again, how
 * its picture is cropped and how the tokenizer's token list is built and dropped. PassDrawer
 * overrides DrawThePage, which DrawSelectedPage and CropPageImage of the base class call; it
 * records the request, fills the page's tokenizer and hands over to the page pass. The tokenizer's
 * tokensDone flag links the calls: while it is set a page is not tokenized again, and an analysis
 * reset or a failed drawing leaves it clear.
 */
#include "engine/input/draw.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/layout/tokenizer.h"
#include "engine/writers/imageconverter.h"
#include "tests/engine/base/codeof.h"
#include "tests/engine/document/documentkit.h"

namespace Velmora::Tolk::Testing {
namespace {

// A drawer whose pages hold given glyphs and object tokens: each drawing adds the object
// tokens (and, after them, a blank token marked as selected), may throw right after them, collects the
// glyphs and runs the page pass. Picture drawings answer a grey picture of the page's size at
// the background resolution.
class PassDrawer : public Draw {
 public:
  struct Content {
    std::u16string text;  // drawn right to left, one glyph per character, 10 apart
    int objects = 0;
    bool formFields = false;
  };

  PassDrawer(Document* document, std::map<std::uint32_t, Content> pages)
      : Draw(document), pages_(std::move(pages)) {
    // A static switch, needed before the first drawing: Fed reads the glyphs that tokenizers
    // record while it is on.
    Tokenizer::recordFedGlyphs = true;
  }

  std::shared_ptr<ImageConverter> DrawThePage(std::uint32_t pageNumber, std::int32_t mode, bool leaveOutText,
                                              bool leaveOutImages, bool leaveOutPaths, std::int32_t formMode,
                                              ProgressMonitor*) override {
    // Recorded before the tokensDone check, so calls also holds requests that tokenize nothing,
    // while drawings counts only those that do.
    calls.push_back({pageNumber, mode, leaveOutText, leaveOutImages, leaveOutPaths, formMode});
    // Has to come first: the page and the glyph collection used below belong to the drawing it
    // starts.
    StartDrawing(pageNumber);
    Tokenizer& analyser = *page->tokenizer;
    if (!analyser.tokensDone) {
      ++drawings;
      const Content& content = pages_[pageNumber];
      analyser.formMode = formMode;
      analyser.hasFormFields = content.formFields;
      for (int i = 0; i < content.objects; ++i) {
        // Tokens are added before the glyphs, so a throw in between leaves a half-filled list that
        // the next drawing has to replace.
        Token* object = AppendToken(analyser, new Token(Token::kObject, 300, 100, 400, 20, false));
        object->PushBackChar(u'P', 0, 300, false);
        // Marked as not blank, so that the page pass leaves its selection alone; the blank token
        // added after the objects is the one to lose it.
        object->isBlank = false;
        object->isSelected = true;
      }
      if (content.objects > 0) AppendToken(analyser, new Token)->isSelected = true;
      if (failNext) {
        // Cleared before the throw, so that only one drawing fails and the retry goes through.
        failNext = false;
        throw Error("PassDrawer", ERR_ABORTED, __LINE__);
      }
      const std::size_t n = content.text.size();
      // Glyphs arrive from right to left: for "ab", b comes first at x 82 as number 1, then a at x
      // 72 as number 2. Fed can read "ab" only if the page pass puts them in reading order.
      for (std::size_t i = 0; i < n; ++i) {
        glyphs->AddNewGlyph(content.text[n - 1 - i], 72.0f + 10.0f * float(n - 1 - i), 100, 10, 12,
                            0xff000000, static_cast<std::int32_t>(i + 1), 0, nullptr);
      }
      // Leaves the page pass without its collection, which it must refuse.
      if (loseCollection) glyphs.reset();
      CompletePageTokenizationProcess(mode);
    }
    // Only mode 2 asks for a picture, and it gets one even if the page was tokenized earlier, as
    // this stands outside the tokensDone check.
    if (mode != 2 || !picture) return nullptr;
    // Page sizes are in points, 72 to the inch: at 144 samples per inch the scale is 2, and a page
    // shown as 144 x 72 gives 288 x 144 pixels.
    const double scale = document->GetOptions().GetBackgroundImageSPI() / 72.0;
    const auto width = static_cast<std::int32_t>(page->GetWidth(true) * scale);
    const auto height = static_cast<std::int32_t>(page->GetHeight(true) * scale);
    const std::vector<std::uint8_t> grey(std::size_t(width) * height, 128);
    auto result = std::make_shared<ImageConverter>();
    result->Load(grey.data(), width, height, 8, width, false, 0);
    return result;
  }

  // The text the page's analyser was fed, in order.
  std::u16string Fed(std::uint32_t pageNumber) {
    // The page must have a tokenizer by now, so it has to have been drawn or at least started.
    std::u16string text;
    for (const GlyphParameters& g : document->GetPage(pageNumber)->tokenizer->fedGlyphs)
      text += char16_t(g.code);
    return text;
  }

  int drawings = 0;
  // One entry per request, in order; the tests compare the last one.
  std::vector<WordDrawer::Call> calls;
  bool failNext = false;
  // Unlike failNext, this stays on until a test clears it.
  bool loseCollection = false;
  bool picture = true;

 private:
  std::map<std::uint32_t, Content> pages_;
};

std::size_t DrawTokenCount(const Page& page) {
  std::size_t n = 0;
  for (const Token* t = page.tokenizer->firstToken; t; t = t->next) ++n;
  return n;
}

TEST(DrawTest, DrawSelectedPageAndThePagePass) {
  FixtureDocument document({{612, 792}, {612, 792}, {612, 792}, {612, 792}, {612, 792}});
  PassDrawer drawer(&document,
                    {{1, {u"ab", 1}}, {2, {}}, {3, {u"field", 0, true}}, {4, {u"abc", 2}}, {5, {u"x"}}});
  // Caught by hand instead of through CodeOf, because the name of the refusing function is checked
  // too. The drawing count of 0 shows that the refusal comes before any tokenizing.
  try {
    drawer.DrawSelectedPage(1, false, false, nullptr, 3);
    ADD_FAILURE() << "an unselected page was drawn";
  } catch (const Error& e) {
    EXPECT_EQ(e.GetCode(), ERR_WRONG_PARAM);
    EXPECT_STREQ(e.GetFunction(), "Velmora::Tolk::Draw::DrawSelectedPage");
  }
  EXPECT_EQ(drawer.drawings, 0);
  document.SelectAllPages();

  // The steps share one drawer and build on each other, so their order matters: drawings is the
  // running total, while tokens and fed describe the step's page afterwards. Page 4 has two
  // objects and a blank token when its first drawing throws, 3 in all; the retry must end at 3
  // again, not at 6.
  struct Step {
    const char* what;
    std::uint32_t page;
    bool reanalyse;
    std::int32_t formMode;
    bool fails;
    std::int32_t code;
    int drawings;
    std::size_t tokens;
    std::u16string fed;
  } const steps[] = {
      {"first drawing: the glyphs in reading order", 1, false, 3, false, 0, 1, 2, u"ab"},
      {"the analysis is done", 1, false, 3, false, 0, 1, 2, u"ab"},
      {"another form mode, no form fields", 1, false, 2, false, 0, 1, 2, u"ab"},
      {"reanalyse", 1, true, 2, false, 0, 2, 2, u"ab"},
      {"a page with form fields", 3, false, 2, false, 0, 3, 1, u"field"},
      {"the same form mode", 3, false, 2, false, 0, 3, 1, u"field"},
      {"another form mode on a page with form fields", 3, false, 3, false, 0, 4, 1, u"field"},
      {"a page without glyphs: an empty list", 2, false, 3, false, 0, 5, 0, u""},
      {"a page without glyphs is not drawn again", 2, false, 3, false, 0, 5, 0, u""},
      {"a drawing that throws after its object tokens", 4, false, 3, true, ERR_ABORTED, 6, 3, u""},
      {"is drawn again in full, with the tokens of one drawing", 4, false, 3, false, 0, 7, 3, u"abc"},
      {"and then not again", 4, false, 3, false, 0, 7, 3, u"abc"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    drawer.failNext = s.fails;
    EXPECT_EQ(CodeOf([&] { drawer.DrawSelectedPage(s.page, false, s.reanalyse, nullptr, s.formMode); }),
              s.code);
    EXPECT_EQ(drawer.drawings, s.drawings);
    const Page& page = *document.GetPage(s.page);
    ASSERT_TRUE(page.tokenizer);
    // Both flags are set only by a drawing that ran to its end; after the throw they stay clear,
    // which is what makes the next step draw in full.
    EXPECT_EQ(page.tokenizer->tokensDone, s.code == 0);
    EXPECT_EQ(page.drawn, s.code == 0);
    EXPECT_EQ(DrawTokenCount(page), s.tokens);
    EXPECT_EQ(drawer.Fed(s.page), s.fed);
    EXPECT_FALSE(drawer.glyphs && s.code == 0) << "the page pass lets go of the glyph collection";
    // Blank tokens lose their selection mark; the object tokens keep theirs.
    for (const Token* t = page.tokenizer->firstToken; t && s.code == 0; t = t->next) {
      if (t->isBlank) {
        EXPECT_FALSE(t->isSelected);
      }
      if (t->kind == Token::kObject) {
        EXPECT_TRUE(t->isSelected);
      }
    }
  }
  // Drawing for analysis asks for mode 1 and leaves pictures out; with both flags true, as in the
  // next call, paths are left out as well.
  EXPECT_EQ(drawer.calls.back(), (WordDrawer::Call{4, 1, false, true, false, 3}));
  drawer.DrawSelectedPage(1, true, true, nullptr, 3);
  EXPECT_EQ(drawer.calls.back(), (WordDrawer::Call{1, 1, false, true, true, 3}));

  // A page pass without a glyph collection is refused, and the page stays to be drawn.
  drawer.loseCollection = true;
  try {
    drawer.DrawSelectedPage(5, false, false, nullptr, 3);
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.GetCode(), ERR_NOT_INITIALIZED);
    EXPECT_STREQ(e.GetFunction(), "Velmora::Tolk::Draw::CompletePageTokenizationProcess");
  }
  EXPECT_FALSE(document.GetPage(5)->tokenizer->tokensDone);
  drawer.loseCollection = false;
  drawer.DrawSelectedPage(5, false, false, nullptr, 3);
  EXPECT_EQ(drawer.Fed(5), u"x");

  // The page's analysis reset that keeps the analyser makes the page be drawn again.
  const int before = drawer.drawings;
  // Page 2 has no glyphs and counted as finished with an empty list, so only the cleared flag can
  // cause the extra drawing.
  document.GetPage(2)->ResetAnalysis(false, false);
  EXPECT_FALSE(document.GetPage(2)->tokenizer->tokensDone);
  drawer.DrawSelectedPage(2, false, false, nullptr, 3);
  EXPECT_EQ(drawer.drawings, before + 1);
}

// Expected sizes follow from the scale of 2. Without margins the options' 10 and 5 points count:
// 288 - 20 = 268 and 144 - 10 = 134. Given margins are in twips, 20 to the point, so 200 and 400
// are 20 and 40 pixels: 288 - 60 = 228, and likewise 144 - 10 - 30 = 104. The options' margins are
// not added to these.
TEST(DrawTest, CropPageImage) {
  Options options;
  options.SetBackgroundImageSPI(144);
  options.SetLeftMargin(10);
  options.SetTopMargin(5);
  FixtureDocument document({{144, 72}, {72, 144, 90}}, options);
  PassDrawer drawer(&document, {{1, {u"a"}}, {2, {}}});
  struct Case {
    const char* what;
    std::uint32_t page;
    std::int32_t left, right, top, bottom;
    std::int32_t width, height;  // 0 0: no picture
  } const cases[] = {
      {"no margins: the options' left and top only", 1, 0, 0, 0, 0, 268, 134},
      {"margins in twips", 1, 200, 400, 100, 300, 228, 104},
      {"the page as shown: turned by 90 degrees", 2, 200, 400, 100, 300, 228, 104},
      {"negative margins stop at the picture's edge", 1, -2000, -2000, -2000, -2000, 288, 144},
      {"a left margin beyond the page", 1, 3000, 0, 0, 1, 0, 0},
      {"margins that meet", 1, 1440, 1440, 0, 1, 0, 0},
      {"a bottom margin beyond every limit", 1, 0, 0, 0, 2147483647, 0, 0},
  };
  // Left 3000 is 300 pixels, past the width of 288; 1440 from each side is 144 + 144 and leaves
  // nothing. Both must give no picture rather than an empty one, and the largest 32-bit margin
  // must not wrap round into a valid size.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::shared_ptr<ImageConverter> picture = drawer.CropPageImage(
        true, false, c.left, c.right, c.top, c.bottom, nullptr, document.GetPage(c.page));
    EXPECT_EQ(drawer.calls.back(), (WordDrawer::Call{c.page, 2, false, true, false, 1}));
    if (c.width == 0) {
      EXPECT_FALSE(picture);
      continue;
    }
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->GetWidth(), c.width);
    EXPECT_EQ(picture->GetHeight(), c.height);
  }
  // A drawing that yields no picture is passed on as null, not as an error; a null page is an
  // error.
  drawer.picture = false;
  EXPECT_FALSE(drawer.CropPageImage(false, true, 0, 0, 0, 0, nullptr, document.GetPage(1)));
  EXPECT_EQ(drawer.calls.back(), (WordDrawer::Call{1, 2, true, false, false, 1}));
  ExpectCode([&] { drawer.CropPageImage(false, false, 0, 0, 0, 0, nullptr, nullptr); }, ERR_WRONG_PARAM,
             "no page");
}

TEST(DrawTest, AnalyserAndDrawerConstruction) {
  FixtureDocument document({{612, 792}}, Options(), Document::kTextDocument);
  ExpectCode([] { Tokenizer(nullptr, 1); }, ERR_WRONG_PARAM, "analyser without document");
  ExpectCode([] { WordDrawer(nullptr, std::string("x.pdf")); }, ERR_WRONG_PARAM, "drawer without document");
  // The document has one page, so 0 and 2 lie on either side of the range: construction succeeds,
  // but the tokenizer has no page.
  for (const std::uint32_t n : {0u, 2u}) {
    const Tokenizer outside(&document, n);
    EXPECT_FALSE(outside.page) << n;
  }
  Tokenizer analyser(&document, 1);
  EXPECT_EQ(analyser.page, document.GetPage(1));
  EXPECT_TRUE(analyser.isPlainText);
  EXPECT_EQ(analyser.formMode, 2);
  EXPECT_DOUBLE_EQ(analyser.singleCharGap, -1);
  EXPECT_FLOAT_EQ(analyser.smallestGap, -1);
  // Before BuildPageStructure has run there is no sequence to return.
  EXPECT_EQ(analyser.BuildParagraphs(false, analyser.page), nullptr);
  Token* first = AppendToken(analyser, WordToken({"one", 1, 2, 3, 4, 1}));
  AppendToken(analyser, WordToken({"two", 5, 2, 7, 4, 1}));
  for (Token* t = analyser.firstToken; t; t = t->next) t->isSelected = true;
  analyser.BuildPageStructure(true, false);
  const Token* sequence = analyser.BuildParagraphs(false, analyser.page);
  ASSERT_NE(sequence, nullptr);
  // The sequence is a second list beside the token list, which still begins with the same token
  // afterwards.
  EXPECT_NE(sequence, first) << "the sequence holds copies";
  EXPECT_EQ(sequence, analyser.firstSequenceToken);
  EXPECT_EQ(analyser.firstToken, first);
  analyser.hasControlTokens = true;
  analyser.tokensDone = true;
  analyser.DeleteTokens();
  EXPECT_EQ(analyser.firstToken, nullptr);
  EXPECT_EQ(analyser.currentToken, nullptr);
  EXPECT_FALSE(analyser.hasControlTokens);
  EXPECT_FALSE(analyser.tokensDone);
  // Dropping the tokens keeps the analyser; dropping the analyser lets it go.
  Page& page = *document.GetPage(1);
  // Fills the page with one of each kind of analysis result, to tell the two resets apart: the
  // first drops the tokens but keeps the tokenizer object, the lines and the masks; the second
  // drops the tokenizer and empties the rest. The mask list itself must survive as an empty list,
  // not become null.
  page.CreateTokenizer();
  const Tokenizer* kept = page.tokenizer.get();
  AppendToken(*page.tokenizer, WordToken({"three", 1, 2, 3, 4, 1}));
  page.HorGraphicLines.push_back({});
  page.HorGraphicLineCount = 1;
  page.GraphicLineTables.emplace_back();
  page.zOrderMasks->push_front({10, 40, 10, 40, 0, Shape::kSegment, 0, 7});
  page.zOrderOutlines.push_front({7, {{10, 10}, {40, 10}, {40, 40}, {10, 40}}});
  page.firstMaskOrder = page.lastMaskOrder = 7;
  page.drawn = true;
  page.ResetAnalysis(false, false);
  EXPECT_EQ(page.tokenizer.get(), kept);
  EXPECT_EQ(page.tokenizer->firstToken, nullptr);
  EXPECT_EQ(page.HorGraphicLineCount, 1);
  EXPECT_EQ(page.zOrderMasks->size(), 1u);
  page.ResetAnalysis(true, true);
  EXPECT_FALSE(page.tokenizer);
  EXPECT_TRUE(page.HorGraphicLines.empty());
  EXPECT_EQ(page.HorGraphicLineCount, 0);
  EXPECT_TRUE(page.GraphicLineTables.empty());
  ASSERT_TRUE(page.zOrderMasks);
  EXPECT_TRUE(page.zOrderMasks->empty());
  EXPECT_TRUE(page.zOrderOutlines.empty());
  EXPECT_EQ(page.lastMaskOrder, 0);
  EXPECT_FALSE(page.drawn);
}

TEST(DrawTest, AddControlToken) {
  FixtureDocument document({{612, 792}});
  Tokenizer analyser(&document, 1);
  ExpectCode([&] { analyser.AddControlToken(nullptr); }, ERR_WRONG_PARAM, "no token");
  // The token itself is linked into the list, not a copy; on an empty list it becomes both first
  // and current.
  auto* field = new Token(Token::kControl, 10, 30, 80, 10, false);
  analyser.AddControlToken(field);
  EXPECT_EQ(analyser.firstToken, field);
  EXPECT_EQ(analyser.currentToken, field);
  EXPECT_FLOAT_EQ(field->textRight, 80);
  EXPECT_TRUE(analyser.hasControlTokens);
  Token* text = AppendToken(analyser, WordToken({"word", 100, 20, 130, 30, 1}));
  // Sets up by hand the state that a text token would leave, so that the second control token has
  // something to follow and a known gap to reset.
  text->previousKept = field;
  analyser.lastKeptToken = text;
  analyser.smallestGap = 3;
  analyser.singleCharGapValid = true;
  auto* second = new Token(Token::kControl, 140, 30, 200, 10, false);
  analyser.AddControlToken(second);
  EXPECT_EQ(text->next, second);
  EXPECT_EQ(second->previous, text);
  // The new token points back to the last kept token but does not take its place: lastKeptToken
  // stays on the text. The smallest gap falls from 3 back to -1, its value in a new tokenizer,
  // since the list has changed.
  EXPECT_EQ(second->previousKept, text);
  EXPECT_EQ(analyser.currentToken, second);
  EXPECT_EQ(analyser.lastKeptToken, text);
  EXPECT_FLOAT_EQ(analyser.smallestGap, -1);
  EXPECT_TRUE(analyser.singleCharGapValid) << "the text token holds more than one character";
}

}  // namespace
}  // namespace Velmora::Tolk::Testing
