// The number formats the worksheet files give a cell text, and the cells put into the model.
#include <gtest/gtest.h>

#include <string>

#include "engine/writers/spreadsheet/cminiexcel.h"
#include "engine/writers/spreadsheet/pdf2spreadsheet.h"
#include "engine/writers/spreadsheet/tokengrid.h"
#include "engine/writers/spreadsheet/worksheetcells.h"

namespace Velmora::Tolk::Testing {
namespace {

// Checks the two steps that bring a text into a worksheet: choosing its number format, and storing
// it with value, format, font and rotation in the model. ApplyCellFormat returns the format and
// may also rewrite the text, for example by taking off a currency sign that the format now shows.
// AddCellToWorkbook is given text and format and decides whether the cell becomes a number or
// stays text. Between them, the tests for decimal commas and European grouping pin how commas and
// dots in a number are read.
TEST(WorksheetFormatTest, FileWriterDecisions) {
  const struct {
    const char16_t* text;
    const char* format;
    const char16_t* after;  // the text as the decision leaves it
    std::int32_t mode = 4;
    // -1 means the text is no date; a real serial makes the date formats possible.
    std::int32_t dateSerial = -1;
    // In the cases below order 2 gives the month-first format and order 3 the day-first one.
    std::int32_t dateOrder = 2;
    bool dataAsTxt = false;
    // A column type of "@" keeps even a plain 42 as text, while "D" and an empty type let the text
    // decide.
    const char* column = "";
  } cases[] = {
      {u"12.50", "0.00", u"12.50"},
      {u"1,234.5", "#,##0.0", u"1,234.5"},
      {u"3.14159", "", u"3.14159"},
      // Trailing zeros after more than three decimals are kept by the format alone.
      {u"0.4590", "0.0000", u"0.4590"},
      {u"1,234.56780", "#,##0.00000", u"1,234.56780"},
      {u"(0.12000)", "0.00000", u"(0.12000)"},
      {u"0.10000000000000000000", "0.000000000000000", u"0.10000000000000000000"},
      {u"0042", "@", u"0042"},
      {u"0.5", "0.0", u"0.5"},
      {u"42", "0", u"42"},
      {u"1,234", "#,##0", u"1,234"},
      {u"12.5%", "0.0%", u"12.5%"},
      {u"12 %", "0%", u"12%"},
      {u"7%", "0%", u"7%"},
      {u"0.123456789%", "0.0000000%", u"0.123456789%"},
      {u"$1,234.56", "$#,##0.00", u"1,234.56"},
      {u"$ 1,234", "$#,##0", u"1,234"},
      {u"\u20AC1,234", "E#,##0", u"1,234"},
      {u"\u20AC1,234.50", "@", u"1,234.50"},
      {u"03/04/2011", "mm/dd/yyyy", u"03/04/2011", 4, 40636, 2},
      {u"03/04/2011", "dd/mm/yyyy", u"03/04/2011", 3, 40636, 3},
      {u"03/04/2011", "@", u"03/04/2011", 2, 40636, 3},
      {u"03/04/2011", "@", u"03/04/2011", 4, 40636, 3, true},
      {u"Total", "@", u"Total"},
      {u"42", "@", u"42", 4, -1, 2, false, "@"},
      {u"42", "0", u"42", 4, -1, 2, false, "D"},
  };
  for (const auto& c : cases) {
    // The call edits its argument, so each case works on a copy and the copy is compared
    // afterwards: "12 %" must come back as "12%".
    std::u16string text = c.text;
    CellFormatContext context;
    context.mode = c.mode;
    context.dateOrder = c.dateOrder;
    context.dataAsTxt = c.dataAsTxt;
    EXPECT_EQ(PDF2Spreadsheet::ApplyCellFormat(text, c.dateSerial, c.column, context), c.format)
        << std::string(c.format) << " mode " << c.mode;
    EXPECT_EQ(text, c.after) << std::string(c.format);
  }
}

TEST(WorksheetFormatTest, DecimalCommaAndEuropeanGrouping) {
  // "1,234" could be a grouped thousand, so three digits after the comma do not count as a decimal
  // comma, though the European test still accepts it with 1. "1.234,5" is the reverse: its dot
  // rules out the simple decimal comma, and the grouping gives 2.
  const struct {
    const char16_t* text;
    bool decimalComma;
    std::int32_t european;
  } cases[] = {{u"12,5", true, 1},     {u"0,25", true, 1},     {u"1,234", false, 1},   {u"1.234,5", false, 2},
               {u"1,2,3", false, 0},   {u"12,5a", false, 0},   {u"", false, 0},        {u"1.234", false, 2},
               {u"1.234,56", false, 2}, {u"1234,5", true, 1},  {u"1234", false, 1},    {u"1.5", false, 0},
               {u"1,234,567", false, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(HasDecimalComma(c.text), c.decimalComma) << c.european;
    EXPECT_EQ(IsEuropeanGroupedNumber(c.text), c.european) << c.decimalComma;
  }
}

TEST(WorksheetFormatTest, CellsGoIntoTheModel) {
  CMiniExcel sheet(true);
  WorksheetCellInput plain;
  // Rows count from 0 here but columns from 1, so this fills rows[0][0]. The brackets make the
  // value negative, and the font size 24 becomes height 235.
  PDF2Spreadsheet::AddCellToWorkbook(sheet, 0, 1, u"(1,234.50)", "#,##0.00", 24, 1, plain);
  const CMiniExcel::Cell& number = sheet.rows[0][0];
  EXPECT_EQ(number.type, CMiniExcel::kNumber);
  EXPECT_EQ(number.value, -1234.5);
  EXPECT_EQ(sheet.formats[number.formatIndex], "#,##0.00");
  EXPECT_EQ(sheet.fonts[number.fontIndex].name, "Arial");
  EXPECT_EQ(sheet.fonts[number.fontIndex].height, 235);
  EXPECT_EQ(sheet.fonts[number.fontIndex].style, 1);

  // The soft hyphen makes a number the number reader refuses: the cell is text, no failure.
  PDF2Spreadsheet::AddCellToWorkbook(sheet, 0, 2, u"\u00AD12", "0", 20, 0, plain);
  EXPECT_EQ(sheet.rows[0][1].type, CMiniExcel::kText);
  EXPECT_EQ(sheet.rows[0][1].text, u"\u00AD12");
  EXPECT_EQ(sheet.fonts[sheet.rows[0][1].fontIndex].name, "Times New Roman");

  WorksheetCellInput date;
  date.hasToken = true;
  // Serial 40636 is 3 April 2011. The stored value is this serial, not something read from the
  // text again.
  date.dateSerial = 40636;
  date.rotateTokens = true;
  date.rotation = 90;
  // The literal is split before the "e" because a hex escape takes in every hex digit that
  // follows, and "e" is one.
  date.font = {"Gr\xC3\xBC\xC3\x9F" "e", 0x00FF00};
  PDF2Spreadsheet::AddCellToWorkbook(sheet, 1, 1, u"03/04/2011", "mm/dd/yyyy", 20, 0, date);
  const CMiniExcel::Cell& dated = sheet.rows[1][0];
  EXPECT_EQ(dated.type, CMiniExcel::kNumber);
  EXPECT_EQ(dated.value, 40636);
  EXPECT_EQ(sheet.formats[dated.formatIndex], "mm/dd/yyyy");
  EXPECT_EQ(dated.rotation, 90);
  EXPECT_EQ(sheet.fonts[dated.fontIndex].name, "Gr\xC3\xBC\xC3\x9F" "e");
  EXPECT_EQ(sheet.fonts[dated.fontIndex].colour, 0x00FF00u);

  // The serial is still set, so this shows that the text option wins over a known date.
  date.dataAsTxt = true;
  PDF2Spreadsheet::AddCellToWorkbook(sheet, 1, 2, u"03/04/2011", "@", 20, 0, date);
  EXPECT_EQ(sheet.rows[1][1].type, CMiniExcel::kText);
  // The same input is used again, so the option is cleared first and the text cell below results
  // from mode 2 alone.
  date.dataAsTxt = false;
  date.mode = 2;
  date.tokenFontSize = 12;
  PDF2Spreadsheet::AddCellToWorkbook(sheet, 1, 3, u"03/04/2011", "@", 20, 0, date);
  EXPECT_EQ(sheet.rows[1][2].type, CMiniExcel::kText);
  // With a token font size of 12 the height is 199, the value OdsFontHeight gives for 12, instead
  // of one derived from the 20 passed in.
  EXPECT_EQ(sheet.fonts[sheet.rows[1][2].fontIndex].height, 199);

  // A text cell as the page shows it is put in reading order only with the option: a line with
  // as many right-to-left letters as left-to-right ones reads from the right.
  WorksheetCellInput reversing;
  // Two Latin and two Hebrew letters are a tie, which counts as right-to-left: the parts change
  // places and the Hebrew letters are turned round, while "Nr" keeps its own order.
  reversing.reverseRightToLeft = true;
  PDF2Spreadsheet::AddCellToWorkbook(sheet, 2, 1, u"Nr \u05D0\u05D1 7", "@", 20, 0, reversing);
  EXPECT_EQ(sheet.rows[2][0].text, u"7 \u05D1\u05D0 Nr");
  PDF2Spreadsheet::AddCellToWorkbook(sheet, 2, 2, u"Nr \u05D0\u05D1 7", "@", 20, 0, plain);
  EXPECT_EQ(sheet.rows[2][1].text, u"Nr \u05D0\u05D1 7");
}

}  // namespace
}  // namespace Velmora::Tolk::Testing
