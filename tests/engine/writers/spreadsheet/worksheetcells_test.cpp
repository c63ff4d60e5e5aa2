// The worksheet model's tables and the cell-value tests: A1 names, grouped numbers, dates,
// percent values and font heights.
#include <gtest/gtest.h>

#include <string>

#include "engine/base/error.h"
#include "engine/writers/spreadsheet/cellreference.h"
#include "engine/writers/spreadsheet/cminiexcel.h"

namespace Velmora::Tolk::Testing {
namespace {

// Pins the worksheet model's growth rules and the helpers that turn cell text into references,
// dates, values and font heights. Cells hold indices into the model's format and font tables, so a
// setter looks for an equal entry, appends one if there is room and stores its index in the cell.
// GetCell has to come before the setters, which refuse a cell that does not exist. The value
// helpers keep no state and are checked with tables of input and result.
TEST(WorksheetModelTest, TablesGrowAsCellsAskForThem) {
  CMiniExcel model(false);
  ASSERT_EQ(model.formats.size(), 1u);
  EXPECT_EQ(model.formats[0], "General");
  ASSERT_EQ(model.fonts.size(), 4u);
  for (const auto& font : model.fonts) {
    EXPECT_EQ(font.name, "Arial");
    EXPECT_EQ(font.height, 200);
    EXPECT_EQ(font.style, 0);
    EXPECT_EQ(font.colour, CMiniExcel::kAutomaticColour);
  }
  EXPECT_TRUE(model.rows.empty());
  EXPECT_EQ(model.tableLimit, 255);

  // Missing rows and cells come into being, all zero.
  CMiniExcel::Cell& cell = model.GetCell(3, 2);
  // Indices count from zero, so asking for row 3, column 2 gives four rows and three cells in the
  // last one. The rows above exist but stay empty.
  ASSERT_EQ(model.rows.size(), 4u);
  for (int r = 0; r < 3; ++r) EXPECT_TRUE(model.rows[r].empty());
  ASSERT_EQ(model.rows[3].size(), 3u);
  for (const auto& c : model.rows[3]) {
    EXPECT_EQ(c.type, CMiniExcel::kEmpty);
    EXPECT_EQ(c.value, 0.0);
    EXPECT_TRUE(c.text.empty());
    EXPECT_EQ(c.formatIndex, 0);
    EXPECT_EQ(c.fontIndex, 0);
    EXPECT_EQ(c.styleIndex, 0);
    EXPECT_EQ(c.rotation, 0);
  }

  // The first font of a cell is a new entry even when it equals the default font.
  model.SetCellFont(3, 2, "Arial", 200, 0, CMiniExcel::kAutomaticColour);
  // The four starting fonts hold indices 0 to 3, so the first one added gets 4.
  EXPECT_EQ(cell.fontIndex, 4);
  EXPECT_EQ(model.fonts.size(), 5u);

  // "General" is already entry 0 and is reused, a new format is appended as entry 1, and an empty
  // format leaves the cell's index as it was.
  model.SetCellFormat(3, 2, "General");
  EXPECT_EQ(cell.formatIndex, 0);
  EXPECT_EQ(model.formats.size(), 1u);
  model.SetCellFormat(3, 2, "0.00");
  EXPECT_EQ(cell.formatIndex, 1);
  model.SetCellFormat(3, 2, "");
  EXPECT_EQ(cell.formatIndex, 1);

  // A missing cell is the caller's fault, not a silent new cell.
  EXPECT_THROW(model.SetCellFormat(9, 0, "0"), Error);
}

TEST(WorksheetModelTest, ColoursTellFontsApartOnlyWhenAsked) {
  for (const bool colourFonts : {false, true}) {
    SCOPED_TRACE(colourFonts);
    CMiniExcel model(colourFonts);
    // Asking for column 1 also creates column 0, so both cells exist for the setters below.
    model.GetCell(0, 1);
    model.SetCellFont(0, 0, "Times New Roman", 240, 1, 0xFF0000);
    model.SetCellFont(0, 1, "Times New Roman", 240, 1, 0x0000FF);
    EXPECT_EQ(model.rows[0][0].fontIndex, 4);
    // Without coloured fonts the colour is stored as automatic, which makes the second font equal
    // to the first, and both cells share entry 4. With them, red and blue take entries 4 and 5.
    EXPECT_EQ(model.rows[0][1].fontIndex, colourFonts ? 5 : 4);
    EXPECT_EQ(model.fonts[4].colour, colourFonts ? 0xFF0000u : CMiniExcel::kAutomaticColour);
  }
}

TEST(WorksheetModelTest, FullTablesKeepTheIndex) {
  CMiniExcel model(true);
  model.GetCell(0, 0);
  // Each pass adds a format with one more decimal: 254 of them beside "General" fill the table to
  // its limit of 255, and the last has index 254.
  for (int i = 1; i < 255; ++i) model.SetCellFormat(0, 0, "0." + std::string(i, '0'));
  ASSERT_EQ(model.formats.size(), 255u);
  EXPECT_EQ(model.rows[0][0].formatIndex, 254);
  model.SetCellFormat(0, 0, "#,##0");
  EXPECT_EQ(model.rows[0][0].formatIndex, 254);
  EXPECT_EQ(model.formats.size(), 255u);

  model.tableLimit = 5000;
  // Four starting fonts leave room for 4996 more, so "F4995" takes index 4999. The remaining 1004
  // names find the table full and the cell keeps that index.
  for (int i = 0; i < 6000; ++i) model.SetCellFont(0, 0, "F" + std::to_string(i), 200, 0, 0);
  EXPECT_EQ(model.fonts.size(), 5000u);
  EXPECT_EQ(model.rows[0][0].fontIndex, 4999);
}

TEST(CellValuesTest, ColumnTypesAndReferences) {
  EXPECT_EQ(ColumnTypeEnumToStr(0), "D");
  EXPECT_EQ(ColumnTypeEnumToStr(1), "@");
  EXPECT_EQ(ColumnTypeEnumToStr(2), "-");
  try {
    ColumnTypeEnumToStr(3);
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.GetCode(), ERR_WRONG_PARAM);
    // The secondary code carries the rejected value itself.
    EXPECT_EQ(e.GetSecondaryCode(), 3);
    EXPECT_EQ(e.GetLine(), 48);
  }
  // Columns count from 1 and their letters have no zero digit: 702 is 26 * 26 + 26, hence "ZZ",
  // and 703 starts "AAA". 16384 is the last column of an XLSX sheet. Row 0 is written as row 1.
  const struct {
    int column, row;
    const char* name;
  } references[] = {{1, 1, "A1"}, {26, 0, "Z1"}, {27, 5, "AA5"}, {28, 3, "AB3"},
                    {53, 10, "BA10"}, {702, 2, "ZZ2"}, {703, 1, "AAA1"}, {16384, 7, "XFD7"}};
  for (const auto& r : references) EXPECT_EQ(CellReference(r.column, r.row), r.name) << r.column;
}

TEST(CellValuesTest, GroupedNumbersDatesAndPercents) {
  // Commas are optional, but where they appear three digits must follow each one, so "1234" passes
  // and "12,5" does not.
  const struct {
    const char16_t* text;
    bool grouped;
  } grouped[] = {{u"1,234", true}, {u"1,234.56", true}, {u"12.5", true}, {u"1234", true},
                 {u"1,23", false}, {u"12,5", false},    {u"1,234,5", false}, {u"", false},
                 {u"1,234a", false}, {u",", false}};
  for (const auto& g : grouped) EXPECT_EQ(IsUSGroupedNumber(g.text), g.grouped);

  // The day comes first, so "12/31/1999" fails for its month 31. Serials count days from
  // 30/12/1899, which makes 1/1/1900 day 2. A two-digit 11 means 2011, and trailing blanks are
  // ignored.
  const struct {
    const char16_t* text;
    bool ok;
    double serial;
  } dates[] = {{u"31/12/1999", true, 36525},  {u"7/3/11", true, 40609},    {u"07/03/2011  ", true, 40609},
               {u"12/31/1999", false, 0},     {u"1/1/1899", false, 0},     {u"31/02/2011", false, 0},
               {u"29/02/2012", true, 40968},  {u"1/1/1900", true, 2},      {u"1/1/123", false, 0},
               {u"1-1-2000", false, 0}};
  for (const auto& d : dates) {
    const std::u16string text = d.text;
    double serial = -1;
    EXPECT_EQ(ParseDayMonthYearDate(text.data(), text.size(), serial), d.ok) << text.size();
    if (d.ok) {
      EXPECT_EQ(serial, d.serial);
    }
  }

  // The number is divided by 100 with all its digits kept, whatever decimals the format shows.
  // Brackets and a leading soft hyphen both make it negative: "(12.5%)" becomes -0.125.
  const struct {
    const char16_t* text;
    const char* format;
    const char16_t* value;
  } percents[] = {{u"(12.5%)", "0.0%", u"-0.125"},
                  {u"7%", "0%", u"0.07"},
                  {u"12 %", "0.00%", u"0.12"},
                  {u"0.123456789%", "0.0000000%", u"0.00123456789"},
                  {u"\u00AD3%", "0%", u"-0.03"}};
  for (const auto& p : percents) {
    // Old content shows that the result replaces the string and is not appended to it.
    std::u16string out = u"old";
    PercentTextToValueText(out, p.text, p.format);
    EXPECT_EQ(out, p.value);
  }

  EXPECT_EQ(WorksheetFontHeight(10), 160);
  EXPECT_EQ(WorksheetFontHeight(16), 160);
  EXPECT_EQ(WorksheetFontHeight(23), 225);
  EXPECT_EQ(WorksheetFontHeight(24), 235);
  EXPECT_EQ(WorksheetFontHeight(25), 225);
  const double twelve = 12.0;
  EXPECT_EQ(OdsFontHeight(&twelve), 199);
  // A null size is allowed and gives a fixed default height.
  EXPECT_EQ(OdsFontHeight(nullptr), 266);
}

}  // namespace
}  // namespace Velmora::Tolk::Testing
