// The XLSX package written from a worksheet model: the text of its parts, what openpyxl,
// xmllint and unzip make of it, and failures of the archive part by part.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/base/encoding.h"
#include "engine/base/error.h"
#include "engine/writers/spreadsheet/cminiexcel.h"
#include "engine/writers/spreadsheet/files/oocalchelper.h"
#include "tests/common/scratchfolder.h"
#include "tests/common/toolrunner.h"

namespace Velmora::Tolk::Testing {
namespace {

namespace fs = std::filesystem;

// Builds small worksheet models, has OOoCalcHelper write them as XLSX packages and examines the
// result from several sides. The tests look for exact XML in single parts, let openpyxl and
// LibreOffice read the values back, and make the archive fail at each part in turn. This list
// drives both the well-formedness check and the failure test, so a part added to the writer has to
// be added here to be covered. Each successful write also goes through a script that checks the
// package's own references, and files live in a scratch folder per test.
const char* const kXlsxParts[] = {"docProps/app.xml",         "docProps/core.xml",
                                  "_rels/.rels",              "xl/workbook.xml",
                                  "xl/worksheets/sheet1.xml", "xl/worksheets/sheet2.xml",
                                  "xl/worksheets/sheet3.xml", "xl/sharedStrings.xml",
                                  "xl/styles.xml",            "[Content_Types].xml",
                                  "xl/_rels/workbook.xml.rels"};

// Writes the model; every package written is checked for parts it names but lacks (a reader
// would repair or refuse it).
void XlsxWrite(CMiniExcel& model, const fs::path& path, bool wrapText = false) {
  OOoCalcHelper helper(&model);
  helper.wrapText = wrapText;
  // An error from the writer leaves this helper at once, so the package check runs only on files
  // that were completed. The failure test relies on getting that error.
  helper.WriteToExcel2007(U8ToU16(path.string()));
  int status = 0;
  const std::string missing = Velmora::Testing::RunCommand(
      "/usr/bin/python3 " +
          Velmora::Testing::ShellQuote(fs::path(QUARLIN_SOURCE_DIR) / "tests" / "tools" / "packagecheck.py") + " " +
          Velmora::Testing::ShellQuote(path),
      &status);
  EXPECT_EQ(status, 0) << missing;
}

// One entry of the package; "" when it is missing.
std::string XlsxEntry(const fs::path& path, const std::string& entry) {
  // Asking the listing first keeps a missing part apart from an error of unzip: the caller simply
  // gets an empty string. "-Z1" prints one name a line, which is why the search includes the line
  // end.
  int status = 0;
  const std::string listing = Velmora::Testing::RunCommand("unzip -Z1 " + Velmora::Testing::ShellQuote(path), &status);
  if (listing.find(entry + "\n") == std::string::npos) return {};
  // unzip reads its entry argument as a pattern in which brackets open a character class, so the
  // bracket of "[Content_Types].xml" has to be escaped.
  return Velmora::Testing::RunCommand("unzip -p " + Velmora::Testing::ShellQuote(path) + " " +
                                      Velmora::Testing::ShellQuote(entry == "[Content_Types].xml" ? "\\[Content_Types].xml" : entry));
}

void XlsxText(CMiniExcel& model, std::uint32_t row, std::uint32_t column, const std::u16string& text) {
  // GetCell creates the cell, which must exist before a caller sets its font or rotation. Both
  // indices count from 0.
  CMiniExcel::Cell& cell = model.GetCell(row, column);
  cell.type = CMiniExcel::kText;
  cell.text = text;
}

void XlsxNumber(CMiniExcel& model, std::uint32_t row, std::uint32_t column, double value,
                const std::string& format = {}) {
  CMiniExcel::Cell& cell = model.GetCell(row, column);
  cell.type = CMiniExcel::kNumber;
  cell.value = value;
  // The empty default format changes nothing, so the cell stays in "General".
  model.SetCellFormat(row, column, format);
}

class XlsxPackageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Velmora::Testing::HaveTool("unzip")) GTEST_SKIP() << "unzip missing";
  }
  Velmora::Testing::ScratchFolder folder;
};

TEST_F(XlsxPackageTest, EmptyModelHasNoStringsOrStyles) {
  CMiniExcel model(true);
  model.GetCell(0, 0);  // a zero in "General" leaves no trace
  const fs::path path = folder.Path() / "empty.xlsx";
  XlsxWrite(model, path);
  EXPECT_TRUE(Velmora::Testing::ExitsWith("unzip -tq " + Velmora::Testing::ShellQuote(path) + " >/dev/null"));
  const std::string sheet = XlsxEntry(path, "xl/worksheets/sheet1.xml");
  // A model without column widths gets one column of width 36.
  EXPECT_NE(sheet.find("<cols>\n  <col min=\"1\" max=\"1\" width=\"36\" />\n</cols>\n"), std::string::npos) << sheet;
  // The row itself is still written, without any cell in it.
  EXPECT_NE(sheet.find("<sheetData>\n  <row r=\"1\" spans=\"1:2\">\n  </row>\n</sheetData>"), std::string::npos) << sheet;
  EXPECT_EQ(XlsxEntry(path, "xl/sharedStrings.xml"), "");
  EXPECT_EQ(XlsxEntry(path, "xl/styles.xml"), "");
  const std::string types = XlsxEntry(path, "[Content_Types].xml");
  // A missing part reads as an empty string, in which nothing would be found; this makes sure the
  // searches below have text to look through.
  ASSERT_NE(types, "");
  EXPECT_EQ(types.find("sharedStrings"), std::string::npos);
  EXPECT_EQ(types.find("styles.xml"), std::string::npos);
  EXPECT_EQ(types.find("theme"), std::string::npos) << "the package has no theme part";
  const std::string rels = XlsxEntry(path, "xl/_rels/workbook.xml.rels");
  // The relationships must not name the two parts left out, or a reader would look for files the
  // package lacks.
  EXPECT_EQ(rels.find("sharedStrings"), std::string::npos);
  EXPECT_EQ(rels.find("styles"), std::string::npos);
  EXPECT_NE(XlsxEntry(path, "docProps/core.xml").find("Z</dcterms:created>"), std::string::npos);
}

TEST_F(XlsxPackageTest, CellsStringsStylesAndWidths) {
  CMiniExcel model(true);
  // Widths are in 1/256 of a character and are kept between 3 and 255: 2560 gives 10, 512 would be
  // 2 and becomes 3, a million is cut to 255, and 0 also becomes 3.
  const std::int32_t widths[] = {2560, 512, 1000000, 0};
  model.columnCount = 4;
  // The model keeps only a pointer to the array, so the array has to live until the package is
  // written.
  model.columnWidths = widths;
  XlsxText(model, 0, 0, u"same");
  XlsxText(model, 0, 1, u"same");
  // Markup characters must come out as entities. U+0003 is not allowed in XML 1.0 even as an
  // entity, so it is dropped and "c'" is followed directly by "d".
  XlsxText(model, 1, 0, u"a<b>&\"c'\u0003d");
  // Row 2 and column 27, counted from 0, are the cell AB3.
  XlsxNumber(model, 2, 27, -0.5);
  XlsxNumber(model, 2, 0, 1e-9);
  XlsxNumber(model, 2, 1, 0.0, "$#,##0.00");
  XlsxNumber(model, 2, 2, 3.0, "0.0%");
  model.GetCell(3, 0).type = CMiniExcel::kNumber;  // zero in General: not written
  // Heights are twentieths of a point and are rounded to whole points: 190 is 9.5 and gives 10,
  // while 188 is 9.4 and gives 9.
  model.SetCellFont(0, 0, "Arial", 190, 0, 0xFF0000);
  model.SetCellFont(0, 1, "Arial", 200, 1, 0xFBFBFB);
  model.SetCellFont(1, 0, "Arial", 188, 0, 0x000000);
  // XLSX writes upward turns as 0 to 90 and downward ones as 90 plus the angle. 315 is 45 degrees
  // down, hence 135, and 270 is 90 down, hence 180. Steeper angles are cut to the nearest end: 120
  // to 90 and 200 to 180.
  const struct {
    std::int32_t stored, written;
  } rotations[] = {{45, 45}, {270, 180}, {315, 135}, {120, 90}, {200, 180}};
  for (std::uint32_t i = 0; i < 5; ++i) {
    XlsxText(model, 4, i, u"r");
    model.SetCellRotation(4, i, rotations[i].stored);
  }
  const fs::path path = folder.Path() / "cells.xlsx";
  XlsxWrite(model, path, true);

  const std::string sheet = XlsxEntry(path, "xl/worksheets/sheet1.xml");
  for (const char* width : {"width=\"10\"", "max=\"2\" width=\"3\"", "width=\"255\"", "max=\"4\" width=\"3\""})
    EXPECT_NE(sheet.find(width), std::string::npos) << width;
  EXPECT_NE(sheet.find("<c r=\"AB3\" s=\""), std::string::npos) << sheet;
  EXPECT_NE(sheet.find("<v>-0.5</v>"), std::string::npos);
  EXPECT_NE(sheet.find("<v>1e-09</v>"), std::string::npos);
  EXPECT_NE(sheet.find("<c r=\"B3\" s=\""), std::string::npos) << "a zero with a format is written";
  EXPECT_EQ(sheet.find("\"A4\""), std::string::npos);
  // The value of a cell with t="s" is an index into the shared strings. Both cells hold the same
  // text but point to entries 0 and 1, since the writer does not merge equal strings.
  EXPECT_NE(sheet.find("<c r=\"A1\" s=\"1\" t=\"s\">\n      <v>0</v>"), std::string::npos) << sheet;
  EXPECT_NE(sheet.find("<c r=\"B1\" s=\"2\" t=\"s\">\n      <v>1</v>"), std::string::npos) << sheet;

  const std::string strings = XlsxEntry(path, "xl/sharedStrings.xml");
  // Two equal texts, the one with markup and five rotated cells make eight entries.
  EXPECT_NE(strings.find("count=\"8\" uniqueCount=\"8\""), std::string::npos) << strings;
  EXPECT_NE(strings.find("<si><t>same</t></si>\n<si><t>same</t></si>"), std::string::npos);
  EXPECT_NE(strings.find("<si><t>a&lt;b&gt;&amp;&quot;c&apos;d</t></si>"), std::string::npos) << strings;

  const std::string styles = XlsxEntry(path, "xl/styles.xml");
  // Only the two formats beyond "General" are listed. Their ids start at 164, as lower ids are
  // reserved for built-in formats.
  EXPECT_NE(styles.find("<numFmts count=\"2\">"), std::string::npos);
  EXPECT_NE(styles.find("numFmtId=\"164\" formatCode=\"[$$-809]#,##0.00\""), std::string::npos) << styles;
  EXPECT_NE(styles.find("numFmtId=\"165\" formatCode=\"0.0%\""), std::string::npos);
  EXPECT_NE(styles.find("<sz val=\"10\" /> <color rgb=\"FFFF0000\" /> <name val=\"Arial\" />"), std::string::npos);
  EXPECT_NE(styles.find("<sz val=\"10\" /> <name val=\"Arial\" />"), std::string::npos);
  EXPECT_NE(styles.find("<sz val=\"9\" /> <name val=\"Arial\" />"), std::string::npos) << "black has no colour";
  // The near-white FBFBFB is left out as well, so this font has no colour element.
  EXPECT_EQ(styles.find("FFFBFBFB"), std::string::npos);
  EXPECT_NE(styles.find("applyAlignment=\"1\" > <alignment wrapText=\"1\"/> </xf>"), std::string::npos);
  for (const auto& r : rotations) {
    EXPECT_NE(styles.find("<alignment textRotation=\"" + std::to_string(r.written) + "\"/>"), std::string::npos)
        << r.stored;
  }
  // 270 is outside the 0 to 180 range of the attribute, so the stored angle must not reach the
  // file unconverted.
  EXPECT_EQ(styles.find("textRotation=\"270\""), std::string::npos);

  if (Velmora::Testing::HaveTool("xmllint")) {
    // The model above has strings and styles, so all the parts exist. A missing one would leave an
    // empty file, which xmllint rejects.
    for (const char* part : kXlsxParts) {
      const fs::path file = folder.Path() / "part.xml";
      Velmora::Testing::WriteFile(file, XlsxEntry(path, part));
      EXPECT_TRUE(Velmora::Testing::ExitsWith("xmllint --noout " + Velmora::Testing::ShellQuote(file))) << part;
    }
  }
}

TEST_F(XlsxPackageTest, OpenpyxlReadsValuesFormatsAndFonts) {
  if (!Velmora::Testing::PythonImports("import openpyxl"))
    GTEST_SKIP() << "openpyxl missing";
  CMiniExcel model(true);
  model.tableLimit = 5000;
  XlsxNumber(model, 0, 0, 3.5, "0.0");
  XlsxNumber(model, 0, 1, 1234.56, "$#,##0.00");
  // The "E" at the front of a format stands for the euro sign and is written as a currency code in
  // brackets.
  XlsxNumber(model, 0, 2, 1235, "E#,##0");
  // Both dates store serial 40636 and differ only in format. openpyxl returns a date because the
  // format is one, so the same 3 April 2011 is expected twice.
  XlsxNumber(model, 1, 0, 40636, "mm/dd/yyyy");
  XlsxNumber(model, 1, 1, 40636, "dd/mm/yyyy");
  XlsxNumber(model, 1, 2, 0.00123456789, "0.0000000%");
  // The format shows three decimals, but the file must carry enough digits to give back the same
  // double; the EXACT line of the script checks this.
  XlsxNumber(model, 1, 3, 12345678.123456789, "0.000");
  XlsxText(model, 2, 0, u"<>&\"'\u0003x");
  // Half a surrogate pair cannot be encoded as UTF-8, so U+FFFD is written in its place.
  XlsxText(model, 2, 1, std::u16string(u"a") + char16_t(0xD800) + u"b");
  XlsxText(model, 2, 2, u"n");
  // Font names go into an XML attribute and need the same escaping as cell text.
  model.SetCellFont(2, 2, "A&B\"<x>", 200, 0, 0);
  XlsxText(model, 2, 3, u"g");
  model.SetCellFont(2, 3, "Gr\xC3\xBC\xC3\x9F" "e\xE2\x82\xAC", 200, 0, 0);
  // Blanks at either end or repeated are kept (xml:space); a text with single inner blanks
  // needs no marking.
  XlsxText(model, 3, 0, u" a  b ");
  XlsxText(model, 3, 1, u"\tx");
  XlsxText(model, 3, 2, u"y\n");
  XlsxText(model, 3, 3, u"one two");
  const fs::path path = folder.Path() / "read.xlsx";
  XlsxWrite(model, path);
  const std::string strings = XlsxEntry(path, "xl/sharedStrings.xml");
  EXPECT_NE(strings.find("<si><t xml:space=\"preserve\"> a  b </t></si>"), std::string::npos) << strings;
  EXPECT_NE(strings.find("<si><t>one two</t></si>"), std::string::npos) << strings;
  // The script prints values with repr, so numbers, dates and strings can be told apart, and tabs
  // and line ends show as escapes on a single line.
  const std::string script =
      "import openpyxl,sys\n"
      "ws=openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
      "for row in ws.iter_rows():\n"
      "  for c in row:\n"
      "    if c.value is not None: print(c.coordinate, repr(c.value), repr(c.number_format), repr(c.font.name))\n"
      "print('EXACT', ws['D2'].value == float('12345678.123456789'))\n";
  const fs::path scriptPath = folder.Path() / "read.py";
  Velmora::Testing::WriteFile(scriptPath, script);
  int status = 0;
  const std::string out = Velmora::Testing::RunCommand(
      "/usr/bin/python3 " + Velmora::Testing::ShellQuote(scriptPath) + " " + Velmora::Testing::ShellQuote(path), &status);
  // If the script failed, its output is an error text and the comparisons below would only add
  // noise.
  ASSERT_EQ(status, 0) << out;
  for (const char* line : {"A1 3.5 '0.0'", "B1 1234.56 '[$$-809]#,##0.00'", "C1 1235 '[$\xE2\x82\xAC-2]#,##0'",
                           "A2 datetime.datetime(2011, 4, 3, 0, 0) 'mm/dd/yyyy'",
                           "B2 datetime.datetime(2011, 4, 3, 0, 0) 'dd/mm/yyyy'", "C2 0.00123456789 '0.0000000%'",
                           "A3 '<>&\"\\'x'", "B3 'a\xEF\xBF\xBD" "b'", "'A&B\"<x>'",
                           "'Gr\xC3\xBC\xC3\x9F" "e\xE2\x82\xAC'", "A4 ' a  b '", "B4 '\\tx'", "C4 'y\\n'",
                           "D4 'one two'", "EXACT True"}) {
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
  }
}

TEST_F(XlsxPackageTest, ArchiveFailureAtEachPartLeavesNothing) {
  CMiniExcel model(true);
  // One text and one formatted number are needed so that the shared strings and the styles are
  // written at all; otherwise the hook would not fire for those two parts.
  XlsxText(model, 0, 0, u"text");
  XlsxNumber(model, 0, 1, 2.5, "0.0");
  const fs::path path = folder.Path() / "failed.xlsx";
  for (const char* part : kXlsxParts) {
    SCOPED_TRACE(part);
    // The hook receives entry names with backslashes, so the slashes are turned before comparing.
    std::u16string failAt = U8ToU16(part);
    for (auto& c : failAt) {
      if (c == u'/') c = u'\\';
    }
    // The hook is static and holds a reference to this pass's failAt, so it has to be cleared
    // before the string goes out of scope.
    OOoCalcHelper::entryHookForTesting = [&failAt](const std::u16string& entry) {
      if (entry == failAt) throw Error("test", ERR_FILE_IO, __LINE__);
    };
    try {
      XlsxWrite(model, path);
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_EQ(e.GetCode(), ERR_FILE_IO);
    }
    OOoCalcHelper::entryHookForTesting = nullptr;
    // A package broken off at any part, even the last one, must not remain on disk.
    EXPECT_FALSE(fs::exists(path));
  }
  // The same model and path work once the hook is gone, so the failures above came from the hook
  // alone.
  XlsxWrite(model, path);
  EXPECT_TRUE(fs::exists(path));

  try {
    OOoCalcHelper helper(&model);
    // An empty path is refused as a wrong parameter, whereas a folder that does not exist shows up
    // only when the file is created.
    helper.WriteToExcel2007(u"");
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.GetCode(), ERR_WRONG_PARAM);
  }
  try {
    XlsxWrite(model, folder.Path() / "missing-folder" / "x.xlsx");
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.GetCode(), ERR_FILE_CREATE);
  }
}

// One LibreOffice start reads both workbooks: the font table at its limit, and blanks kept.
TEST_F(XlsxPackageTest, SixThousandFontsKeepTheLimitAndOpenInLibreOffice) {
  CMiniExcel model(true);
  model.tableLimit = 5000;
  // The four starting fonts leave room for 4996 names. From row 4996 on the table is full, and
  // those new cells keep font 0.
  for (std::uint32_t i = 0; i < 6000; ++i) {
    XlsxText(model, i, 0, u"x");
    model.SetCellFont(i, 0, "Font " + std::to_string(i), 200, 0, 0);
  }
  EXPECT_EQ(model.fonts.size(), 5000u);
  const fs::path path = folder.Path() / "fonts.xlsx";
  XlsxWrite(model, path);
  EXPECT_NE(XlsxEntry(path, "xl/styles.xml").find("<fonts count=\"5000\">"), std::string::npos);
  CMiniExcel blanks(true);
  XlsxText(blanks, 0, 0, u" a  b ");
  XlsxText(blanks, 0, 1, u"c");
  XlsxWrite(blanks, folder.Path() / "blanks.xlsx");
  // The checks on the font table come before this, so they count even where LibreOffice is not
  // installed.
  if (!Velmora::Testing::HaveTool("soffice")) GTEST_SKIP() << "soffice missing";
  // HOME points into the scratch folder so that LibreOffice creates its profile there and leaves
  // the user's alone. The change of folder puts the CSV files beside the workbooks.
  const std::string command = "cd " + Velmora::Testing::ShellQuote(folder.Path()) +
                              " && HOME=" + Velmora::Testing::ShellQuote(folder.Path()) +
                              " soffice --headless --convert-to csv fonts.xlsx blanks.xlsx >/dev/null 2>&1";
  ASSERT_TRUE(Velmora::Testing::ExitsWith(command));
  const std::string csv = Velmora::Testing::ReadFile(folder.Path() / "fonts.csv");
  // One line a row: all 6000 rows must survive, including those whose font found no room.
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 6000) << csv.substr(0, 200);
  EXPECT_EQ(Velmora::Testing::ReadFile(folder.Path() / "blanks.csv"), " a  b ,c\n");
}

}  // namespace
}  // namespace Velmora::Tolk::Testing
