// Custom spreadsheet mode over fixture documents: the structure edits of a page, the rules
// that throw automatic row lines away, page-range grouping on real page sizes, entering and
// leaving the mode, and the selection and range operations of the document.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <set>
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

using CsLines = std::vector<VertLine>;

// The column lines the stand-in writer gives a section it recalculates: a skipped margin,
// a Default and a Text column, a skipped margin.
const CsLines kCsFoundLines{
    {0, kColumnSkip, 0}, {60, kColumnDefault, 0}, {200, kColumnText, 0}, {400, kColumnSkip, 0}};

// The arguments of one writer run, compared as a whole. Tests fill it by position, so the order of
// the fields matters: {{1, 4}, {6}, false, true, 4, true} reads as pages 1 to 4, section 6, flag
// off, first pass, kind 4, no path.
struct CsDriverCall {
  PageInterval interval;
  std::set<std::uint32_t> sections;
  bool flag;
  bool firstPass;
  std::int32_t kind;
  bool emptyPath;

  bool operator==(const CsDriverCall&) const = default;
};

// Installs a stand-in spreadsheet writer for the life of the object: each driver run is
// recorded and gives the sections asked for `lines`, or fails with ERR_ABORTED.
class CsStandIn {
 public:
  // Replaces only the spreadsheet entry and keeps the other writers. The stored callback holds
  // this object's address, so the object must stay where it is for as long as the entry is
  // installed; that is why copying is deleted.
  CsStandIn() {
    WriterEntries entries = GetWriterEntries();
    entries.spreadsheetWriter = [this](Document& document) -> std::unique_ptr<SpreadsheetWriter> {
      return std::make_unique<Writer>(document, *this);
    };
    // SetWriterEntries hands back the entries it replaces, and the destructor needs exactly those
    // to restore the state for the next test.
    saved_ = SetWriterEntries(std::move(entries));
  }
  ~CsStandIn() { SetWriterEntries(std::move(saved_)); }
  CsStandIn(const CsStandIn&) = delete;
  CsStandIn& operator=(const CsStandIn&) = delete;

  // Grows with each run in the order of the calls. Tests that count runs clear it between phases.
  std::vector<CsDriverCall> calls;
  bool fail = false;
  CsLines lines = kCsFoundLines;

 private:
  class Writer : public SpreadsheetWriter {
   public:
    Writer(Document& document, CsStandIn& owner) : document_(document), owner_(owner) {}
    void Conversion_Excel_Auto21(ProgressMonitor*, const std::u16string& path, std::u16string&, PreviewTable&,
                                 std::int32_t kind, PageInterval interval, bool firstPass,
                                 SectionSet& sections) override {
      // Recorded before the failure below, so a run that aborts is still counted.
      owner_.calls.push_back({interval, sections.sections, sections.flag, firstPass, kind, path.empty()});
      if (owner_.fail) throw Error("stand-in writer", ERR_ABORTED, __LINE__);
      // Pages of one range share a single record, so writing to the first page's record reaches
      // the whole interval.
      Page::CSData& record = *document_.GetPage(interval.first)->csData;
      // Uses at(), so a section number past the end raises an exception instead of writing outside
      // the list.
      for (std::uint32_t s : sections.sections) record.sections.at(s)->VertLines = owner_.lines;
    }

   private:
    Document& document_;
    CsStandIn& owner_;
  };

  WriterEntries saved_;
};

// The documents' pages as shown by pdfinfo, skipping the test without poppler.
std::vector<PageSpec> CsFixturePages(const char* name) { return PdfinfoPages(DocumentFixture(name)); }

std::unique_ptr<FixtureDocument> CsDocument(const std::vector<PageSpec>& specs, const Options& options = {}) {
  auto document = std::make_unique<FixtureDocument>(specs, options);
  // The drawer is given no words for any page, so a selection cannot be widened by text and
  // section positions follow from the page sizes alone.
  document->SetDrawer(
      std::make_shared<WordDrawer>(document.get(), std::map<std::uint32_t, std::vector<Word>>{}));
  return document;
}

// The page ranges of the document, first to last.
std::vector<PageRange> CsRanges(const Document& document) {
  std::vector<PageRange> ranges;
  // Steps from one range to the first page after it, so each range is listed once. This relies on
  // GetPageRange returning a range that contains p; a last page below p would keep the loop from
  // ending.
  for (std::uint32_t p = 1; p <= document.GetNumberOfPages(); p = ranges.back().last + 1)
    ranges.push_back(document.GetPageRange(p));
  return ranges;
}

// Everything an edit may change, compared whole: each page's record by value and which pages
// share it, the row lines and the selection.
struct CsState {
  std::vector<Page::CSData> records;
  std::vector<PageRange> ranges;
  std::vector<std::vector<std::int32_t>> autoLines, customLines;
  std::vector<bool> autoComputed;
  Document::Selection selection;

  bool operator==(const CsState&) const = default;
};

// Needs the mode to be on, since it follows each page's record and asks for page ranges.
CsState CsCapture(const Document& document) {
  CsState state;
  for (std::uint32_t p = 1; p <= document.GetNumberOfPages(); ++p) {
    const auto page = document.GetPage(p);
    // Copied by value, so a later edit of the live record cannot change the capture and hide a
    // difference.
    state.records.push_back(*page->csData->Copy());
    state.autoLines.push_back(page->horLinesAuto);
    state.customLines.push_back(page->horLinesCustom);
    state.autoComputed.push_back(page->horLinesAutoComputed);
  }
  state.ranges = CsRanges(document);
  state.selection = document.GetSelection();
  return state;
}

// The rules every structure must keep.
void CsExpectInvariants(const Document& document, const std::string& after) {
  SCOPED_TRACE("after " + after);
  // Groups pages by the address of their record, because sharing a record is what makes pages one
  // range.
  std::map<const Page::CSData*, std::vector<std::uint32_t>> holders;
  for (std::uint32_t p = 1; p <= document.GetNumberOfPages(); ++p) {
    const auto page = document.GetPage(p);
    ASSERT_TRUE(page->csData) << "page " << p;
    holders[page->csData.get()].push_back(p);
    const Page::CSData& record = *page->csData;
    // The checks on sections that follow index element 0, so an empty list has to stop the
    // function here.
    ASSERT_FALSE(record.sections.empty());
    EXPECT_EQ(record.sections[0]->PosTop, 0);
    for (std::size_t s = 0; s < record.sections.size(); ++s) {
      const Section& section = *record.sections[s];
      if (s > 0) {
        // Strictly greater: two sections with the same top would leave one without height. The
        // column lines below follow the same rule.
        EXPECT_GT(section.PosTop, record.sections[s - 1]->PosTop) << "section " << s;
      }
      ASSERT_FALSE(section.VertLines.empty()) << "section " << s;
      EXPECT_EQ(section.VertLines[0].Pos, 0) << "section " << s;
      for (std::size_t l = 0; l < section.VertLines.size(); ++l) {
        if (l > 0) {
          EXPECT_GT(section.VertLines[l].Pos, section.VertLines[l - 1].Pos)
              << "section " << s << " line " << l;
        }
        // The column types run from 0 to 2; the edit script expects 3, 7 and -1 to be refused.
        EXPECT_GE(section.VertLines[l].ColumnType, 0);
        EXPECT_LE(section.VertLines[l].ColumnType, 2);
      }
      // Only mode 2 uses the key column, so only there must its index name an existing line.
      // Deleting lines is the kind of edit that could leave it pointing past the end.
      if (section.HorLinesCalcMode == 2) {
        EXPECT_LT(static_cast<std::size_t>(section.HorLinesCalcKeyColumn), section.VertLines.size());
      }
    }
    EXPECT_LT(record.props.HeaderPos, record.props.FooterPos) << "page " << p;
  }
  for (const auto& [record, numbers] : holders) {
    // Page numbers were added in ascending order, so a gap shows in the count: pages 1, 2 and 4
    // span four numbers but are only three.
    EXPECT_EQ(numbers.back() - numbers.front() + 1, numbers.size()) << "a record on pages apart";
  }
}

// What the document of D07-1's page sizes looks like in the mode with every page in one range.
std::unique_ptr<FixtureDocument> CsOneRangeOfPageSizes(CsStandIn& standIn) {
  auto document = CsDocument(CsFixturePages("pagesizes.pdf"));
  document->EnableCustSpreadsheetMode(2, nullptr);
  (void)standIn;
  return document;
}

// Runs a long script of edits on one document, where each step starts from what the previous ones
// left. Inserting, removing or moving a step shifts the section numbers and results of those after
// it. After each step the structure rules are checked, and a step that fails must have changed
// nothing.
TEST(CustSpreadsheetTest, EditScriptKeepsTheStructureWhole) {
  if (!HavePoppler()) GTEST_SKIP() << "poppler-utils missing";
  CsStandIn standIn;
  auto document = CsOneRangeOfPageSizes(standIn);
  ASSERT_EQ(document->GetNumberOfPages(), 5u);
  // Most edits go through page 2, while several results are read from other pages to show that the
  // range shares one structure.
  Page& page = *document->GetPage(2);
  ASSERT_EQ(page.GetWidth(true), 612u);
  // The range's table section lies between two skipped bands; the lower one at the tallest
  // page's bottom, the pages' heights differing.
  ASSERT_EQ(page.GetNumberOfSections(), 3u);
  ASSERT_EQ(page.GetSectTopPos(1), 1);
  ASSERT_EQ(page.GetSectTopPos(2), 842);

  // One edit with its expected outcome. A code of 0 means that no error may come; otherwise both
  // the code and the secondary code, usually the offending number, have to match. A result of -1
  // means the return value is not checked.
  struct Step {
    const char* what;
    std::function<std::int64_t()> call;
    std::int32_t code = 0;
    std::int64_t secondary = 0;
    std::int64_t result = -1;
  };
  const Step steps[] = {
      {"DeleteSection(0)",
       [&] {
         // The top section has to remain, since a page's sections start at position 0.
         page.DeleteSection(0);
         return -1;
       },
       ERR_WRONG_PARAM, 0},
      {"SetSectTopPos(0, 5)",
       [&] {
         // The first top is fixed at 0, so moving it is reported as an unsupported operation
         // rather than as a bad value.
         page.SetSectTopPos(0, 5);
         return -1;
       },
       ERR_OBJ_NOT_SUPPORTED_OPERATION, 0},
      {"AddSection(0)", [&] { return page.AddSection(0); }, 0, 0, 0},
      {"AddSection(-3)", [&] { return page.AddSection(-3); }, ERR_WRONG_PARAM, -3},
      {"AddSection(300)", [&] { return page.AddSection(300); }, 0, 0, 2},
      {"AddSection(300) again", [&] { return page.AddSection(300); }, 0, 0, 2},
      {"AddSection below the page", [&] { return page.AddSection(900); }, 0, 0, 4},
      {"DeleteSection(4)",
       [&] {
         // The steps before have put tops at 0, 1, 300, 842 and 900; removing the last one leaves
         // sections 0 to 3, so the same call fails when repeated.
         page.DeleteSection(4);
         return -1;
       }},
      {"DeleteSection(4) past the last",
       [&] {
         page.DeleteSection(4);
         return -1;
       },
       ERR_WRONG_PARAM, 4},
      {"SetSectTopPos onto the top above",
       [&] {
         // A top must stay strictly between its neighbours. Section 2 starts at 300 between 1 and
         // 842, and both of those values are refused, here and in the next step.
         page.SetSectTopPos(2, 1);
         return -1;
       },
       ERR_WRONG_PARAM, 1},
      {"SetSectTopPos onto the top below",
       [&] {
         page.SetSectTopPos(2, 842);
         return -1;
       },
       ERR_WRONG_PARAM, 842},
      {"SetSectTopPos(2, 350)",
       [&] {
         page.SetSectTopPos(2, 350);
         return page.GetSectTopPos(2);
       },
       0, 0, 350},
      {"SetSectBottomPos of the last",
       [&] {
         // The last section has no section below it whose top could move, so its bottom cannot be
         // set.
         page.SetSectBottomPos(3, 900);
         return -1;
       },
       ERR_OBJ_NOT_SUPPORTED_OPERATION, 0},
      {"SetSectBottomPos onto its top",
       [&] {
         page.SetSectBottomPos(1, 1);
         return -1;
       },
       ERR_WRONG_PARAM, 1},
      {"SetSectBottomPos onto the top below",
       [&] {
         // The bottom of section 1 is the top of section 2, so the upper limit is the top of
         // section 3, which is 842.
         page.SetSectBottomPos(1, 842);
         return -1;
       },
       ERR_WRONG_PARAM, 842},
      {"SetSectBottomPos(1, 320)",
       [&] {
         // Moves the top of section 2 from 350 to 320, which is why the result is read from the
         // next section. The tops are now 0, 1, 320 and 842.
         page.SetSectBottomPos(1, 320);
         return page.GetSectTopPos(2);
       },
       0, 0, 320},
      {"AddVertLine(2, 100, Text)", [&] { return page.AddVertLine(2, 100, kColumnText); }, 0, 0, 1},
      {"AddVertLine at a line",
       [&] {
         // A line already stands at 100, so nothing is added and its type stays Text although
         // Default was asked for.
         page.AddVertLine(2, 100, kColumnDefault);
         return page.GetVertLineColumnType(2, 1);
       },
       0, 0, kColumnText},
      {"AddVertLine at -1", [&] { return page.AddVertLine(2, -1, 0); }, ERR_WRONG_PARAM, -1},
      {"AddVertLine of type 3", [&] { return page.AddVertLine(2, 50, 3); }, ERR_WRONG_PARAM, 3},
      {"AddVertLine to section 9", [&] { return page.AddVertLine(9, 50, 0); }, ERR_WRONG_PARAM, 9},
      {"DeleteVertLine(2, 0)",
       [&] {
         page.DeleteVertLine(2, 0);
         return -1;
       },
       ERR_WRONG_PARAM, 0},
      {"DeleteVertLine(2, 5)",
       [&] {
         page.DeleteVertLine(2, 5);
         return -1;
       },
       ERR_WRONG_PARAM, 5},
      {"SetVertLinePos of line 0",
       [&] {
         page.SetVertLinePos(2, 0, 5);
         return -1;
       },
       ERR_WRONG_PARAM, 0},
      {"SetVertLinePos onto the left line",
       [&] {
         page.SetVertLinePos(1, 2, 60);
         return -1;
       },
       ERR_WRONG_PARAM, 60},
      {"SetVertLinePos past the right line",
       [&] {
         page.SetVertLinePos(1, 2, 450);
         return -1;
       },
       ERR_WRONG_PARAM, 450},
      {"SetVertLinePos(1, 2, 300)",
       [&] {
         page.SetVertLinePos(1, 2, 300);
         return page.GetVertLinePos(1, 2);
       },
       0, 0, 300},
      {"SetVertLineColumnType to 3",
       [&] {
         page.SetVertLineColumnType(1, 1, 3);
         return -1;
       },
       ERR_WRONG_PARAM, 3},
      {"SetVertLineColumnType to -1",
       [&] {
         page.SetVertLineColumnType(1, 1, -1);
         return -1;
       },
       ERR_WRONG_PARAM, -1},
      {"SetVertLines with a repeated position",
       [&] {
         // A whole list is held to the same rules as single edits: not empty, first line at 0,
         // positions strictly rising, types from 0 to 2. The secondary code names the first value
         // that breaks them.
         page.SetVertLines(2, {{0, 0}, {100, 1}, {100, 0}});
         return -1;
       },
       ERR_WRONG_PARAM, 100},
      {"SetVertLines not from 0",
       [&] {
         page.SetVertLines(2, {{5, 0}});
         return -1;
       },
       ERR_WRONG_PARAM, 5},
      {"SetVertLines of none",
       [&] {
         page.SetVertLines(2, {});
         return -1;
       },
       ERR_WRONG_PARAM, 0},
      {"SetVertLines of type 7",
       [&] {
         page.SetVertLines(2, {{0, 0}, {10, 7}});
         return -1;
       },
       ERR_WRONG_PARAM, 7},
      {"SetVertLines",
       [&] {
         // Replaces the lines of section 2 by three, so the next step can delete the last one and
         // find two left.
         page.SetVertLines(2, {{0, 0}, {150, 1}, {300, 2}});
         return page.GetNumberOfVertLines(2);
       },
       0, 0, 3},
      {"DeleteVertLine(2, 2)",
       [&] {
         page.DeleteVertLine(2, 2);
         return page.GetNumberOfVertLines(2);
       },
       0, 0, 2},
      {"AddTable 0 to 612",
       [&] {
         // The rectangle is given as left, top, right, bottom. It lies inside section 2, which
         // runs from 320 to 842, and splits it: the tops become 0, 1, 320, 400, 500 and 842, with
         // the table as section 3.
         return page.AddTable({0, 400, 612, 500, false, nullptr});
       },
       0, 0, 3},
      {"AddTable across a boundary",
       [&] {
         // From 310 to 450 this would cross the tops at 320 and 400; a table has to fit inside one
         // section.
         return page.AddTable({10, 310, 200, 450, false, nullptr});
       },
       ERR_WRONG_PARAM, 0},
      {"AddTable without width",
       [&] {
         return page.AddTable({40, 0, 40, 10, false, nullptr});
       },
       ERR_WRONG_PARAM, 40},
      {"AddTable past the right edge",
       [&] {
         // The page is 612 wide, so 613 is the first right edge that is refused.
         return page.AddTable({0, 0, 613, 10, false, nullptr});
       },
       ERR_WRONG_PARAM, 613},
      {"AddTable from the right",
       [&] {
         // Both pairs of corners are given in reverse. Put in order they span 100 to 500 across
         // and 600 to 700 down, inside the section starting at 500, so the table becomes section
         // 5.
         return page.AddTable({500, 700, 100, 600, false, nullptr});
       },
       0, 0, 5},
      {"SetHeaderPos onto the footer",
       [&] {
         // The footer stands at 830, which is 12 above the tallest page's bottom of 842. Header
         // and footer may not meet, so each is refused at the other's position.
         page.SetHeaderPos(page.GetFooterPos());
         return -1;
       },
       ERR_WRONG_PARAM, 830},
      {"SetFooterPos onto the header",
       [&] {
         page.SetFooterPos(page.GetHeaderPos());
         return -1;
       },
       ERR_WRONG_PARAM, 12},
      {"SetHeaderPos(-1)",
       [&] {
         page.SetHeaderPos(-1);
         return -1;
       },
       ERR_WRONG_PARAM, -1},
      {"SetHeaderPos(20)",
       [&] {
         page.SetHeaderPos(20);
         return page.GetHeaderPos();
       },
       0, 0, 20},
      {"SetUseHeader",
       [&] {
         page.SetUseHeader(false);
         // Read from page 5 although set on page 2: the setting belongs to the shared record.
         return document->GetPage(5)->GetUseHeader();
       },
       0, 0, 0},
      {"SetSplitMode(5)",
       [&] {
         page.SetSplitMode(5);
         return -1;
       },
       ERR_WRONG_PARAM, 5},
      {"SetSplitMode(3)",
       [&] {
         page.SetSplitMode(3);
         return document->GetPage(1)->GetSplitMode();
       },
       0, 0, 3},
      {"page 3 leaves with its structure", [&] { return document->GetPage(3)->ExcludeFromTheRange(true); }, 0,
       0, 1},
      {"page 3 back to the range of page 2",
       [&] {
         // Page 3 left the range with a structure of its own, which split the rest into pages 1 to
         // 2 and 4 to 5. Taking page 2's structure joins it to the first range again, leaving two
         // ranges.
         document->GetPage(3)->CopyStructureFrom(2);
         return CsRanges(*document).size();
       },
       0, 0, 2},
      {"page 4 into the range of page 3",
       [&] {
         // The same join in the other direction: page 4 leaves page 5 and goes into the range that
         // starts at page 1.
         document->GetPage(3)->CopyStructureTo(4);
         return document->GetPageRange(4).first;
       },
       0, 0, 1},
      {"CopyStructureFrom a page apart",
       [&] {
         // Page 5 does not border on page 2, as pages 3 and 4 lie between them, and a range has to
         // be unbroken.
         document->GetPage(2)->CopyStructureFrom(5);
         return -1;
       },
       ERR_WRONG_PARAM, 0},
      {"page 5 skipped",
       [&] {
         document->GetPage(5)->MakeSkipped();
         return document->GetPage(5)->IsSkipped();
       },
       0, 0, 1},
      {"page 5 out of a range of its own", [&] { return document->GetPage(5)->ExcludeFromTheRange(false); },
       0, 0, 0},
      {"DeleteSection(1)",
       [&] {
         // Eight sections become seven, so the full-width table moves from section 3 to 2 and the
         // other one from 5 to 4, the numbers used in the checks after the loop.
         page.DeleteSection(1);
         return page.GetNumberOfSections();
       },
       0, 0, 7},
      // A skipped page of two bands keeps per-page rotation on.
      {"AddSection on skipped page 5", [&] { return document->GetPage(5)->AddSection(400); }, 0, 0, 1},
      {"its only column skipped",
       [&] {
         document->GetPage(5)->SetVertLineColumnType(1, 0, kColumnSkip);
         return document->GetPage(5)->IsPageRotationEnabled();
       },
       0, 0, 1},
      // A refused table leaves rotation and settings as they were.
      {"AddTable across a boundary of page 5",
       [&] {
         // The band boundary at 400 made two steps earlier lies inside 300 to 500.
         return document->GetPage(5)->AddTable({0, 300, 100, 500, false, nullptr});
       },
       ERR_WRONG_PARAM, 0},
      {"AddTable on page 5",
       [&] {
         // A table brings a visible column to the skipped page, and that turns per-page rotation
         // off.
         document->GetPage(5)->AddTable({0, 100, 300, 200, false, nullptr});
         return document->GetPage(5)->IsPageRotationEnabled();
       },
       0, 0, 0},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    // Taken before each step, because any step may throw and then has to leave the document
    // exactly like this.
    const CsState before = CsCapture(*document);
    std::int64_t result = -1;
    try {
      result = step.call();
      EXPECT_EQ(step.code, 0) << "no error";
    } catch (const Error& e) {
      EXPECT_EQ(e.GetCode(), step.code) << e.ToString();
      EXPECT_EQ(e.GetSecondaryCode(), step.secondary) << e.ToString();
      EXPECT_TRUE(CsCapture(*document) == before) << "a failing step changed the structure";
    }
    // The stored result is compared only for steps that should succeed and that give one.
    if (step.code == 0 && step.result != -1) {
      EXPECT_EQ(result, step.result);
    }
    CsExpectInvariants(*document, step.what);
    // An ASSERT inside CsExpectInvariants returns only from that function, so the loop has to stop
    // here itself; later steps would work on a broken structure.
    if (::testing::Test::HasFatalFailure()) return;
  }
  // The steps' end: one range of pages 1 to 4, and page 5 by itself.
  EXPECT_EQ(CsRanges(*document), (std::vector<PageRange>{{1, 4}, {5, 5}}));
  // The full-width table is one Default column; the rectangle drawn from the right is
  // ordered and fenced by skipped margins.
  EXPECT_EQ(page.GetVertLines(2), (std::vector<std::pair<std::int32_t, std::int32_t>>{{0, 0}}));
  // Types 2, 0 and 2: a skipped margin up to 100, a Default column up to 500, and a skipped margin
  // to the right edge.
  EXPECT_EQ(page.GetVertLines(4),
            (std::vector<std::pair<std::int32_t, std::int32_t>>{{0, 2}, {100, 0}, {500, 2}}));
  // A table drawn with recalculation has its lines found by the writer over the range.
  standIn.calls.clear();
  // The section from 700 to 842 is split at 710 and 760, which makes the new table section 6.
  EXPECT_EQ(page.AddTable({0, 710, 612, 760, true, nullptr}), 6u);
  ASSERT_EQ(standIn.calls.size(), 1u);
  // One run covers the whole range of pages 1 to 4, though the table was drawn on page 2, and asks
  // only for the new section.
  EXPECT_EQ(standIn.calls[0], (CsDriverCall{{1, 4}, {6}, false, true, 4, true}));
  EXPECT_EQ(page.csData->sections[6]->VertLines, kCsFoundLines);
  CsExpectInvariants(*document, "a recalculated table");
}

TEST(CustSpreadsheetTest, SkippingTheLastColumnResetsTheRange) {
  CsStandIn standIn;
  auto document = CsDocument({{612, 792}, {612, 792}});
  document->EnableCustSpreadsheetMode(1, nullptr);
  Page& page = *document->GetPage(1);
  ASSERT_EQ(document->GetPageRange(2), (PageRange{1, 2}));
  // Header, footer, their position and the row-line settings are moved away from their defaults
  // first, so that the reset further down can be seen.
  page.SetUseHeader(true);
  page.SetUseFooter(true);
  page.SetFooterPos(700);
  Page::CSData& record = *page.csData;
  ASSERT_FALSE(record.rotationPerPage);
  record.custHorLinesEnabled = record.custHorLinesFilled = true;
  // Row lines belong to each page and not to the shared record, so both pages need them for the
  // reset to be checked on each.
  for (std::uint32_t p : {1u, 2u}) {
    document->GetPage(p)->horLinesAuto = {100, 200};
    document->GetPage(p)->horLinesAutoComputed = true;
    document->GetPage(p)->horLinesCustom = {150};
  }
  // Section 1 holds the only columns that are not skipped: Default at 60, Text at 200.
  page.SetVertLineColumnType(1, 2, kColumnSkip);
  // The Default column at 60 is still visible, so nothing has been reset so far.
  EXPECT_FALSE(page.IsSkipped());
  EXPECT_FALSE(page.IsPageRotationEnabled());
  EXPECT_TRUE(page.GetUseHeader());
  // With this the last visible column goes. The pages become skipped, which puts header, footer
  // and row-line settings back to their defaults and turns per-page rotation on.
  page.SetVertLineColumnType(1, 1, kColumnSkip);
  EXPECT_TRUE(page.IsSkipped());
  EXPECT_TRUE(page.IsPageRotationEnabled());
  EXPECT_FALSE(page.GetUseHeader());
  EXPECT_FALSE(page.GetUseFooter());
  EXPECT_EQ(page.GetHeaderPos(), 12);
  EXPECT_EQ(page.GetFooterPos(), 792 - 12);
  EXPECT_FALSE(page.IsCustHorLinesEnabled());
  EXPECT_FALSE(record.custHorLinesFilled);
  for (std::uint32_t p : {1u, 2u}) {
    SCOPED_TRACE(p);
    EXPECT_TRUE(document->GetPage(p)->horLinesAuto.empty());
    EXPECT_FALSE(document->GetPage(p)->horLinesAutoComputed);
    EXPECT_TRUE(document->GetPage(p)->horLinesCustom.empty());
  }
  // A skipped page has no selection.
  EXPECT_TRUE(document->GetSelection().empty());
  // Making a column of it visible again turns per-page rotation off.
  page.SetVertLineColumnType(1, 1, kColumnText);
  EXPECT_FALSE(page.IsPageRotationEnabled());
  // Section 1 runs from 1 to 791. The right bound is 400 although the column from 200 is skipped
  // as well: only the outermost skipped column on each side is cut off.
  EXPECT_EQ(document->GetSelection().at(2), (std::vector<SelectionRect>{{1, 791, 60, 400}}));
}

// Runs every edit in each of the three row-line modes and compares which combinations throw the
// automatic row lines away. The edit goes through page 2 while both pages are checked, since the
// lines of the whole range depend on the shared structure.
TEST(CustSpreadsheetTest, RowLinesClearedByEdits) {
  CsStandIn standIn;
  // Bands: skipped at 0, tables at 100 and 300 (skipped margin, Default, Text, skipped
  // margin), skipped at 500 and 600.
  struct Edit {
    const char* what;
    std::function<void(Page&)> edit;
    // Indexed by the mode itself. For the line moved between two columns, {false, false, true}
    // means the row lines survive in modes 0 and 1 and are cleared in mode 2.
    bool clears[3];  // in modes 0, 1 and 2 (key column 1)
  } const edits[] = {
      {"boundary of two skipped bands", [](Page& p) { p.SetSectTopPos(4, 650); }, {false, false, false}},
      {"boundary of a table and a skipped band",
       [](Page& p) { p.SetSectTopPos(3, 550); },
       {true, true, true}},
      {"boundary of two tables", [](Page& p) { p.SetSectTopPos(2, 320); }, {false, false, true}},
      {"section added in a table", [](Page& p) { p.AddSection(200); }, {false, true, true}},
      {"section added in a skipped band", [](Page& p) { p.AddSection(50); }, {true, true, true}},
      {"skipped section deleted", [](Page& p) { p.DeleteSection(4); }, {false, false, false}},
      {"table section deleted", [](Page& p) { p.DeleteSection(2); }, {false, false, true}},
      {"line between two columns", [](Page& p) { p.SetVertLinePos(1, 2, 210); }, {false, false, true}},
      {"line beside the left margin", [](Page& p) { p.SetVertLinePos(1, 1, 70); }, {true, false, true}},
      {"line beside the right margin", [](Page& p) { p.SetVertLinePos(1, 3, 410); }, {true, false, false}},
      {"line added right of the key column",
       [](Page& p) { p.AddVertLine(1, 300, 0); },
       {false, false, false}},
      {"line added left of the key column", [](Page& p) { p.AddVertLine(1, 30, 0); }, {true, false, false}},
      {"line right of the key column deleted", [](Page& p) { p.DeleteVertLine(1, 2); }, {false, false, true}},
      {"column skipped right of the key column",
       [](Page& p) { p.SetVertLineColumnType(1, 2, 2); },
       {true, false, false}},
      {"key column skipped", [](Page& p) { p.SetVertLineColumnType(1, 1, 2); }, {true, false, true}},
      {"column type changed without a skip",
       [](Page& p) { p.SetVertLineColumnType(1, 1, 1); },
       {false, false, false}},
      {"table drawn in a table",
       [](Page& p) {
         // From 120 to 200 the table lies inside the first one, which runs from 100 to 300, so
         // that one is split.
         p.AddTable({0, 120, 612, 200, false, nullptr});
       },
       {true, true, true}},
      {"lines replaced",
       [](Page& p) {
         p.SetVertLines(1, {{0, 0}, {90, 0}});
       },
       {true, true, true}},
  };
  for (const Edit& e : edits) {
    for (std::int32_t mode : {0, 1, 2}) {
      SCOPED_TRACE(std::string(e.what) + ", mode " + std::to_string(mode));
      // A fresh document for each combination, so that no edit sees what an earlier one changed.
      auto document = CsDocument({{612, 792}, {612, 792}});
      document->EnableCustSpreadsheetMode(2, nullptr);
      Page::CSData& record = *document->GetPage(1)->csData;
      auto table = [&](std::int32_t top) {
        // Each call makes its own section; two bands holding the same pointer would both change
        // with one edit.
        auto section = std::make_shared<Section>(top);
        section->VertLines = kCsFoundLines;
        section->HorLinesCalcMode = mode;
        // Key column 1 is the first visible column of these tables. The names of the edits, left
        // or right of the key column, refer to it.
        section->HorLinesCalcKeyColumn = mode == 2 ? 1 : 0;
        return section;
      };
      // The sections are set directly in the record, which bypasses the edit methods. The row
      // lines are filled in afterwards, so only the edit under test can clear them.
      record.sections = {Section::MakeSkippedSection(0), table(100), table(300),
                         Section::MakeSkippedSection(500), Section::MakeSkippedSection(600)};
      for (std::uint32_t p : {1u, 2u}) {
        document->GetPage(p)->horLinesAuto = {150, 350};
        document->GetPage(p)->horLinesAutoComputed = true;
      }
      e.edit(*document->GetPage(2));
      for (std::uint32_t p : {1u, 2u}) {
        const bool cleared = document->GetPage(p)->horLinesAuto.empty();
        EXPECT_EQ(cleared, e.clears[mode]) << "page " << p;
        // The computed mark has to go together with the lines; if it stayed set, the empty list
        // would pass for a finished result.
        EXPECT_EQ(document->GetPage(p)->horLinesAutoComputed, !cleared) << "page " << p;
      }
    }
  }
}

TEST(CustSpreadsheetTest, GroupingOnRealPageSizes) {
  if (!HavePoppler()) GTEST_SKIP() << "poppler-utils missing";
  CsStandIn standIn;
  const std::vector<PageSpec> sizes = CsFixturePages("pagesizes.pdf");
  const std::vector<PageSpec> heights = CsFixturePages("pageheights.pdf");
  ASSERT_EQ(sizes.size(), 5u);
  ASSERT_EQ(heights.size(), 4u);
  const PageSpec& p612x792 = sizes[1];
  const PageSpec& p612x720 = sizes[3];
  const PageSpec& p600x792 = sizes[4];
  // These checks guard the fixture: the cases below only mean something if the pages really have
  // the expected height, width and rotation.
  ASSERT_EQ(p612x720.height, 720u);
  ASSERT_EQ(p600x792.width, 600u);
  ASSERT_EQ(heights[3].rotation, 90u);
  // Pages of different width may share a range, while 792 then 720 high may not. Order matters for
  // height: the 760 page joins the 800 page before it, but the 800 page after it starts a new
  // range. A turned page stands by itself.
  struct Case {
    const char* what;
    std::vector<PageSpec> pages;
    std::vector<PageRange> ranges;
  } const cases[] = {
      {"792 then 720 high", {p612x792, p612x720}, {{1, 1}, {2, 2}}},
      {"612 then 600 wide", {p612x792, p600x792}, {{1, 2}}},
      {"600 then 612 wide", {p600x792, p612x792}, {{1, 2}}},
      {"800, 760, 800 high, then turned", heights, {{1, 2}, {3, 3}, {4, 4}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto document = CsDocument(c.pages);
    document->EnableCustSpreadsheetMode(1, nullptr);
    EXPECT_EQ(CsRanges(*document), c.ranges);
    // The writer runs once for each range, not once for each page.
    EXPECT_EQ(standIn.calls.size(), c.ranges.size());
    standIn.calls.clear();
    CsExpectInvariants(*document, c.what);
  }

  // Pages 2 and 4 selected: two ranges, and page 3 a skipped page of its own.
  auto five = CsDocument(std::vector<PageSpec>(5, p612x792));
  five->SelectPage(2);
  five->SelectPage(4);
  five->EnableCustSpreadsheetMode(1, nullptr);
  EXPECT_EQ(CsRanges(*five), (std::vector<PageRange>{{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}));
  // Five ranges but only two runs: the pages not selected are skipped and have no columns to find.
  ASSERT_EQ(standIn.calls.size(), 2u);
  EXPECT_EQ(standIn.calls[1].interval, (PageInterval{4, 4}));
  EXPECT_TRUE(five->GetPage(3)->IsSkipped());
  EXPECT_FALSE(five->GetPage(4)->IsSkipped());
  PageRangeProps skipped(false);
  // The footer is kept as a position from the top of the page, so a distance of 12 from the bottom
  // gives 780 on a page 792 high.
  skipped.FooterPos = 792 - 12;
  EXPECT_EQ(five->GetPage(3)->csData->props, skipped);
  EXPECT_EQ(five->GetSelection().count(3), 0u);
  standIn.calls.clear();

  // Grouping 2 needs consecutive pages.
  auto apart = CsDocument(std::vector<PageSpec>(3, p612x792));
  apart->SelectPage(1);
  apart->SelectPage(3);
  const Document::Selection selected = apart->GetSelection();
  // Pages 1 and 3 leave a gap at page 2. The refusal has to come before anything changes: no
  // record is made, the selection stays and the writer is not called.
  ExpectCode([&] { apart->EnableCustSpreadsheetMode(2, nullptr); }, ERR_OBJ_NOT_SUPPORTED_OPERATION,
             "grouping 2");
  EXPECT_FALSE(apart->IsCustSpreadsheetModeEnabled());
  EXPECT_FALSE(apart->GetPage(1)->csData);
  EXPECT_EQ(apart->GetSelection(), selected);
  EXPECT_TRUE(standIn.calls.empty());

  // Any other grouping: a range a page, with the options' per-page settings.
  Options options;
  options.GetDefPageRangePropForPage().HeaderPos = 30;
  options.GetDefPageRangePropForPage().FooterPos = 40;
  auto each = CsDocument({p612x792, p612x792, p612x720}, options);
  each->EnableCustSpreadsheetMode(7, nullptr);
  EXPECT_EQ(CsRanges(*each), (std::vector<PageRange>{{1, 1}, {2, 2}, {3, 3}}));
  PageRangeProps expected = options.GetDefPageRangePropForPage();
  // The options hold the footer as a distance from the bottom, so 40 becomes position 680 on the
  // third page, which is 720 high. The header value is taken over as it is.
  expected.FooterPos = 720 - 40;
  EXPECT_EQ(each->GetPage(3)->csData->props, expected);
  CsExpectInvariants(*each, "grouping 7");
}

// The largest and smallest y of words overlapping `rect`, with the rectangle's own.
void CsWidenByWords(const std::vector<Word>& words, const SelectionRect& rect, double& top, double& bottom) {
  top = rect.top;
  bottom = rect.bottom;
  for (const Word& word : words) {
    // Tests against the original rectangle and not the widened one, so a word reached only through
    // the widening does not widen it further.
    if (!Overlaps(rect, word.xMin, word.xMax, word.yMin, word.yMax)) continue;
    top = std::min(top, word.yMin);
    bottom = std::max(bottom, word.yMax);
  }
}

// Enters and leaves the mode several times on one real page: with nothing selected, with a
// selection that cuts a word, and with a failing writer. Leaving or failing has to bring back the
// selection held before.
TEST(CustSpreadsheetTest, EnteringTheModeOnTheTableFixture) {
  if (!HavePoppler()) GTEST_SKIP() << "poppler-utils missing";
  CsStandIn standIn;
  const std::string pdf = DocumentFixture("table-plain.pdf");
  auto document = FixtureDocument::FromPdf(pdf);
  auto drawer = std::make_shared<WordDrawer>(document.get(), pdf);
  document->SetDrawer(drawer);
  const std::uint32_t height = document->GetPage(1)->GetHeight(true);

  // Nothing selected: the whole page is, and the table section runs from 1 to the height - 1.
  document->EnableCustSpreadsheetMode(1, nullptr);
  Page& page = *document->GetPage(1);
  EXPECT_EQ(page.GetSectTopPos(1), 1);
  EXPECT_EQ(page.GetSectBottomPos(1), static_cast<std::int32_t>(height) - 1);
  ASSERT_EQ(standIn.calls.size(), 1u);
  // Entering passes the set's flag as true, unlike the recalculation of a single table, where it
  // is false.
  EXPECT_EQ(standIn.calls[0], (CsDriverCall{{1, 1}, {1}, true, true, 4, true}));
  EXPECT_EQ(page.csData->sections[1]->VertLines, kCsFoundLines);
  EXPECT_EQ(document->GetSelection().at(1),
            (std::vector<SelectionRect>{{1, static_cast<double>(height) - 1, 60, 400}}));
  // A whole-page selection needs no words.
  EXPECT_EQ(drawer->drawings, 0);
  CsExpectInvariants(*document, "entering");
  // Again: nothing happens.
  const CsState entered = CsCapture(*document);
  // Uses another grouping on purpose: while the mode is on, the call must neither regroup the
  // pages nor run the writer again.
  document->EnableCustSpreadsheetMode(2, nullptr);
  EXPECT_EQ(standIn.calls.size(), 1u);
  EXPECT_TRUE(CsCapture(*document) == entered);
  document->DisableCustSpreadsheetMode();
  // Nothing was selected before entering, so the selection made by the mode has to disappear and
  // not remain as the user's own.
  EXPECT_TRUE(document->GetSelection().empty());
  EXPECT_FALSE(page.csData);
  EXPECT_NO_THROW(document->DisableCustSpreadsheetMode());

  // A selection ending inside a word's box takes the words it cuts whole.
  const std::vector<Word>& words = drawer->Words(1);
  // Looks for a word starting below 150, well under the rectangle's top at 100, so that only the
  // bottom edge cuts through it.
  const auto cut = std::find_if(words.begin(), words.end(), [](const Word& w) { return w.yMin > 150; });
  ASSERT_NE(cut, words.end());
  SelectionRect rect{100, (cut->yMin + cut->yMax) / 2, 0, static_cast<double>(page.GetWidth(true))};
  document->SetSelection(1, {rect});
  const Document::Selection before = document->GetSelection();
  double top = 0, bottom = 0;
  CsWidenByWords(words, rect, top, bottom);
  // Without this the checks below could pass on a selection that was never widened.
  ASSERT_GT(bottom, rect.bottom);
  document->EnableCustSpreadsheetMode(1, nullptr);
  // Section positions are whole numbers; the widened bounds lose their fraction by truncation, not
  // rounding.
  EXPECT_EQ(page.GetSectTopPos(1), static_cast<std::int32_t>(top));
  EXPECT_EQ(page.GetSectTopPos(2), static_cast<std::int32_t>(bottom));
  document->DisableCustSpreadsheetMode();
  EXPECT_EQ(document->GetSelection(), before);

  // A writer that fails leaves the mode off and the selection as it was, an empty one too.
  standIn.fail = true;
  // The writer's error reaches the caller unchanged, but only after the mode has been undone.
  ExpectCode([&] { document->EnableCustSpreadsheetMode(1, nullptr); }, ERR_ABORTED, "failing writer");
  EXPECT_FALSE(document->IsCustSpreadsheetModeEnabled());
  EXPECT_EQ(document->GetSelection(), before);
  // The second failure starts from an empty selection, to show that the whole-page selection made
  // on entering is taken back as well.
  document->ClearAllSelections();
  ExpectCode([&] { document->EnableCustSpreadsheetMode(1, nullptr); }, ERR_ABORTED, "failing writer");
  EXPECT_TRUE(document->GetSelection().empty());
  EXPECT_FALSE(page.csData);
}

TEST(CustSpreadsheetTest, EnteringTheModeWithGivenWords) {
  CsStandIn standIn;
  FixtureDocument document({{612, 792}, {612, 792}});
  document.SetDrawer(std::make_shared<WordDrawer>(
      &document, std::map<std::uint32_t, std::vector<Word>>{{1, {{"word", 50, 295, 90, 305}}}}));
  // The selection ends at 300, inside the only word, which reaches from 295 to 305. The table
  // section therefore starts at 100 unchanged and ends at 305.
  document.SetSelection(1, {{100, 300, 0, 612}});
  document.EnableCustSpreadsheetMode(1, nullptr);
  Page& page = *document.GetPage(1);
  EXPECT_EQ(page.GetSectTopPos(1), 100);
  EXPECT_EQ(page.GetSectTopPos(2), 305);
  // Page 2 had no selection while page 1 did, so it enters the mode as a skipped page.
  EXPECT_TRUE(document.GetPage(2)->IsSkipped());
  document.DisableCustSpreadsheetMode();

  // A click selects no height: the lower band still lies below the table's top.
  document.SetSelection(1, {{400, 400, 0, 612}});
  document.EnableCustSpreadsheetMode(1, nullptr);
  EXPECT_EQ(page.GetSectTopPos(1), 400);
  // Top and bottom are both 400, so the lower band is pushed to 401 to keep the tops strictly
  // rising.
  EXPECT_EQ(page.GetSectTopPos(2), 401);
  CsExpectInvariants(document, "a click");
  document.DisableCustSpreadsheetMode();

  // The engine's own spreadsheet writer recalculates the table section's column lines.
  WriterEntries entries = GetWriterEntries();
  entries.spreadsheetWriter = DefaultWriterEntries().spreadsheetWriter;
  const WriterEntries saved = SetWriterEntries(entries);
  document.EnableCustSpreadsheetMode(1, nullptr);
  EXPECT_TRUE(document.IsCustSpreadsheetModeEnabled());
  CsExpectInvariants(document, "default writer");
  document.DisableCustSpreadsheetMode();
  SetWriterEntries(saved);
  // Grouping 0 needs no writer: every page is skipped and nothing selected.
  document.EnableCustSpreadsheetMode(0, nullptr);
  EXPECT_TRUE(document.GetPage(1)->IsSkipped());
  EXPECT_TRUE(document.GetSelection().empty());
  document.DisableCustSpreadsheetMode();
  // The click selected before entering comes back although the mode itself had nothing selected.
  EXPECT_EQ(document.GetSelection().at(1), (std::vector<SelectionRect>{{400, 400, 0, 612}}));
}

TEST(CustSpreadsheetTest, SelectionAndRangeOperations) {
  CsStandIn standIn;
  auto document = CsDocument(std::vector<PageSpec>(5, PageSpec{612, 792}));
  // These calls need the mode, and outside it they report an unsupported operation. Asking whether
  // page rotation is enabled works at any time and says true.
  ExpectCode([&] { document->GetPageRange(1); }, ERR_OBJ_NOT_SUPPORTED_OPERATION, "GetPageRange outside");
  ExpectCode([&] { document->GetPage(1)->AddSection(5); }, ERR_OBJ_NOT_SUPPORTED_OPERATION,
             "AddSection outside");
  ExpectCode([&] { document->UpdateSelectionAfterCSEdit(1); }, ERR_OBJ_NOT_SUPPORTED_OPERATION, "outside");
  ExpectCode([&] { document->GetPage(1)->SetPageRotationEnabled(false); }, ERR_OBJ_NOT_SUPPORTED_OPERATION,
             "SetPageRotationEnabled outside");
  EXPECT_TRUE(document->GetPage(1)->IsPageRotationEnabled());
  document->EnableCustSpreadsheetMode(2, nullptr);
  ASSERT_EQ(CsRanges(*document), (std::vector<PageRange>{{1, 5}}));
  Page::CSData& record = *document->GetPage(1)->csData;

  // Sections: skipped, columns that are all skipped, two tables of equal bounds one below
  // the other, a table of other bounds.
  auto section = [](std::int32_t top, CsLines lines) {
    // A new section on each call, so the bands of the list below do not share one.
    auto s = std::make_shared<Section>(top);
    s->VertLines = std::move(lines);
    return s;
  };
  record.sections = {Section::MakeSkippedSection(0), section(100, {{0, 2, 0}, {300, 2, 0}}),
                     section(200, {{0, 2, 0}, {50, 0, 0}, {300, 2, 0}}),
                     section(250, {{0, 2, 0}, {50, 1, 0}, {300, 2, 0}}),
                     section(400, {{0, 0, 0}, {100, 2, 0}, {150, 1, 0}})};
  // The record was changed directly, so the selection has to be brought up to date by hand. Page 3
  // is named, but all pages of its range are updated.
  document->UpdateSelectionAfterCSEdit(3);
  // The bands at 200 and 250 both span 50 to 300 and merge into one rectangle from 200 to 400. The
  // band at 100 has no visible column and gives none; the last one has no skipped margin and takes
  // the full width of 612.
  const std::vector<SelectionRect> derived{{200, 400, 50, 300}, {400, 792, 0, 612}};
  for (std::uint32_t p = 1; p <= 5; ++p) EXPECT_EQ(document->GetSelection().at(p), derived) << p;
  // Even pages whose table stands shifted get their bounds shifted with it: the page's right
  // edge stays, and a left bound shifted past the page's left edge stops there.
  record.props.ShiftEvenPages = -20;
  document->UpdateSelectionAfterCSEdit(3);
  // With a shift of -20 the bounds 50 and 300 become 30 and 280. In the full-width table the left
  // bound would be -20 and stops at 0, while the right one stays at 612.
  const std::vector<SelectionRect> shifted{{200, 400, 30, 280}, {400, 792, 0, 612}};
  for (std::uint32_t p = 1; p <= 5; ++p)
    EXPECT_EQ(document->GetSelection().at(p), p % 2 == 0 ? shifted : derived) << p;
  // Undone so that the later comparisons with the unshifted rectangles hold for even pages too.
  record.props.ShiftEvenPages = 0;
  document->UpdateSelectionAfterCSEdit(3);

  struct Case {
    const char* what;
    std::function<void()> call;
    std::int32_t code;
  } const refusals[] = {
      {"GetPageRange(0)", [&] { document->GetPageRange(0); }, ERR_WRONG_PARAM},
      {"GetPageRange(6)", [&] { document->IsPageFirstInRange(6); }, ERR_WRONG_PARAM},
      {"CopyPageStructure(5, (2, 3))",
       [&] {
         // The source is page 5 and the targets are pages 2 and 3; page 4 lies between them, so
         // they could not form one unbroken range.
         document->CopyPageStructure(5, {2, 3});
       },
       ERR_WRONG_PARAM},
      {"CopyPageStructure(4, (4, 4))",
       [&] {
         // The source page is itself among the targets.
         document->CopyPageStructure(4, {4, 4});
       },
       ERR_WRONG_PARAM},
      {"CopyPageStructure(6, (4, 5))",
       [&] {
         document->CopyPageStructure(6, {4, 5});
       },
       ERR_WRONG_PARAM},
      {"ExcludePagesFromTheRange((0, 2))",
       [&] {
         document->ExcludePagesFromTheRange({0, 2}, true);
       },
       ERR_WRONG_PARAM},
      {"ExcludePagesFromTheRange((3, 2))",
       [&] {
         document->ExcludePagesFromTheRange({3, 2}, true);
       },
       ERR_WRONG_PARAM},
      {"RecalculateVertLines of part of a range",
       [&] {
         // Recalculation works on whole ranges only, and pages 1 and 2 are just a part of 1 to 5.
         // A wrong interval or section counts as an inconsistency here, not as a bad parameter.
         document->RecalculateVertLines({1, 2}, 1, false, nullptr);
       },
       ERR_INCONSISTENCY},
      {"RecalculateVertLines of section 9",
       [&] {
         document->RecalculateVertLines({1, 5}, 9, false, nullptr);
       },
       ERR_INCONSISTENCY},
  };
  for (const Case& c : refusals) {
    // As in the edit script, a refused call has to leave records, ranges, row lines and selection
    // as they were.
    const CsState before = CsCapture(*document);
    ExpectCode(c.call, c.code, c.what);
    EXPECT_TRUE(CsCapture(*document) == before) << c.what;
  }
  EXPECT_TRUE(document->IsPageFirstInRange(1));
  EXPECT_FALSE(document->IsPageLastInRange(4));
  EXPECT_TRUE(document->GetPage(5)->IsLastInRange());
  // The interval is already the whole range, so there is nothing to split off and the result is
  // false.
  EXPECT_FALSE(document->ExcludePagesFromTheRange({1, 5}, false));

  // Page 3 out without its structure: the pages after it get an equal record of their own.
  document->GetPage(4)->horLinesAuto = {10};
  // Taking a page out of the middle makes three ranges, since the pages on both sides no longer
  // touch.
  EXPECT_TRUE(document->ExcludePagesFromTheRange({3, 3}, false));
  EXPECT_EQ(CsRanges(*document), (std::vector<PageRange>{{1, 2}, {3, 3}, {4, 5}}));
  // Pages 4 and 5 need a deep copy: equal in value, but neither the record nor its sections may be
  // shared, or an edit of pages 1 and 2 would change them too.
  EXPECT_NE(document->GetPage(1)->csData, document->GetPage(4)->csData);
  EXPECT_TRUE(*document->GetPage(1)->csData == *document->GetPage(4)->csData);
  EXPECT_NE(document->GetPage(1)->csData->sections[1], document->GetPage(4)->csData->sections[1]);
  EXPECT_TRUE(document->GetPage(3)->IsSkipped());
  PageRangeProps skipped(false);
  skipped.FooterPos = 792 - 12;
  EXPECT_EQ(document->GetPage(3)->csData->props, skipped);
  EXPECT_EQ(document->GetSelection().count(3), 0u);
  EXPECT_EQ(document->GetSelection().at(4), derived);
  CsExpectInvariants(*document, "excluding page 3");

  // Page 5 by itself, then pages 3 and 4 join it.
  EXPECT_TRUE(document->ExcludePagesFromTheRange({5, 5}, true));
  EXPECT_EQ(CsRanges(*document), (std::vector<PageRange>{{1, 2}, {3, 3}, {4, 4}, {5, 5}}));
  // Pages 3 and 4 take over page 5's record and border on it, so the three become one range.
  document->CopyPageStructure(5, {3, 4});
  EXPECT_EQ(CsRanges(*document), (std::vector<PageRange>{{1, 2}, {3, 5}}));
  // The line put on page 4 earlier belonged to its former place in the range and is gone by now.
  EXPECT_TRUE(document->GetPage(4)->horLinesAuto.empty());
  // Page 3 was skipped and had no selection; with the structure it also gets the selection that
  // follows from it.
  EXPECT_EQ(document->GetSelection().at(3), derived);
  CsExpectInvariants(*document, "joining pages 3 to 5");

  // Hit counts go back to 0 on every line.
  document->GetPage(1)->csData->sections[2]->VertLines[1].HitCount = 4;
  document->ClearVertLinesHitCounts();
  EXPECT_EQ(document->GetPage(1)->csData->sections[2]->VertLines[1].HitCount, 0);
}

// Follows the rotation of pages as they join a range, switch per-page rotation on and off, and
// leave the mode. Only page 2 is turned in the document itself; a rotation shared by a range
// covers that up without changing it.
TEST(CustSpreadsheetTest, RangeRotation) {
  CsStandIn standIn;
  auto document = CsDocument({{612, 792, 0}, {612, 792, 90}, {612, 792, 0}});
  document->SelectAllPages();
  // A selection the mode replaces while it is on, used at the end to see that it comes back.
  document->SetSelection(3, {{10, 20, 30, 40}});
  document->EnableCustSpreadsheetMode(3, nullptr);
  // Each page was its own range; entering turned per-page rotation off for each.
  EXPECT_EQ(document->GetPage(2)->GetPageRotation(), 90u);
  EXPECT_FALSE(document->GetPage(2)->IsPageRotationEnabled());
  // Page 2 joins page 1's range: it follows page 1's rotation while the range shares one.
  document->CopyPageStructure(1, {2, 2});
  // Page 2 now reports page 1's rotation of 0 instead of its own 90, and its width of 612 follows
  // from that.
  EXPECT_EQ(document->GetPage(2)->GetPageRotation(), 0u);
  EXPECT_EQ(document->GetPage(2)->GetWidth(true), 612u);
  // Set on page 1 but valid for the whole range: page 2 shows its own 90 degrees again, so its
  // width becomes the unturned height of 792.
  document->GetPage(1)->SetPageRotationEnabled(true);
  EXPECT_EQ(document->GetPage(2)->GetPageRotation(), 90u);
  EXPECT_EQ(document->GetPage(2)->GetWidth(true), 792u);
  // Turning it off from page 2 makes page 1 follow page 2.
  document->GetPage(2)->SetPageRotationEnabled(false);
  // The page on which the switch is made gives the rotation for the range, so page 1 is now turned
  // although it is upright in the document.
  EXPECT_EQ(document->GetPage(1)->GetPageRotation(), 90u);
  document->DisableCustSpreadsheetMode();
  // Outside the mode each page has its own rotation again, which shows that the shared one never
  // overwrote it.
  EXPECT_EQ(document->GetPage(1)->GetPageRotation(), 0u);
  EXPECT_EQ(document->GetSelection().at(3), (std::vector<SelectionRect>{{10, 20, 30, 40}}));
}

}  // namespace
}  // namespace Velmora::Tolk::Testing
