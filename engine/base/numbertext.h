#pragma once
// Deciding whether the text of a token is a number and how it is written (sign, parentheses,
// currency, percent, thousands and decimal separators), and recognising page numbers in header
// and footer lines. Digits are "0" to "9" only, whatever the process locale; a minus is the
// hyphen-minus or the soft hyphen.
#include <cstddef>
#include <string>

namespace Velmora::Tolk {

// 1 "$", 2 pound, 3 yen, 4 euro, 10 general currency sign, 11 cent, 100 any other character of
// the currency block U+20A0..U+20B5, 0 for everything else.
int GetCurrencySymbolKind(char16_t c);

// 0 not a number, 1 a number, 2 a number whose separators stand irregularly.
int ClassifyNumericText(const std::u16string& text, bool allowTrailingMinus, std::size_t start,
                        bool commaIsDecimal);
// The places of the sign and the decimal separator in a number read from `start`: a minus or
// soft hyphen only in front (or, with allowTrailingMinus, at the end), at most one decimal
// separator ("," with commaIsDecimal, else "."), no separator after a trailing minus, and a
// digit somewhere. Other characters are left to ClassifyNumericText.
bool IsSignedDecimalText(const std::u16string& text, bool allowTrailingMinus, std::size_t start,
                         bool commaIsDecimal);
bool IsNumberText(const std::u16string& text, bool allowTrailingMinus, std::size_t start,
                  bool commaIsDecimal);
// Like ClassifyNumericText for numbers grouped by spaces ("1 234 567"); 0 when there is no space.
int ClassifySpaceGroupedNumber(const std::u16string& text, bool commaIsDecimal);
// Whether the number holds exactly one decimal separator ("," with commaIsDecimal, else ".").
bool HasDecimalSeparator(const std::u16string& text, bool allowTrailingMinus, std::size_t start,
                         bool commaIsDecimal);
// A number without "." or ",".
bool IsPlainInteger(const std::u16string& text);

// Where the page number at the end of a line begins: 0 when the line is only digits, -1 when it
// does not end in a digit.
int TrailingNumberPos(const std::u16string& text);
// TrailingNumberPos, also taking "- 12 -" (answer 0).
int PageNumberPos(const std::u16string& text);
// "i".."x" in either case (not mixed) as 1..10, else -1.
int RomanNumeralValue(const std::u16string& text);
// 0 when the lines are equal, 1 when they differ only by a page number, else -1. A negative page
// index means the page is unknown.
int ComparePageNumberTexts(const std::u16string& a, const std::u16string& b, int pageA, int pageB);

// `value` in fixed notation with `decimals` digits after a "." whatever the process locale, as
// files need it; infinities and NaN are written as 0.
std::string FormatFixed(double value, int decimals);

}  // namespace Velmora::Tolk
