#pragma once
// Cell values of the worksheet outputs: the A1 names of cells, the column format strings, and
// the tests and conversions that decide whether a cell text is a number, a percentage or a
// date. Digits and letters are told apart without the process locale.
#include <cstddef>
#include <cstdint>
#include <string>

namespace Velmora::Tolk {

// "D" default, "@" text, "-" skipped column; ERR_WRONG_PARAM for any other type.
std::string ColumnTypeEnumToStr(std::int32_t type);

// Whether the commas of a number text are thousands separators of a "." decimal number.
bool IsUSGroupedNumber(const std::u16string& text);

// A day/month/year date ("7/3/2011", "07/03/11"; a two-digit year is 20yy) as days from
// 30 December 1899. False for another shape, a field out of range, a year before 1900 or a day
// the month does not have.
bool ParseDayMonthYearDate(const char16_t* characters, std::size_t length, double& date);

// The A1 name of a 1-based column and row ("AA5"); the row is at least 1. Columns past ZZ take
// three letters, as spreadsheets name them.
std::string CellReference(std::int32_t column, std::int32_t row);

// The decimal text of a percent text's value ("(12.5%)" gives "-0.125"), with as many
// significant digits as the percent format shows, and 9 for another format.
void PercentTextToValueText(std::u16string& out, const std::u16string& text, const std::string& format);

// A worksheet font's height in 1/20 point from a size in half points.
std::int32_t WorksheetFontHeight(std::int32_t halfPoints);
// The height of an ODS cell font from the token's font size in points (266 without a token).
std::int32_t OdsFontHeight(const double* tokenFontSize);

}  // namespace Velmora::Tolk
