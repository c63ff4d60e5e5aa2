// Excel through automation against a scripted Excel: cell names, a worksheet per page, the
// version and save formats, the column widths, the hand-over without a path, the failures and
// Excel's shut-down, mode 3's re-save, and the number formats of the cells.
#include <gtest/gtest.h>

#include "engine/base/error.h"
#include "engine/writers/spreadsheet/pdf2spreadsheet.h"
#include "tests/engine/writers/document/officekit.h"
#include "tests/engine/writers/document/writerkit.h"
#include "tests/engine/writers/spreadsheet/sheetkit.h"

namespace Velmora::Tolk::Testing {

namespace {

// Joins the parts of a script in order. The scripted Excel is compared call by call, so the order
// of the parts is the order the writer must keep.
std::vector<std::string> ExcelLines(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> lines;
  for (const auto& part : parts) lines.insert(lines.end(), part.begin(), part.end());
  return lines;
}

// Turns off the extras that would add calls of their own, so that the shared scripts stay short; a
// test switches on just the option it is about.
Options ExcelTestOptions() {
  Options options;
  options.SetNumOfRowsBetweenPagesExcel(0);
  options.SetExcelFonts(false);
  options.SetExcelSpacing(false);
  options.SetDataAsTxt(false);
  options.SetNumFormatExcelBrackets(false);
  options.SetExcelSingleWorksheet(false);
  return options;
}

// `count` pages, those in `selected` selected; every page but `empty` holds one word.
struct ExcelFixture {
  // Pages count from 1, so the default 0 for `empty` leaves no page without its word.
  ExcelFixture(std::uint32_t count, std::vector<std::uint32_t> selected, const Options& options = ExcelTestOptions(),
               std::uint32_t empty = 0)
      : document(std::vector<PageSpec>(count, PageSpec{}), options) {
    const std::int32_t font = AddFixtureFont(document, {});
    std::map<std::uint32_t, std::vector<WriterTokenDef>> tokens;
    for (std::uint32_t p = 1; p <= count; ++p) {
      if (p != empty) tokens[p] = {{u"x", font, 72, 90, 0, 100, 1}};
    }
    document.SetDrawer(std::make_shared<TokenDrawer>(&document, tokens));
    // Selected one by one, since the tests need gaps between the pages.
    for (const std::uint32_t p : selected) document.SelectPage(p);
  }
  // Runs the writer directly in the given mode and gives back the error code, or 0. The text,
  // table and sections are only there to satisfy the call. The writer lives inside the try block,
  // so it is gone before the test looks at the script or the disk.
  std::int32_t Run(std::int32_t mode, const std::u16string& path) {
    std::u16string text;
    PreviewTable table;
    SectionSet sections;
    try {
      PDF2Spreadsheet writer(&document);
      writer.Conversion_Excel_Auto21(nullptr, path, text, table, mode, {}, false, sections);
    } catch (const Error& e) {
      return e.GetCode();
    }
    return 0;
  }
  FixtureDocument document;
};

// A script line names the object called, the member's number, the kind of call and its arguments;
// after the arrow stands the answer. Object 1 is the application, 3 the new workbook, 4 its
// worksheets and 5 the current worksheet, and the later parts rely on these numbers.
const std::vector<std::string> kExcelWorkbook = {"invoke 1 572 get -> object 2", "invoke 2 181 method missing -> object 3",
                                                 "invoke 3 485 get -> object 4", "invoke 4 170 get i2:1 -> object 5"};

// The page's worksheet (item `item` of 3) named, and its one cell.
std::vector<std::string> ExcelPageLines(int item, int page) {
  // The worksheet count is asked anew for each page, because it decides between taking an existing
  // worksheet and adding one. "A*" leaves the row open.
  return {"invoke 4 118 get -> i4:3", "invoke 4 170 get i2:" + std::to_string(item) + " -> object 5",
          "invoke 5 110 put bstr:Page " + std::to_string(page), "invoke 5 197 get bstr:A* bstr:A* -> object 6",
          "invoke 6 6 put bstr:x"};
}

// The end without ExcelSpacing, up to the save.
const std::vector<std::string> kExcelTidy = {"invoke 5 408 put r8:20", "invoke 5 304 method",
                                             "invoke 5 197 get bstr:A1 bstr:A1 -> object 8", "invoke 8 235 method"};

std::vector<std::string> ExcelSave(const std::string& path, const std::string& version, int format) {
  return {"invoke 1 392 get -> bstr:" + version,
          "invoke 3 284 method bstr:" + path + " i4:" + std::to_string(format) +
              " missing missing missing missing i4:0 missing missing missing missing",
          "invoke 3 277 method i2:0 missing missing", "invoke 1 302 method"};
}

// The shut-down after a failure: the window's caption is read first, then Excel is told to quit.
// No workbook is closed here.
const std::vector<std::string> kExcelKill = {"invoke 1 139 get -> bstr:Book1 - Excel", "invoke 1 302 method"};

}  // namespace

class ExcelAutomationTest : public WriterEngineTest {};

TEST_F(ExcelAutomationTest, WithoutExcelEveryRouteFailsCleanly) {
  // The engine's own server: no Excel. Each route of the document reports it missing and
  // leaves nothing behind.
  for (const std::int32_t kind : {0, 1}) {
    // A new document for each route, so that the second isn't influenced by the failure of the
    // first.
    ExcelFixture fixture(2, {1, 2});
    std::int32_t code = 0;
    try {
      fixture.document.ConvertToMSExcelAuto(Wide("book.xls"), nullptr, kind);
    } catch (const Error& e) {
      code = e.GetCode();
    }
    EXPECT_EQ(code, ERR_MS_OFFICE_MISSING) << kind;
    EXPECT_FALSE(std::filesystem::exists(Path("book.xls"))) << kind;
    EXPECT_TRUE(TempEntries().empty()) << kind;
  }
  // Mode 3 run on the writer itself; it must report the same error and also clear away its
  // temporary files.
  ExcelFixture fixture(1, {1});
  EXPECT_EQ(fixture.Run(3, Wide("book.xls")), ERR_MS_OFFICE_MISSING);
  EXPECT_FALSE(std::filesystem::exists(Path("book.xls")));
  EXPECT_TRUE(TempEntries().empty());
}

TEST_F(ExcelAutomationTest, CellNames) {
  FixtureDocument document(std::vector<PageSpec>(1, PageSpec{}), Options{});
  PDF2Spreadsheet writer(&document);
  struct Case {
    std::int32_t column, row;
    const char16_t* name;
  };
  // Letters count in 26s without a zero: 27 = 1 * 26 + 1 is AA, 52 = 1 * 26 + 26 is AZ and 255 = 9
  // * 26 + 21 is IU. Row 0 is raised to 1, since no cell has that name.
  for (const Case c : {Case{1, 1, u"A1"}, Case{26, 5, u"Z5"}, Case{27, 3, u"AA3"}, Case{52, 1, u"AZ1"},
                       Case{255, 1, u"IU1"}, Case{3, 0, u"C1"}})
    EXPECT_EQ(writer.GetExcelCellName(c.column, c.row), c.name) << c.column << " " << c.row;
}

TEST_F(ExcelAutomationTest, AWorksheetPerPage) {
  // Pages 4, 5 (no cells), 7, 9 and 10 of a workbook with three worksheets.
  const std::string out = U16ToU8(Wide("book.xlsx"));
  // Pages 4, 7 and 9 use up the three worksheets, and page 5 takes none because it has no cells.
  // For page 10 the last worksheet is fetched as object 7 and passed along so that the new one
  // goes behind it. Names follow the page numbers, not the worksheets' positions.
  ScriptedOffice office(ExcelLines(
      {{"create Excel.Application -> object 1", "invoke 1 392 get -> bstr:12.0"}, kExcelWorkbook, ExcelPageLines(1, 4),
       ExcelPageLines(2, 7), ExcelPageLines(3, 9),
       {"invoke 4 118 get -> i4:3", "invoke 4 170 get i2:3 -> object 7",
        "invoke 4 181 method missing dispatch:7 missing missing -> object 5", "invoke 5 110 put bstr:Page 10",
        "invoke 5 197 get bstr:A* bstr:A* -> object 6", "invoke 6 6 put bstr:x"},
       kExcelTidy, ExcelSave(out, "12.0", 51)}));
  // The final 5 leaves page 5 selected but without a word.
  ExcelFixture fixture(10, {4, 5, 7, 9, 10}, ExcelTestOptions(), 5);
  EXPECT_EQ(fixture.Run(5, Wide("book.xlsx")), 0);
  // Nothing may remain of the script: a writer that stopped early without an error would otherwise
  // pass.
  EXPECT_EQ(office.server->Remaining(), 0u) << office.Log();
}

TEST_F(ExcelAutomationTest, VersionsSavesAndFailures) {
  const std::string out = U16ToU8(Wide("book.xls"));
  const std::vector<std::string> page = ExcelPageLines(1, 1);
  struct Case {
    const char* name;
    std::vector<std::string> script;
    std::int32_t code;
    std::u16string path;
  };
  // 8.0 is accepted and 7.0 isn't, which fixes the lowest version. For 7.0 no workbook is made
  // before the shut-down. The two refused calls return the same failure but end in different
  // codes: a refused save is told apart from a refused cell.
  const Case cases[] = {
      {"11.0", ExcelLines({{"create Excel.Application -> object 1", "invoke 1 392 get -> bstr:11.0"}, kExcelWorkbook,
                           page, kExcelTidy, ExcelSave(out, "11.0", -4143)}),
       0, Wide("book.xls")},
      {"8.0", ExcelLines({{"create Excel.Application -> object 1", "invoke 1 392 get -> bstr:8.0"}, kExcelWorkbook, page,
                          kExcelTidy, ExcelSave(out, "8.0", -4143)}),
       0, Wide("book.xls")},
      // Too old: Excel is shut down before the error leaves.
      {"7.0", ExcelLines({{"create Excel.Application -> object 1", "invoke 1 392 get -> bstr:7.0"}, kExcelKill}),
       ERR_MS_OFFICE_OLD, Wide("book.xls")},
      // No path: Excel is shown and handed to the user, nothing saved or quit.
      {"no path", ExcelLines({{"create Excel.Application -> object 1", "invoke 1 392 get -> bstr:12.0"}, kExcelWorkbook,
                              page, kExcelTidy, {"invoke 1 558 put bool:-1", "invoke 1 1210 put bool:-1"}}),
       0, u""},
      // A refused save: the close is tried once more, then 38, and Excel is shut down.
      {"save", ExcelLines({{"create Excel.Application -> object 1", "invoke 1 392 get -> bstr:12.0"}, kExcelWorkbook,
                           page, kExcelTidy,
                           {"invoke 1 392 get -> bstr:12.0", "invoke 3 284 method bstr:" + out +
                                                                 " i4:51 missing missing missing missing i4:0 missing "
                                                                 "missing missing missing -> fail:0x800A03EC",
                            "invoke 3 277 method i2:0 missing missing"},
                           kExcelKill}),
       ERR_FILE_SAVE, Wide("book.xls")},
      // A cell Excel refuses: shut down, then an unknown failure.
      {"cell", ExcelLines({{"create Excel.Application -> object 1", "invoke 1 392 get -> bstr:12.0"}, kExcelWorkbook,
                           {"invoke 4 118 get -> i4:3", "invoke 4 170 get i2:1 -> object 5",
                            "invoke 5 110 put bstr:Page 1", "invoke 5 197 get bstr:A* bstr:A* -> object 6",
                            "invoke 6 6 put bstr:x -> fail:0x800A03EC"},
                           kExcelKill}),
       ERR_UNKNOWN, Wide("book.xls")},
  };
  for (const Case& c : cases) {
    // Set up anew for each case and before the writer runs, so that its first call already meets
    // the script.
    ScriptedOffice office(c.script);
    ExcelFixture fixture(1, {1});
    EXPECT_EQ(fixture.Run(5, c.path), c.code) << c.name;
    EXPECT_EQ(office.server->Remaining(), 0u) << c.name << "\n" << office.Log();
  }
}

TEST_F(ExcelAutomationTest, WideColumnsNarrowed) {
  Options options = ExcelTestOptions();
  options.SetExcelSpacing(true);
  const std::string out = U16ToU8(Wide("book.xls"));
  // Two columns are measured one after the other. A is 45 wide and is set to 30, followed by one
  // more setting; B is 12 wide and is only read. Both use objects 11 and 12, so the numbers don't
  // tell the columns apart. The row setting 408 of the plain ending isn't expected with
  // ExcelSpacing on.
  ScriptedOffice office(ExcelLines(
      {{"create Excel.Application -> object 1", "invoke 1 392 get -> bstr:12.0"}, kExcelWorkbook, ExcelPageLines(1, 1),
       {"invoke 5 241 get -> object 9", "invoke 9 237 method", "invoke 5 412 get -> object 10",
        "invoke 10 118 get -> i4:2", "invoke 5 197 get bstr:A1 bstr:A1 -> object 11", "invoke 11 246 get -> object 12",
        "invoke 12 242 get -> r8:45", "invoke 12 242 put i2:30", "invoke 12 276 put i2:0",
        "invoke 5 197 get bstr:B1 bstr:B1 -> object 11", "invoke 11 246 get -> object 12", "invoke 12 242 get -> r8:12",
        "invoke 5 304 method", "invoke 5 197 get bstr:A1 bstr:A1 -> object 8", "invoke 8 235 method"},
       ExcelSave(out, "12.0", 51)}));
  ExcelFixture fixture(1, {1}, options);
  EXPECT_EQ(fixture.Run(5, Wide("book.xls")), 0);
  EXPECT_EQ(office.server->Remaining(), 0u) << office.Log();
}

TEST_F(ExcelAutomationTest, Mode3ResavesTheWorkbook) {
  const std::string out = U16ToU8(Wide("book.xls"));
  // No version is asked for and no cell is written: the workbook already exists as a file, is
  // opened from an absolute path, saved under the wanted name in format 56 and closed.
  ScriptedOffice office({"create Excel.Application -> object 1", "invoke 1 572 get -> object 2",
                         "invoke 2 682 method bstr:/* i4:0 i2:0 missing missing missing i2:0 missing missing i2:0 i2:0 "
                         "missing i2:0 -> object 3",
                         "invoke 3 284 method bstr:" + out +
                             " i4:56 missing missing missing missing i4:0 missing missing missing missing",
                         "invoke 3 277 method i2:0 missing missing", "invoke 1 302 method"});
  std::vector<bool> workbookThere;
  // Looks at the temporary folder at the very moment of the open call, since the file must exist
  // then and be gone after the run.
  office.server->onCall = [&](const std::string& call) {
    if (call.rfind("invoke 2 682", 0) == 0) workbookThere.push_back(!TempEntries().empty());
  };
  ExcelFixture fixture(1, {1});
  EXPECT_EQ(fixture.Run(3, Wide("book.xls")), 0);
  EXPECT_EQ(office.server->Remaining(), 0u) << office.Log();
  // One entry that is true: the workbook was opened exactly once, and something was there to open.
  EXPECT_EQ(workbookThere, std::vector<bool>{true});
  EXPECT_TRUE(TempEntries().empty());
}

TEST_F(ExcelAutomationTest, NumberFormatsOfCells) {
  struct Case {
    const char* text;
    bool brackets;
    // Order matters as much as content, because some formats are set before the value and others
    // after it.
    std::vector<std::string> calls;  // on the range, object 1
  };
  // Two decimals get a format after the value, while "1234.5" gets none. "1,234" has its format
  // set first. "$1,234" loses its sign, which moves into the format. With brackets the format has
  // a second half for negatives, and "(12)" needs three calls: plain format, value, bracket
  // format.
  const Case cases[] = {
      {"1234.50", false, {"invoke 1 6 put bstr:1234.50", "invoke 1 193 put bstr:0.00"}},
      {"12,345.60", false, {"invoke 1 6 put bstr:12,345.60", "invoke 1 193 put bstr:#,##0.00"}},
      {"1234.5", false, {"invoke 1 6 put bstr:1234.5"}},
      {"1,234", false, {"invoke 1 193 put bstr:#,##0", "invoke 1 6 put bstr:1,234"}},
      {"$1,234", false, {"invoke 1 6 put bstr:1,234", "invoke 1 193 put bstr:[$$-809]#,##0"}},
      // Not read as a number: the value alone.
      {"0042", false, {"invoke 1 6 put bstr:0042"}},
      {"(1,234.00)", true, {"invoke 1 6 put bstr:(1,234.00)", "invoke 1 193 put bstr:#,##0.00_);(#,##0.00)"}},
      {"(12)", true, {"invoke 1 193 put bstr:0", "invoke 1 6 put bstr:(12)", "invoke 1 193 put bstr:0_);(0)"}},
      // The one retry, with ',' for '.'.
      {"9.90", false,
       {"invoke 1 6 put bstr:9.90", "invoke 1 193 put bstr:0.00 -> fail:0x800A03EC", "invoke 1 193 put bstr:0,00"}},
  };
  for (const Case& c : cases) {
    Options options = ExcelTestOptions();
    options.SetExcelFonts(true);
    options.SetNumFormatExcelBrackets(c.brackets);
    FixtureDocument document(std::vector<PageSpec>(1, PageSpec{}), options);
    PDF2Spreadsheet writer(&document);
    // Set by hand because ApplyCellFormat is called without the conversion that would choose the
    // mode.
    writer.mode = 5;
    // The range is created as object 1 on its own, so a case lists only the calls made on it.
    ScriptedOffice office(ExcelLines({{"create Range -> object 1"}, c.calls}));
    ExcelRange range;
    ASSERT_TRUE(range.Handle().CreateDispatch("Range"));
    std::u16string text = U8ToU16(c.text);
    try {
      // With nullptr for the fonts no font call is made, and the script holds none.
      writer.ApplyCellFormat(range, text, nullptr, -1, "", false);
    } catch (const Error& e) {
      ADD_FAILURE() << c.text << ": " << e.GetDescription();
    }
    EXPECT_EQ(office.server->Remaining(), 0u) << c.text << "\n" << office.Log();
  }
}

TEST_F(ExcelAutomationTest, OneWorksheetOverflows) {
  // With ExcelSingleWorksheet a row past 65535 goes on in the next worksheet (added after the
  // last, keeping Excel's name), on its second row.
  Options options = ExcelTestOptions();
  options.SetExcelSingleWorksheet(true);
  FixtureDocument document(std::vector<PageSpec>(1, PageSpec{}), options);
  PDF2Spreadsheet writer(&document);
  writer.mode = 5;
  // The one worksheet is also the last, so it is fetched as object 7 and the new one is added
  // behind it as object 5. There is no call that names it, and the word goes to A2, leaving row 1
  // free.
  ScriptedOffice office({"create Sheets -> object 4", "invoke 4 118 get -> i4:1", "invoke 4 170 get i2:1 -> object 7",
                         "invoke 4 181 method missing dispatch:7 missing missing -> object 5",
                         "invoke 5 197 get bstr:A2 bstr:A2 -> object 6", "invoke 6 6 put bstr:x"});
  ASSERT_TRUE(writer.excelSheets.Handle().CreateDispatch("Sheets"));
  // Stands for 65535 rows already filled, so that the very next row is over the limit; writing
  // them all would make the test slow.
  writer.sheetRowOffset = 65535;
  SheetChain chain({{u"x", 72, 0, 100, 1, 1}});
  PreviewTable table;
  try {
    writer.PlacePageCells(chain.first, table);
  } catch (const Error& e) {
    ADD_FAILURE() << e.GetDescription();
  }
  EXPECT_EQ(office.server->Remaining(), 0u) << office.Log();
  // Later cells must go to the second worksheet too, so the writer has to remember the change.
  EXPECT_EQ(writer.sheetNumber, 2);
}

TEST_F(ExcelAutomationTest, FontsOfACell) {
  // The first character's font on the cell (white becomes black, the size times 0.83333 cut to an integer, at
  // least 8); a character in another font gets its own.
  Options options = ExcelTestOptions();
  options.SetExcelFonts(true);
  FixtureDocument document(std::vector<PageSpec>(1, PageSpec{}), options);
  // 12 * 0.83333 is 9.99996, which is cut to 9, not rounded to 10. White on a white sheet would be
  // invisible, hence the 0 written for it.
  const std::int32_t white = AddFixtureFont(document, {u"Arial", 12, 0xFFFFFF});
  // 6 * 0.83333 is cut to 4 and raised to 8. Excel keeps red in the lowest byte, so 0xFF0000 has
  // to arrive as 255.
  const std::int32_t red = AddFixtureFont(document, {u"Courier", 6, 0xFF0000, false, false, true});
  PDF2Spreadsheet writer(&document);
  writer.mode = 5;
  // The value comes before the fonts, because the single characters can only be addressed once the
  // text is there. "i4:2 i4:1" means one character from the second on, counted from 1.
  ScriptedOffice office({"create Range -> object 1", "invoke 1 6 put bstr:ab", "invoke 1 146 get -> object 2",
                         "invoke 2 110 put bstr:Arial", "invoke 2 106 put i2:-4142", "invoke 2 104 put i2:9",
                         "invoke 2 99 put i4:0", "invoke 1 603 get i4:2 i4:1 -> object 3", "invoke 3 146 get -> object 4",
                         "invoke 4 110 put bstr:Courier", "invoke 4 106 put i2:2", "invoke 4 104 put i2:8",
                         "invoke 4 99 put i4:255"});
  ExcelRange range;
  ASSERT_TRUE(range.Handle().CreateDispatch("Range"));
  std::u16string text = u"ab";
  // One font index for each character of the text: "a" is white Arial, "b" red Courier.
  const std::int32_t fonts[] = {white, red};
  try {
    writer.ApplyCellFormat(range, text, fonts, -1, "", false);
  } catch (const Error& e) {
    ADD_FAILURE() << e.GetDescription();
  }
  EXPECT_EQ(office.server->Remaining(), 0u) << office.Log();
  // The name kept is that of the cell's font, not of the last character's.
  EXPECT_EQ(writer.fontName, u"Arial");
}

}  // namespace Velmora::Tolk::Testing
