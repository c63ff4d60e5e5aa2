// Excel output with the tables found automatically: the request passes through custom
// spreadsheet mode, running the spreadsheet driver twice on one writer, and leaves the document
// as it found it however the driver ends.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/error.h"
#include "engine/document/document.h"
#include "engine/document/page.h"
#include "engine/document/writerentries.h"
#include "tests/engine/base/codeof.h"
#include "tests/engine/document/documentkit.h"

namespace Velmora::Tolk::Testing {
namespace {

const std::u16string kAutoTablesPath = u"/tmp/out.xlsx";

// The document's state as one driver run saw it.
struct AutoTablesRun {
  // Number of the writer object that did the run, counted from 1 as writers are made; two runs
  // with the same number shared one writer.
  int writer;
  std::int32_t kind;
  std::u16string path;
  PageInterval interval;
  bool firstPass;
  // True when the section set handed in equals a default-constructed one.
  bool emptySections;
  // This and the fields below are sampled inside the run, because the mode is already off again
  // when the conversion returns.
  bool mode;
  bool rotationDetected;
  bool rotationPerPage;
  bool useFooter;
  PageRange range;
};

// A stand-in spreadsheet writer that records each run, marks the selected tokens as the real
// driver does, and fails on the run numbered `failOn` (from 1).
class AutoTablesStandIn {
 public:
  // Only the spreadsheet entry is replaced, in a copy of the current table, and the displaced
  // table is kept for the destructor. The factory holds `this`, so the object has to stay where it
  // is while its table is installed.
  AutoTablesStandIn() {
    WriterEntries entries = GetWriterEntries();
    entries.spreadsheetWriter = [this](Document&) -> std::unique_ptr<SpreadsheetWriter> {
      return std::make_unique<Writer>(*this, ++writersMade);
    };
    saved_ = SetWriterEntries(std::move(entries));
  }
  ~AutoTablesStandIn() { SetWriterEntries(std::move(saved_)); }
  // A copy would put the saved table back a second time, while the installed factory still pointed
  // at the first object.
  AutoTablesStandIn(const AutoTablesStandIn&) = delete;
  AutoTablesStandIn& operator=(const AutoTablesStandIn&) = delete;

  std::vector<AutoTablesRun> runs;
  int writersMade = 0;
  int failOn = 0;
  // Has to be set before the first conversion, as does the drawer: a run dereferences both without
  // a check.
  Document* document = nullptr;
  std::shared_ptr<WordDrawer> drawer;

 private:
  class Writer : public SpreadsheetWriter {
   public:
    Writer(AutoTablesStandIn& standIn, int id) : standIn_(standIn), id_(id) {}
    // State is recorded first, then the pages are drawn and marked, and only then can the run
    // fail. A failing run therefore leaves marks behind, which the document has to clear.
    void Conversion_Excel_Auto21(ProgressMonitor*, const std::u16string& path, std::u16string&, PreviewTable&,
                                 std::int32_t kind, PageInterval interval, bool firstPass,
                                 SectionSet& sections) override {
      Document& d = *standIn_.document;
      // The selection must not be empty here. With pages 2 and 3 selected, page 2 supplies the
      // rotation, footer and range fields.
      const std::uint32_t first = d.GetSelection().begin()->first;
      const std::shared_ptr<Page> page = d.GetPage(first);
      standIn_.runs.push_back({id_, kind, path, interval, firstPass, sections == SectionSet{},
                               d.IsCustSpreadsheetModeEnabled(), page->rotationDetermined,
                               page->IsPageRotationEnabled(), page->GetUseFooter(), page->GetPageRange()});
      // Drawing gives the pages the tokens that the next call marks; without them Marked() would
      // count 0 whether or not the document cleaned up.
      for (const auto& [number, rects] : d.GetSelection())
        standIn_.drawer->DrawThePage(number, 1, false, true, false, 3, nullptr);
      d.MarkAllSelectedTokens(0);
      // The current run is already in the list, so its size is the run's number. The default
      // failOn of 0 matches no run.
      if (static_cast<int>(standIn_.runs.size()) == standIn_.failOn)
        throw Error("Velmora::Tolk::PDF2Spreadsheet::Conversion_Excel_Auto21", ERR_FILE_SAVE, __LINE__, 7);
    }

   private:
    AutoTablesStandIn& standIn_;
    int id_;
  };

  WriterEntries saved_;
};

class ExcelAutoTablesTest : public ::testing::Test {
 protected:
  ExcelAutoTablesTest() : document_({{612, 792}, {612, 792}, {612, 792}, {612, 792}}) {
    std::map<std::uint32_t, std::vector<Word>> words;
    for (std::uint32_t n = 1; n <= 4; ++n)
      words[n] = {{"cell", 72, 100, 120, 112, 1}, {"next", 300, 100, 340, 112, 1}};
    standIn_.drawer = std::make_shared<WordDrawer>(&document_, words);
    document_.SetDrawer(standIn_.drawer);
    standIn_.document = &document_;
  }

  // A page that was not drawn has no tokenizer and adds nothing to the count.
  int Marked() {
    int marked = 0;
    for (std::uint32_t n = 1; n <= document_.GetNumberOfPages(); ++n) {
      const auto& analyser = document_.GetPage(n)->tokenizer;
      for (Token* t = analyser ? analyser->firstToken : nullptr; t; t = t->next) marked += t->isSelected;
    }
    return marked;
  }

  // `before` has to be taken ahead of the conversion. Besides the selection, this checks that the
  // mode is off, that no page still has its custom record and that no token is left marked.
  void ExpectClean(const Document::Selection& before) {
    EXPECT_FALSE(document_.IsCustSpreadsheetModeEnabled());
    for (std::uint32_t n = 1; n <= document_.GetNumberOfPages(); ++n)
      EXPECT_FALSE(document_.GetPage(n)->csData);
    EXPECT_EQ(Marked(), 0);
    EXPECT_EQ(document_.GetSelection(), before);
  }

  FixtureDocument document_;
  AutoTablesStandIn standIn_;
};

TEST_F(ExcelAutoTablesTest, TwoRunsOnOneWriterThroughTheMode) {
  document_.SelectPage(2);
  document_.SetSelection(3, {{100, 300, 0, 612}});
  // The copy includes page 3's rectangle, so a selection widened to the whole page would be
  // noticed as well.
  const Document::Selection before = document_.GetSelection();
  document_.ConvertToMSExcelAuto(kAutoTablesPath, nullptr, 1);
  // An assertion rather than an expectation, because runs[0] and runs[1] are indexed below.
  ASSERT_EQ(standIn_.runs.size(), 2u);
  EXPECT_EQ(standIn_.writersMade, 1);
  for (const AutoTablesRun& run : standIn_.runs) {
    SCOPED_TRACE(run.firstPass ? "first pass" : "second pass");
    EXPECT_EQ(run.writer, 1);
    EXPECT_EQ(run.kind, 5);
    EXPECT_EQ(run.interval, PageInterval{});
    EXPECT_TRUE(run.emptySections);
    EXPECT_TRUE(run.mode);
    EXPECT_TRUE(run.rotationDetected);
    EXPECT_FALSE(run.rotationPerPage);
    EXPECT_FALSE(run.useFooter);
    EXPECT_EQ(run.range, (PageRange{2, 3}));
  }
  EXPECT_TRUE(standIn_.runs[0].firstPass);
  EXPECT_EQ(standIn_.runs[0].path, u"");
  EXPECT_FALSE(standIn_.runs[1].firstPass);
  EXPECT_EQ(standIn_.runs[1].path, kAutoTablesPath);
  ExpectClean(before);
}

TEST_F(ExcelAutoTablesTest, PagesThatAreNoRangeAreRefused) {
  // Pages 2 and 4 leave a gap at 3, so they form no page range. The refusal has to come before the
  // driver runs, which the empty run list shows.
  document_.SelectPage(2);
  document_.SelectPage(4);
  const Document::Selection before = document_.GetSelection();
  try {
    document_.ConvertToMSExcelAuto(kAutoTablesPath, nullptr, 1);
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.GetCode(), ERR_OBJ_NOT_SUPPORTED_OPERATION);
    EXPECT_STREQ(e.GetFunction(), "Velmora::Tolk::Document::CreateCSStructs");
  }
  EXPECT_TRUE(standIn_.runs.empty());
  ExpectClean(before);
}

TEST_F(ExcelAutoTablesTest, AFailingRunLeavesNoModeAndNoMarks) {
  for (const int failOn : {1, 2}) {
    SCOPED_TRACE("failing run " + std::to_string(failOn));
    standIn_.runs.clear();
    standIn_.failOn = failOn;
    document_.SelectAllPages();
    const Document::Selection before = document_.GetSelection();
    try {
      document_.ConvertToMSExcelAuto(kAutoTablesPath, nullptr, 1);
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_EQ(e.GetCode(), ERR_FILE_SAVE);
      EXPECT_EQ(e.GetSecondaryCode(), 7);
      EXPECT_STREQ(e.GetFunction(), "Velmora::Tolk::PDF2Spreadsheet::Conversion_Excel_Auto21");
    }
    // A failure in the first run must keep the second from starting: 1 run for failOn 1, 2 runs
    // for failOn 2.
    EXPECT_EQ(standIn_.runs.size(), static_cast<std::size_t>(failOn));
    ExpectClean(before);
  }
}

// With the engine's own writer table: the first run finds the tables' column lines, and Excel
// automation is missing on Linux (49); the document is left clean.
TEST(ExcelAutoTablesEngineTest, TheEnginesWriterLeavesTheDocumentClean) {
  const WriterEntries saved = SetWriterEntries(DefaultWriterEntries());
  FixtureDocument document({{612, 792}, {612, 792}});
  document.SetDrawer(std::make_shared<WordDrawer>(
      &document, std::map<std::uint32_t, std::vector<Word>>{
                     {1, {{"Name", 72, 90, 100, 100, 1}, {"Value", 300, 90, 330, 100, 1}}},
                     {2, {{"Name", 72, 90, 100, 100, 1}, {"Value", 300, 90, 330, 100, 1}}}}));
  document.SelectAllPages();
  const Document::Selection before = document.GetSelection();
  // CodeOf turns the error into a code, so control reaches the next line, which puts the writer
  // table back before anything is checked.
  const std::int32_t code = CodeOf([&] { document.ConvertToMSExcelAuto(kAutoTablesPath, nullptr, 1); });
  SetWriterEntries(saved);
  EXPECT_FALSE(document.IsCustSpreadsheetModeEnabled());
  EXPECT_FALSE(document.GetPage(1)->csData);
  EXPECT_EQ(document.GetSelection(), before);
  // The skip comes after the clean-up checks, so these count even where the writer is not
  // implemented.
  if (code == ERR_NOT_IMPLEMENTED) GTEST_SKIP() << "the spreadsheet writer is not part of the engine yet";
  EXPECT_EQ(code, ERR_MS_OFFICE_MISSING);
}

}  // namespace
}  // namespace Velmora::Tolk::Testing
