/*
 * Checks two promises of the conversion document: which option changes make it drop cached
 * analyses, and that its analysers are destroyed while it can still be read. The first test fills
 * the page analysers and the token cache through a drawer that counts its drawings, then changes
 * one option and sees from the count whether page 1 had to be drawn again. The second plants
 * tokens whose destructors query the owning document, then destroys that document.
 */
#include "engine/document/document.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/document/textdocument.h"
#include "engine/input/textfont.h"
#include "tests/common/scratchfolder.h"
#include "tests/engine/base/codeof.h"
#include "tests/engine/document/documentkit.h"
#include "textlib/document.h"

namespace Velmora::Tolk::Testing {
namespace {

// Each word is text, xMin, yMin, xMax, yMax and line. WordToken spreads characters evenly, so
// "one", 18 wide from 72, gets the character positions 72, 78 and 84.
const std::map<std::uint32_t, std::vector<Word>> kTwoPagesOfWords = {
    {1, {{"one", 72, 72, 90, 84, 1}, {"two", 100, 72, 120, 84, 1}}},
    {2, {{"three", 72, 72, 100, 84, 1}}},
};

TEST(DocumentTest, SetOptionsResetsAnalysesOnlyForAnalysisOptions) {
  // Boolean options are toggled, not set to a fixed value, so that they change whatever their
  // default is.
  struct Case {
    const char* what;
    std::function<void(Options&)> change;
    bool resets;
  } const cases[] = {
      {"DefaultConversionFactorDX", [](Options& o) { o.SetDefaultConversionFactorDX(100); }, true},
      {"ForceSpaces", [](Options& o) { o.SetForceSpaces(!o.GetForceSpaces()); }, true},
      {"ForceSpacesForNumbers", [](Options& o) { o.SetForceSpacesForNumbers(!o.GetForceSpacesForNumbers()); },
       true},
      {"ForceSpacesForOCR", [](Options& o) { o.SetForceSpacesForOCR(!o.GetForceSpacesForOCR()); }, true},
      {"SmallerSpaceGap", [](Options& o) { o.SetSmallerSpaceGap(!o.GetSmallerSpaceGap()); }, true},
      {"ShowInvalidUnicodeChars",
       [](Options& o) { o.SetShowInvalidUnicodeChars(!o.GetShowInvalidUnicodeChars()); }, true},
      {"InvalidUnicodeCharsFromOCR",
       [](Options& o) { o.SetInvalidUnicodeCharsFromOCR(!o.GetInvalidUnicodeCharsFromOCR()); }, true},
      {"EliminateRepeatedChars",
       [](Options& o) { o.SetEliminateRepeatedChars(!o.GetEliminateRepeatedChars()); }, true},
      {"EliminateRepeatedForExcelOnly",
       [](Options& o) { o.SetEliminateRepeatedForExcelOnly(!o.GetEliminateRepeatedForExcelOnly()); }, true},
      {"SplitBkgrImage", [](Options& o) { o.SetSplitBkgrImage(!o.GetSplitBkgrImage()); }, true},
      {"FormConversionMethod1", [](Options& o) { o.SetFormConversionMethod1(1); }, true},
      {"equal options", [](Options&) {}, false},
      {"another option", [](Options& o) { o.SetImageQuality(50); }, false},
      {"KeepOrigFontNames", [](Options& o) { o.SetKeepOrigFontNames(!o.GetKeepOrigFontNames()); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FixtureDocument document({{612, 792}, {612, 792}});
    auto drawer = std::make_shared<WordDrawer>(&document, kTwoPagesOfWords);
    document.SetDrawer(drawer);
    std::vector<TokenInfo> infos;
    document.GetTokenInfos(1, infos);
    drawer->DrawThePage(1, 1, false, true, false, 3, nullptr);
    drawer->DrawThePage(2, 1, false, true, false, 3, nullptr);
    // One drawing comes from GetTokenInfos and one from each direct call. DrawThePage returns
    // before counting when the page's analyser is finished, so 3 also shows that GetTokenInfos
    // left no finished analyser on page 1.
    ASSERT_EQ(drawer->drawings, 3);

    Options changed = document.GetOptions();
    c.change(changed);
    document.SetOptions(changed);
    EXPECT_TRUE(document.GetOptions() == changed);
    for (std::uint32_t n = 1; n <= 2; ++n)
      EXPECT_EQ(document.GetPage(n)->tokenizer == nullptr, c.resets) << n;
    EXPECT_EQ(document.CachedTokenInfos().empty(), c.resets);
    document.GetTokenInfos(1, infos);
    // After a reset the infos must be drawn afresh, making 4; otherwise the count stays at 3.
    EXPECT_EQ(drawer->drawings, c.resets ? 4 : 3);
    // The vector still held page 1's infos from the first call, so 2 and not 4 shows that they are
    // replaced, not appended to.
    EXPECT_EQ(infos.size(), 2u);
  }
}

// A token whose destruction reads the document it belongs to, as analysers may.
class DocumentReadingToken : public Token {
 public:
  // The counter and whatever `more` captures are held until destruction, so they must outlive the
  // document.
  DocumentReadingToken(Document& document, std::uint32_t page, int& destroyed,
                       std::function<void()> more = {})
      : document_(document), page_(page), destroyed_(destroyed), more_(std::move(more)) {}
  ~DocumentReadingToken() override {
    // Holds only if the test selected the page beforehand and set the image quality to 42.
    EXPECT_TRUE(document_.IsAnythingSelectedOnPage(page_));
    EXPECT_EQ(document_.GetOptions().GetImageQuality(), 42);
    document_.GetFontTracker().Clear();
    if (more_) more_();
    ++destroyed_;
  }

 private:
  Document& document_;
  std::uint32_t page_;
  int& destroyed_;
  std::function<void()> more_;
};

TEST(DocumentTest, AnalysersGoWhileTheDocumentIsWhole) {
  Options options;
  options.SetImageQuality(42);
  int destroyed = 0;
  {
    auto document = std::make_unique<FixtureDocument>(std::vector<PageSpec>{{612, 792}, {612, 792}}, options);
    for (std::uint32_t n = 1; n <= 2; ++n) {
      document->SelectPage(n);
      document->GetPage(n)->CreateTokenizer();
      AppendToken(*document->GetPage(n)->tokenizer, new DocumentReadingToken(*document, n, destroyed));
    }
    // Both pages' tokens must be deleted in here, one per page, giving 2.
    document.reset();
    EXPECT_EQ(destroyed, 2);
  }

  Velmora::Testing::ScratchFolder folder;
  Velmora::Testing::WriteFile(folder / "text.txt", "first page\n");
  auto text = std::make_shared<Fenn::Document>(U8ToU16((folder / "text.txt").string()), "Courier New", 4, 612,
                                               792, false, false, 36, 36, 36, 36, 0, 10);
  auto document = std::make_unique<Text::Document>(options, std::move(text), 0, nullptr);
  document->SelectPage(1);
  document->GetPage(1)->CreateTokenizer();
  // unique_ptr::reset nulls the pointer before deleting the object, so the callback needs this
  // reference; going through `document` would dereference null.
  Text::Document& textDocument = *document;
  AppendToken(*document->GetPage(1)->tokenizer, new DocumentReadingToken(*document, 1, destroyed, [&] {
    // These belong to the derived class, whose members go before the base destructor runs, so the
    // analysers must be gone earlier still.
    EXPECT_EQ(textDocument.GetTextDocument()->GetPageCount(), 1);
    EXPECT_TRUE(textDocument.GetTextFont()->GetTextFont());
  }));
  document.reset();
  // The counter carries on from the 2 above.
  EXPECT_EQ(destroyed, 3);
}

}  // namespace
}  // namespace Velmora::Tolk::Testing
