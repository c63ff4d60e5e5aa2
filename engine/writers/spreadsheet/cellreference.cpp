/*
 * Names cells, recognises numbers and dates in cell text, and converts percent texts and font
 * sizes for the worksheet outputs. The functions keep no state between calls, apart from a
 * character-type locale that is created once. Date parsing first finds the two slashes, then reads
 * the three fields with CellValueLeadingInt and leaves month lengths to the calendar types. Text
 * that does not fit gives false or a zero value, while an unknown column type throws.
 */
#include "engine/writers/spreadsheet/cellreference.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <clocale>
#include <cwctype>
#include <locale.h>

#include "engine/base/error.h"

namespace Velmora::Tolk {
namespace {

bool CellValueIsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

bool CellValueIsLetter(char16_t c) {
  // Created on the first call and kept for later ones. Where the system lacks this locale, only
  // ASCII letters count.
  static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  if (utf8) return iswalpha_l(static_cast<wint_t>(c), utf8) != 0;
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// atoi over the low bytes of the characters: white space, a sign, then the leading digits.
std::int32_t CellValueLeadingInt(const char16_t* text, std::size_t length) {
  std::size_t i = 0;
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k] & 0xFF); };
  while (i < length && (byte(i) == ' ' || (byte(i) >= '\t' && byte(i) <= '\r'))) ++i;
  bool negative = false;
  if (i < length && (byte(i) == '+' || byte(i) == '-')) {
    negative = byte(i) == '-';
    ++i;
  }
  std::int64_t value = 0;
  for (; i < length && byte(i) >= '0' && byte(i) <= '9'; ++i) {
    // Capping at INT32_MAX in each round keeps value * 10 + 9 well inside 64 bits however many
    // digits follow, and lets the negated value fit 32 bits too.
    value = std::min<std::int64_t>(value * 10 + (byte(i) - '0'), INT32_MAX);
  }
  return static_cast<std::int32_t>(negative ? -value : value);
}

}  // namespace

std::string ColumnTypeEnumToStr(std::int32_t type) {
  switch (type) {
    case 0: return "D";
    case 1: return "@";
    case 2: return "-";
    default:
      throw Error("Velmora::Tolk::`anonymous-namespace'::ColumnTypeEnumToStr", ERR_WRONG_PARAM, 48,
                  static_cast<std::int64_t>(type));
  }
}

// Notes the positions of the last comma, the dot and the last digit, then measures from the last
// comma. "1,234" passes as its last digit (4) is three after the comma (1), and "1,234.5" as its
// dot (5) is four after it. "12,5" fails: the digit is at 3, not 5. A text without commas passes
// if it has a digit and no letters.
bool IsUSGroupedNumber(const std::u16string& text) {
  if (text.empty()) return false;
  std::ptrdiff_t lastComma = -1;
  std::ptrdiff_t dot = -1;
  std::ptrdiff_t lastDigit = -1;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    const auto at = static_cast<std::ptrdiff_t>(i);
    if (CellValueIsLetter(c)) return false;
    if (c == u',') {
      lastComma = at;
    } else if (c == u'.') {
      if (dot > 0) return false;
      dot = at;
    } else if (CellValueIsDigit(c)) {
      lastDigit = at;
    }
  }
  if (lastDigit < 0) return false;
  if (dot < 0) return lastComma <= 0 || lastDigit == lastComma + 3;
  return dot == 0 || lastComma <= 0 || dot == lastComma + 4;
}

bool ParseDayMonthYearDate(const char16_t* characters, std::size_t length, double& date) {
  if (characters == nullptr) return false;
  while (length > 0 && characters[length - 1] == u' ') --length;
  // The shortest shape is "7/3/11", the longest "07/03/2011". At least 6 characters also keeps the
  // fixed positions read below inside the text, the furthest being first + 3 = 5.
  if (length < 6 || length > 10) return false;
  std::size_t first = 0;
  if (characters[2] == u'/') {
    first = 2;
  } else if (characters[1] == u'/') {
    first = 1;
  } else {
    return false;
  }
  std::size_t second = 0;
  if (first + 3 < length && characters[first + 3] == u'/') {
    second = first + 3;
  } else if (characters[first + 2] == u'/') {
    second = first + 2;
  } else {
    return false;
  }
  // For "7/3/2011" the slashes are at 1 and 3, which leaves 8 - 3 - 1 = 4 characters for the year.
  const std::size_t yearLength = length - second - 1;
  if (yearLength != 4 && yearLength != 2) return false;
  const std::int32_t day = CellValueLeadingInt(characters, first);
  const std::int32_t month = CellValueLeadingInt(characters + first + 1, second - first - 1);
  std::int32_t year = CellValueLeadingInt(characters + second + 1, yearLength);
  if (yearLength == 2) {
    // "20" in front of the two characters, read as one number as atoi would.
    const bool twoDigits = CellValueIsDigit(characters[second + 1]) && CellValueIsDigit(characters[second + 2]);
    // Only two real digits give a usable year: "11" becomes 2011, while "1x" becomes 201 and "x1"
    // becomes 20, both refused by the 1900 limit below.
    year = twoDigits ? 2000 + year : (CellValueIsDigit(characters[second + 1]) ? 200 + year : 20);
  }
  if (day < 1 || day > 31 || month < 1 || month > 12 || year < 1900) return false;
  const std::chrono::year_month_day ymd{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                                        std::chrono::day{static_cast<unsigned>(day)}};
  // Catches days the month lacks, such as 31/4 or 29/2 outside a leap year. Until this point
  // `date` has not been touched, so a refused text leaves it as it was.
  if (!ymd.ok()) return false;
  constexpr std::chrono::sys_days kOleEpoch{std::chrono::year{1899} / 12 / 30};
  // 7/3/2011 gives 40609, and 1/1/1900 gives 2.
  date = static_cast<double>((std::chrono::sys_days{ymd} - kOleEpoch).count());
  return true;
}

std::string CellReference(std::int32_t column, std::int32_t row) {
  std::string letters;
  // Column letters have no zero, hence the c - 1 in both places. Column 28 gives 27 % 26 = 1, "B",
  // then 27 / 26 = 1, "A", so "AB"; 26 stays "Z" and 703 is "AAA". The last letter comes out
  // first, so each is inserted at the front. A column below 1 counts as 1.
  for (std::int64_t c = std::max<std::int64_t>(column, 1); c > 0; c = (c - 1) / 26) {
    letters.insert(letters.begin(), static_cast<char>('A' + (c - 1) % 26));
  }
  return letters + std::to_string(std::max(row, 1));
}

void PercentTextToValueText(std::u16string& out, const std::u16string& text, const std::string& format) {
  std::string cleaned;
  for (const char16_t c : text) {
    if (c == u' ' || c == u')') continue;
    // An opening bracket marks a negative amount, and a soft hyphen stands for a minus: "(12.5%)"
    // becomes "-12.5%".
    cleaned.push_back(c == u'(' || c == u'\u00AD' ? '-' : static_cast<char>(c & 0xFF));
  }
  // Read as stream extraction would: a leading "+" is allowed, reading stops at the "%".
  std::string_view number = cleaned;
  // std::from_chars refuses a leading "+", so it is taken off first.
  if (!number.empty() && number.front() == '+') number.remove_prefix(1);
  double value = 0.0;
  // Text that does not start with a number, or one out of range for a double, counts as 0 and
  // gives "0".
  if (std::from_chars(number.data(), number.data() + number.size(), value).ec != std::errc{}) value = 0.0;
  value /= 100.0;
  int precision = 9;
  static constexpr const char* kPercentFormats[] = {"0%",      "0.0%",     "0.00%",     "0.000%",
                                                    "0.0000%", "0.00000%", "0.000000%"};
  for (int i = 0; i < 7; ++i) {
    // Two more digits than the format has decimals: "0.00%" is entry 2 and gives 4, enough for
    // 12.34% as 0.1234.
    if (format == kPercentFormats[i]) precision = i + 2;
  }
  char buffer[64];
  // General format drops trailing zeros and turns to an exponent for very small values: 0.001%
  // gives "1e-05". At 9 digits or fewer the text fits the buffer easily.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, precision);
  out.assign(buffer, result.ptr);
}

// Half points times 10 are twentieths of a point, with adjusted steps from 23 up: 22 gives 220, 24
// gives 235 and 30 gives 270. Sizes under 16 (8 points) are raised to 16.
std::int32_t WorksheetFontHeight(std::int32_t halfPoints) {
  const std::int32_t s = std::max(halfPoints, 16);
  if (s >= 25) return 9 * s;
  if (s == 23 || s == 24) return 10 * s - 5;
  return 10 * s;
}

std::int32_t OdsFontHeight(const double* tokenFontSize) {
  if (tokenFontSize == nullptr) return 266;
  // The conversion cuts the fraction off: 16 points give 266.67, stored as 266, the same as the
  // value without a token.
  return static_cast<std::int32_t>(*tokenFontSize * 20 * 0.83333);
}

}  // namespace Velmora::Tolk
