#include "engine/input/draw.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/layout/tokenizer.h"
#include "tests/engine/base/codeof.h"
#include "tests/engine/document/documentkit.h"

namespace Velmora::Tolk::Testing {
namespace {

const std::map<std::uint32_t, std::vector<Word>> kDrawWords = {
    {1, {{"first", 72, 72, 100, 84, 1}, {"line", 104, 72, 130, 84, 1}, {"second", 72, 90, 110, 102, 2}}},
    {2, {}},
};

TEST(DrawTest, DrawSelectedPageUsesTheCachedAnalysis) {
  FixtureDocument document({{612, 792}, {612, 792}});
  auto drawer = std::make_shared<WordDrawer>(&document, kDrawWords);
  document.SetDrawer(drawer);
  ExpectCode([&] { drawer->DrawSelectedPage(1, false, false, nullptr, 3); }, ERR_WRONG_PARAM, "not selected");
  ExpectCode([&] { drawer->DrawSelectedPage(3, false, false, nullptr, 3); }, ERR_OUT_OF_RANGE,
             "beyond the last");
  EXPECT_EQ(drawer->drawings, 0);

  document.SelectAllPages();
  drawer->DrawSelectedPage(1, true, false, nullptr, 3);
  ASSERT_EQ(drawer->calls.size(), 1u);
  EXPECT_EQ(drawer->calls[0], (WordDrawer::Call{1, 1, false, true, true, 3}));

  struct Step {
    const char* what;
    bool reanalyse, formFields;
    std::int32_t formMode;
    int drawings;
  } const steps[] = {
      {"cached", false, false, 3, 1},
      {"another form mode, no form fields", false, false, 2, 1},
      {"reanalyse", true, false, 3, 2},
      {"same form mode with form fields", false, true, 3, 2},
      {"another form mode with form fields", false, true, 2, 3},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    document.GetPage(1)->tokenizer->hasFormFields = s.formFields;
    drawer->DrawSelectedPage(1, false, s.reanalyse, nullptr, s.formMode);
    EXPECT_EQ(drawer->drawings, s.drawings);
    EXPECT_EQ(document.GetPage(1)->tokenizer->firstToken->text, u"first");
  }

  // A page without tokens is drawn again every time.
  drawer->DrawSelectedPage(2, false, false, nullptr, 3);
  drawer->DrawSelectedPage(2, false, false, nullptr, 3);
  EXPECT_EQ(drawer->drawings, 5);
}

TEST(DrawTest, AnalyserAndDrawerConstruction) {
  FixtureDocument document({{612, 792}}, Options(), Document::kTextDocument);
  ExpectCode([] { Tokenizer(nullptr, 1); }, ERR_WRONG_PARAM, "analyser without document");
  ExpectCode([] { WordDrawer(nullptr, std::string("x.pdf")); }, ERR_WRONG_PARAM, "drawer without document");
  for (const std::uint32_t n : {0u, 2u}) {
    const Tokenizer outside(&document, n);
    EXPECT_FALSE(outside.page) << n;
  }
  Tokenizer analyser(&document, 1);
  EXPECT_EQ(analyser.page, document.GetPage(1));
  EXPECT_TRUE(analyser.isPlainText);
  EXPECT_EQ(analyser.formMode, 2);
  EXPECT_EQ(analyser.BuildParagraphs(false, analyser.page), nullptr);
  Token* first = AppendToken(analyser, WordToken({"one", 1, 2, 3, 4, 1}));
  AppendToken(analyser, WordToken({"two", 5, 2, 7, 4, 1}));
  analyser.BuildPageStructure(true, false);
  EXPECT_EQ(analyser.BuildParagraphs(false, analyser.page), first);
  analyser.hasControlTokens = true;
  analyser.DeleteTokens();
  EXPECT_EQ(analyser.firstToken, nullptr);
  EXPECT_EQ(analyser.currentToken, nullptr);
  EXPECT_FALSE(analyser.hasControlTokens);
  // Dropping the tokens keeps the analyser; dropping the analyser lets it go.
  Page& page = *document.GetPage(1);
  page.CreateTokenizer();
  const Tokenizer* kept = page.tokenizer.get();
  AppendToken(*page.tokenizer, WordToken({"three", 1, 2, 3, 4, 1}));
  page.HorGraphicLines.push_back({});
  page.HorGraphicLineCount = 1;
  page.GraphicLineTables.emplace_back();
  page.drawn = true;
  page.ResetAnalysis(false, false);
  EXPECT_EQ(page.tokenizer.get(), kept);
  EXPECT_EQ(page.tokenizer->firstToken, nullptr);
  EXPECT_EQ(page.HorGraphicLineCount, 1);
  page.ResetAnalysis(true, true);
  EXPECT_FALSE(page.tokenizer);
  EXPECT_TRUE(page.HorGraphicLines.empty());
  EXPECT_EQ(page.HorGraphicLineCount, 0);
  EXPECT_TRUE(page.GraphicLineTables.empty());
  EXPECT_FALSE(page.drawn);
}

}  // namespace
}  // namespace Velmora::Tolk::Testing
