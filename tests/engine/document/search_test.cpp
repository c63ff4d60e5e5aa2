#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/error.h"
#include "engine/document/document.h"
#include "engine/document/pdfdocument.h"
#include "engine/document/page.h"
#include "tests/common/scratchfolder.h"
#include "tests/engine/base/codeof.h"
#include "tests/engine/base/recordingmonitor.h"
#include "tests/engine/document/documentkit.h"
#include "tests/pdf/dal/dal_testsupport.h"

namespace Velmora::Tolk::Testing {
namespace {

struct SearchHit {
  std::uint32_t page = 0;
  double left = 0, top = 0, right = 0, bottom = 0;
};

// One FindText call; the page is 0 when it answers false.
SearchHit FindNext(Document& document, std::uint32_t page, const std::u16string& text, bool matchCase = false,
                   bool wholeWord = false, ProgressMonitor* progress = nullptr) {
  SearchHit hit;
  if (document.FindText(page, text, matchCase, wholeWord, progress, hit.left, hit.top, hit.right,
                        hit.bottom)) {
    hit.page = page;
  }
  return hit;
}

const Word& SearchWord(const std::vector<Word>& words, const std::string& text) {
  const auto found = std::find_if(words.begin(), words.end(), [&](const Word& w) { return w.text == text; });
  if (found == words.end()) throw std::runtime_error("no word " + text);
  return *found;
}

// The positions a monitor was given inside the outermost section of message `id`.
std::vector<std::string> SearchSectionProgress(const std::vector<std::string>& trace, std::int32_t id) {
  std::vector<std::string> positions;
  int depth = 0;
  bool inside = false;
  for (const std::string& entry : trace) {
    if (entry.rfind("Begin(", 0) == 0) {
      if (++depth == 1) inside = entry.ends_with("," + std::to_string(id) + ")");
    } else if (entry == "End") {
      --depth;
    } else if (depth == 1 && inside && entry[0] == 'P') {
      positions.push_back(entry.substr(1));
    }
  }
  return positions;
}

// The five pages of the LibreOffice fixture, drawn by their pdftotext words.
class SearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HavePoppler()) GTEST_SKIP() << "poppler-utils missing";
    pdf_ = DocumentFixture("words.pdf");
    document_ = FixtureDocument::FromPdf(pdf_);
    ASSERT_EQ(document_->GetNumberOfPages(), 5u);
    drawer_ = std::make_shared<WordDrawer>(document_.get(), pdf_);
    document_->SetDrawer(drawer_);
  }

  std::vector<std::uint32_t> DrawnPages() const {
    std::vector<std::uint32_t> drawn;
    for (const WordDrawer::Call& call : drawer_->calls) drawn.push_back(call.pageNumber);
    return drawn;
  }

  std::string pdf_;
  std::unique_ptr<FixtureDocument> document_;
  std::shared_ptr<WordDrawer> drawer_;
};

TEST_F(SearchTest, HitsInTurnThenFalse) {
  const SearchHit first = FindNext(*document_, 3, u"Gamma", false, true);
  EXPECT_EQ(first.page, 3u);
  // A whole token: the word's box.
  const Word& word = SearchWord(drawer_->Words(3), "Gamma");
  EXPECT_NEAR(first.left, word.xMin, 1e-3);
  EXPECT_NEAR(first.right, word.xMax, 1e-3);
  EXPECT_NEAR(first.top, word.yMin, 1e-3);
  EXPECT_NEAR(first.bottom, word.yMax, 1e-3);
  EXPECT_EQ(drawer_->calls[0], (WordDrawer::Call{3, 0, false, true, true, 1}));

  EXPECT_EQ(FindNext(*document_, first.page, u"Gamma", false, true).page, 5u);
  EXPECT_EQ(FindNext(*document_, 5, u"Gamma", false, true).page, 0u);
  EXPECT_EQ(DrawnPages(), (std::vector<std::uint32_t>{3, 4, 5, 1, 2}));
  // The analyses made for the search are gone.
  for (std::uint32_t n = 1; n <= 5; ++n) EXPECT_FALSE(document_->GetPage(n)->tokenizer);
  // After false the search starts again and analyses the pages anew.
  EXPECT_EQ(FindNext(*document_, 3, u"Gamma", false, true).page, 3u);
  EXPECT_EQ(drawer_->calls.size(), 6u);
}

TEST_F(SearchTest, AnAbsentWordGoesRoundOnceAndResets) {
  RecordingMonitor monitor;
  EXPECT_EQ(FindNext(*document_, 3, u"Omega", false, false, &monitor).page, 0u);
  EXPECT_EQ(DrawnPages(), (std::vector<std::uint32_t>{3, 4, 5, 1, 2}));
  EXPECT_EQ(SearchSectionProgress(monitor.trace, PROGRESS_MSG_ANALYSING),
            (std::vector<std::string>{"2", "3", "4", "5"}));
  // Each page's own section: drawn, analysed, walked.
  EXPECT_EQ(std::count(monitor.trace.begin(), monitor.trace.end(), "Begin(0,3,0,0)"), 5);
  for (std::uint32_t n = 1; n <= 5; ++n) {
    EXPECT_FALSE(document_->GetPage(n)->searched);
    EXPECT_TRUE(document_->GetPage(n)->searchMatches.empty());
  }
  // The state was reset: the same text is a new search that draws its start page again.
  EXPECT_EQ(FindNext(*document_, 3, u"Omega").page, 0u);
  EXPECT_EQ(drawer_->calls.size(), 10u);
}

TEST_F(SearchTest, MatchesInsideTokens) {
  struct Case {
    const char16_t* text;
    bool matchCase, wholeWord;
    std::vector<std::string> tokens;
  } const cases[] = {
      {u"alpha", false, false, {"Alpha", "(alpha)", "ALPHA", "alphabet"}},
      {u"alpha", true, false, {"(alpha)", "alphabet"}},
      // Round brackets are separators; a following letter is not.
      {u"alpha", false, true, {"Alpha", "(alpha)", "ALPHA"}},
      {u"alpha", true, true, {"(alpha)"}},
      {u"ALPHA", true, true, {"ALPHA"}},
      {u"page,", false, true, {"page,"}},
      {u"(alpha)", false, true, {"(alpha)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(U16ToU8(c.text) + (c.matchCase ? " case" : "") + (c.wholeWord ? " word" : ""));
    document_->ResetTextSearch();
    document_->FindTextOnPage(1, c.text, c.matchCase, c.wholeWord, nullptr);
    const std::vector<SelectionRect>& hits = document_->GetPage(1)->searchMatches;
    ASSERT_EQ(hits.size(), c.tokens.size());
    for (std::size_t i = 0; i < hits.size(); ++i) {
      const Word& word = SearchWord(drawer_->Words(1), c.tokens[i]);
      EXPECT_NEAR(hits[i].top, word.yMin, 1e-3) << c.tokens[i];
      EXPECT_NEAR(hits[i].bottom, word.yMax, 1e-3) << c.tokens[i];
    }
  }
  // Part of a token runs from its first character's x to the x of the character after it.
  document_->ResetTextSearch();
  const SearchHit ph = FindNext(*document_, 1, u"ph", true);
  ASSERT_EQ(ph.page, 1u);
  const Word& alpha = SearchWord(drawer_->Words(1), "Alpha");
  const double step = (alpha.xMax - alpha.xMin) / 5;
  EXPECT_NEAR(ph.left, alpha.xMin + 2 * step, 1e-3);
  EXPECT_NEAR(ph.right, alpha.xMin + 4 * step, 1e-3);
}

TEST(SearchTokenTest, RepeatsSeparatorsAndCase) {
  // Words of one line; every character a step of 10 from the word's left.
  const std::map<std::uint32_t, std::vector<Word>> words = {
      {1,
       {{"haha", 0, 0, 40, 10, 1},
        {"[ha]", 50, 0, 90, 10, 1},
        {"a-ha.", 100, 0, 150, 10, 1},
        {"Éclair", 200, 0, 260, 10, 1},
        {"Cafe\xCC\x81", 400, 0, 450, 10, 1},
        {"hah", 300, 0, 330, 10, 1}}},
  };
  struct Case {
    const char16_t* text;
    bool matchCase, wholeWord;
    std::vector<std::pair<double, double>> spans;
  } const cases[] = {
      // Twice in one token, overlapping matches kept apart: "haha" holds "ha" twice.
      {u"ha", false, false, {{0, 20}, {20, 40}, {60, 80}, {120, 140}, {300, 320}}},
      {u"ha", false, true, {{60, 80}, {120, 140}}},
      {u"HA", true, false, {}},
      {u"HA", false, true, {{60, 80}, {120, 140}}},
      {u"aha", false, false, {{10, 40}}},
      // Letters beyond ASCII fold too; with the case counting, only the word as written.
      {u"éclair", false, false, {{200, 260}}},
      {u"éclair", true, false, {}},
      {u"Éclair", true, true, {{200, 260}}},
      // A decomposed e with its accent is the precomposed letter; a bare e is not.
      {u"E\u0301CLAIR", false, true, {{200, 260}}},
      {u"clair", false, false, {{210, 260}}},
      {u"e", true, false, {}},
      {u"CAF\u00C9", false, true, {{400, 450}}},
      {u"Caf\u00E9", true, true, {{400, 450}}},
      {u"hahah", false, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(U16ToU8(c.text) + (c.matchCase ? " case" : "") + (c.wholeWord ? " word" : ""));
    FixtureDocument document({{612, 792}});
    document.SetDrawer(std::make_shared<WordDrawer>(&document, words));
    document.FindTextOnPage(1, c.text, c.matchCase, c.wholeWord, nullptr);
    std::vector<std::pair<double, double>> spans;
    for (const SelectionRect& hit : document.GetPage(1)->searchMatches)
      spans.emplace_back(hit.left, hit.right);
    ASSERT_EQ(spans.size(), c.spans.size());
    for (std::size_t i = 0; i < spans.size(); ++i) {
      EXPECT_NEAR(spans[i].first, c.spans[i].first, 1e-3);
      EXPECT_NEAR(spans[i].second, c.spans[i].second, 1e-3);
    }
  }
}

TEST_F(SearchTest, AnEmptyTextChangesNothing) {
  ASSERT_EQ(FindNext(*document_, 3, u"Gamma").page, 3u);
  std::uint32_t page = 4;
  double l = -1, t = -1, r = -1, b = -1;
  EXPECT_FALSE(document_->FindText(page, u"", false, false, nullptr, l, t, r, b));
  EXPECT_EQ(page, 4u);
  EXPECT_EQ(l, -1);
  // The search goes on where it was.
  EXPECT_EQ(FindNext(*document_, 3, u"Gamma").page, 5u);
  EXPECT_EQ(drawer_->calls.size(), 3u);
}

TEST_F(SearchTest, APageOutOfRangeLeavesTheSearch) {
  ASSERT_EQ(FindNext(*document_, 3, u"Gamma").page, 3u);
  EXPECT_EQ(CodeOf([&] { FindNext(*document_, 6, u"Beta"); }), ERR_OUT_OF_RANGE);
  EXPECT_EQ(FindNext(*document_, 3, u"Gamma").page, 5u);
}

// The search selects each page it analyses for a moment; in custom spreadsheet mode, where
// selection changes are refused, it still finds its hits and leaves the derived selection.
TEST_F(SearchTest, FindsInCustomSpreadsheetMode) {
  document_->CreateCSStructs(0);
  const Document::Selection selection = document_->GetSelection();
  EXPECT_EQ(FindNext(*document_, 3, u"Gamma", false, true).page, 3u);
  EXPECT_EQ(FindNext(*document_, 3, u"Gamma", false, true).page, 5u);
  EXPECT_EQ(document_->GetSelection(), selection);
  EXPECT_TRUE(document_->IsCustSpreadsheetModeEnabled());
}

// Cancels through the monitor once page 4 is drawn, and records the options it was drawn
// with.
class SearchCancellingDrawer : public WordDrawer {
 public:
  SearchCancellingDrawer(Document* document, std::string pdf, RecordingMonitor& monitor)
      : WordDrawer(document, std::move(pdf)), monitor_(monitor) {}
  std::shared_ptr<ImageConverter> DrawThePage(std::uint32_t pageNumber, std::int32_t mode, bool leaveOutText,
                                              bool leaveOutImages, bool leaveOutPaths, std::int32_t formMode,
                                              ProgressMonitor* progress) override {
    drawnWith.push_back(document->GetOptions());
    if (pageNumber == 4 && cancelOnPage4) monitor_.cancelled = true;
    return WordDrawer::DrawThePage(pageNumber, mode, leaveOutText, leaveOutImages, leaveOutPaths, formMode,
                                   progress);
  }
  std::vector<Options> drawnWith;
  bool cancelOnPage4 = true;

 private:
  RecordingMonitor& monitor_;
};

TEST_F(SearchTest, ACancelPutsBackTheUsersStateAndTheNextCallSearchesThePageAgain) {
  RecordingMonitor monitor;
  auto drawer = std::make_shared<SearchCancellingDrawer>(document_.get(), pdf_, monitor);
  document_->SetDrawer(drawer);
  Options user;
  user.SetOCRMode(3);
  user.SetImageQuality(40);
  user.SetFormConversionMethod1(2);
  document_->SetOptions(user);
  document_->SetSelection(2, {{10, 20, 30, 40}});
  const Document::Selection selection = document_->GetSelection();

  EXPECT_EQ(CodeOf([&] { FindNext(*document_, 3, u"Omega", false, false, &monitor); }), ERR_ABORTED);
  EXPECT_EQ(document_->GetOptions(), user);
  EXPECT_EQ(document_->GetSelection(), selection);
  EXPECT_FALSE(document_->GetPage(4)->searched);
  EXPECT_TRUE(document_->GetPage(3)->searched);
  EXPECT_FALSE(document_->GetPage(4)->tokenizer);
  // The pages were analysed with the default options, not the user's.
  ASSERT_EQ(drawer->drawnWith.size(), 2u);
  for (const Options& options : drawer->drawnWith) EXPECT_EQ(options, Options());
  EXPECT_EQ(drawer->calls.back().formMode, 1);

  // Going on: page 4 is searched again, page 3 is not drawn again.
  monitor.cancelled = false;
  drawer->cancelOnPage4 = false;
  EXPECT_EQ(FindNext(*document_, 3, u"Omega", false, false, &monitor).page, 0u);
  std::vector<std::uint32_t> drawn;
  for (const WordDrawer::Call& call : drawer->calls) drawn.push_back(call.pageNumber);
  EXPECT_EQ(drawn, (std::vector<std::uint32_t>{3, 4, 4, 5, 1, 2}));
  EXPECT_EQ(document_->GetOptions(), user);
  EXPECT_EQ(document_->GetSelection(), selection);
}

TEST(SearchTokenTest, ADrawingErrorPutsBackTheOptionsAndSelection) {
  FixtureDocument document({{612, 792}, {612, 792}});
  Options user;
  user.SetImageQuality(33);
  document.SetOptions(user);
  document.SetSelection(1, {});
  class Failing : public Draw {
   public:
    using Draw::Draw;
    std::shared_ptr<ImageConverter> DrawThePage(std::uint32_t pageNumber, std::int32_t, bool, bool, bool,
                                                std::int32_t, ProgressMonitor*) override {
      document->GetPage(pageNumber)->CreateTokenizer();
      throw Error("Failing::DrawThePage", ERR_PDF_SYNTAX, 1);
    }
  };
  document.SetDrawer(std::make_shared<Failing>(&document));
  std::uint32_t page = 1;
  double l, t, r, b;
  EXPECT_EQ(CodeOf([&] { document.FindText(page, u"x", false, false, nullptr, l, t, r, b); }),
            ERR_PDF_SYNTAX);
  EXPECT_EQ(document.GetOptions(), user);
  EXPECT_EQ(document.GetSelection(), (Document::Selection{{1, {}}}));
  EXPECT_FALSE(document.GetPage(1)->tokenizer);
  EXPECT_FALSE(document.GetPage(1)->searched);
}

// A page as other producers write it: Latin with accents in the standard Helvetica left to the
// reader, Cyrillic, Greek and Turkish in an embedded subset of DejaVu Sans. With the case not
// counting, each word is
// found as often typed in small letters, in capitals and as written, with its accents
// precomposed or apart, at the same places: the folding follows Unicode ("ß" is "SS", final
// sigma is sigma, the dotted capital I is i) and the match's letters lead back to the page's.
// Part of what one letter gave is never a match.
class SearchScriptsTest : public Mosk::DAL::Testing::DalTest {
 protected:
  void SetUp() override {
    DalTest::SetUp();
    if (!Velmora::Testing::PythonImports("import pikepdf, fontTools"))
      GTEST_SKIP() << "pikepdf or fontTools missing";
    const std::filesystem::path pdf = scratch_ / "scripts.pdf";
    const char* spec = R"({"lines": [
      {"y": 700, "size": 14, "cells": [{"x": 72, "text": "impôt Année Straße", "font": "helvetica"}]},
      {"y": 670, "size": 14, "cells": [{"x": 72, "text": "Förderung IMPÔT", "font": "helvetica"}]},
      {"y": 640, "size": 14, "cells": [{"x": 72, "text": "КонсультантПлюс Σοφός İstanbul"}]},
      {"y": 610, "size": 14, "cells": [{"x": 72, "text": "КОНСУЛЬТАНТПЛЮС σοφός ISTANBUL café"}]}]})";
    int status = 0;
    const std::string out = Velmora::Testing::RunCommand(
        "/usr/bin/python3 " +
            Velmora::Testing::ShellQuote(std::filesystem::path(QUARLIN_SOURCE_DIR) / "tests/tools/scriptpage.py") +
            " " + Velmora::Testing::ShellQuote(pdf) + " " + Velmora::Testing::ShellQuote(spec),
        &status);
    ASSERT_EQ(status, 0) << out;
    std::shared_ptr<Mosk::DAL::Document> opened(Open(pdf).release());
    document_ = std::make_unique<PDF::Document>(Options{}, opened, 0, nullptr);
  }
  void TearDown() override {
    document_.reset();
    DalTest::TearDown();
  }

  // Every hit FindText gives for `text` from page 1, as "left right top bottom" to a tenth.
  std::vector<std::string> Hits(const std::u16string& text, bool matchCase) {
    document_->ResetTextSearch();
    std::vector<std::string> hits;
    std::uint32_t page = 1;
    double l = 0, t = 0, r = 0, b = 0;
    while (hits.size() < 20 && document_->FindText(page, text, matchCase, false, nullptr, l, t, r, b)) {
      char line[96];
      std::snprintf(line, sizeof line, "%.1f %.1f %.1f %.1f", l, r, t, b);
      hits.push_back(line);
    }
    std::sort(hits.begin(), hits.end());
    return hits;
  }

  std::unique_ptr<PDF::Document> document_;
};

TEST_F(SearchScriptsTest, WordsFoundInEveryCase) {
  struct Case {
    std::vector<std::u16string> forms;  // as written first
    std::size_t count;
  } const cases[] = {
      {{u"impôt", u"IMPÔT", u"Impôt"}, 2},
      {{u"Année", u"année", u"ANNÉE", u"anne\u0301e"}, 1},
      {{u"Straße", u"straße", u"STRASSE", u"strasse", u"STRAẞE"}, 1},
      {{u"Förderung", u"förderung", u"FÖRDERUNG"}, 1},
      {{u"КонсультантПлюс", u"консультантплюс", u"КОНСУЛЬТАНТПЛЮС"}, 2},
      {{u"Σοφός", u"σοφός", u"ΣΟΦΌΣ"}, 2},
      {{u"İstanbul", u"istanbul", u"İSTANBUL", u"ISTANBUL"}, 2},
      {{u"café", u"Café", u"CAFÉ", u"cafe\u0301"}, 1},
      // Never a match: half of "ß", a letter without the accent it carries.
      {{u"stras"}, 0},
      {{u"cafe"}, 0},
      {{u"σοφο"}, 0},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> written = Hits(c.forms.front(), false);
    EXPECT_EQ(written.size(), c.count) << U16ToU8(c.forms.front());
    for (const std::u16string& form : c.forms) {
      SCOPED_TRACE(U16ToU8(form));
      EXPECT_EQ(Hits(form, false), written);
    }
  }
  // With the case counting only the word as written is found, in whichever of the canonically
  // equivalent forms it is typed.
  EXPECT_EQ(Hits(u"КонсультантПлюс", true).size(), 1u);
  EXPECT_EQ(Hits(u"консультантплюс", true).size(), 0u);
  EXPECT_EQ(Hits(u"IMPÔT", true).size(), 1u);
  EXPECT_EQ(Hits(u"cafe\u0301", true).size(), 1u);
  EXPECT_EQ(Hits(u"Straße", true), Hits(u"STRASSE", false));
  EXPECT_TRUE(Hits(u"STRASSE", true).empty());
}

// A text file's lines are searched as they were typed: its Arabic words are not turned round as
// a PDF page's shown words are, and its other letters fold as a page's do.
TEST(SearchTolkdocTest, TextFileWordsAsTyped) {
  if (std::string(QUARLIN_TOLKDOC).empty()) GTEST_SKIP() << "tolkdoc missing";
  Velmora::Testing::ScratchFolder folder;
  const std::filesystem::path txt = folder / "words.txt";
  Velmora::Testing::WriteFile(txt, "مرحبا بالعالم\nStraße КонсультантПлюс\n");
  const std::string tolkdoc = Velmora::Testing::ShellQuote(QUARLIN_TOLKDOC);
  const std::vector<std::string> words = {"بالعالم", "STRASSE", "консультантплюс", "ملاعلاب"};
  std::string command;
  for (std::size_t i = 0; i < words.size(); ++i) {
    command += tolkdoc + " --find " + Velmora::Testing::ShellQuote(words[i]) + " " +
               Velmora::Testing::ShellQuote(txt) + " > " +
               Velmora::Testing::ShellQuote(folder / ("hits" + std::to_string(i))) + " & ";
  }
  Velmora::Testing::RunCommand(command + "wait");
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string hits = Velmora::Testing::ReadFile(folder / ("hits" + std::to_string(i)));
    std::size_t count = 0;
    for (std::size_t at = hits.find("HIT "); at != std::string::npos; at = hits.find("HIT ", at + 1)) ++count;
    EXPECT_EQ(count, i + 1 < words.size() ? 1u : 0u) << words[i] << "\n" << hits;
  }
}

TEST(SearchTolkdocTest, RequestsItCannotRunAreRefused) {
  if (std::string(QUARLIN_TOLKDOC).empty()) GTEST_SKIP() << "tolkdoc missing";
  const std::string tolkdoc = Velmora::Testing::ShellQuote(QUARLIN_TOLKDOC);
  const std::string pdf = Velmora::Testing::ShellQuote(DocumentFixture("words.pdf"));
  struct Case {
    const char* arguments;
    int status;
    const char* output;
  } const cases[] = {
      {"--to Bogus /tmp/out.rtf ", 2, ""},
      {"--to RTF /tmp/out.rtf --pages 3-2 ", 2, ""},
      {"--tokens 0 ", 2, ""},
      {"--to RTF ", 2, ""},
      // Pages beyond the last are refused before anything is converted.
      {"--to RTF --pages 4-6 /tmp/out.rtf ", 1, "ERR_OUT_OF_RANGE"},
      {"--tokens 6 ", 1, "ERR_WRONG_PARAM"},
      // An empty text finds nothing.
      {"--find '' ", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    int status = -1;
    const std::string out = Velmora::Testing::RunCommand(tolkdoc + " " + c.arguments + pdf, &status);
    EXPECT_EQ(status, c.status);
    if (*c.output == '\0') {
      EXPECT_EQ(out, "");
    } else {
      EXPECT_NE(out.find(c.output), std::string::npos) << out;
    }
  }
}

}  // namespace
}  // namespace Velmora::Tolk::Testing
