/*
 * Decides by character scans whether a text is a number and whether two header or footer lines
 * differ only in their page number. ClassifyNumericText is the core: IsNumberText and
 * IsPlainInteger narrow its answer, and ClassifySpaceGroupedNumber hands it the text with the
 * spaces taken out. PageNumberPos builds on IsPlainInteger and TrailingNumberPos, and
 * ComparePageNumberTexts on PageNumberPos and RomanNumeralValue. The functions share no state, so
 * they can be called in any order.
 */
#include "engine/base/numbertext.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace Velmora::Tolk {

namespace {

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsMinus(char16_t c) { return c == u'-' || c == u'\u00AD'; }

// Also true when `pos` is at or past the end, so a minus that is the very last character counts as
// trailing.
bool OnlySpacesFrom(const std::u16string& text, std::size_t pos) {
  for (std::size_t i = pos; i < text.size(); ++i) {
    if (text[i] != u' ') return false;
  }
  return true;
}

}  // namespace

int GetCurrencySymbolKind(char16_t c) {
  switch (c) {
    case u'$':
      return 1;
    case u'\u00A3':
      return 2;
    case u'\u00A5':
      return 3;
    case u'\u20AC':
      return 4;
    case u'\u00A4':
      return 10;
    case u'\u00A2':
      return 11;
    default:
      // The euro sign U+20AC lies inside this range too, but its own case above answers 4 first.
      return (c >= u'\u20A0' && c <= u'\u20B5') ? 100 : 0;
  }
}

int ClassifyNumericText(const std::u16string& text, bool allowTrailingMinus, std::size_t start,
                        bool commaIsDecimal) {
  const std::size_t n = text.size();
  if (start >= n) return 0;

  // A leading zero followed by another digit is an identifier or a code, not a number, unless
  // a separator follows right after the two digits (05.3).
  if (n - start >= 2 && text[start] == u'0' && IsDigit(text[start + 1])) {
    // "05" and "012" stop here with 0, while "05.3" goes on to the scan.
    if (n - start == 2 || IsDigit(text[start + 2])) return 0;
  }

  int result = 1;
  std::size_t digits = 0;
  bool seenPercent = false, seenOpen = false, seenClose = false, seenDot = false;
  bool seenDigitOrOpen = false;
  bool minusTail = false;  // the last minus is followed by nothing but spaces
  std::int64_t decimalPos = -1;
  std::int64_t lastComma = -1;

  for (std::size_t i = start; i < n; ++i) {
    const char16_t c = text[i];
    const bool digit = IsDigit(c);
    const bool minus = IsMinus(c);
    const bool currency = GetCurrencySymbolKind(c) > 0;
    if (!(digit || minus || currency || c == u'%' || c == u' ' || c == u'.' || c == u',' || c == u'(' ||
          c == u')')) {
      return 0;
    }
    if (minus) minusTail = OnlySpacesFrom(text, i + 1);
    if ((digit || c == u'(') && (seenClose || seenPercent)) return 0;
    if ((minus || currency || c == u'(') && seenDigitOrOpen) {
      // In "($5)" the parenthesis has already set seenDigitOrOpen, so the currency sign at index 1
      // needs this exception. In "5$" the sign follows a digit and the answer is 0.
      const bool currencyInParens = currency && seenOpen && i == 1;
      const bool trailingMinus = allowTrailingMinus && minusTail;
      if (!currencyInParens && !trailingMinus) return 0;
    }

    if (digit) {
      ++digits;
      seenDigitOrOpen = true;
    } else if (c == u'%') {
      seenPercent = true;
    } else if (c == u'.') {
      // With commaIsDecimal dots are grouping marks, so several may occur without making the
      // number irregular.
      if (seenDot && !commaIsDecimal) result = 2;
      seenDot = true;
      decimalPos = static_cast<std::int64_t>(i);
    } else if (c == u',' && !commaIsDecimal) {
      const auto pos = static_cast<std::int64_t>(i);
      // Neighbouring commas must stand four apart, that is, have three digits between them: in
      // "1,234,567" they are at 1 and 5.
      if (lastComma < 0 || pos - lastComma == 4) {
        lastComma = pos;
      } else {
        result = 2;
      }
    } else if (c == u'(') {
      seenOpen = true;
      seenDigitOrOpen = true;
    } else if (c == u')') {
      seenClose = true;
    }
  }

  // Sixteen digits or more pass only when a dot is present; "-" or "()" fails for want of a digit.
  if (digits == 0 || (digits > 15 && !seenDot)) return 0;
  if (commaIsDecimal || minusTail || lastComma <= 0) return result;

  // With thousands separators the last group before the decimal point (or the end) is three
  // digits long.
  std::int64_t groupEnd;
  if (seenDot) {
    groupEnd = decimalPos;
  } else {
    groupEnd = static_cast<std::int64_t>(n - start) - (seenClose ? 1 : 0);
  }
  // "1,234" gives 5 - 1 = 4 and stays regular; "1,23" gives 4 - 1 = 3 and becomes 2.
  return groupEnd - lastComma == 4 ? result : 2;
}

// Trims spaces at both ends first, so "first" and "last" for the minus refer to the trimmed text:
// " -1.5 " passes, "1-2" does not.
bool IsSignedDecimalText(const std::u16string& text, bool allowTrailingMinus, std::size_t start,
                         bool commaIsDecimal) {
  const char16_t decimal = commaIsDecimal ? u',' : u'.';
  std::size_t begin = start;
  while (begin < text.size() && text[begin] == u' ') ++begin;
  std::size_t end = text.size();
  while (end > begin && text[end - 1] == u' ') --end;
  if (begin >= end) return false;
  bool digit = false, separator = false;
  for (std::size_t i = begin; i < end; ++i) {
    const char16_t c = text[i];
    if (IsMinus(c)) {
      const bool leading = i == begin;
      const bool trailing = allowTrailingMinus && i + 1 == end && i > begin;
      if (!leading && !trailing) return false;
    } else if (c == decimal) {
      if (separator) return false;
      separator = true;
    } else if (IsDigit(c)) {
      digit = true;
    }
  }
  return digit;
}

bool IsNumberText(const std::u16string& text, bool allowTrailingMinus, std::size_t start,
                  bool commaIsDecimal) {
  // Irregular numbers (class 2) are refused as well, so "1,23" is no number here.
  return ClassifyNumericText(text, allowTrailingMinus, start, commaIsDecimal) == 1;
}

// Records where the spaces stand while copying the other characters, then lets ClassifyNumericText
// judge the copy. Only a copy of class 1 goes on to the check of the group widths.
int ClassifySpaceGroupedNumber(const std::u16string& text, bool commaIsDecimal) {
  std::u16string digits;
  digits.reserve(text.size());
  bool hasClose = false;
  bool regular = true;
  std::int64_t firstSpace = -1, lastSpace = -1, dotPos = -1;
  int dots = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    const auto pos = static_cast<std::int64_t>(i);
    if (c == u' ') {
      if (firstSpace < 0) {
        firstSpace = pos;
      } else if (firstSpace == 0 || pos - lastSpace != 4) {
        regular = false;
      }
      lastSpace = pos;
      continue;
    }
    if (c == u')') hasClose = true;
    if (c == u'.') {
      ++dots;
      dotPos = pos;
    }
    digits.push_back(c);
  }
  if (dots > 1) return 0;
  if (firstSpace < 0 || ClassifyNumericText(digits, false, 0, commaIsDecimal) != 1) return 0;

  // A closing parenthesis is not part of the last group: "(1 234)" has length 7, so end is 6, the
  // space is at 2, and 6 - 2 = 4 makes it regular. In "1 234.5" the dot at 5 closes the group
  // instead.
  const std::int64_t end = static_cast<std::int64_t>(text.size()) - (hasClose ? 1 : 0);
  if (regular && (end - lastSpace == 4 || (dotPos >= 0 && dotPos - lastSpace == 4))) return 1;
  return 2;
}

bool HasDecimalSeparator(const std::u16string& text, bool allowTrailingMinus, std::size_t start,
                         bool commaIsDecimal) {
  const char16_t separator = commaIsDecimal ? u',' : u'.';
  std::int64_t recorded = -1;
  const auto first = static_cast<std::int64_t>(start);
  for (std::size_t i = start; i < text.size(); ++i) {
    const char16_t c = text[i];
    const auto pos = static_cast<std::int64_t>(i);
    if (IsMinus(c) && !allowTrailingMinus) {
      // Without trailing minuses a minus may stand only at the first two places, which admits
      // "(-1.5)", and something other than spaces must follow it.
      if (pos > first + 1 || OnlySpacesFrom(text, i + 1)) return false;
    }
    if (c == separator) {
      if (recorded > first) return false;
      recorded = pos;
    }
  }
  return recorded >= 0;
}

// Only the separators are excluded; a sign, currency or percent sign still passes, as in "$5".
bool IsPlainInteger(const std::u16string& text) {
  return ClassifyNumericText(text, false, 0, false) == 1 && text.find_first_of(u".,") == std::u16string::npos;
}

int TrailingNumberPos(const std::u16string& text) {
  if (text.empty()) return -1;
  // Stopping at 1 keeps `end - 1` a valid index even when the text is all spaces.
  std::size_t end = text.size();
  while (end > 1 && text[end - 1] == u' ') --end;
  if (!IsDigit(text[end - 1])) return -1;
  std::size_t first = end - 1;
  while (first > 0 && IsDigit(text[first - 1])) --first;
  return static_cast<int>(first);
}

int PageNumberPos(const std::u16string& text) {
  // The second hyphen must be the last character. "- 12 -" is cut to "12" and answers 0, whereas
  // "-12" has no second hyphen and falls through to TrailingNumberPos, which answers 1.
  if (text.size() >= 2 && text.front() == u'-' && text.find(u'-', 1) == text.size() - 1) {
    std::u16string inner = text.substr(1, text.size() - 2);
    std::size_t lead = 0;
    while (lead + 1 < inner.size() && inner[lead] == u' ') ++lead;
    inner.erase(0, lead);
    while (inner.size() > 1 && inner.back() == u' ') inner.pop_back();
    return IsPlainInteger(inner) ? 0 : -1;
  }
  return TrailingNumberPos(text);
}

int RomanNumeralValue(const std::u16string& text) {
  static const char16_t* const kLower[] = {u"i",  u"ii",  u"iii",  u"iv", u"v",
                                           u"vi", u"vii", u"viii", u"ix", u"x"};
  static const char16_t* const kUpper[] = {u"I",  u"II",  u"III",  u"IV", u"V",
                                           u"VI", u"VII", u"VIII", u"IX", u"X"};
  for (int i = 0; i < 10; ++i) {
    if (text == kLower[i] || text == kUpper[i]) return i + 1;
  }
  return -1;
}

int ComparePageNumberTexts(const std::u16string& a, const std::u16string& b, int pageA, int pageB) {
  if (a == b) return 0;
  const int pa = PageNumberPos(a);
  const int pb = PageNumberPos(b);
  if (pa == 0 && pb == 0) {
    const auto la = static_cast<std::int64_t>(a.size()), lb = static_cast<std::int64_t>(b.size());
    // Lines that are only a number are compared by length, not value: "9" and "10" match, "9" and
    // "100" do not.
    return (la - lb <= 1 && lb - la <= 1) ? 1 : -1;
  }
  if (pa == pb && pa > 0) {
    // The text before the number must be identical, as in "Page 9" and "Page 10", where both
    // numbers begin at 5.
    return a.compare(0, static_cast<std::size_t>(pa), b, 0, static_cast<std::size_t>(pb)) == 0 ? 1 : -1;
  }
  const int ra = RomanNumeralValue(a);
  const int rb = RomanNumeralValue(b);
  if (ra <= 0 || rb <= 0) return -1;
  if (pageA < 0 || pageB < 0) return 1;
  // Roman numerals must advance exactly as the pages do: "iii" on page 2 and "iv" on page 3 give 1
  // == 1.
  return static_cast<std::int64_t>(rb) - ra == static_cast<std::int64_t>(pageB) - pageA ? 1 : -1;
}

std::string FormatFixed(double value, int decimals) {
  if (!std::isfinite(value)) value = 0;
  // The largest double takes 309 digits before the point.
  char text[400];
  // A sign and the point take two more characters than the 309 digits, so up to 89 decimals fit
  // for every finite value. to_chars writes no terminating null, hence the string is built up to
  // result.ptr.
  const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
  return std::string(text, result.ptr);
}

}  // namespace Velmora::Tolk
