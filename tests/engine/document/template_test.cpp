// Conversion templates over fixture documents: the structure written as XML (a golden file), read
// back on fresh documents of equal and shorter length, the malformed and hostile templates that
// must end with the document out of custom spreadsheet mode, and the templates of version 7.0.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/base/error.h"
#include "engine/base/xml.h"
#include "engine/document/document.h"
#include "engine/document/page.h"
#include "tests/common/scratchfolder.h"
#include "tests/common/toolrunner.h"
#include "tests/engine/base/codeof.h"
#include "tests/engine/base/recordingmonitor.h"
#include "tests/engine/document/documentkit.h"

namespace Velmora::Tolk::Testing {
namespace {

std::vector<PageSpec> TplPages(std::uint32_t count) { return std::vector<PageSpec>(count, PageSpec{}); }

// One UTF-16 unit for each byte, so the text must be ASCII.
std::u16string TplWide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// The template text SaveTemplate writes for the document.
std::string TplSave(Document& document, bool all) {
  // CreateTemplateDoc fills both the document and the root that SaveTemplate writes under.
  // SaveTemplate throws if the document is not in custom spreadsheet mode.
  XML::Doc doc;
  XML::Node root;
  Document::CreateTemplateDoc(doc, root);
  document.SaveTemplate(root, all, nullptr);
  return doc.SaveToString();
}

// Goes through GetTemplateRootNode, which throws for an unknown root name before the document is
// touched. LoadingCases calls LoadTemplate directly for that reason.
bool TplLoad(Document& document, const std::string& text, ProgressMonitor* progress = nullptr) {
  XML::Doc doc;
  doc.Load(text);
  return document.LoadTemplate(Document::GetTemplateRootNode(doc), progress);
}

// A current template holding `groups`.
std::string TplXml(const std::string& groups) {
  // The version matters: the row with 8.1 in the loading cases is refused.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Tolk Version=\"8.0\"><Spreadsheet>" + groups +
         "</Spreadsheet></Tolk>";
}

// A section at `top` with one Default column from 0 and, unless `skipped`, a Text column at 100.
std::string TplSection(std::int32_t top, bool skipped = false) {
  std::string text = "<Section><PosTop>" + std::to_string(top) + "</PosTop><VertLine><Pos>0</Pos>";
  text += skipped ? "<ColumnType>Skip</ColumnType></VertLine>"
                  : "</VertLine><VertLine><Pos>100</Pos><ColumnType>Text</ColumnType></VertLine>";
  return text + "</Section>";
}

// A range may leave out either end: "-4" is pages 1 to 4, "5-" runs from 5 to the last page and
// "-" covers the whole document. A single number such as "5" also runs to the end.
std::string TplGroup(const std::string& range, const std::string& sections) {
  return "<PageGroup><PageRange>" + range + "</PageRange>" + sections + "</PageGroup>";
}

std::vector<PageRange> TplRanges(const Document& document) {
  std::vector<PageRange> ranges;
  // Steps from range to range: after 3 to 12 the next page asked for is 13. The step may read the
  // last entry because the body has pushed one by then.
  for (std::uint32_t n = 1; n <= document.GetNumberOfPages(); n = ranges.back().last + 1)
    ranges.push_back(document.GetPageRange(n));
  return ranges;
}

// The page must have a record, so this is for documents in the mode. The order is the one the
// sections have in the record.
std::vector<std::int32_t> TplTops(const Page& page) {
  std::vector<std::int32_t> tops;
  for (const auto& section : page.csData->sections) tops.push_back(section->PosTop);
  return tops;
}

// A record of `sections`, each given as a top and its column lines.
std::shared_ptr<Page::CSData> TplRecord(
    const PageRangeProps& props,
    const std::vector<std::pair<std::int32_t, std::vector<VertLine>>>& sections) {
  auto record = std::make_shared<Page::CSData>(props);
  // Sections and lines are taken as given, with no sorting or check, so the caller has to keep the
  // rules on order and first position.
  for (const auto& [top, lines] : sections) {
    auto section = std::make_shared<Section>(top);
    section->VertLines = lines;
    record->sections.push_back(section);
  }
  return record;
}

// The record of a page without tables, as the document makes it for a 792-point page.
std::shared_ptr<Page::CSData> TplSkippedRecord() {
  PageRangeProps props(false);
  // The value has to match what a load gives, since records are compared field by field in the
  // tests below. It lies 12 points above the bottom of a 792-point page.
  props.FooterPos = 780;
  auto record = TplRecord(props, {{0, {{0, kColumnSkip, 0}}}});
  return record;
}

// Installs `records` (one per page; equal pointers make a range) and the mode on `document`,
// deriving the selection as the mode does.
void TplInstall(FixtureDocument& document, const std::vector<std::shared_ptr<Page::CSData>>& records) {
  document.SetCustomSpreadsheetMode(true);
  // All records must be in place before the loop below, which asks for the end of each range.
  // There may not be more records than pages.
  for (std::uint32_t n = 1; n <= records.size(); ++n) document.GetPage(n)->csData = records[n - 1];
  for (std::uint32_t n = 1; n <= records.size(); n = document.GetPageRange(n).last + 1)
    document.UpdateSelectionAfterCSEdit(n);
}

// The 12-page document of the golden file: pages 1 and 2 without tables, pages 3 to 12 one range
// of a table band between two skipped bands.
TEST(TemplateTest, SavedTemplateMatchesTheGoldenFile) {
  FixtureDocument document(TplPages(12));
  // Without the mode there is no structure to write, so saving is refused.
  EXPECT_EQ(CodeOf([&] { TplSave(document, false); }), ERR_OBJ_NOT_SUPPORTED_OPERATION);
  for (std::uint32_t n = 3; n <= 12; ++n) document.SelectPage(n);
  // With 2 the neighbouring selected pages form one range and share one record, so the edits made
  // through page 3 hold for pages 3 to 12.
  document.CreateCSStructs(2);
  Page::CSData& record = *document.GetPage(3)->csData;
  // Only the list of sections is replaced. Giving page 3 a new record instead would cut it off
  // from pages 4 to 12, which hold a pointer to the old one.
  record.sections = TplRecord(PageRangeProps(true),
                              {{0, {{0, kColumnSkip, 0}}},
                               {120, {{0, kColumnDefault, 0}, {150, kColumnText, 0}, {400, kColumnSkip, 0}}},
                               {700, {{0, kColumnSkip, 0}}}})
                        ->sections;
  record.sections[1]->HorLinesCalcMode = 2;
  // Index 1 is the Text column at 150. With three lines, 0 to 2 are the values a load would
  // accept.
  record.sections[1]->HorLinesCalcKeyColumn = 1;
  record.props.HeaderPos = 40;
  record.props.FooterPos = 750;
  record.props.SetSplitMode(3);

  const std::string text = TplSave(document, false);
  // Opened as binary so that the CRLF line ends reach the comparison unchanged on each platform.
  std::ifstream golden(DocumentFixture("template-12pages.tolkt"), std::ios::binary);
  ASSERT_TRUE(golden) << "golden file missing";
  std::stringstream expected;
  expected << golden.rdbuf();
  // Compared byte for byte, so a change in spacing or in the order of elements fails as well.
  EXPECT_EQ(text, expected.str());

  if (Velmora::Testing::HaveTool("xmllint")) {
    Velmora::Testing::ScratchFolder folder;
    const std::string path = (folder / "saved.tolkt").string();
    XML::Doc doc;
    doc.Load(text);
    doc.Save(TplWide(path));
    EXPECT_EQ(std::system(("xmllint --noout " + Velmora::Testing::ShellQuote(path)).c_str()), 0);
  }

  // The document is in the mode here, so the code comes from the empty node and not from the
  // refusal seen at the start.
  EXPECT_EQ(CodeOf([&] { document.SaveTemplate(XML::Node(), false, nullptr); }), ERR_WRONG_PARAM);
}

TEST(TemplateTest, PageGroupsNameTheirPagesAndJoinSkippedRanges) {
  // Ranges 1 to 4 and 5 to 10, the second made of six skipped pages.
  FixtureDocument ten(TplPages(10));
  for (std::uint32_t n = 1; n <= 4; ++n) ten.SelectPage(n);
  ten.CreateCSStructs(2);
  // A column that is not skipped makes this range a table. Otherwise it would count as skipped and
  // be joined with the pages behind it.
  ten.GetPage(1)->csData->sections[0]->VertLines = {{0, kColumnDefault, 0}};
  const std::string saved = TplSave(ten, false);
  // A range that begins at page 1 is written without its first number, and one that ends at the
  // last page without its last: 5 to 10 of ten pages becomes "5-".
  EXPECT_NE(saved.find("<PageRange>-4</PageRange>"), std::string::npos) << saved;
  EXPECT_NE(saved.find("<PageRange>5-</PageRange>"), std::string::npos) << saved;
  // The six skipped pages must not be written as groups of a single page.
  EXPECT_EQ(saved.find("<PageRange>5-5</PageRange>"), std::string::npos) << saved;

  // Pages 3 and 4 are skipped ranges of their own: one group, one range again.
  FixtureDocument four(TplPages(4));
  four.SelectPage(2);
  // With 3 each page becomes a range of its own, unlike the 2 used above.
  four.CreateCSStructs(3);
  four.GetPage(2)->csData->sections[0]->VertLines = {{0, kColumnDefault, 0}};
  // Makes sure that pages 3 and 4 really are apart before saving, as the joining would otherwise
  // prove nothing.
  ASSERT_EQ(TplRanges(four), (std::vector<PageRange>{{1, 1}, {2, 2}, {3, 3}, {4, 4}}));
  const std::string joined = TplSave(four, true);
  EXPECT_NE(joined.find("<PageRange>3-</PageRange>"), std::string::npos) << joined;
  FixtureDocument fresh(TplPages(4));
  ASSERT_TRUE(TplLoad(fresh, joined));
  // Page 1 is skipped too but stays alone, because the table on page 2 lies between it and the
  // others.
  EXPECT_EQ(TplRanges(fresh), (std::vector<PageRange>{{1, 1}, {2, 2}, {3, 4}}));
}

// A random valid structure: ranges of 1 to 3 pages, a third of them without tables, the others
// 1 to 4 bands of 1 to 5 columns with random types, row-line settings and range properties.
std::vector<std::shared_ptr<Page::CSData>> TplRandomStructure(std::mt19937& random, std::uint32_t count) {
  const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  std::vector<std::shared_ptr<Page::CSData>> records;
  while (records.size() < count) {
    // Capped at the pages still open: with 4 of 5 filled the length is 1. The loop condition keeps
    // the remainder at 1 or more, so each round adds a page.
    const std::uint32_t length = std::min<std::uint32_t>(pick(1, 3), count - records.size());
    std::shared_ptr<Page::CSData> record;
    if (pick(0, 2) == 0) {
      record = TplSkippedRecord();
    } else {
      PageRangeProps props(pick(0, 1) == 1);
      props.UseFooter = pick(0, 1) == 1;
      props.ShowLastFooter = pick(0, 1) == 1;
      props.HeaderPos = pick(0, 300);
      // The footer lies at least 1 below the header and within the page: a header at 300 allows
      // 301 to 792.
      props.FooterPos = pick(props.HeaderPos + 1, 792);
      props.ShiftEvenPages = pick(-100, 200);
      props.SetSplitMode(pick(0, 4));
      record = std::make_shared<Page::CSData>(props);
      std::int32_t top = 0;
      // The first top is 0 and each later one is larger, which gives a record that a load accepts:
      // no two sections at one top, and one at the top of the page.
      for (int s = pick(1, 4); s > 0; --s) {
        auto section = std::make_shared<Section>(top);
        std::int32_t pos = 0;
        for (int c = pick(1, 5); c > 0; --c) {
          section->VertLines.push_back({pos, pick(0, 2), 0});
          // A step of at least 1 keeps the positions of the columns distinct and rising.
          pos += pick(1, 150);
        }
        section->HorLinesCalcMode = pick(0, 2);
        const int lines = static_cast<int>(section->VertLines.size());
        // Outside mode 2 the number may lie past the columns, which the comparison later allows
        // for by setting it to 0.
        section->HorLinesCalcKeyColumn = section->HorLinesCalcMode == 2 ? pick(0, lines - 1) : pick(0, 4);
        section->HorLinesShift = pick(-20, 20);
        record->sections.push_back(section);
        top += pick(1, 200);
      }
      // A table range has a column that is not skipped, and its pages turn together.
      record->sections[0]->VertLines[0].ColumnType = kColumnDefault;
      record->rotationPerPage = false;
    }
    // The same pointer goes in once for each page of the range, and that shared pointer is what
    // makes the pages one range.
    records.insert(records.end(), length, record);
  }
  return records;
}

// A skipped band beside others does not make the range skipped: the golden document has two such
// bands around its table and still counts as a table. The count is checked first, so a record
// without sections gives false.
bool TplIsSkipped(const Page::CSData& record) {
  return record.sections.size() == 1 && record.sections[0]->IsSkipped();
}

// The ranges a load gives for the first `count` pages: neighbouring skipped ranges joined.
std::vector<PageRange> TplExpectedRanges(const std::vector<std::shared_ptr<Page::CSData>>& records,
                                         std::uint32_t count) {
  std::vector<PageRange> ranges;
  for (std::uint32_t n = 1; n <= count; ++n) {
    // Page n has the record at n - 1. The test for n > 1 keeps n - 2 from wrapping and makes sure
    // that a range exists to extend. Two tables with different pointers stay apart even if their
    // contents are equal: two separate skipped records followed by a table give {1, 2} and {3, 3}.
    const bool joins = n > 1 && (records[n - 1] == records[n - 2] ||
                                 (TplIsSkipped(*records[n - 1]) && TplIsSkipped(*records[n - 2])));
    if (joins) {
      ranges.back().last = n;
    } else {
      ranges.push_back({n, n});
    }
  }
  return ranges;
}

TEST(TemplateTest, RandomStructuresReadBackAsWritten) {
  // The seed is fixed, so a failing round can be run again; its number is in the trace.
  std::mt19937 random(20261215);
  for (int round = 0; round < 40; ++round) {
    const std::uint32_t count = std::uniform_int_distribution<std::uint32_t>(1, 9)(random);
    const auto records = TplRandomStructure(random, count);
    FixtureDocument source(TplPages(count));
    TplInstall(source, records);
    for (const bool all : {false, true}) {
      SCOPED_TRACE("round " + std::to_string(round) + (all ? " all" : " not all"));
      const std::string text = TplSave(source, all);
      // The same pages, then fewer: the last range is cut at the document's end.
      for (const std::uint32_t pages : {count, count > 2 ? count - 2 : 1}) {
        // The shorter document has 7 pages for a source of nine, and 1 for a source of two. A
        // source of one page is loaded twice at its full length.
        FixtureDocument loaded(TplPages(pages));
        ASSERT_TRUE(TplLoad(loaded, text)) << text;
        EXPECT_TRUE(loaded.IsCustSpreadsheetModeEnabled());
        EXPECT_EQ(TplRanges(loaded), TplExpectedRanges(records, pages)) << text;
        for (std::uint32_t n = 1; n <= pages; ++n) {
          // Works on Copy() because sections are held by shared pointers: a plain copy of the
          // record would share them, and the change below would reach the source's own records.
          Page::CSData expected = *records[n - 1]->Copy();
          for (auto& section : expected.sections) {
            // The reader keeps a key column in mode 2 alone, so a random one in another mode is
            // expected back as 0.
            if (section->HorLinesCalcMode != 2) section->HorLinesCalcKeyColumn = 0;
          }
          EXPECT_TRUE(*loaded.GetPage(n)->csData == expected) << "page " << n << "\n" << text;
        }
        if (pages == count) {
          // Compared at full length only, since the shorter document lacks some of the selected
          // pages.
          EXPECT_EQ(loaded.GetSelection(), source.GetSelection());
        }
      }
    }
  }
}

// One malformed or unusual template and what loading it on a fresh document gives.
struct TplLoadCase {
  const char* name;
  std::uint32_t pages;
  std::string text;
  // 0: the load succeeds (or answers false without `loads`).
  std::int32_t code;
  // Compared only if it is 0 or more. The -1 in the row with a first page past 32 bits leaves it
  // out.
  std::int64_t secondary;
  // The expected answer of LoadTemplate. False together with code 0 is the options file: a valid
  // file that holds no structure.
  bool loads;
  // This and the field below are looked at only in rows that load.
  std::vector<PageRange> ranges;
  // Tops on page 1 after loading, in order: the file that lists 100 before 0 still gives 0, 100.
  std::vector<std::int32_t> firstTops;
};

std::vector<TplLoadCase> TplLoadCases() {
  // Serves the rows in which only the page range matters. In "last before first" a good group
  // comes before the bad one, so the check that no page keeps a record also covers a template that
  // is partly right.
  const std::string table = TplSection(0);
  return {
      {"first group not at page 1", 12, TplXml(TplGroup("2-5", table)), ERR_WRONG_FORMAT, 2, false, {}, {}},
      {"page 0", 12, TplXml(TplGroup("0-3", table)), ERR_WRONG_FORMAT, 0, false, {}, {}},
      {"a single number runs to the end",
       9,
       TplXml(TplGroup("-4", table) + TplGroup("5", table)),
       0,
       0,
       true,
       {{1, 4}, {5, 9}},
       {0}},
      {"a range past the end is cut", 12, TplXml(TplGroup("-20", table)), 0, 0, true, {{1, 12}}, {0}},
      {"sections load sorted",
       12,
       TplXml(TplGroup("-", TplSection(100) + TplSection(0, true))),
       0,
       0,
       true,
       {{1, 12}},
       {0, 100}},
      {"two sections at one top",
       12,
       TplXml(TplGroup("-", TplSection(0) + TplSection(0))),
       ERR_WRONG_FORMAT,
       0,
       false,
       {},
       {}},
      {"no section at the top",
       12,
       TplXml(TplGroup("-", TplSection(50))),
       ERR_WRONG_FORMAT,
       50,
       false,
       {},
       {}},
      {"a group without sections", 12, TplXml(TplGroup("-", "")), ERR_WRONG_FORMAT, 0, false, {}, {}},
      {"no groups", 12, TplXml(""), ERR_WRONG_FORMAT, 0, false, {}, {}},
      {"a group without its pages",
       12,
       TplXml("<PageGroup>" + table + "</PageGroup>"),
       ERR_WRONG_FORMAT,
       0,
       false,
       {},
       {}},
      {"a first page past 32 bits",
       12,
       TplXml(TplGroup("4294967296-", table)),
       ERR_WRONG_FORMAT,
       -1,
       false,
       {},
       {}},
      {"last before first",
       12,
       TplXml(TplGroup("-4", table) + TplGroup("5-3", table)),
       ERR_WRONG_FORMAT,
       5,
       false,
       {},
       {}},
      {"version 8.1", 12, "<Tolk Version=\"8.1\"><Spreadsheet/></Tolk>", ERR_WRONG_FORMAT, 0, false, {}, {}},
      {"server root without parameters", 12, "<Ondrel/>", ERR_WRONG_FORMAT, 0, false, {}, {}},
      {"lower-case root", 12, "<tolk Version=\"8.0\"/>", ERR_WRONG_FORMAT, 0, false, {}, {}},
      {"an options file",
       12,
       "<Tolk Version=\"8.0\"><Options><OCRMode>2</OCRMode></Options></Tolk>",
       0,
       0,
       false,
       {},
       {}},
  };
}

TEST(TemplateTest, LoadingCases) {
  for (const TplLoadCase& row : TplLoadCases()) {
    // Outside the mode, and inside it after entering with a selection of its own.
    for (const bool inMode : {false, true}) {
      SCOPED_TRACE(std::string(row.name) + (inMode ? " in the mode" : ""));
      FixtureDocument document(TplPages(row.pages));
      document.SetSelection(2, {{10, 20, 30, 40}});
      // Taken before the mode is entered, because this is the selection that leaving the mode has
      // to bring back.
      const Document::Selection before = document.GetSelection();
      if (inMode) document.EnableCustSpreadsheetMode(0, nullptr);
      bool result = false;
      XML::Doc doc;
      doc.Load(row.text);
      try {
        // The root is passed on directly, so that names such as the lower-case one reach the
        // document's own check and it has to leave the mode itself.
        result = document.LoadTemplate(doc.GetRootNode(), nullptr);
        EXPECT_EQ(row.code, 0) << "no error";
      } catch (const Error& e) {
        EXPECT_EQ(e.GetCode(), row.code) << e.ToString();
        if (row.secondary >= 0) {
          EXPECT_EQ(e.GetSecondaryCode(), row.secondary) << e.ToString();
        }
      }
      // The result starts as false and stays so when the load throws, which is why this check
      // holds for the failing rows as well.
      EXPECT_EQ(result, row.loads);
      if (row.loads) {
        EXPECT_TRUE(document.IsCustSpreadsheetModeEnabled());
        EXPECT_EQ(TplRanges(document), row.ranges);
        EXPECT_EQ(TplTops(*document.GetPage(1)), row.firstTops);
        // A successful load keeps the earlier selection aside, even if the mode was already on. It
        // returns only when the mode is left.
        document.DisableCustSpreadsheetMode();
        EXPECT_EQ(document.GetSelection(), before);
      } else if (row.code != 0) {
        // A failed load always ends outside the mode: a structure that was there before the load
        // is dropped and not restored.
        EXPECT_FALSE(document.IsCustSpreadsheetModeEnabled());
        for (std::uint32_t n = 1; n <= row.pages; ++n) EXPECT_FALSE(document.GetPage(n)->csData);
        EXPECT_EQ(document.GetSelection(), before);
      } else {
        // A template without a structure changes nothing.
        EXPECT_EQ(document.IsCustSpreadsheetModeEnabled(), inMode);
        // Inside the mode the selection follows the structure, so it is not compared with the
        // earlier one.
        if (!inMode) {
          EXPECT_EQ(document.GetSelection(), before);
        }
      }
    }
  }
}

TEST(TemplateTest, CancelLeavesTheModeWithTheEarlierSelection) {
  const std::string text = TplXml(TplGroup("-", TplSection(0)));
  for (const bool inMode : {false, true}) {
    FixtureDocument document(TplPages(3));
    document.SetSelection(1, {{10, 20, 30, 40}});
    const Document::Selection before = document.GetSelection();
    if (inMode) document.EnableCustSpreadsheetMode(0, nullptr);
    RecordingMonitor monitor;
    // Cancelled before the load starts, so the load has to notice it by itself and give up with
    // ERR_ABORTED.
    monitor.cancelled = true;
    EXPECT_EQ(CodeOf([&] { TplLoad(document, text, &monitor); }), ERR_ABORTED);
    // A cancelled load is treated like a failed one: the mode ends even if it was on before the
    // call.
    EXPECT_FALSE(document.IsCustSpreadsheetModeEnabled());
    EXPECT_EQ(document.GetSelection(), before);
  }
}

TEST(TemplateTest, ReportsProgressPerGroup) {
  FixtureDocument document(TplPages(5));
  RecordingMonitor monitor;
  ASSERT_TRUE(
      TplLoad(document, TplXml(TplGroup("-2", TplSection(0)) + TplGroup("3-", TplSection(0))), &monitor));
  // The 5 matches the five pages of the document, though the template has two groups.
  EXPECT_EQ(monitor.trace.front(), "Begin(0,5,0,7)");
  EXPECT_EQ(monitor.trace.back(), "End");
  // Cleared so that the first entry checked below belongs to the save and not to the load.
  monitor.trace.clear();
  XML::Doc doc;
  XML::Node root;
  Document::CreateTemplateDoc(doc, root);
  document.SaveTemplate(root, false, &monitor);
  EXPECT_EQ(monitor.trace.front(), "Begin(0,5,0,6)");
}

// Version 7.0: one table from the page top over the selected pages.
std::string Tpl70(bool client, const std::string& params) {
  // The root name tells the two forms apart; the parameters inside are the same, so each case
  // below can run on both.
  return client ? "<Template><ExcelParams>" + params + "</ExcelParams></Template>"
                : "<Ondrel><Parameters>" + params + "</Parameters></Ondrel>";
}

TEST(TemplateTest, Version70Templates) {
  const std::string lines =
      "<aVLines>0 150 400</aVLines><aVLineTypes>D @ -</aVLineTypes><YHLine1>40</YHLine1>";
  for (const bool client : {true, false}) {
    SCOPED_TRACE(client ? "client" : "server");
    FixtureDocument document(TplPages(5));
    ASSERT_TRUE(TplLoad(document, Tpl70(client, lines)));
    // Nothing was selected, so the one table takes in all five pages.
    EXPECT_EQ(TplRanges(document), (std::vector<PageRange>{{1, 5}}));
    const Page::CSData& record = *document.GetPage(1)->csData;
    ASSERT_EQ(record.sections.size(), 1u);
    // The type tokens D, @ and - become Default, Text and Skip.
    EXPECT_EQ(record.sections[0]->VertLines,
              (std::vector<VertLine>{{0, kColumnDefault, 0}, {150, kColumnText, 0}, {400, kColumnSkip, 0}}));
    // The single YHLine1 element switches the header on and places it at 40. No element speaks of
    // a footer, so that stays off.
    EXPECT_TRUE(record.props.UseHeader);
    EXPECT_EQ(record.props.HeaderPos, 40);
    EXPECT_FALSE(record.props.UseFooter);
    EXPECT_FALSE(record.rotationPerPage);
    EXPECT_EQ(document.GetSelection().size(), 5u);
    document.DisableCustSpreadsheetMode();
    // All five pages were selected inside the mode, but the state before the load, nothing
    // selected, is what comes back.
    EXPECT_TRUE(document.GetSelection().empty());

    // Pages 2 and 4 are no one range.
    FixtureDocument gaps(TplPages(5));
    gaps.SelectPage(2);
    gaps.SelectPage(4);
    const Document::Selection before = gaps.GetSelection();
    // A single table needs one unbroken run of pages, so the load is refused and the selection of
    // 2 and 4 is kept.
    EXPECT_EQ(CodeOf([&] { TplLoad(gaps, Tpl70(client, lines)); }), ERR_OBJ_NOT_SUPPORTED_OPERATION);
    EXPECT_FALSE(gaps.IsCustSpreadsheetModeEnabled());
    EXPECT_EQ(gaps.GetSelection(), before);

    // Without column lines there is no table: false, and the mode is left.
    FixtureDocument none(TplPages(5));
    none.SelectPage(3);
    EXPECT_FALSE(TplLoad(none, Tpl70(client, "<aVLineTypes>D</aVLineTypes>")));
    EXPECT_FALSE(none.IsCustSpreadsheetModeEnabled());
    // Only page 3, selected before the load, is selected again.
    EXPECT_EQ(none.GetSelection().size(), 1u);

    // Malformed lines fail in the section reader, the mode left.
    FixtureDocument bad(TplPages(5));
    EXPECT_EQ(CodeOf([&] { TplLoad(bad, Tpl70(client, "<aVLines>0,150</aVLines>")); }), ERR_WRONG_FORMAT);
    EXPECT_FALSE(bad.IsCustSpreadsheetModeEnabled());
  }
  FixtureDocument document(TplPages(2));
  XML::Doc doc;
  doc.Load("<Template><ExcelParams/></Template>");
  // A root of the wrong form gives ERR_WRONG_PARAM in the server reader but ERR_WRONG_FORMAT in
  // the client reader below.
  EXPECT_EQ(CodeOf([&] { document.LoadTemplate_7_0_Server(doc.GetRootNode(), nullptr); }), ERR_WRONG_PARAM);
  EXPECT_EQ(CodeOf([&] { document.LoadTemplate_7_0_CL(XML::Node(), nullptr); }), ERR_WRONG_PARAM);
  doc.Load("<Ondrel><Parameters/></Ondrel>");
  EXPECT_EQ(CodeOf([&] { document.LoadTemplate_7_0_CL(doc.GetRootNode(), nullptr); }), ERR_WRONG_FORMAT);
  EXPECT_FALSE(document.IsCustSpreadsheetModeEnabled());
}

TEST(TemplateTest, HostileTemplatesStayBounded) {
  // Groups past the last page are never read, however many and however malformed.
  std::string groups =
      TplGroup("-1", TplSection(0)) + TplGroup("2-2", TplSection(0)) + TplGroup("3-", TplSection(0));
  // Adds 49,997 groups whose range "x" would fail if it were read. The load succeeds only because
  // reading ends once page 3 is covered.
  for (int i = 3; i < 50000; ++i) groups += "<PageGroup><PageRange>x</PageRange></PageGroup>";
  FixtureDocument three(TplPages(3));
  EXPECT_TRUE(TplLoad(three, TplXml(groups)));
  EXPECT_EQ(TplRanges(three), (std::vector<PageRange>{{1, 1}, {2, 2}, {3, 3}}));

  // One group of 50,000 bands.
  std::string sections;
  // The tops rise by 1 and the even ones are skipped, so the record mixes both kinds and still
  // counts as a table.
  for (int top = 0; top < 50000; ++top) sections += TplSection(top, top % 2 == 0);
  FixtureDocument one(TplPages(1));
  EXPECT_TRUE(TplLoad(one, TplXml(TplGroup("-", sections))));
  EXPECT_EQ(one.GetPage(1)->GetNumberOfSections(), 50000u);
  // The same bands with one top twice fail as a whole.
  FixtureDocument again(TplPages(1));
  // The repeated top comes last in the file, so the clash shows up only after all the other bands.
  // None of them may remain.
  EXPECT_EQ(CodeOf([&] { TplLoad(again, TplXml(TplGroup("-", sections + TplSection(49999)))); }),
            ERR_WRONG_FORMAT);
  EXPECT_FALSE(again.IsCustSpreadsheetModeEnabled());
}

TEST(TemplateTest, TemplateRootNodeChecksTheFormat) {
  XML::Doc doc;
  doc.Load("<Ondrel><Parameters/></Ondrel>");
  // The format follows from the root: 2 for this older server form, 3 for the current one below.
  EXPECT_EQ(Document::GetTemplateFormat(Document::GetTemplateRootNode(doc)), 2);
  doc.Load("<Other/>");
  EXPECT_EQ(CodeOf([&] { Document::GetTemplateRootNode(doc); }), ERR_WRONG_FORMAT);
  XML::Node root;
  // The document still holds the root of the failed check. The exact text below shows that nothing
  // of it remains.
  Document::CreateTemplateDoc(doc, root);
  EXPECT_EQ(Document::GetTemplateFormat(root), 3);
  EXPECT_EQ(doc.SaveToString(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Tolk Version=\"8.0\"/>");
}

}  // namespace
}  // namespace Velmora::Tolk::Testing
