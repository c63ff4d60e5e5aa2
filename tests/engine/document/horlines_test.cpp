// Row lines of custom spreadsheet pages: the edits of custom lines and of the sections'
// row-line settings with their refusals, the keeper of automatic lines, and the calculation of
// row lines from text lines, horizontal rules and key columns over fixture pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/error.h"
#include "engine/document/document.h"
#include "engine/document/page.h"
#include "engine/document/writerentries.h"
#include "engine/input/draw.h"
#include "engine/layout/token.h"
#include "engine/layout/tokenizer.h"
#include "tests/engine/base/codeof.h"
#include "tests/engine/document/documentkit.h"

namespace Velmora::Tolk::Testing {
namespace {

using HlLines = std::vector<std::int32_t>;

// A word of one text line with its column number (1 for the first column).
struct HlWord {
  double top = 0;
  double bottom = 0;
  // Words with the same number form one text line, and row lines are placed between text lines.
  std::int32_t line = 1;
  std::int32_t column = 1;
};

// A section of the fixture: its top, whether it is a table (column lines at 0 and 300, both
// Default) or a skipped band, and its row-line settings.
struct HlSection {
  // There is no bottom: a section ends where the next one starts.
  std::int32_t top = 0;
  bool table = true;
  // Given in the order mode, key column, shift. Mode 0 takes the gaps between text lines, 1 the
  // horizontal rules and 2 the entries of the key column. A positive shift moves the lines up.
  HorLinesCalcParams settings{};
};

// The usual page: a skipped band, a table from `from` to `to`, a skipped band below.
std::vector<HlSection> HlBand(std::int32_t from, std::int32_t to, HorLinesCalcParams settings = {}) {
  // Sections are numbered from 0, so the table is section 1, the number most calls below pass.
  return {{0, false, {}}, {from, true, settings}, {to, false, {}}};
}

class HlDocument {
 public:
  // Sets up a document in custom spreadsheet mode without going through a conversion: a drawer
  // with the words, one record with the sections, then the mode and the refresh of the selection.
  // Nothing is drawn yet; a test calls Draw or leaves that to the engine.
  HlDocument(const std::vector<HlSection>& sections, std::map<std::uint32_t, std::vector<HlWord>> words,
             std::uint32_t pageCount = 1)
      : words_(std::move(words)) {
    document = std::make_unique<FixtureDocument>(std::vector<PageSpec>(pageCount));
    std::map<std::uint32_t, std::vector<Word>> drawn;
    for (const auto& [page, list] : words_) {
      // Column 2 lies right of the table sections' line at 300, where the paragraph builder
      // numbers it.
      for (const HlWord& w : list) {
        // Column 1 gets words from 100 to 150 across, column 2 from 310 to 360.
        const double x = 100 + 210.0 * (w.column - 1);
        drawn[page].push_back({"w", x, w.top, x + 50, w.bottom, w.line});
      }
    }
    drawer = std::make_shared<WordDrawer>(document.get(), std::move(drawn));
    document->SetDrawer(drawer);
    auto record = std::make_shared<Page::CSData>(PageRangeProps(false));
    for (const HlSection& s : sections) {
      auto section = s.table ? std::make_shared<Section>(s.top) : Section::MakeSkippedSection(s.top);
      // Two column lines allow the key columns 0 and 1; 2 is refused. Key columns count from 0 and
      // token columns from 1, so key column 1 means tokens with column number 2.
      if (s.table) section->VertLines = {{0, kColumnDefault, 0}, {300, kColumnDefault, 0}};
      section->HorLinesCalcMode = s.settings.mode;
      section->HorLinesCalcKeyColumn = s.settings.keyColumn;
      section->HorLinesShift = s.settings.shift;
      record->sections.push_back(section);
    }
    // The pages share one record, so a setting changed through one page holds for the others too.
    // Row lines, by contrast, are kept by each page.
    for (std::uint32_t p = 1; p <= pageCount; ++p) document->GetPage(p)->csData = record;
    document->SetCustomSpreadsheetMode(true);
    document->UpdateSelectionAfterCSEdit(1);
  }

  // Draws the page and gives its tokens their column numbers.
  void Draw(std::uint32_t pageNumber) {
    drawer->DrawThePage(pageNumber, 1, false, true, true, 1, nullptr);
    const std::vector<HlWord>& list = words_[pageNumber];
    std::size_t k = 0;
    // Tokens carry no link to their words and are matched by order, so the drawer has to make one
    // token for each word in list order.
    for (Token* t = Page(pageNumber).tokenizer->firstToken; t && k < list.size(); t = t->next)
      t->columnIndex = list[k++].column;
  }

  // Inside the class this method hides the type of the same name, so the return type is written
  // out in full.
  Velmora::Tolk::Page& Page(std::uint32_t n = 1) { return *document->GetPage(n); }
  // Reached through page 1, but it is the record the other pages use as well.
  Page::CSData& Record() { return *Page().csData; }

  std::unique_ptr<FixtureDocument> document;
  std::shared_ptr<WordDrawer> drawer;

 private:
  std::map<std::uint32_t, std::vector<HlWord>> words_;
};

// Three text lines: tops 100, 120, 140, bottoms 110, 130, 150.
const std::vector<HlWord> kHlThreeLines{{100, 110, 1}, {120, 130, 2}, {140, 150, 3}};

// Everything a row-line call may change.
struct HlState {
  // Copies, not pointers: a shared record would be equal to itself whatever a call did to it.
  std::vector<Page::CSData> records;
  std::vector<HlLines> autoLines, customLines;
  std::vector<bool> computed;

  bool operator==(const HlState&) const = default;
};

// Each page must have a record, since it is dereferenced without a check.
HlState HlCapture(const Document& document) {
  HlState state;
  for (std::uint32_t p = 1; p <= document.GetNumberOfPages(); ++p) {
    const auto page = document.GetPage(p);
    state.records.push_back(*page->csData->Copy());
    state.autoLines.push_back(page->horLinesAuto);
    state.customLines.push_back(page->horLinesCustom);
    state.computed.push_back(page->horLinesAutoComputed);
  }
  return state;
}

struct HlRefusal {
  const char* what;
  // Whether the call is made with custom row lines on.
  bool custom;
  std::function<void(Page&)> call;
  std::int32_t code;
  // The offending value where there is one: AddHorLine(1, 301) reports 301, and a call on section
  // 7 reports 7.
  std::int64_t secondary;
};

TEST(HorLinesTest, RefusalsChangeNothing) {
  // Section 1 reaches from 90 to 300. A position outside it is out of range, while a line moved
  // onto or past its neighbour is a wrong parameter. The case with section 9 shows the order of
  // the checks: custom lines are off, yet the bad section is what gets reported.
  const HlRefusal cases[] = {
      // Custom row lines off.
      {"AddHorLine(y)", false, [](Page& p) { p.AddHorLine(100); }, ERR_OBJ_NOT_SUPPORTED_OPERATION, 0},
      {"AddHorLine(s, y)", false, [](Page& p) { p.AddHorLine(1, 100); }, ERR_OBJ_NOT_SUPPORTED_OPERATION, 0},
      {"DeleteHorLine", false, [](Page& p) { p.DeleteHorLine(0); }, ERR_OBJ_NOT_SUPPORTED_OPERATION, 0},
      {"SetHorLinePos(i, y)", false, [](Page& p) { p.SetHorLinePos(0, 5); }, ERR_OBJ_NOT_SUPPORTED_OPERATION,
       0},
      {"SetHorLinePos on a bad section first", false, [](Page& p) { p.SetHorLinePos(9, 0, 5); },
       ERR_WRONG_PARAM, 9},
      {"GetHorLinePos beyond the list", false, [](Page& p) { p.GetHorLinePos(99); }, ERR_WRONG_PARAM, 99},
      {"key column in mode 0", false, [](Page& p) { p.SetHorLinesCalcKeyColumn(1, 0); },
       ERR_OBJ_NOT_SUPPORTED_OPERATION, 0},
      {"get key column in mode 0", false, [](Page& p) { p.GetHorLinesCalcKeyColumn(1); },
       ERR_OBJ_NOT_SUPPORTED_OPERATION, 0},
      {"params with k = number of column lines", false, [](Page& p) { p.SetHorLinesCalcParams(1, 2, 2, 4); },
       ERR_WRONG_PARAM, 2},
      {"params with mode 3", false, [](Page& p) { p.SetHorLinesCalcParams(1, 3, 0, 0); }, ERR_WRONG_PARAM, 3},
      {"mode -1", false, [](Page& p) { p.SetHorLinesCalcMode(1, -1); }, ERR_WRONG_PARAM, -1},
      {"shift of section 7", false, [](Page& p) { p.SetHorLinesShift(7, 1); }, ERR_WRONG_PARAM, 7},
      {"mode of section 3", false, [](Page& p) { p.GetHorLinesCalcMode(3); }, ERR_WRONG_PARAM, 3},
      {"RecalculateCustHorLines", false, [](Page& p) { p.RecalculateCustHorLines(false, {}, {}, nullptr); },
       ERR_INCONSISTENCY, 0},
      {"count in section 3", false, [](Page& p) { p.GetNumberOfHorLines(3, nullptr); }, ERR_WRONG_PARAM, 3},
      // Custom row lines on, lines 120 and 160.
      {"CalcPageHorLinesAuto", true, [](Page& p) { p.CalcPageHorLinesAuto(true, true, nullptr); },
       ERR_INCONSISTENCY, 0},
      {"GetHorLinesCalcMode", true, [](Page& p) { p.GetHorLinesCalcMode(1); },
       ERR_OBJ_NOT_SUPPORTED_OPERATION, 0},
      {"SetHorLinesShift", true, [](Page& p) { p.SetHorLinesShift(1, 2); }, ERR_OBJ_NOT_SUPPORTED_OPERATION,
       0},
      {"GetHorLinesCalcParams", true,
       [](Page& p) {
         std::int32_t m, k, s;
         p.GetHorLinesCalcParams(1, m, k, s);
       },
       ERR_OBJ_NOT_SUPPORTED_OPERATION, 0},
      {"AddHorLine(-1)", true, [](Page& p) { p.AddHorLine(-1); }, ERR_WRONG_PARAM, -1},
      {"AddHorLine above the section", true, [](Page& p) { p.AddHorLine(1, 50); }, ERR_OUT_OF_RANGE, 50},
      {"AddHorLine below the section", true, [](Page& p) { p.AddHorLine(1, 301); }, ERR_OUT_OF_RANGE, 301},
      {"AddHorLine to section 5", true, [](Page& p) { p.AddHorLine(5, 100); }, ERR_WRONG_PARAM, 5},
      {"DeleteHorLine(10)", true, [](Page& p) { p.DeleteHorLine(10); }, ERR_WRONG_PARAM, 10},
      {"SetHorLinePos onto the next line", true, [](Page& p) { p.SetHorLinePos(0, 160); }, ERR_WRONG_PARAM,
       160},
      {"SetHorLinePos past the next line", true, [](Page& p) { p.SetHorLinePos(0, 170); }, ERR_WRONG_PARAM,
       170},
      {"SetHorLinePos onto the line before", true, [](Page& p) { p.SetHorLinePos(1, 120); }, ERR_WRONG_PARAM,
       120},
      {"SetHorLinePos(s, i, -3)", true, [](Page& p) { p.SetHorLinePos(1, 0, -3); }, ERR_WRONG_PARAM, -3},
      {"SetHorLinePos(s, 5, y)", true, [](Page& p) { p.SetHorLinePos(1, 5, 100); }, ERR_WRONG_PARAM, 5},
      {"SetHorLinePos(s, i, y) before the line above", true, [](Page& p) { p.SetHorLinePos(1, 1, 110); },
       ERR_WRONG_PARAM, 110},
      {"GetHorLinePos(s, 9)", true, [](Page& p) { p.GetHorLinePos(1, 9); }, ERR_WRONG_PARAM, 9},
  };
  for (const HlRefusal& c : cases) {
    SCOPED_TRACE(c.what);
    // A new document for each case, so that no case depends on the one before.
    HlDocument fixture(HlBand(90, 300), {});
    Page& page = fixture.Page();
    if (c.custom) {
      // Both flags are set by hand, as a completed EnableCustHorLines leaves them, so the list can
      // be given directly.
      fixture.Record().custHorLinesEnabled = fixture.Record().custHorLinesFilled = true;
      page.horLinesCustom = {120, 160};
    }
    // A line marked as calculated, so that a refused call which dropped the automatic lines would
    // be noticed.
    page.horLinesAuto = {200};
    page.horLinesAutoComputed = true;
    const HlState before = HlCapture(*fixture.document);
    try {
      c.call(page);
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_EQ(e.GetCode(), c.code) << e.ToString();
      EXPECT_EQ(e.GetSecondaryCode(), c.secondary) << e.ToString();
    }
    EXPECT_TRUE(HlCapture(*fixture.document) == before);
  }
}

TEST(HorLinesTest, OutsideTheModeEveryCallIsRefused) {
  // A plain document: its page has no record and the mode is off.
  FixtureDocument document({PageSpec{}});
  Page& page = *document.GetPage(1);
  ExpectCode([&] { page.GetNumberOfHorLines(nullptr); }, ERR_OBJ_NOT_SUPPORTED_OPERATION, "count");
  ExpectCode([&] { page.EnableCustHorLines(nullptr); }, ERR_OBJ_NOT_SUPPORTED_OPERATION, "enable");
  ExpectCode([&] { page.SetHorLinesShift(0, 1); }, ERR_OBJ_NOT_SUPPORTED_OPERATION, "shift");
}

TEST(HorLinesTest, CountingCalculatesOnce) {
  HlDocument fixture(HlBand(90, 300), {{1, kHlThreeLines}});
  Page& page = fixture.Page();
  // Row lines lie midway between text lines: (110 + 120) / 2 = 115 and (130 + 140) / 2 = 135.
  // Below the last text line there is none, so three text lines give two.
  EXPECT_EQ(page.GetNumberOfHorLines(nullptr), 2u);
  EXPECT_EQ(page.horLinesAuto, (HlLines{115, 135}));
  EXPECT_TRUE(page.horLinesAutoComputed);
  // A second count takes the list as it stands.
  page.horLinesAuto.push_back(250);
  EXPECT_EQ(page.GetNumberOfHorLines(nullptr), 3u);
  // The three lines lie between 90 and 300 and so belong to section 1; section 0 above it has
  // none. Positions within a section count from 0, which makes 250 number 2.
  EXPECT_EQ(page.GetNumberOfHorLines(1, nullptr), 3u);
  EXPECT_EQ(page.GetNumberOfHorLines(0, nullptr), 0u);
  EXPECT_EQ(page.GetHorLinePos(1, 2), 250);
  // The calculation's own selection marks are gone.
  for (Token* t = page.tokenizer->firstToken; t; t = t->next) EXPECT_FALSE(t->isSelected);
}

TEST(HorLinesTest, CustomLinesAreEditedInOrder) {
  // Section 1 reaches from 90 to 200, and section 2 from 200 down.
  HlDocument fixture({{0, false, {}}, {90, true, {}}, {200, true, {}}}, {});
  Page& page = fixture.Page();
  fixture.Record().custHorLinesEnabled = true;
  page.horLinesCustom = {120, 160};
  // AddHorLine returns the line's index. For a position already taken it gives the existing line's
  // index and adds nothing.
  EXPECT_EQ(page.AddHorLine(160), 1u) << "a line already there";
  EXPECT_EQ(page.horLinesCustom, (HlLines{120, 160}));
  EXPECT_EQ(page.AddHorLine(500), 2u) << "below every line";
  // Inserted between 120 and 160, which keeps the list ascending.
  EXPECT_EQ(page.AddHorLine(130), 1u);
  EXPECT_EQ(page.horLinesCustom, (HlLines{120, 130, 160, 500}));
  // The section's bottom is accepted and counts in the section below.
  EXPECT_EQ(page.AddHorLine(1, 200), 3u);
  // The list is now 120, 130, 160, 200, 500. The line at 200 was added through section 1 but lies
  // on the boundary, so it counts as the first line of section 2.
  EXPECT_EQ(page.GetNumberOfHorLines(1, nullptr), 3u);
  EXPECT_EQ(page.GetNumberOfHorLines(2, nullptr), 2u);
  EXPECT_EQ(page.GetHorLinePos(2, 0), 200);
  // The form with a section counts within it, so this moves 130 to 140. The next call uses the
  // page's own index and moves 500 to 600, and the last one deletes 120.
  page.SetHorLinePos(1, 1, 140);
  page.SetHorLinePos(4, 600);
  page.DeleteHorLine(0);
  EXPECT_EQ(page.horLinesCustom, (HlLines{140, 160, 200, 600}));
}

TEST(HorLinesTest, SettingsChangesThrowTheRangesAutomaticLinesAway) {
  HlDocument fixture(HlBand(90, 300), {}, 2);
  // Changes are made through page 2 and checked on both pages, because the settings are in the
  // shared record.
  Page& page = fixture.Page(2);
  // Puts a known line on both pages and flags it as calculated, so that a later clearing can be
  // told from a list that was empty before.
  const auto computedEverywhere = [&] {
    for (std::uint32_t p = 1; p <= 2; ++p) {
      fixture.Page(p).horLinesAuto = {150};
      fixture.Page(p).horLinesAutoComputed = true;
    }
  };
  // Cleared means both an empty list and a reset flag; with the flag left set, a count would take
  // the empty list as the result.
  const auto clearedEverywhere = [&] {
    return fixture.Page(1).horLinesAuto.empty() && !fixture.Page(1).horLinesAutoComputed &&
           fixture.Page(2).horLinesAuto.empty() && !fixture.Page(2).horLinesAutoComputed;
  };
  computedEverywhere();
  page.SetHorLinesCalcParams(1, 2, 1, 4);
  EXPECT_TRUE(clearedEverywhere());
  EXPECT_EQ(page.GetHorLinesCalcKeyColumn(1), 1);
  // Started at -1, which differs from the values expected, so an output left unwritten would fail.
  std::int32_t mode = -1, key = -1, shift = -1;
  page.GetHorLinesCalcParams(1, mode, key, shift);
  EXPECT_EQ(std::vector<std::int32_t>({mode, key, shift}), std::vector<std::int32_t>({2, 1, 4}));

  computedEverywhere();
  page.SetHorLinesCalcParams(1, 2, 1, 4);
  EXPECT_FALSE(clearedEverywhere()) << "the same settings change nothing";
  // Leaving mode 2 also loses key column 1, as the return to mode 2 below shows.
  page.SetHorLinesCalcMode(1, 0);
  EXPECT_TRUE(clearedEverywhere());
  page.GetHorLinesCalcParams(1, mode, key, shift);
  EXPECT_EQ(key, 0) << "reported 0 outside mode 2";
  page.SetHorLinesCalcMode(1, 2);
  EXPECT_EQ(page.GetHorLinesCalcKeyColumn(1), 0) << "mode 2 starts at key column 0";

  computedEverywhere();
  // The lines have to be set again before each change, since the change before cleared them.
  page.SetHorLinesCalcKeyColumn(1, 1);
  EXPECT_TRUE(clearedEverywhere());
  computedEverywhere();
  // Negative shifts are accepted; they move lines down.
  page.SetHorLinesShift(1, -3);
  EXPECT_TRUE(clearedEverywhere());
  EXPECT_EQ(page.GetHorLinesShift(1), -3);
}

TEST(HorLinesTest, EnablingFillsCustomLinesOnceAndKeepsThem) {
  // Page 1's automatic lines are calculated; pages 2 and 3 have theirs calculated when custom
  // lines are first turned on.
  HlDocument fixture(HlBand(90, 300),
                     {{1, kHlThreeLines}, {2, kHlThreeLines}, {3, {{100, 110, 1}, {200, 210, 2}}}}, 3);
  Page& first = fixture.Page(1);
  // Calculates page 1 ahead of time, so that enabling finds one page with automatic lines and two
  // without.
  first.CalcPageHorLinesAuto(true, true, nullptr);
  first.horLinesAuto.push_back(280);  // tells a copy from a recalculation
  RecordingMonitor monitor;
  // Called on page 2, yet it fills the custom lines of all three pages.
  fixture.Page(2).EnableCustHorLines(&monitor);
  EXPECT_TRUE(first.IsCustHorLinesEnabled());
  EXPECT_TRUE(fixture.Record().custHorLinesFilled);
  // Page 1 keeps the extra 280, which shows that its list was copied. The other two pages were
  // calculated; page 3 gets (110 + 200) / 2 = 155.
  EXPECT_EQ(first.horLinesCustom, (HlLines{115, 135, 280}));
  EXPECT_EQ(fixture.Page(2).horLinesCustom, (HlLines{115, 135}));
  EXPECT_EQ(fixture.Page(3).horLinesCustom, (HlLines{155}));
  // The trace opens with a range up to 3, and position 3 has to be reached, matching the three
  // pages.
  EXPECT_EQ(monitor.trace.front(), "Begin(0,3,0,7)");
  EXPECT_NE(std::find(monitor.trace.begin(), monitor.trace.end(), "P3"), monitor.trace.end());

  // Off and on again: the edited lines stay.
  fixture.Page(2).AddHorLine(250);
  // Turns custom lines off without discarding them, so the pages' custom lists survive until the
  // next enabling.
  first.DisableCustHorLines();
  EXPECT_FALSE(first.IsCustHorLinesEnabled());
  EXPECT_EQ(first.GetNumberOfHorLines(nullptr), 3u) << "the automatic lines are in effect";
  first.EnableCustHorLines(nullptr);
  // The record is already marked as filled, so enabling again neither copies nor calculates;
  // either would have lost the added 250.
  EXPECT_EQ(fixture.Page(2).horLinesCustom, (HlLines{115, 135, 250}));
  EXPECT_EQ(first.GetHorLinePos(2), 280);
}

TEST(HorLinesTest, EnablingThatFailsLeavesCustomLinesOff) {
  HlDocument fixture(HlBand(90, 300), {{1, kHlThreeLines}, {2, kHlThreeLines}, {3, kHlThreeLines}}, 3);
  RecordingMonitor monitor;
  // Cancelled before the call starts, so the abort comes while the pages' lines are being
  // prepared.
  monitor.cancelled = true;
  ExpectCode([&] { fixture.Page(1).EnableCustHorLines(&monitor); }, ERR_ABORTED, "cancelled");
  EXPECT_FALSE(fixture.Record().custHorLinesEnabled);
  // Left unset, so that a later enabling fills the lines instead of taking the empty lists as
  // filled.
  EXPECT_FALSE(fixture.Record().custHorLinesFilled);
  for (std::uint32_t p = 1; p <= 3; ++p) EXPECT_TRUE(fixture.Page(p).horLinesCustom.empty()) << p;
}

TEST(HorLinesTest, RecalculatingCustomLinesTakesTheGivenSettings) {
  HlDocument fixture(HlBand(90, 300), {{1, kHlThreeLines}, {2, kHlThreeLines}}, 2);
  fixture.Page(1).EnableCustHorLines(nullptr);
  // The first argument true extends the call to both pages. Only section 1 is listed, with a shift
  // of 2 that moves 115 and 135 up to 113 and 133.
  fixture.Page(1).RecalculateCustHorLines(true, {1}, {{0, 0, 2}}, nullptr);
  EXPECT_EQ(fixture.Page(1).horLinesCustom, (HlLines{113, 133}));
  EXPECT_EQ(fixture.Page(2).horLinesCustom, (HlLines{113, 133}));
  // False limits the call to page 2. An empty section list stands for all sections, so settings
  // are given for each of the three. Page 1 keeps its shifted lines.
  fixture.Page(2).RecalculateCustHorLines(false, {}, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, nullptr);
  EXPECT_EQ(fixture.Page(2).horLinesCustom, (HlLines{115, 135}));
  EXPECT_EQ(fixture.Page(1).horLinesCustom, (HlLines{113, 133}));
}

TEST(HorLinesTest, RecalculatingWithTheSectionsOwnSettingsTakesTheAutomaticLines) {
  HlDocument fixture(HlBand(90, 300, {0, 0, 0}), {{1, kHlThreeLines}});
  Page& page = fixture.Page();
  page.horLinesAuto = {115, 135, 280};  // 280 is no text line's: taken, not calculated
  page.horLinesAutoComputed = true;
  // Set by hand, so the custom lines start out different from the automatic ones and a replacement
  // can be seen.
  fixture.Record().custHorLinesEnabled = fixture.Record().custHorLinesFilled = true;
  page.horLinesCustom = {100, 200};
  page.RecalculateCustHorLines(false, {1}, {{0, 0, 0}}, nullptr);
  EXPECT_EQ(page.horLinesCustom, (HlLines{115, 135, 280}));
  // A shift of 1 differs from the section's own settings, so the lines are worked out anew: 115 -
  // 1 = 114, 135 - 1 = 134, and 280 is gone.
  page.RecalculateCustHorLines(false, {1}, {{0, 0, 1}}, nullptr);
  EXPECT_EQ(page.horLinesCustom, (HlLines{114, 134})) << "other settings calculate";
}

// A stand-in spreadsheet writer that does what the writer does to each page it converts: it
// recalculates the page's automatic lines on the road without preparation, inside a keeper.
class HlKeeperWriter : public SpreadsheetWriter {
 public:
  // Both references have to outlive the writer; `seen` brings the result out to the test.
  explicit HlKeeperWriter(Document& document, HlLines& seen) : document_(document), seen_(seen) {}
  void Conversion_Excel_Auto21(ProgressMonitor*, const std::u16string&, std::u16string&, PreviewTable&,
                               std::int32_t, PageInterval, bool, SectionSet&) override {
    const std::shared_ptr<Page> page = document_.GetPage(1);
    // Has to be made before the lines are cleared. When it goes out of scope at the end of the
    // method, the page gets its earlier lines and flag back.
    HorLinesAutoKeeper keeper(page);
    page->ClearHorLinesAutoPage();
    document_.GetDrawer()->DrawSelectedPage(1, true, false, nullptr, 1);
    // The calculation below is asked to prepare nothing, so it works with the marks set here.
    document_.MarkAllSelectedTokens(1);
    page->CalcPageHorLinesAuto(false, true, nullptr);
    // Copied while the keeper still exists, since afterwards the page shows the earlier lines
    // again.
    seen_ = page->horLinesAuto;
  }

 private:
  Document& document_;
  HlLines& seen_;
};

TEST(HorLinesTest, KeeperPutsTheAutomaticLinesBackAfterAConversion) {
  HlDocument fixture(HlBand(90, 300, {0, 0, 0}), {{1, kHlThreeLines}});
  HlLines seen;
  WriterEntries entries = GetWriterEntries();
  entries.spreadsheetWriter = [&](Document& document) -> std::unique_ptr<SpreadsheetWriter> {
    return std::make_unique<HlKeeperWriter>(document, seen);
  };
  const WriterEntries saved = SetWriterEntries(entries);
  const std::shared_ptr<Page> page = fixture.document->GetPage(1);
  // No gap between the text lines gives 140, so finding it afterwards proves that the lines were
  // put back, not calculated again.
  page->horLinesAuto = {140};
  page->horLinesAutoComputed = true;
  std::u16string text;
  // An error is caught here so that the writer table is put back below in either case; the
  // installed factory refers to the local `seen`.
  try {
    fixture.document->ConvertToCSVPreview(text, nullptr, {1, 1});
  } catch (const Error& e) {
    ADD_FAILURE() << e.ToString();
  }
  SetWriterEntries(saved);
  EXPECT_EQ(seen, (HlLines{115, 135})) << "the writer's own calculation";
  EXPECT_EQ(page->horLinesAuto, (HlLines{140}));
  EXPECT_TRUE(page->horLinesAutoComputed);
}

// The calculation over one page: sections, words, rules and the lines expected.
struct HlCalcCase {
  const char* what;
  std::vector<HlSection> sections;
  std::vector<HlWord> words;
  // Heights of horizontal rules, which the test puts on the page from 100 to 300 across.
  std::vector<double> rules;
  HlLines expected;
  // With false, a section in mode 0 without a shift is left without lines instead of being
  // calculated.
  bool always = true;
  PageRangeProps props = PageRangeProps(false);
};

// Properties with a header that ends at `pos`; the rest keep their defaults.
PageRangeProps HlHeader(std::int32_t pos) {
  PageRangeProps props(false);
  props.UseHeader = true;
  props.HeaderPos = pos;
  return props;
}

TEST(HorLinesTest, CalculationModes) {
  // A tall word with its bottom at 112 moves the first line to (112 + 120) / 2 = 116. With a key
  // column, lines go to the tops of its entries except the first: entries at 100, 140 and 180 give
  // 140 and 180. With a header down to 50 and a shift of 5, the entry at 38 stays and the one at
  // 50 moves to 45. Rules are cut to whole numbers, so 200.7 becomes 200, and those outside 150 to
  // 300 are left out.
  const HlCalcCase cases[] = {
      {"text lines", HlBand(90, 300), kHlThreeLines, {}, {115, 135}},
      {"text lines shifted by 2", HlBand(90, 300, {0, 0, 2}), kHlThreeLines, {}, {113, 133}},
      {"the lowest token of a line sets its row line",
       HlBand(90, 300),
       {{100, 110, 1}, {101, 112, 1, 2}, {120, 130, 2}},
       {},
       {116}},
      {"key column 1",
       HlBand(90, 300, {2, 1, 0}),
       {{100, 110, 1, 2}, {120, 130, 2, 1}, {140, 150, 3, 2}, {180, 190, 4, 2}},
       {},
       {140, 180}},
      {"header entries are not shifted",
       HlBand(30, 300, {2, 1, 5}),
       {{32, 36, 1, 2}, {38, 48, 2, 2}, {50, 60, 3, 2}},
       {},
       {38, 45},
       true,
       HlHeader(50)},
      {"rules", HlBand(150, 300, {1, 0, 0}), {}, {100.0, 200.7, 260.2, 300.5}, {200, 260}},
      {"mode 0 without a shift and without always", HlBand(90, 300), kHlThreeLines, {}, {}, false},
      {"a section without text keeps the lines above",
       {{0, false, {}}, {90, true, {}}, {200, true, {}}},
       {{100, 110, 1}, {120, 130, 2}, {140, 150, 3}},
       {},
       {115, 135}},
  };
  for (const HlCalcCase& c : cases) {
    SCOPED_TRACE(c.what);
    HlDocument fixture(c.sections, {{1, c.words}});
    fixture.Record().props = c.props;
    Page& page = fixture.Page();
    fixture.Draw(1);
    for (double y : c.rules) page.HorGraphicLines.push_back({100, 300, y, -1.0, -1, 0});
    // The count is separate from the list and has to follow it.
    page.HorGraphicLineCount = static_cast<std::int32_t>(page.HorGraphicLines.size());
    // Both lines lie inside sections that are recalculated, so they have to vanish, even in the
    // case that calculates nothing.
    page.horLinesAuto = {95, 250};  // lines of an earlier calculation
    // Empty lists stand for all sections with their own settings.
    fixture.document->CalcPageSectHorLines(1, true, c.always, nullptr, {}, {});
    EXPECT_EQ(page.horLinesAuto, c.expected);
  }
}

TEST(HorLinesTest, CalculationRefusesBadListsBeforeTouchingTheLines) {
  HlDocument fixture(HlBand(90, 300), {{1, kHlThreeLines}});
  Page& page = fixture.Page();
  page.horLinesAuto = {150};
  // Checks code and secondary value, and that the earlier line is still there. The page is not
  // drawn, so the lists have to be refused before any text is needed.
  const auto refuse = [&](std::vector<std::uint32_t> sections, std::vector<HorLinesCalcParams> settings,
                          std::int64_t secondary, const char* what) {
    SCOPED_TRACE(what);
    try {
      fixture.document->CalcPageSectHorLines(1, true, true, nullptr, sections, settings);
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_EQ(e.GetCode(), ERR_WRONG_PARAM);
      EXPECT_EQ(e.GetSecondaryCode(), secondary);
    }
    EXPECT_EQ(page.horLinesAuto, (HlLines{150}));
  };
  refuse({1, 1}, {}, 1, "a section twice");
  refuse({0, 7}, {}, 7, "a section beyond the last");
  // The last refusal is tried with custom lines on, and the custom list has to survive it just as
  // the automatic one does.
  page.csData->custHorLinesEnabled = true;
  page.horLinesCustom = {150};
  refuse({0, 1}, {{0, 0, 0}}, 1, "fewer settings than sections");
  EXPECT_EQ(page.horLinesCustom, (HlLines{150}));
}

TEST(HorLinesTest, EverySectionOfOneCallSeesTheSelection) {
  // Section 1 takes the gaps between text lines, while section 2, from 200 to 400, takes the
  // entries of key column 1. The entries at 210, 250 and 300 give lines at 250 and 300.
  HlDocument fixture({{0, false, {}}, {90, true, {}}, {200, true, {2, 1, 0}}, {400, false, {}}},
                     {{1,
                       {{100, 110, 1},
                        {120, 130, 2},
                        {140, 150, 3},
                        {210, 220, 4, 2},
                        {250, 260, 5, 2},
                        {300, 310, 6, 2}}}});
  fixture.Draw(1);
  RecordingMonitor monitor;
  fixture.document->CalcPageSectHorLines(1, true, true, &monitor, {}, {});
  // The lines of section 2 show that the marks set for the call were still there once section 1
  // was done. No line is placed between 150 and 210, where the sections meet.
  EXPECT_EQ(fixture.Page().horLinesAuto, (HlLines{115, 135, 250, 300}));
  EXPECT_NE(std::find(monitor.trace.begin(), monitor.trace.end(), "P2"), monitor.trace.end());
  for (Token* t = fixture.Page().tokenizer->firstToken; t; t = t->next) EXPECT_FALSE(t->isSelected);

  // One listed section reports nothing.
  RecordingMonitor quiet;
  // Recalculating section 1 alone replaces only its own lines; 250 and 300 in section 2 stay.
  fixture.document->CalcPageSectHorLines(1, true, true, &quiet, {1}, {});
  EXPECT_TRUE(quiet.trace.empty());
  EXPECT_EQ(fixture.Page().horLinesAuto, (HlLines{115, 135, 250, 300}));
}

TEST(HorLinesTest, WithoutPreparationTheCallersMarksStay) {
  HlDocument fixture(HlBand(90, 300), {{1, kHlThreeLines}});
  fixture.Draw(1);
  Token* first = fixture.Page().tokenizer->firstToken;
  // Only the first two lines are marked by the caller.
  first->isSelected = first->next->isSelected = true;
  // The second argument false leaves the marking to the caller. The third text line is unmarked,
  // so only the gap between 110 and 120 gives a line, at 115, and the marks are not removed
  // afterwards.
  fixture.document->CalcPageSectHorLines(1, false, true, nullptr, {}, {});
  EXPECT_EQ(fixture.Page().horLinesAuto, (HlLines{115}));
  EXPECT_TRUE(first->isSelected);
  EXPECT_TRUE(first->next->isSelected);
}

// Cancels once it has been told of the first position.
class HlCancellingMonitor : public RecordingMonitor {
 public:
  // The position is recorded first, then the flag is set, so the work goes on until the engine
  // next looks at it.
  void SetProgress(std::int32_t position) override {
    RecordingMonitor::SetProgress(position);
    cancelled = true;
  }
};

TEST(HorLinesTest, CancelKeepsTheSectionsDone) {
  HlDocument fixture({{0, true, {}}, {100, true, {}}, {200, true, {}}}, {{1,
                                                                          {{10, 20, 1},
                                                                           {30, 40, 2},
                                                                           {50, 60, 3},
                                                                           {110, 120, 4},
                                                                           {130, 140, 5},
                                                                           {150, 160, 6},
                                                                           {210, 220, 7},
                                                                           {230, 240, 8},
                                                                           {250, 260, 9}}}});
  fixture.Draw(1);
  // Lies in the third section, so its absence at the end shows that the old lines had been removed
  // before the abort.
  fixture.Page().horLinesAuto = {270};
  HlCancellingMonitor monitor;
  ExpectCode([&] { fixture.document->CalcPageSectHorLines(1, true, true, &monitor, {}, {}); }, ERR_ABORTED,
             "cancel after the first section");
  // The second section had its lines placed before the cancel was seen; the third lost its.
  EXPECT_EQ(fixture.Page().horLinesAuto, (HlLines{25, 45, 125, 145}));
  // The marks made for the calculation are removed even when it is aborted.
  for (Token* t = fixture.Page().tokenizer->firstToken; t; t = t->next) EXPECT_FALSE(t->isSelected);
}

// The row lines of the borderless table fixture, one table section below its title, its tokens
// numbered by text line as the layout analysis numbers them.
TEST(HorLinesTest, BorderlessTableGetsARowLineInEachGap) {
  if (!HavePoppler()) GTEST_SKIP() << "poppler-utils missing";
  const std::string pdf = DocumentFixture("table-plain.pdf");
  auto document = FixtureDocument::FromPdf(pdf);
  std::vector<Word> words = PdftotextWords(pdf, 1);
  ASSERT_GT(words.size(), 10u);
  // Sorted by top so that the words of a text line stand together; the stable sort keeps
  // pdftotext's order among equal tops.
  std::stable_sort(words.begin(), words.end(), [](const Word& a, const Word& b) { return a.yMin < b.yMin; });
  std::vector<std::pair<double, double>> lines;  // top and bottom of each text line
  for (Word& w : words) {
    // A word starts a new text line when its top is more than 1 below that of the line's first
    // word. Tops of 100, 100.4 and 112 make two lines.
    if (lines.empty() || w.yMin > lines.back().first + 1) lines.push_back({w.yMin, w.yMax});
    // The deepest word sets the bottom of the text line, as it does in the row-line calculation.
    lines.back().second = std::max(lines.back().second, w.yMax);
    w.line = static_cast<std::int32_t>(lines.size());
  }
  // The title and at least three lines of table, so that at least two row lines are expected.
  ASSERT_GE(lines.size(), 4u);
  auto drawer =
      std::make_shared<WordDrawer>(document.get(), std::map<std::uint32_t, std::vector<Word>>{{1, words}});
  document->SetDrawer(drawer);
  auto record = std::make_shared<Page::CSData>(PageRangeProps(false));
  // Cut to a whole number and raised by one, so the section starts just below the title: a bottom
  // of 80.6 gives 81.
  const auto tableTop = static_cast<std::int32_t>(lines[0].second) + 1;
  record->sections.push_back(Section::MakeSkippedSection(0));
  auto table = std::make_shared<Section>(tableTop);
  // A single column line at 0 is enough, because mode 0 uses text lines and no key column.
  table->VertLines = {{0, kColumnDefault, 0}};
  record->sections.push_back(table);
  Page& page = *document->GetPage(1);
  page.csData = record;
  document->SetCustomSpreadsheetMode(true);
  document->UpdateSelectionAfterCSEdit(1);

  page.CalcPageHorLinesAuto(true, true, nullptr);
  // The title lies outside the section, and n lines of text have n - 1 gaps: six text lines leave
  // five in the table and four row lines.
  ASSERT_EQ(page.horLinesAuto.size(), lines.size() - 2);
  for (std::size_t k = 0; k < page.horLinesAuto.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_GE(page.horLinesAuto[k], lines[k + 1].second - 0.5);
    EXPECT_LE(page.horLinesAuto[k], lines[k + 2].first);
  }
}

}  // namespace
}  // namespace Velmora::Tolk::Testing
