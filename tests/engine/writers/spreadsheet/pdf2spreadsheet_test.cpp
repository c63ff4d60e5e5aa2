// The spreadsheet writer: cell placement, the CSV and table preview outputs and the driver's
// request checks, page windows and failures, over fixture tokens.
#include "engine/writers/spreadsheet/pdf2spreadsheet.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/base/error.h"
#include "engine/base/progressmonitor.h"
#include "engine/document/section.h"
#include "tests/common/toolrunner.h"
#include "tests/engine/writers/spreadsheet/sheetkit.h"

namespace Velmora::Tolk::Testing {

namespace {

// Runs a callable and turns a thrown Platform::ErrorChain into its code, so that a failure can be
// compared like a value. A result of 0 means nothing was thrown. Exceptions of other types pass
// through to the test framework. The secondary code is written only in the catch branch, so after
// a run without an error the caller's variable still holds its former value.
std::int32_t SheetCode(const std::function<void()>& run, std::int64_t* secondary = nullptr) {
  try {
    run();
  } catch (const Platform::ErrorChain& e) {
    if (secondary) *secondary = e.GetSecondaryCode();
    return e.GetCode();
  }
  return 0;
}

// Reads in binary mode so that the byte order mark and the CRLF line ends reach the comparison
// unchanged. A file that cannot be opened gives an empty string rather than an error, so an
// expectation of an empty result would not prove that the file exists.
std::string SheetReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Sets the rows between pages even when the count is 0, so the row numbers expected below do not
// depend on the option's default.
Options SheetOptions(std::uint32_t rowsBetween = 0) {
  Options options;
  options.SetNumOfRowsBetweenPagesExcel(rowsBetween);
  return options;
}

class SheetWriterTest : public WriterEngineTest {
 protected:
  // A writer of mode 1 or 6 over a one-page document, as the driver leaves it before placing a
  // page's cells.
  std::unique_ptr<PDF2Spreadsheet> MakeWriter(FixtureDocument& document, std::int32_t mode) {
    // The tests enter the writer below its driver, so the state the driver would have prepared is
    // filled in by hand: the current page, its number, the list of pages and the next free table
    // row. The document is held by pointer and has to outlive the writer.
    auto writer = std::make_unique<PDF2Spreadsheet>(&document);
    writer->mode = mode;
    writer->page = document.GetPage(1);
    writer->pageNumber = 1;
    writer->pages = {1};
    writer->nextTableRow = 1;
    return writer;
  }
};

// Writes cells straight into the CSV preview, without tokens or page analysis. Cells are given in
// ascending row and column order, and the text between two cells depends on the step from the cell
// before.
TEST_F(SheetWriterTest, CsvCellsAndPreviewText) {
  struct Cell {
    std::int32_t row;
    std::int32_t column;
    std::u16string text;
    // Forces the quotes around a cell whatever its text holds, as needed for a custom cell built
    // from several lines.
    bool quote = false;
  };
  struct Case {
    const char* name;
    std::vector<Cell> cells;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"a cell in column 3", {{1, 3, u"Total"}}, "\n,,Total"},
      {"rows 2 and 5 are two lines", {{2, 1, u"a"}, {2, 3, u"b"}, {5, 2, u"c"}}, "\na,,b\n,c"},
      {"a double quote quotes the cell", {{1, 1, u"O\"Neil"}}, "\n\"O\"\"Neil\""},
      {"a comma in a text", {{1, 1, u"Smith, John"}}, "\n\"Smith, John\""},
      {"a number loses its grouping", {{1, 1, u"1,234.50"}}, "\n1234.50"},
      {"a custom cell of two lines", {{1, 1, u"first\nsecond", true}}, "\n\"first\nsecond\""},
      {"a line break quotes a cell", {{1, 1, u"a\rb"}}, "\n\"a\rb\""},
      {"the euro in UTF-8", {{1, 1, u"\u20AC 5"}}, "\n\xE2\x82\xAC 5"},
      {"a lone surrogate", {{1, 1, u"a\xD800z"}, {1, 2, u"\xDC00"}}, "\na\xEF\xBF\xBDz,\xEF\xBF\xBD"},
      {"a surrogate pair", {{1, 1, u"\xD83D\xDE00"}}, "\n\xF0\x9F\x98\x80"},
  };
  FixtureDocument document{std::vector<PageSpec>{PageSpec{}}};
  for (const Case& c : cases) {
    // The preview text grows with each cell written, so each case needs its own writer; the
    // document can be shared.
    auto writer = MakeWriter(document, 1);
    for (const Cell& cell : c.cells) writer->WriteCsvCell(cell.row, cell.column, cell.text, cell.quote);
    EXPECT_EQ(writer->csvPreview, c.expected) << c.name;
  }
}

// Shows the same rules for the table preview: columns count from 1 and are stored from index 0,
// gaps in a row are filled with empty strings, and gaps between rows are closed up.
TEST_F(SheetWriterTest, TablePreviewStartsWithAnEmptyRow) {
  FixtureDocument document{std::vector<PageSpec>{PageSpec{}}};
  auto writer = MakeWriter(document, 6);
  PreviewTable table;
  writer->AddPreviewCell(table, 1, 2, u"x");
  writer->AddPreviewCell(table, 1, 4, u"y");
  writer->AddPreviewCell(table, 3, 1, u"z");
  // Columns 2 and 4 land at indexes 1 and 3 with empty strings between them, and row 3 directly
  // follows row 1. The empty first row matches the line break that opens the CSV preview.
  const PreviewTable expected = {{}, {u"", u"x", u"", u"y"}, {u"z"}};
  EXPECT_EQ(table, expected);
}

// Sends token chains through PlacePageCells and checks two results: the CSV text, in which blank
// rows vanish, and the writer's row counter, in which they still count. Some cases differ in the
// counter alone.
TEST_F(SheetWriterTest, CellPlacement) {
  struct Case {
    const char* name;
    std::vector<SheetTok> tokens;
    std::function<void(Options&)> set;
    std::string expected;
    // The value of previewRow after the page. It counts blank rows that the text does not show, so
    // it may be larger than the number of lines in `expected`.
    std::int32_t lastRow;
    // Copied into the writer before placement. It decides whether U+2212 is taken as a minus: the
    // two cases with the same token differ only in this name.
    std::u16string fontName = {};
  };
  const auto none = [](Options&) {};
  const auto trailing = [](Options& o) { o.SetTrailMinusesExcel(true); };
  const auto europe = [](Options& o) { o.SetEuropNumbers(true); };
  // A token gives its text, left, right, baseline, row and column, then further layout values.
  // Rows 3 and 5 become 1 and 3: the first is moved to the top and their distance is kept. For
  // "12.5 -" the minus moves in front but the blank before it stays, giving "-12.5 " with a space
  // at the end; "abc-" is no number and stays. "1.234,56" becomes 1234.56, its separators
  // exchanged and the grouping gone. The last two cases print the same text, and only the counter,
  // 2 against 3, shows the blank row that a gap of 19 adds.
  const std::vector<Case> cases = {
      {"rows 3 and 5 to rows 1 and 3", {{u"a", 72, 0, 100, 3}, {u"b", 72, 0, 124, 5}}, none, "\na\nb", 3},
      {"blanks as thousands separators", {{u"1 234 567"}}, none, "\n1234567", 1},
      {"trailing spaces go", {{u"word   "}}, none, "\nword", 1},
      {"a trailing minus moves in front",
       {{u"1,500-"}, {u"abc-", 72, 0, 100, 1, 2}, {u"12.5 -", 72, 0, 100, 1, 3}},
       trailing,
       "\n-1500,abc-,-12.5 ",
       1},
      {"U+2212 under Courier New", {{u"7 \u2212"}}, trailing, "\n-7 ", 1, u"Courier New"},
      {"U+2212 in another font stays", {{u"7 \u2212"}}, trailing, "\n7 \xE2\x88\x92", 1},
      {"European separators exchanged",
       {{u"1.234,56"}, {u"1.5", 72, 0, 100, 1, 2}},
       europe,
       "\n1234.56,1.5",
       1},
      {"column 256 dropped", {{u"a"}, {u"z", 90, 0, 100, 1, 256}}, none, "\na", 1},
      {"a gap of 16 between paragraphs",
       {{u"a", 72, 0, 100, 1, 1, 10, 0}, {u"b", 72, 0, 116, 2, 1, 12, 1}},
       none,
       "\na\nb",
       2},
      {"a gap of 19 adds a blank row",
       {{u"a", 72, 0, 100, 1, 1, 10, 0}, {u"b", 72, 0, 119, 2, 1, 12, 1}},
       none,
       "\na\nb",
       3},
  };
  for (const Case& c : cases) {
    Options options = SheetOptions();
    // The setter runs before the document is built from the options, so the writer finds the
    // case's settings in place.
    c.set(options);
    FixtureDocument document(std::vector<PageSpec>{PageSpec{}}, options);
    auto writer = MakeWriter(document, 1);
    writer->fontName = c.fontName;
    SheetChain chain(c.tokens);
    PreviewTable table;
    writer->PlacePageCells(chain.first, table);
    EXPECT_EQ(writer->csvPreview, c.expected) << c.name;
    EXPECT_EQ(writer->previewRow, c.lastRow) << c.name;
  }
}

// Checks the two counters that carry over from page to page, for a page that does not start at the
// top of the sheet.
TEST_F(SheetWriterTest, RowAccountingBetweenPages) {
  FixtureDocument document(std::vector<PageSpec>{PageSpec{}}, SheetOptions(2));
  auto writer = MakeWriter(document, 1);
  // An offset of 2 moves the page's placed rows 1 and 3 to sheet rows 3 and 5, so previewRow ends
  // at 5. Adding the 2 rows between pages then gives a rowCount of 7.
  writer->sheetRowOffset = 2;
  SheetChain chain({{u"a", 72, 0, 100, 3}, {u"b", 72, 0, 124, 5}});
  PreviewTable table;
  writer->PlacePageCells(chain.first, table);
  // Rows between pages plus the largest row index.
  EXPECT_EQ(writer->rowCount, 7);
  EXPECT_EQ(writer->previewRow, 5);
}

// A custom spreadsheet page: one section whose column lines stand at 0 (text), 150 (skipped)
// and 250, a header band above 90, a footer band below 700 and custom row lines at 95, 140 and
// 160.
struct SheetCustomPage {
  // Builds the section data by hand instead of letting the document create it, so the column, band
  // and row positions are exactly those the expectations count on. The record has to exist before
  // its sections, properties and row lines can be set.
  SheetCustomPage() : document(std::vector<PageSpec>{PageSpec{}}, SheetOptions()) {
    document.SetCustomSpreadsheetMode(true);
    page = document.GetPage(1);
    page->csData = std::make_shared<Page::CSData>(PageRangeProps(false));
    auto section = std::make_shared<Section>(0);
    section->VertLines = {{0, kColumnText, 0}, {150, kColumnSkip, 0}, {250, kColumnDefault, 0}};
    page->csData->sections.push_back(section);
    page->csData->props.UseHeader = true;
    // The band is in use but not shown on the first page, so its text is dropped even though this
    // is the document's only page. ShowLastFooter does the same for the footer below.
    page->csData->props.ShowFirstHeader = false;
    page->csData->props.HeaderPos = 90;
    page->csData->props.UseFooter = true;
    page->csData->props.ShowLastFooter = false;
    page->csData->props.FooterPos = 700;
    // Makes the lines added next act as row borders. Baselines 110 and 122 both lie between 95 and
    // 140 and so share a row, while 150 lies between 140 and 160 and starts the next one.
    page->csData->custHorLinesEnabled = true;
    for (const std::int32_t y : {95, 140, 160}) page->AddHorLine(y);
  }
  FixtureDocument document;
  std::shared_ptr<Page> page;
};

// Combines the rules of a custom page in one chain. "Header" at 80 lies above the band edge at 90
// and "Footer" at 720 below the one at 700. "gone" starts at 160, inside the skipped column from
// 150 to 250. The skipped column takes no place in the output, so "12" follows the first cell
// after a single comma.
TEST_F(SheetWriterTest, CustomRowsBandsAndSkippedColumns) {
  SheetCustomPage custom;
  auto writer = MakeWriter(custom.document, 1);
  SheetChain chain({{u"Header", 72, 0, 80, 1, 1},
                    {u"first", 72, 0, 110, 2, 1},
                    {u"gone", 160, 0, 110, 2, 2},
                    {u"12", 260, 0, 110, 2, 3},
                    {u"second", 72, 0, 122, 3, 1},
                    {u"third", 72, 0, 150, 4, 1},
                    {u"34", 260, 0, 150, 4, 3},
                    {u"Footer", 72, 0, 720, 5, 1}});
  PreviewTable table;
  writer->PlacePageCells(chain.first, table);
  // The tokens of the header and footer bands and of the skipped column are absent, the two lines of one cell
  // are one quoted cell, and the next row follows right after it.
  EXPECT_EQ(writer->csvPreview, "\n\"first\nsecond\",\"12\"\n\"third\",\"34\"");
}

// Pins the column limit from both sides: a token in column 101 of a custom row is refused, and one
// in column 100 is placed.
TEST_F(SheetWriterTest, CustomRowColumnLimit) {
  SheetCustomPage custom;
  auto writer = MakeWriter(custom.document, 1);
  SheetChain chain({{u"a", 72, 0, 110, 2, 101}});
  PreviewTable table;
  EXPECT_EQ(SheetCode([&] { writer->PlacePageCells(chain.first, table); }), ERR_OUT_DOC_CANNOT_FIT_DATA);
  // Column lines beyond the section's list are default columns.
  SheetChain inside({{u"a", 72, 0, 110, 2, 100}});
  // The first writer was stopped by the error halfway through a page, so the accepted case starts
  // with a new one.
  auto second = MakeWriter(custom.document, 1);
  second->PlacePageCells(inside.first, table);
  // Column 100 becomes output column 99 because the skipped second column takes no place, hence 98
  // commas. The cell is quoted although its text would not need it.
  EXPECT_EQ(second->csvPreview, "\n" + std::string(98, ',') + "\"a\"");
}

// A document of `pages` pages, all selected, each drawn from a small grid of fixture tokens.
struct SheetDriverFixture {
  // Prepares a document that the whole driver can run over: a font, the tokens of each page, the
  // drawer that supplies them and the selection of all pages. The page number appears in the
  // second row, "Page2" and "12" for page 2, so the output tells which pages were converted.
  explicit SheetDriverFixture(std::uint32_t pages, const Options& options = SheetOptions(1))
      : document(std::vector<PageSpec>(pages, PageSpec{}), options) {
    font = AddFixtureFont(document, {});
    std::map<std::uint32_t, std::vector<WriterTokenDef>> tokens;
    for (std::uint32_t p = 1; p <= pages; ++p) {
      // Builds the page number from a single character, which gives a digit for up to 9 pages.
      const std::u16string n(1, char16_t(u'0' + p));
      tokens[p] = {{u"Name", font, 72, 90, 0, 100, 1},
                   {u"Value", font, 300, 90, 0, 100, 1},
                   {u"Page" + n, font, 72, 104, 0, 114, 2},
                   {u"1" + n, font, 300, 104, 0, 114, 2}};
    }
    drawer = std::make_shared<TokenDrawer>(&document, tokens);
    document.SetDrawer(drawer);
    document.SelectAllPages();
  }
  // Runs the whole conversion with a fresh writer and returns the text preview as UTF-8, so
  // successive runs share only the document and its drawer. An empty path asks for previews alone,
  // and the default window takes all the selected pages. A caller that does not pass a table has
  // its table preview discarded. Errors are left to the caller, usually SheetCode.
  std::string Run(std::int32_t mode, PageInterval window = {}, const std::u16string& path = {},
                  PreviewTable* table = nullptr, ProgressMonitor* progress = nullptr) {
    std::u16string text;
    PreviewTable own;
    SectionSet sections;
    PDF2Spreadsheet writer(&document);
    writer.Conversion_Excel_Auto21(progress, path, text, table ? *table : own, mode, window, false, sections);
    return U16ToU8(text);
  }

  FixtureDocument document;
  std::int32_t font = 0;
  // Kept beside the document so that a test can count the drawing calls and tell whether a page
  // was analysed at all.
  std::shared_ptr<TokenDrawer> drawer;
};

// Compares the same two pages as text preview, as file and as table. One row between pages is set
// in the options, yet none of the three shows a blank row between the pages.
TEST_F(SheetWriterTest, CsvFileAndPreviewsOfTwoPages) {
  SheetDriverFixture fixture(2);
  const std::string preview = fixture.Run(1);
  EXPECT_EQ(preview, "\nName,Value\nPage1,11\nName,Value\nPage2,12");
  fixture.Run(1, {}, Wide("out.csv"));
  std::string file = "\xEF\xBB\xBF" + preview;
  // The file is expected to be the preview with a byte order mark in front and CRLF for each line
  // end. Inserting the carriage return moves the line feed to at + 1, so the search goes on from
  // at + 2; from at + 1 it would find the same line feed for ever.
  for (std::size_t at = file.find('\n'); at != std::string::npos; at = file.find('\n', at + 2))
    file.insert(at, "\r");
  EXPECT_EQ(SheetReadFile(Path("out.csv")), file);
  PreviewTable table;
  fixture.Run(6, {}, {}, &table);
  const PreviewTable rows = {
      {}, {u"Name", u"Value"}, {u"Page1", u"11"}, {u"Name", u"Value"}, {u"Page2", u"12"}};
  EXPECT_EQ(table, rows);
  // Python's reader reads the file back as it was meant.
  const std::string read = Velmora::Testing::RunCommand(
      "/usr/bin/python3 -c 'import csv,sys; print(list(csv.reader(open(sys.argv[1], encoding=\"utf-8-sig\", "
      "newline=\"\"))))' " +
      Velmora::Testing::ShellQuote(Path("out.csv")));
  EXPECT_EQ(read, "[[], ['Name', 'Value'], ['Page1', '11'], ['Name', 'Value'], ['Page2', '12']]\n");
}

// A window is a first and a last page, where 0 leaves that side open: {2, 2} is one page, {2, 0}
// runs from page 2 to the end and {0, 0} takes everything.
TEST_F(SheetWriterTest, PageWindows) {
  SheetDriverFixture fixture(3);
  EXPECT_EQ(fixture.Run(1, {2, 2}), "\nName,Value\nPage2,12");
  EXPECT_TRUE(fixture.document.GetPage(2)->tokenizer) << "a single page keeps its analysis";
  EXPECT_EQ(fixture.Run(1, {0, 0}), "\nName,Value\nPage1,11\nName,Value\nPage2,12\nName,Value\nPage3,13");
  // A run over several pages releases each page's analysis, including the one that the single-page
  // run above had kept for page 2.
  for (std::uint32_t p = 1; p <= 3; ++p) EXPECT_FALSE(fixture.document.GetPage(p)->tokenizer) << p;
  EXPECT_EQ(fixture.Run(1, {2, 0}), "\nName,Value\nPage2,12\nName,Value\nPage3,13");
  // Taken before the empty window runs, to show that it neither draws a page nor raises an error.
  const std::size_t calls = fixture.drawer->calls.size();
  EXPECT_EQ(fixture.Run(1, {4, 0}), "") << "past the last selected page";
  EXPECT_EQ(fixture.drawer->calls.size(), calls);
}

// Goes through the refusals in stages: an existing target, names and lengths Excel does not
// accept, missing Excel, and a document without a selection.
TEST_F(SheetWriterTest, RequestChecks) {
  SheetDriverFixture fixture(1);
  // The unnamed stream closes the file at the end of this statement, so its content is on disk
  // before the conversion looks at the path.
  std::ofstream(Path("exists.csv")) << "x";
  EXPECT_EQ(SheetCode([&] { fixture.Run(1, {}, Wide("exists.csv")); }), ERR_FILE_SAVE);
  EXPECT_TRUE(fixture.drawer->calls.empty()) << "nothing is drawn before the checks";
  EXPECT_EQ(SheetReadFile(Path("exists.csv")), "x");

  std::int64_t secondary = 0;
  EXPECT_EQ(SheetCode([&] { fixture.Run(5, {}, Wide("a[1].xls")); }), ERR_WRONG_PARAM);
  // One slash and 218 letters make 219 characters, and the secondary code is expected to report
  // that length.
  const std::u16string longPath = u"/" + std::u16string(218, u'x');
  EXPECT_EQ(SheetCode([&] { fixture.Run(5, {}, longPath); }, &secondary), ERR_WRONG_PARAM);
  EXPECT_EQ(secondary, 219);
  // This name passes the checks on the path, so the request gets as far as looking for Excel. The
  // expectation holds only on a machine without it.
  EXPECT_EQ(SheetCode([&] { fixture.Run(5, {}, Wide("book.xls")); }), ERR_MS_OFFICE_MISSING);
  EXPECT_FALSE(std::filesystem::exists(Path("book.xls")));
  // Mode 3 writes its XLSX for Excel to re-save; without Excel neither it nor an output stays.
  EXPECT_EQ(SheetCode([&] { fixture.Run(3, {}, Wide("book.xlsx")); }), ERR_MS_OFFICE_MISSING);
  EXPECT_FALSE(std::filesystem::exists(Path("book.xlsx")));
  EXPECT_TRUE(TempEntries().empty());

  // From here on the document has no selection. That is an error in the ordinary mode, but custom
  // spreadsheet mode returns an empty text without throwing.
  fixture.document.ClearAllSelections();
  EXPECT_EQ(SheetCode([&] { fixture.Run(1); }), ERR_NO_SELECTION);
  fixture.document.SetCustomSpreadsheetMode(true);
  // The outer check sees 0 because nothing is thrown; the inner one checks the text that is
  // returned.
  EXPECT_EQ(SheetCode([&] { EXPECT_EQ(fixture.Run(1), ""); }), 0) << "silent in custom spreadsheet mode";
  fixture.document.SetCustomSpreadsheetMode(false);

  EXPECT_EQ(SheetCode([] { PDF2Spreadsheet writer(nullptr); }), ERR_WRONG_PARAM);
}

// Looks for the same cells in two formats, once as text and once as number, to show that "12" is
// written as a value and not as a string.
TEST_F(SheetWriterTest, OdsAndBiff2FilesOfTwoPages) {
  SheetDriverFixture fixture(2);
  fixture.Run(2, {}, Wide("book.ods"));
  const std::string content = Velmora::Testing::RunCommand("unzip -p " + Velmora::Testing::ShellQuote(Path("book.ods")) +
                                                           " content.xml");
  for (const char* cell : {"office:value-type=\"string\"><text:p>Page2</text:p>",
                           "office:value-type=\"float\" office:value=\"12\"><text:p>12</text:p>"}) {
    EXPECT_NE(content.find(cell), std::string::npos) << cell << "\n" << content;
  }
  fixture.Run(0, {}, Wide("book.xls"));
  const std::string biff = SheetReadFile(Path("book.xls"));
  // The length is passed explicitly because the literal holds zero bytes; without it the string
  // would end at the first of them. The number record below is handled in the same way.
  EXPECT_EQ(biff.substr(0, 14), std::string("\x09\x00\x04\x00\x02\x00\x10\x00\x42\x00\x02\x00\xE4\x04", 14));
  // The byte in front of the text is its length, 5 for "Page2".
  EXPECT_NE(biff.find("\x05Page2"), std::string::npos);
  // 12 as a number record: row, column, attributes, then the double.
  EXPECT_NE(biff.find(std::string("\x00\x00\x00\x00\x00\x00\x28\x40", 8)), std::string::npos);
  // The file from the run above is now in the way, and the writer refuses to overwrite it.
  EXPECT_EQ(SheetCode([&] { fixture.Run(0, {}, Wide("book.xls")); }), ERR_FILE_SAVE);
}

// Cancels at the first progress it is asked to show.
class SheetCancelMonitor : public ProgressMonitor {
 public:
  bool Begin(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override { return true; }
  void SetProgress(std::int32_t) override {}
  void SetMessage(std::int32_t) override {}
  void End() override {}
  bool IsCancelled() override { return true; }
};

// Stops a CSV conversion in three ways, by cancelling, by a failing write and by a folder that
// does not exist, and checks the error code of each.
TEST_F(SheetWriterTest, FailuresLeaveNoFile) {
  SheetDriverFixture fixture(2);
  SheetCancelMonitor cancel;
  EXPECT_EQ(SheetCode([&] { fixture.Run(1, {}, Wide("cancel.csv"), nullptr, &cancel); }), ERR_ABORTED);
  EXPECT_FALSE(std::filesystem::exists(Path("cancel.csv")));

  std::int32_t writes = 0;
  // The hook is called for each write and throws at the fourth, so the failure comes when output
  // has already been produced and there is something to remove.
  PDF2Spreadsheet::csvWriteHookForTesting = [&](const std::string&) {
    if (++writes == 4) throw Error("test", ERR_FILE_IO, __LINE__, 28);
  };
  const std::int32_t code = SheetCode([&] { fixture.Run(1, {}, Wide("full.csv")); });
  // The hook is static and refers to a local counter, so it is cleared before anything else runs;
  // left in place, it would be called by later tests after that counter is gone.
  PDF2Spreadsheet::csvWriteHookForTesting = nullptr;
  EXPECT_EQ(code, ERR_FILE_IO);
  EXPECT_FALSE(std::filesystem::exists(Path("full.csv")));

  EXPECT_EQ(SheetCode([&] { fixture.Run(1, {}, Wide("no/such/folder/out.csv")); }), ERR_FILE_OPEN);
}

TEST_F(SheetWriterTest, RowLimitBetweenPages) {
  // 65000 rows between pages and one of the page's own pass the limit before the second page.
  SheetDriverFixture fixture(2, SheetOptions(65000));
  EXPECT_EQ(SheetCode([&] { fixture.Run(6); }), ERR_OUT_DOC_CANNOT_FIT_DATA);
  // A single drawing call shows that the limit is tested between the pages. This is checked before
  // the CSV run below, which draws pages too.
  EXPECT_EQ(fixture.drawer->calls.size(), 1u);
  EXPECT_EQ(SheetCode([&] { fixture.Run(1); }), 0) << "CSV has no row limit";
}

}  // namespace
}  // namespace Velmora::Tolk::Testing

namespace Velmora::Tolk::Testing {

namespace {

// Custom spreadsheet mode end to end: the sections, column types, header band and row lines
// set here, the page drawn and analysed, the CSV preview of the document.
TEST_F(SheetWriterTest, CustomSpreadsheetPreviewOfADrawnPage) {
  FixtureDocument document(std::vector<PageSpec>{PageSpec{}}, SheetOptions());
  const std::int32_t font = AddFixtureFont(document, {});
  const std::vector<WriterTokenDef> tokens = {
      {u"Header", font, 72, 50, 0, 60, 1},   {u"first", font, 72, 100, 0, 110, 2},
      {u"gone", font, 160, 100, 0, 110, 2},  {u"12", font, 260, 100, 0, 110, 2},
      {u"second", font, 72, 112, 0, 122, 3}, {u"third", font, 72, 140, 0, 150, 4},
      {u"34", font, 260, 140, 0, 150, 4}};
  document.SetDrawer(std::make_shared<TokenDrawer>(
      &document, std::map<std::uint32_t, std::vector<WriterTokenDef>>{{1, tokens}}));
  document.SelectAllPages();
  // Creates the section records that the following lines edit, so it has to come first; the pages
  // are already selected at this point.
  document.CreateCSStructs(2);
  const std::shared_ptr<Page> page = document.GetPage(1);
  // Leaves exactly one section. The next line writes through its pointer, which relies on the
  // record having at least one already, since resize would add only a null pointer.
  page->csData->sections.resize(1);
  page->csData->sections[0]->VertLines = {
      {0, kColumnText, 0}, {150, kColumnSkip, 0}, {250, kColumnDefault, 0}};
  page->csData->props.UseHeader = true;
  page->csData->props.ShowFirstHeader = false;
  page->csData->props.HeaderPos = 90;
  page->csData->custHorLinesEnabled = true;
  // The first row lies between 95 and 130 and holds the baselines 110 and 122. The text at 150
  // lies below the last line and still forms a row, so no closing line is needed.
  for (const std::int32_t y : {95, 130}) page->AddHorLine(y);
  // Called once the sections, bands and row lines are complete, and before either preview is made
  // from them.
  document.UpdateSelectionAfterCSEdit(1);
  std::u16string text;
  document.ConvertToCSVPreview(text, nullptr, {});
  EXPECT_EQ(U16ToU8(text), "\n\"first\nsecond\",\"12\"\n\"third\",\"34\"");
  PreviewTable table;
  document.ConvertToTablePreview(table, nullptr, {});
  const PreviewTable rows = {{}, {u"first\nsecond", u"12"}, {u"third", u"34"}};
  EXPECT_EQ(table, rows);
}

// The same kind of page as XLSX: a custom cell keeps the format its column or its lines gave it
// in the buffer ("@" in a text column, so 56 stays a text cell; "0.00" for 12.50), is written in
// its token's font, and the package shows the cells of custom rows wrapped.
TEST_F(SheetWriterTest, CustomSpreadsheetRowsAsXlsx) {
  if (!Velmora::Testing::PythonImports("import openpyxl"))
    GTEST_SKIP() << "openpyxl missing";
  FixtureDocument document(std::vector<PageSpec>{PageSpec{}}, SheetOptions());
  WriterFontDef face;
  // A named face, so that the font read back from the workbook can be traced to the token.
  face.name = u"DejaVu Sans";
  const std::int32_t font = AddFixtureFont(document, face);
  const std::vector<WriterTokenDef> tokens = {
      {u"first", font, 72, 100, 0, 110, 2},  {u"gone", font, 160, 100, 0, 110, 2},
      {u"12.50", font, 260, 100, 0, 110, 2}, {u"second", font, 72, 112, 0, 122, 3},
      {u"56", font, 72, 140, 0, 150, 4},     {u"34", font, 260, 140, 0, 150, 4}};
  document.SetDrawer(std::make_shared<TokenDrawer>(
      &document, std::map<std::uint32_t, std::vector<WriterTokenDef>>{{1, tokens}}));
  document.SelectAllPages();
  document.CreateCSStructs(2);
  const std::shared_ptr<Page> page = document.GetPage(1);
  page->csData->sections.resize(1);
  page->csData->sections[0]->VertLines = {
      {0, kColumnText, 0}, {150, kColumnSkip, 0}, {250, kColumnDefault, 0}};
  page->csData->custHorLinesEnabled = true;
  for (const std::int32_t y : {95, 130}) page->AddHorLine(y);
  document.UpdateSelectionAfterCSEdit(1);
  document.ConvertToMSExcel2007(Wide("custom.xlsx"), nullptr);
  // Prints one line for each cell that has a value: column, value, number format, font and
  // wrapping. The repr form puts quotes around strings, which is how the text '56' is told from
  // the number 34.
  const std::string out = Velmora::Testing::RunCommand(
      "/usr/bin/python3 -c 'import openpyxl,sys\n"
      "ws=openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
      "for row in ws.iter_rows():\n"
      "  for c in row:\n"
      "    if c.value is not None: print(c.column, repr(c.value), repr(c.number_format), c.font.name, "
      "c.alignment.wrap_text)' " +
      Velmora::Testing::ShellQuote(Path("custom.xlsx")));
  // The values from the right-hand column stand in column 2 because the skipped column takes no
  // place. 12.50 comes back as the number 12.5 and keeps its two decimals through the format
  // alone.
  EXPECT_EQ(out,
            "1 'first\\nsecond' 'General' DejaVu Sans True\n"
            "2 12.5 '0.00' DejaVu Sans True\n"
            "1 '56' 'General' DejaVu Sans True\n"
            "2 34 '0' DejaVu Sans True\n");
}

}  // namespace
}  // namespace Velmora::Tolk::Testing

namespace Velmora::Tolk::Testing {

namespace {

// A page whose analyser holds selected tokens spanning `left` to `right` at y 100, with one
// section whose column lines stand at 0, 200 and 400.
struct SheetEdgePage {
  // Puts two words of 30 points at the outer ends of the span, so `left` and `right` are the
  // extremes of the page's content. The tokenizer is created first because the tokens are appended
  // to it.
  SheetEdgePage(float left, float right) : document(std::vector<PageSpec>{PageSpec{}}) {
    document.SetCustomSpreadsheetMode(true);
    page = document.GetPage(1);
    page->CreateTokenizer();
    for (const auto& [a, b] : {std::pair{left, left + 30}, std::pair{right - 30, right}}) {
      WriterTokenDef def;
      def.text = u"word";
      def.left = a;
      def.right = b;
      AppendToken(*page->tokenizer, MakeFixtureToken(def))->isSelected = true;
    }
    page->csData = std::make_shared<Page::CSData>(PageRangeProps(false));
    auto section = std::make_shared<Section>(0);
    section->VertLines = {{0, kColumnDefault, 0}, {200, kColumnDefault, 0}, {400, kColumnDefault, 0}};
    page->csData->sections.push_back(section);
  }
  // Writes the lines as text, with an "s" after the position of a line that starts a skipped
  // column.
  std::string Lines() const {
    std::string out;
    for (const VertLine& line : page->csData->sections[0]->VertLines)
      out += std::to_string(line.Pos) + (line.ColumnType == kColumnSkip ? "s " : " ");
    return out;
  }
  FixtureDocument document;
  std::shared_ptr<Page> page;
};

// Content from 72.6 to 540.2 gets lines at 70 and 543, just outside it: the column at 0 turns into
// a skipped one, a new column starts at 70, and the rest from 543 is skipped. Content from 2.5 to
// 611 leaves no margin worth skipping, so nothing changes. Given edges replace the measured ones,
// and edges at 0 and 612 add no line.
TEST_F(SheetWriterTest, SkippedEdgeColumns) {
  struct Case {
    const char* name;
    float left, right;
    // Says whether the two edges after it count. When it is false the edges come from the tokens.
    bool given;
    std::int32_t givenLeft, givenRight;
    std::string expected;
  };
  const Case cases[] = {
      {"margins on both sides", 72.6f, 540.2f, false, 0, 0, "0s 70 200 400 543s "},
      {"content near both edges", 2.5f, 611, false, 0, 0, "0 200 400 "},
      {"given edges", 72.6f, 540.2f, true, 50, 560, "0s 50 200 400 560s "},
      {"given edges at the page's", 72.6f, 540.2f, true, 0, 612, "0 200 400 "},
  };
  for (const Case& c : cases) {
    SheetEdgePage edge(c.left, c.right);
    PDF2Spreadsheet writer(&edge.document);
    writer.page = edge.page;
    writer.AddSkippedEdgeColumns(0, c.given, c.givenLeft, c.givenRight);
    EXPECT_EQ(edge.Lines(), c.expected) << c.name;
  }
}

// Covers the four combinations of the option and the `keep` argument. With the option off nothing
// is hidden. With it on, the dashes are hidden in any case and the equals signs only when `keep`
// is false.
TEST_F(SheetWriterTest, RepeatedCharTokensHidden) {
  for (const bool on : {true, false}) {
    for (const bool keep : {true, false}) {
      Options options;
      options.SetEliminateRepeatedChars(on);
      FixtureDocument document(std::vector<PageSpec>{PageSpec{}}, options);
      const std::shared_ptr<Page> page = document.GetPage(1);
      page->CreateTokenizer();
      Token* equals = AppendToken(*page->tokenizer, MakeFixtureToken({u"====="}));
      Token* dashes = AppendToken(*page->tokenizer, MakeFixtureToken({u"-----"}));
      // The kinds are set by hand because the page is not analysed here; the different outcome of
      // the two tokens rests on them and not on their text alone.
      equals->leaderKind = 1;
      dashes->leaderKind = 2;
      equals->isSelected = dashes->isSelected = true;
      PDF2Spreadsheet writer(&document);
      writer.page = page;
      writer.HideRepeatedCharTokens(keep);
      EXPECT_EQ(equals->isSelected, !on || keep) << on << keep;
      EXPECT_EQ(dashes->isSelected, !on) << on << keep;
    }
  }
}

}  // namespace
}  // namespace Velmora::Tolk::Testing
