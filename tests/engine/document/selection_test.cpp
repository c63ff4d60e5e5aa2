/*
 * Checks the word boxes a document reports for its pages and how rectangular selections pick words
 * from them. A drawer set on the document supplies the words, from a PDF or from a map in the
 * test. GetTokenInfos draws a page through it and keeps only the boxes, whereas a direct call of
 * DrawThePage leaves the page's tokens in place. Marking works on those tokens, so the page has to
 * be drawn before MarkAllSelectedTokens is called. The rest covers the turning of a selection with
 * its page and the calls that must be refused without changing it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "engine/document/document.h"
#include "engine/document/page.h"
#include "tests/common/scratchfolder.h"
#include "tests/engine/base/codeof.h"
#include "tests/engine/document/documentkit.h"

namespace Velmora::Tolk::Testing {
namespace {

// Matches the whole text with its case, so "Alpha" does not find "ALPHA", and returns the first
// hit. The result refers into the list, so a caller whose list does not live on must copy the word
// in the same statement. A missing word throws, which ends the test before it compares against
// nothing.
const Word& FindWord(const std::vector<Word>& words, const std::string& text) {
  const auto found = std::find_if(words.begin(), words.end(), [&](const Word& w) { return w.text == text; });
  if (found == words.end()) throw std::runtime_error("no word " + text);
  return *found;
}

TEST(SelectionTest, TokenInfosAreTheWordsOfThePageDrawnOnce) {
  if (!HavePoppler()) GTEST_SKIP() << "poppler-utils missing";
  const std::string pdf = DocumentFixture("words.pdf");
  auto document = FixtureDocument::FromPdf(pdf);
  ASSERT_EQ(document->GetNumberOfPages(), 5u);
  auto drawer = std::make_shared<WordDrawer>(document.get(), pdf);
  document->SetDrawer(drawer);

  std::vector<TokenInfo> infos;
  document->GetTokenInfos(1, infos);
  const std::vector<Word>& words = drawer->Words(1);
  // Asserted, because the loop reads both lists by one index: boxes come in the order of the
  // drawer's words.
  ASSERT_EQ(infos.size(), words.size());
  for (std::size_t i = 0; i < words.size(); ++i) {
    SCOPED_TRACE(words[i].text);
    EXPECT_EQ(infos[i].kind, 0);
    EXPECT_NEAR(infos[i].left, words[i].xMin, 1e-3);
    EXPECT_NEAR(infos[i].right, words[i].xMax, 1e-3);
    EXPECT_NEAR(infos[i].top, words[i].yMin, 1e-3);
    EXPECT_NEAR(infos[i].bottom, words[i].yMax, 1e-3);
  }
  for (const char* known : {"Alpha", "(alpha)", "ALPHA", "alphabet"}) EXPECT_NO_THROW(FindWord(words, known));
  ASSERT_EQ(drawer->calls.size(), 1u);
  // Read in the order of DrawThePage's arguments: page 1, mode 0, text and images kept, paths left
  // out, form mode 3.
  EXPECT_EQ(drawer->calls[0], (WordDrawer::Call{1, 0, false, false, true, 3}));
  // Only the boxes are kept: the analysis is gone.
  EXPECT_FALSE(document->GetPage(1)->tokenizer);

  std::vector<TokenInfo> again;
  document->GetTokenInfos(1, again);
  EXPECT_EQ(again, infos);
  // The second request is answered from the kept boxes, so the count of drawings stays at 1.
  EXPECT_EQ(drawer->drawings, 1);

  Options options = document->GetOptions();
  // Another form conversion method makes the kept boxes stale. The next request draws the page
  // again and passes the new method on as its form mode.
  options.SetFormConversionMethod1(1);
  document->SetOptions(options);
  document->GetTokenInfos(1, again);
  EXPECT_EQ(again, infos);
  EXPECT_EQ(drawer->drawings, 2);
  EXPECT_EQ(drawer->calls.back().formMode, 1);
}

// Draws the page's words and then fails, as a drawing stopped by a bad character does.
class FailingDrawer : public WordDrawer {
 public:
  using WordDrawer::WordDrawer;
  std::shared_ptr<ImageConverter> DrawThePage(std::uint32_t pageNumber, std::int32_t mode, bool leaveOutText,
                                              bool leaveOutImages, bool leaveOutPaths, std::int32_t formMode,
                                              ProgressMonitor* progress) override {
    // The base class draws first so that the page already has its words when the error comes.
    // Throwing at once would leave nothing to clean up, and the test would prove nothing.
    WordDrawer::DrawThePage(pageNumber, mode, leaveOutText, leaveOutImages, leaveOutPaths, formMode,
                            progress);
    throw Error("FailingDrawer::DrawThePage", ERR_WRONG_PARAM, __LINE__);
  }
};

TEST(SelectionTest, AFailedDrawingLeavesNoTokenInformation) {
  FixtureDocument document({{612, 792}});
  document.SetDrawer(std::make_shared<FailingDrawer>(
      &document, std::map<std::uint32_t, std::vector<Word>>{{1, {{"word", 100, 50, 200, 60, 1}}}}));
  // Starts with three entries, so a list that was cleared can be told from one that was left
  // alone.
  std::vector<TokenInfo> infos(3);
  ExpectCode([&] { document.GetTokenInfos(1, infos); }, ERR_WRONG_PARAM, "failing drawer");
  EXPECT_TRUE(infos.empty());
  // Nothing is remembered for the page; a kept empty entry would make the failed page look like
  // one without words.
  EXPECT_TRUE(document.CachedTokenInfos().empty());
  EXPECT_FALSE(document.GetPage(1)->tokenizer);
}

TEST(SelectionTest, SelectPageTakesTheSizeAsShown) {
  if (!HavePoppler()) GTEST_SKIP() << "poppler-utils missing";
  auto document = FixtureDocument::FromPdf(DocumentFixture("pagesizes.pdf"));
  ASSERT_EQ(document->GetNumberOfPages(), 5u);
  // Width and height of each page before it is turned.
  const std::uint32_t sizes[][2] = {{595, 842}, {612, 792}, {842, 595}, {612, 720}, {600, 792}};
  // The pages are turned before they are selected, since SelectPage takes the size at the time of
  // the call.
  document->GetPage(2)->RotatePageClockwise(90);
  document->GetPage(3)->RotatePageClockwise(270);
  document->SelectAllPages();
  for (std::uint32_t n = 1; n <= 5; ++n) {
    SCOPED_TRACE(n);
    const bool turned = n == 2 || n == 3;
    // A turn by 90 or 270 degrees swaps the sides: page 2, 612 by 792, is shown 792 wide and 612
    // high, so its rectangle is {0, 612, 0, 792}.
    const double width = sizes[n - 1][turned ? 1 : 0], height = sizes[n - 1][turned ? 0 : 1];
    EXPECT_EQ(document->GetSelection().at(n), (std::vector<SelectionRect>{{0, height, 0, width}}));
  }
}

// The selection turns with the page as the page itself turns: a rectangle around "Alpha" ends
// where pdftotext finds the word in a copy of the file turned by qpdf.
TEST(SelectionTest, SelectionTurnsWithThePage) {
  if (!HavePoppler() || !Velmora::Testing::HaveTool("qpdf")) GTEST_SKIP() << "poppler-utils or qpdf missing";
  const std::string pdf = DocumentFixture("words.pdf");
  Velmora::Testing::ScratchFolder folder;
  const std::string turned = (folder / "turned.pdf").string();
  // qpdf exits with 3 when it wrote the file but had warnings, so that counts as success beside 0.
  ASSERT_TRUE(Velmora::Testing::ExitsWith(
      "qpdf --rotate=+90:1 " + Velmora::Testing::ShellQuote(pdf) + " " + Velmora::Testing::ShellQuote(turned),
      {0, 3}));
  const Word alpha = FindWord(PdftotextWords(pdf, 1), "Alpha");
  const Word turnedAlpha = FindWord(PdftotextWords(turned, 1), "Alpha");

  auto document = FixtureDocument::FromPdf(pdf);
  document->SetDrawer(std::make_shared<WordDrawer>(document.get(), pdf));
  std::vector<TokenInfo> infos;
  // Fills the kept boxes of page 1, so that their absence after the turn below means something.
  document->GetTokenInfos(1, infos);
  // The order in a SelectionRect is top, bottom, left, right, while a Word lists x before y.
  const SelectionRect around{alpha.yMin, alpha.yMax, alpha.xMin, alpha.xMax};
  document->SetSelection(1, {around});

  ExpectCode([&] { document->UpdateSelectionAfterPageRotation(1, 45); }, ERR_WRONG_PARAM, "45 degrees");
  document->UpdateSelectionAfterPageRotation(1, 0);
  EXPECT_EQ(document->GetSelection().at(1), std::vector<SelectionRect>{around});

  // Turning the page also turns its selection, with no separate call. For a clockwise quarter turn
  // the new left is the old page height less the old bottom, and the new top is the old left: on a
  // page 792 high, a bottom of 84 gives a left of 708.
  document->GetPage(1)->RotatePageClockwise(90);
  EXPECT_EQ(document->CachedTokenInfos().count(1), 0u);
  const SelectionRect& rect = document->GetSelection().at(1).at(0);
  EXPECT_NEAR(rect.left, turnedAlpha.xMin, 0.5);
  EXPECT_NEAR(rect.right, turnedAlpha.xMax, 0.5);
  EXPECT_NEAR(rect.top, turnedAlpha.yMin, 0.5);
  EXPECT_NEAR(rect.bottom, turnedAlpha.yMax, 0.5);
}

// One word at x 100 to 200, y 50 to 60, against rectangles around it.
TEST(SelectionTest, OverlapRule) {
  struct Case {
    const char* what;
    // Given as top, bottom, left, right. The row with top 100 and bottom 0 is put in order before
    // it is compared.
    SelectionRect rect;
    // True only if rectangle and word share more than an edge in both directions. A left of 200
    // only touches the word's right edge, and a rectangle from 150 to 150 has no width to share.
    bool overlaps;
  } const cases[] = {
      {"inside", {40, 70, 90, 210}, true},
      {"partial overlap", {55, 100, 190, 250}, true},
      {"reversed caller rectangle", {100, 0, 300, 150}, true},
      {"shared right edge", {0, 100, 200, 300}, false},
      {"shared top edge", {0, 50, 0, 300}, false},
      {"zero width inside the word", {0, 100, 150, 150}, false},
      {"zero height inside the word", {55, 55, 0, 300}, false},
      {"zero width on its edge", {0, 100, 100, 100}, false},
      {"apart", {0, 100, 300, 400}, false},
  };
  const std::map<std::uint32_t, std::vector<Word>> words = {{1, {{"word", 100, 50, 200, 60, 1}}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new document for each row, so no kept boxes or marks carry over.
    FixtureDocument document({{612, 792}});
    auto drawer = std::make_shared<WordDrawer>(&document, words);
    document.SetDrawer(drawer);
    document.SetSelection(1, {c.rect});
    std::vector<TokenInfo> selected;
    document.GetSelectedTokenInfos(1, selected);
    EXPECT_EQ(selected.size(), c.overlaps ? 1u : 0u);

    // GetSelectedTokenInfos keeps boxes but no tokens, so the page is drawn directly to give the
    // marking something to work on. Both ways must follow the same rule.
    drawer->DrawThePage(1, 1, false, true, false, 3, nullptr);
    document.MarkAllSelectedTokens(1);
    EXPECT_EQ(document.GetPage(1)->tokenizer->firstToken->isSelected, c.overlaps);
  }
}

TEST(SelectionTest, MarksAcrossPages) {
  const std::map<std::uint32_t, std::vector<Word>> words = {
      {1, {{"a", 72, 72, 90, 84, 1}, {"b", 100, 72, 120, 84, 1}}},
      {2, {{"c", 72, 72, 90, 84, 1}}},
      {3, {{"d", 72, 72, 90, 84, 1}}},
  };
  FixtureDocument document({{612, 792}, {612, 792}, {612, 792}});
  auto drawer = std::make_shared<WordDrawer>(&document, words);
  document.SetDrawer(drawer);
  document.SelectPage(1);
  document.SetSelection(2, {});
  drawer->DrawThePage(1, 1, false, true, false, 3, nullptr);
  // Page 3 is drawn but not selected, so its token must stay unmarked.
  drawer->DrawThePage(3, 1, false, true, false, 3, nullptr);
  Token* a = document.GetPage(1)->tokenizer->firstToken;
  Token* b = a->next;
  Token* d = document.GetPage(3)->tokenizer->firstToken;
  // A blank token is not marked, though its box lies inside the selection of the whole page.
  b->isBlank = true;

  // Page 2 is selected without rectangles and has no analysis: it is passed over.
  document.MarkAllSelectedTokens(0);
  // Page number 0 takes in the selected pages, here 1 and 2.
  EXPECT_TRUE(a->isSelected);
  EXPECT_FALSE(b->isSelected);
  EXPECT_FALSE(d->isSelected);

  // Marks are set by hand on a blank token and on a page that is not selected, as unmarking has to
  // reach both.
  b->isSelected = d->isSelected = true;
  document.UnmarkAllTokens();
  EXPECT_FALSE(a->isSelected || b->isSelected || d->isSelected);

  // A selected page whose analysis was dropped: refused before anything is marked.
  document.SelectPage(3);
  document.GetPage(1)->ResetAnalysis(false, true);
  ExpectCode([&] { document.MarkAllSelectedTokens(0); }, ERR_INCONSISTENCY, "page 1 without analysis");
  // Page 3 is selected and drawn, yet stays unmarked because page 1 made the whole call fail.
  EXPECT_FALSE(d->isSelected);
  // Naming one page limits the check to it, so the state of page 1 no longer matters.
  document.MarkAllSelectedTokens(3);
  EXPECT_TRUE(d->isSelected);
}

TEST(SelectionTest, RefusalsChangeNothing) {
  FixtureDocument document({{612, 792}, {612, 792}, {612, 792}});
  document.SetSelection(1, {{1, 2, 3, 4}});
  document.SetSelection(2, {});
  // An entry with no rectangles still counts as a selection of the page.
  EXPECT_TRUE(document.IsAnythingSelectedOnPage(2));
  EXPECT_FALSE(document.IsAnythingSelectedOnPage(3));
  // A page past the end answers false, while page 0 throws, as the table below shows.
  EXPECT_FALSE(document.IsAnythingSelectedOnPage(4));
  const Document::Selection before = document.GetSelection();
  std::vector<TokenInfo> infos;
  struct Case {
    const char* what;
    // The mode is set before the call. The same SetSelection(1, {}) that is valid outside the mode
    // is refused inside it.
    bool customSpreadsheetMode;
    std::function<void()> call;
    // The codes differ on purpose of the check: past the end, SetSelection gives ERR_WRONG_PARAM
    // and SelectPage gives ERR_OUT_OF_RANGE.
    std::int32_t code;
  } const cases[] = {
      {"SetSelection page 0", false, [&] { document.SetSelection(0, {}); }, ERR_WRONG_PARAM},
      {"SetSelection beyond", false, [&] { document.SetSelection(4, {}); }, ERR_WRONG_PARAM},
      {"SelectPage 0", false, [&] { document.SelectPage(0); }, ERR_WRONG_PARAM},
      {"SelectPage beyond", false, [&] { document.SelectPage(4); }, ERR_OUT_OF_RANGE},
      {"IsAnythingSelectedOnPage 0", false, [&] { document.IsAnythingSelectedOnPage(0); }, ERR_WRONG_PARAM},
      {"GetTokenInfos 0", false, [&] { document.GetTokenInfos(0, infos); }, ERR_WRONG_PARAM},
      {"GetSelectedTokenInfos beyond", false, [&] { document.GetSelectedTokenInfos(4, infos); },
       ERR_WRONG_PARAM},
      {"rotation of 45", false, [&] { document.GetPage(1)->RotatePageClockwise(45); }, ERR_WRONG_PARAM},
      {"SetSelection", true, [&] { document.SetSelection(1, {}); }, ERR_OBJ_NOT_SUPPORTED_OPERATION},
      {"SelectPage", true, [&] { document.SelectPage(3); }, ERR_OBJ_NOT_SUPPORTED_OPERATION},
      {"SelectAllPages", true, [&] { document.SelectAllPages(); }, ERR_OBJ_NOT_SUPPORTED_OPERATION},
      {"ClearAllSelections", true, [&] { document.ClearAllSelections(); }, ERR_OBJ_NOT_SUPPORTED_OPERATION},
  };
  for (const Case& c : cases) {
    document.SetCustomSpreadsheetMode(c.customSpreadsheetMode);
    infos.assign(1, TokenInfo{});
    ExpectCode(c.call, c.code, c.what);
    EXPECT_EQ(document.GetSelection(), before) << c.what;
  }
  // The mode has to be off first, since ClearAllSelections is refused inside it.
  document.SetCustomSpreadsheetMode(false);
  document.ClearAllSelections();
  EXPECT_TRUE(document.GetSelection().empty());
}

}  // namespace
}  // namespace Velmora::Tolk::Testing
