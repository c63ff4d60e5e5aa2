/*
 * Fixes how text is judged to be a number, a currency amount, a page number or a signed decimal,
 * and how numbers are printed. Most tests are tables that pair a text and its switches with the
 * expected code, since the rules show best in near misses such as 1,234 against 1,23. The start
 * index that several functions take is tried at zero, inside the text and at its end. The last
 * test switches the C locale to show that printing does not depend on it.
 */
#include "engine/base/numbertext.h"

#include <gtest/gtest.h>

#include <clocale>
#include <limits>
#include <string>

namespace Velmora::Tolk {
namespace {

struct NumericCase {
  std::u16string text;
  bool allowTrailingMinus;
  bool commaIsDecimal;
  // 1 is a number, 2 is number-like text with misplaced separators, 0 is anything else.
  int expected;
};

TEST(NumberText, ClassifyNumericTextTable) {
  // A comma group needs three digits, so 1,234,567 is 1 but 1,234,56 is 2. Sixteen digits in a row
  // are refused, while the same count split by a point passes. A leading zero is refused in 05 but
  // allowed in 05.3. With the comma as decimal sign, repeated points no longer count as misplaced.
  const NumericCase cases[] = {
      {u"1,234.56", false, false, 1},
      {u"$1,234", false, false, 1},
      {u"(1,234)", false, false, 1},
      {u"12 %", false, false, 1},
      {u"-12", false, false, 1},
      {u"1,23", false, false, 2},
      {u"1,2345", false, false, 2},
      {u"1.2.3", false, false, 2},
      {u"1.2.3", false, true, 1},
      {u"12%3", false, false, 0},
      {u"1-2", true, false, 0},
      {u"05", false, false, 0},
      {u"12-", true, false, 1},
      {u"12-", false, false, 0},
      {u"1234567890123456", false, false, 0},
      {u"12345678.90123456", false, false, 1},
      // Beyond the basic table: other currencies, parenthesised currency, soft-hyphen minus,
      // a leading zero before a point, letters, empty text and a comma at the very start.
      {u"\u20AC 5", false, false, 1},
      {u"($5)", false, false, 1},
      {u"\u00AD7", false, false, 1},
      {u"0.5", false, false, 1},
      {u"05.3", false, false, 1},
      {u"012", false, false, 0},
      {u"12a", false, false, 0},
      {u"", false, false, 0},
      {u"%", false, false, 0},
      {u"1,234,567", false, false, 1},
      {u"1,234,56", false, false, 2},
      {u"1,5", false, true, 1},
      {u"\u0661", false, false, 0},  // an Arabic-Indic digit is not a digit here
  };
  for (const auto& c : cases) {
    // Each unit is cut to one char here, which is good enough for a label.
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
    EXPECT_EQ(ClassifyNumericText(c.text, c.allowTrailingMinus, 0, c.commaIsDecimal), c.expected);
    // The yes/no form accepts class 1 alone; misplaced separators count as no.
    EXPECT_EQ(IsNumberText(c.text, c.allowTrailingMinus, 0, c.commaIsDecimal), c.expected == 1);
  }
  EXPECT_EQ(ClassifyNumericText(u"12", false, 2, false), 0);  // start at the end
}

// The range from U+20A0 to U+20B5 gives 100, except that the euro sign inside it has its own kind
// 4. U+20B6 is just past the end.
TEST(NumberText, CurrencySymbolKinds) {
  EXPECT_EQ(GetCurrencySymbolKind(u'$'), 1);
  EXPECT_EQ(GetCurrencySymbolKind(u'\u00A3'), 2);
  EXPECT_EQ(GetCurrencySymbolKind(u'\u00A5'), 3);
  EXPECT_EQ(GetCurrencySymbolKind(u'\u20AC'), 4);
  EXPECT_EQ(GetCurrencySymbolKind(u'\u00A4'), 10);
  EXPECT_EQ(GetCurrencySymbolKind(u'\u00A2'), 11);
  EXPECT_EQ(GetCurrencySymbolKind(u'\u20A0'), 100);
  EXPECT_EQ(GetCurrencySymbolKind(u'\u20B5'), 100);
  EXPECT_EQ(GetCurrencySymbolKind(u'\u20B6'), 0);
  EXPECT_EQ(GetCurrencySymbolKind(u'1'), 0);
}

TEST(NumberText, SpaceGroupsDecimalSeparatorsAndIntegers) {
  // Each space must be followed by a group of three digits: 12 34 is misgrouped and gives 2, and
  // text without a space gives 0.
  EXPECT_EQ(ClassifySpaceGroupedNumber(u"1 234 567", false), 1);
  EXPECT_EQ(ClassifySpaceGroupedNumber(u"12 34", false), 2);
  EXPECT_EQ(ClassifySpaceGroupedNumber(u"1234", false), 0);
  EXPECT_EQ(ClassifySpaceGroupedNumber(u"1 234.5", false), 1);
  EXPECT_EQ(ClassifySpaceGroupedNumber(u"(1 234)", false), 1);
  EXPECT_EQ(ClassifySpaceGroupedNumber(u"1 2.3.4", false), 0);

  EXPECT_TRUE(HasDecimalSeparator(u"12.5", false, 0, false));
  EXPECT_FALSE(HasDecimalSeparator(u"125", false, 0, false));
  // A separator counts only in text that is a valid number, so two points give false, and so does
  // a trailing minus that is not allowed.
  EXPECT_FALSE(HasDecimalSeparator(u"1.2.5", false, 0, false));
  EXPECT_TRUE(HasDecimalSeparator(u"12,5", false, 0, true));
  EXPECT_FALSE(HasDecimalSeparator(u"12.5-", false, 0, false));
  EXPECT_TRUE(HasDecimalSeparator(u"12.5-", true, 0, false));

  EXPECT_TRUE(IsPlainInteger(u"42"));
  EXPECT_FALSE(IsPlainInteger(u"4.2"));
  EXPECT_FALSE(IsPlainInteger(u"1,234"));
  EXPECT_FALSE(IsPlainInteger(u"x"));
}

TEST(NumberText, PageNumbers) {
  struct PosCase {
    std::u16string text;
    int pageNumberPos;
  };
  // The result is the index of the first digit, or -1 without a number. Trailing spaces are
  // skipped, and a number between dashes counts from the start of the text, so - 12 - gives 0.
  const PosCase positions[] = {
      {u"Page 12", 5}, {u"12", 0},       {u"- 12 -", 0}, {u"Page", -1},
      {u"-x-", -1},    {u"Page 7  ", 5}, {u"", -1},      {u"-", -1},
  };
  for (const auto& c : positions) {
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
    EXPECT_EQ(PageNumberPos(c.text), c.pageNumberPos);
  }
  // The text ends in a dash rather than a digit, so this stricter search finds nothing.
  EXPECT_EQ(TrailingNumberPos(u"- 12 -"), -1);

  struct CompareCase {
    std::u16string a, b;
    int pageA, pageB, expected;
  };
  // The result is 1 when the number grows as much as the page: 9 to 10 over pages 8 to 9. A
  // different word around it or a larger jump gives -1, and equal texts give 0. Roman numerals
  // count too: iv to vi is 2 over one page and fails, but passes when the first page is -1.
  const CompareCase compares[] = {
      {u"Page 9", u"Page 10", 8, 9, 1}, {u"Page 9", u"Side 10", 8, 9, -1},
      {u"9", u"10", 8, 9, 1},           {u"9", u"1000", 8, 9, -1},
      {u"iv", u"v", 3, 4, 1},           {u"iv", u"vi", 3, 4, -1},
      {u"iv", u"vi", -1, 4, 1},         {u"Same", u"Same", 0, 1, 0},
      {u"Page 9", u"ix", 0, 1, -1},
  };
  for (const auto& c : compares) {
    SCOPED_TRACE(std::string(c.a.begin(), c.a.end()) + " / " + std::string(c.b.begin(), c.b.end()));
    EXPECT_EQ(ComparePageNumberTexts(c.a, c.b, c.pageA, c.pageB), c.expected);
  }

  EXPECT_EQ(RomanNumeralValue(u"IX"), 9);
  EXPECT_EQ(RomanNumeralValue(u"viii"), 8);
  EXPECT_EQ(RomanNumeralValue(u"x"), 10);
  // The numerals stop at ten, and upper and lower case may not be mixed.
  EXPECT_EQ(RomanNumeralValue(u"XI"), -1);
  EXPECT_EQ(RomanNumeralValue(u"xi"), -1);
  EXPECT_EQ(RomanNumeralValue(u"Iv"), -1);
}

// A minus may stand in front, as a hyphen or soft hyphen, or at the end if allowed, but not in the
// middle. At least one digit is needed, and leading spaces are skipped.
TEST(NumberText, SignedDecimalPlaces) {
  struct Case {
    std::u16string text;
    bool trailingMinus, european, expected;
  } const cases[] = {
      {u"-12.5", false, false, true},  {u"\u00AD12", false, false, true}, {u"12-", false, false, false},
      {u"12-", true, false, true},     {u"1-2", true, false, false},      {u"1.2.3", false, false, false},
      {u"1,5", false, true, true},     {u"1,2,3", false, true, false},     {u"  34", false, false, true},
      {u"12.-", true, false, true},    {u"-", false, false, false},       {u"", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
    EXPECT_EQ(IsSignedDecimalText(c.text, c.trailingMinus, 0, c.european), c.expected);
  }
  // Starting at index 2 skips the letters, which would otherwise make the text fail.
  EXPECT_TRUE(IsSignedDecimalText(u"ab-12", false, 2, false));
}

TEST(NumberText, FixedNotationWhateverTheLocale) {
  // Copied into a string because a later setlocale call may overwrite the buffer it returned.
  const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
  std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  // The texts are made under the German locale but compared after the old one is back. 1e300 is
  // cut to three characters, enough to show digits instead of an exponent.
  const std::string values[] = {FormatFixed(12.25, 1), FormatFixed(-0.5, 2), FormatFixed(1e300, 0).substr(0, 3),
                                FormatFixed(std::numeric_limits<double>::quiet_NaN(), 2),
                                FormatFixed(-std::numeric_limits<double>::infinity(), 1)};
  std::setlocale(LC_NUMERIC, saved.c_str());
  // 12.25 is exact in binary and lies halfway between two results, and the tie goes to the even
  // digit.
  EXPECT_EQ(values[0], "12.2");
  EXPECT_EQ(values[1], "-0.50");
  EXPECT_EQ(values[2], "100");
  // Values that are not finite come out as zero with the requested number of decimals, and without
  // a sign.
  EXPECT_EQ(values[3], "0.00");
  EXPECT_EQ(values[4], "0.0");
}

}  // namespace
}  // namespace Velmora::Tolk
