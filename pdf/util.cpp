/*
 * Converts text between byte strings, UTF-8, UTF-16 and UTF-32, and numbers to and from text.
 * Conversions between UTF-8 and local text pass through a temporary UTF-16 string, so they fail or
 * cut text where those two steps do. The number readers skip white space and a sign by hand, leave
 * the digits to std::from_chars and return how many bytes they took; the Try functions succeed
 * when that count equals the length of the text. The formatters write into a stack buffer with
 * std::to_chars and then adjust the result. No state is kept between calls.
 */
#include "pdf/util.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "pdf/error.h"

namespace Velmora::Mosk::Util {

namespace {

// The C locale's white space, which is what the number parsers skip in front.
bool IsCSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// True for a bare "0x" as well, so callers look at the digit after it themselves. The size test
// comes first and keeps both reads inside the text.
bool HasHexPrefix(std::string_view text, std::size_t i) {
  return i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X');
}

// Picks the shortest form for `cp` and hands out its bits from the top, six to each following
// byte: U+20AC gives E2 82 AC. Nothing is checked here, so U16ToU8 has to combine or refuse
// surrogates first. The one it lets through, a final high surrogate, takes the three-byte branch:
// D800 becomes ED A0 80.
void AppendUtf8(String& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Reads an optionally signed decimal exponent at `p`, saturating far beyond any
// meaningful double exponent so that the caller's sums cannot overflow.
std::int64_t ReadExponent(const char* p, const char* end) {
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  std::int64_t e = 0;
  for (; p < end && IsDigit(*p); ++p) {
    // Digits past the limit are stepped over without being added, so `e` stays below 10^10 however
    // long the exponent is.
    if (e < 1'000'000'000) e = e * 10 + (*p - '0');
  }
  return negative ? -e : e;
}

// For a number from_chars found out of range: true when it is too large (an overflow),
// false when too small (an underflow). `p`..`end` is the number's text after its sign and
// "0x"; only the rough order of magnitude matters, since such a number is far from 1.
// Hexadecimal digits count four binary places each, matching the binary exponent.
bool IsOverflow(const char* p, const char* end, bool hex) {
  auto isDigit = hex ? IsHexDigit : IsDigit;
  const std::int64_t perDigit = hex ? 4 : 1;
  std::int64_t integerDigits = 0;
  std::int64_t leadingFractionZeros = 0;
  bool seenNonZero = false;
  for (; p < end && isDigit(*p); ++p) {
    // Leading zeros add no magnitude: "007" counts as one digit, "100" as three.
    if (*p != '0' || seenNonZero) {
      seenNonZero = true;
      ++integerDigits;
    }
  }
  if (p < end && *p == '.') ++p;
  for (; p < end && isDigit(*p); ++p) {
    if (!seenNonZero) {
      if (*p == '0') {
        ++leadingFractionZeros;
      } else {
        seenNonZero = true;
      }
    }
  }
  // "1e400" gives 1 here and 401 with its exponent, an overflow; "0.001e-400" gives -2 and then
  // -402, an underflow.
  std::int64_t magnitude = integerDigits > 0 ? integerDigits * perDigit : -leadingFractionZeros * perDigit;
  // "e" is itself a hexadecimal digit, so a hexadecimal number marks its exponent with "p".
  const char marker = hex ? 'p' : 'e';
  if (p < end && (*p == marker || *p == marker - ('a' - 'A'))) magnitude += ReadExponent(p + 1, end);
  return magnitude > 0;
}

}  // namespace

void StrToWStr(std::string_view in, WString& out) {
  out.clear();
  out.reserve(in.size());
  for (char c : in) {
    if (c == '\0') break;
    // Going through unsigned char matters where char is signed: byte E9 would otherwise be
    // sign-extended to FFE9 instead of becoming 00E9.
    out.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
  }
}

WString StrToWStr(std::string_view in) {
  WString out;
  StrToWStr(in, out);
  return out;
}

void WStrToStr(std::u16string_view in, String& out) {
  out.clear();
  out.reserve(in.size());
  for (char16_t u : in) out.push_back(u <= 0xFF ? static_cast<char>(u) : '?');
}

String WStrToStr(std::u16string_view in) {
  String out;
  WStrToStr(in, out);
  return out;
}

void U8ToU16(std::string_view in, WString& out) {
  out.clear();
  // No UTF-8 form yields more code units than it has bytes, so `out` does not have to grow in the
  // loop.
  out.reserve(in.size() + 1);
  const std::size_t n = in.size();
  std::size_t i = 0;
  while (i < n) {
    const auto lead = static_cast<unsigned char>(in[i]);
    std::size_t length;
    if (lead < 0xC0) {
      length = 1;  // 80-BF are stray continuation bytes, refused below
    } else if (lead < 0xE0) {
      length = 2;
    } else if (lead < 0xF0) {
      length = 3;
    } else if (lead < 0xF8) {
      length = 4;
    } else if (lead < 0xFC) {
      length = 5;
    } else {
      length = 6;
    }
    // This test runs before the checks on the form, so leaving the loop here drops everything from
    // the lead byte on without looking at it. The 5- and 6-byte lengths above matter only for this
    // test, since such leads are refused below.
    if (length > n - i) break;  // a character cut off by the end of the input is dropped

    // C0 and C1 could only start overlong two-byte forms, and leads from F5 up would lie beyond
    // U+10FFFF.
    bool wellFormed = !(lead >= 0x80 && lead <= 0xC1) && lead < 0xF5;
    // The mask keeps the payload bits of the lead: 1F, 0F or 07 for lengths 2, 3 and 4. E2 82 AC
    // starts with 2, then becomes 82 and finally 20AC.
    std::uint32_t cp = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; wellFormed && k < length; ++k) {
      const auto b = static_cast<unsigned char>(in[i + k]);
      if ((b & 0xC0) != 0x80) wellFormed = false;
      // The second byte alone shows an overlong form after E0 or F0, and a value above U+10FFFF
      // after F4. Surrogates, which start with ED, are caught by the range test after the loop.
      if (k == 1 &&
          ((lead == 0xE0 && b < 0xA0) || (lead == 0xF0 && b < 0x90) || (lead == 0xF4 && b > 0x8F))) {
        wellFormed = false;
      }
      cp = (cp << 6) | (b & 0x3F);
    }
    if (!wellFormed || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) {
      throw Error(ERR_WRONG_PARAM, "Velmora::Mosk::Util::U8ToU16", __LINE__);
    }
    if (cp < 0x10000) {
      out.push_back(static_cast<char16_t>(cp));
    } else {
      // The remaining 20 bits are split into two halves of ten: U+1F600 leaves F600, which gives
      // D83D DE00.
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 | (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 | (cp & 0x3FF)));
    }
    i += length;
  }
}

WString U8ToU16(std::string_view in) {
  WString out;
  U8ToU16(in, out);
  return out;
}

void U16ToU8(std::u16string_view in, String& out) {
  out.clear();
  // Only a first estimate: a code unit can need up to three bytes, and the string grows when it
  // has to.
  out.reserve(in.size() + in.size() / 2);
  const std::size_t n = in.size();
  for (std::size_t i = 0; i < n; ++i) {
    std::uint32_t cp = in[i];
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      if (i + 1 < n) {
        const std::uint32_t low = in[i + 1];
        if (low < 0xDC00 || low > 0xDFFF) {
          throw Error(ERR_WRONG_PARAM, "Velmora::Mosk::Util::U16ToU8", __LINE__);
        }
        // Undoes the split made in U8ToU16: D83D DE00 gives 1F600. The extra step of `i` keeps the
        // low half from being read again as an unpaired surrogate.
        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        ++i;
      }
      // A high surrogate that ends the input is written on its own.
    } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
      throw Error(ERR_WRONG_PARAM, "Velmora::Mosk::Util::U16ToU8", __LINE__);
    }
    AppendUtf8(out, cp);
  }
}

String U16ToU8(std::u16string_view in) {
  String out;
  U16ToU8(in, out);
  return out;
}

std::u32string U16ToU32(std::u16string_view in) {
  std::u32string out;
  out.reserve(in.size());
  for (std::size_t i = 0; i < in.size(); ++i) {
    const char32_t unit = in[i];
    // A pair is taken only when both halves fit. Otherwise one unit is consumed and the next is
    // judged on its own, so D83D followed by "A" gives U+FFFD and then "A".
    if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < in.size() && in[i + 1] >= 0xDC00 && in[i + 1] < 0xE000) {
      out += 0x10000 + ((unit - 0xD800) << 10) + (in[i + 1] - 0xDC00);
      ++i;
    } else {
      out += unit >= 0xD800 && unit < 0xE000 ? U'\uFFFD' : unit;
    }
  }
  return out;
}

// Expects values up to U+10FFFF, the last of which gives DBFF DFFF. A surrogate value in the input
// is copied as it is, not replaced as in U16ToU32.
WString U32ToU16(std::u32string_view in) {
  WString out;
  out.reserve(in.size());
  for (const char32_t c : in) {
    if (c >= 0x10000) {
      out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

// `in` must not view `out`, which is emptied before `in` is read; that way an error in U8ToU16
// leaves none of its old text behind.
void U8ToStr(std::string_view in, String& out) {
  out.clear();
  const WString wide = U8ToU16(in);
  WStrToStr(wide, out);
}

String U8ToStr(std::string_view in) {
  String out;
  U8ToStr(in, out);
  return out;
}

// The widened units are at most FF, so U16ToU8 meets no surrogate to refuse. Byte E9 becomes C3
// A9, and the text ends at the first NUL as in StrToWStr. `in` must not view `out`.
void StrToU8(std::string_view in, String& out) {
  out.clear();
  const WString wide = StrToWStr(in);
  U16ToU8(wide, out);
}

String StrToU8(std::string_view in) {
  String out;
  StrToU8(in, out);
  return out;
}

// The count returned includes the white space, sign and prefix: " -12x" in base 10 gives -12 and
// 4. `value` is set to 0 first, so each return of 0 leaves it at 0.
std::size_t ParseIntegerPrefix(std::string_view text, int base, std::int32_t& value) {
  value = 0;
  if (base != 0 && (base < 2 || base > 36)) return 0;
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n && IsCSpace(text[i])) ++i;
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // "0x" counts as a prefix only when a hexadecimal digit follows; otherwise the "0" is
  // the number and the "x" is left over.
  const bool hexPrefix = HasHexPrefix(text, i) && i + 2 < n && IsHexDigit(text[i + 2]);
  if (base == 0) {
    // Base 0 takes the base from the text: "0x1F" is 31, "017" is 15 and "17" is 17. "0xg" has no
    // valid prefix, so it is read in base 8 as 0, with "xg" left over.
    base = hexPrefix ? 16 : (i < n && text[i] == '0') ? 8 : 10;
  }
  if (base == 16 && hexPrefix) i += 2;

  const char* first = text.data() + i;
  const char* last = text.data() + n;
  std::uint64_t magnitude = 0;
  // Reading into an unsigned type makes from_chars refuse a sign, so "--5" gives no number.
  const auto [ptr, ec] = std::from_chars(first, last, magnitude, base);
  if (ec == std::errc::invalid_argument) return 0;
  constexpr std::uint64_t kMaxPositive = std::numeric_limits<std::int32_t>::max();
  // from_chars leaves `magnitude` unchanged when the digits exceed 64 bits; the largest value
  // sends such a number into the clamping below.
  if (ec == std::errc::result_out_of_range) magnitude = std::numeric_limits<std::uint64_t>::max();
  if (negative) {
    // The negative side reaches one further: 2147483648 is still exact here, while without the
    // sign it is clamped to 2147483647. The 64-bit negation has room for both.
    value = magnitude > kMaxPositive + 1 ? std::numeric_limits<std::int32_t>::min()
                                         : static_cast<std::int32_t>(-static_cast<std::int64_t>(magnitude));
  } else {
    value = magnitude > kMaxPositive ? std::numeric_limits<std::int32_t>::max()
                                     : static_cast<std::int32_t>(magnitude);
  }
  return static_cast<std::size_t>(ptr - text.data());
}

std::size_t ParseDoublePrefix(std::string_view text, double& value) {
  value = 0;
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n && IsCSpace(text[i])) ++i;
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i < n && (text[i] == '+' || text[i] == '-')) return 0;  // from_chars would take a second "-"

  const char* last = text.data() + n;
  double parsed = 0;
  bool hex = false;
  // Without a digit after "0x", or after "0x.", the text is read as decimal, which takes the "0"
  // and leaves the "x". "0x.8" passes and gives 0.5.
  if (HasHexPrefix(text, i) && i + 2 < n &&
      (IsHexDigit(text[i + 2]) || (text[i + 2] == '.' && i + 3 < n && IsHexDigit(text[i + 3])))) {
    hex = true;
    // from_chars does not accept "0x" in its hexadecimal format, so the prefix has to be skipped.
    i += 2;
  }
  const char* first = text.data() + i;
  const auto [ptr, ec] =
      std::from_chars(first, last, parsed, hex ? std::chars_format::hex : std::chars_format::general);
  if (ec == std::errc::invalid_argument) return 0;
  if (ec == std::errc::result_out_of_range) {
    // from_chars reports too large and too small with the same error and leaves `parsed` alone,
    // but `ptr` still marks the end of the number for IsOverflow to examine.
    parsed = IsOverflow(first, ptr, hex) ? std::numeric_limits<double>::infinity() : 0.0;
  }
  value = negative ? -parsed : parsed;
  return static_cast<std::size_t>(ptr - text.data());
}

String FormatReal(double value) {
  if (!std::isfinite(value) || value == 0) return String("0");
  // At most 309 integer digits, or 324 leading decimals plus 17 significant digits for the
  // smallest subnormals.
  char buffer[400];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  if (result.ec != std::errc()) throw Error(ERR_INCONSISTENCY, "Velmora::Mosk::Util::FormatReal", __LINE__);
  // to_chars writes no terminating NUL, so the length has to come from `result.ptr`.
  String text(buffer, result.ptr);
  // Whole digits beyond a 64-bit integer would read as an integer too large for other readers,
  // which then drop the object holding it: the point keeps the number a real.
  if (std::abs(value) >= 9.2e18 && text.find('.') == String::npos) text += ".0";
  return text;
}

String FormatFixed(double value, int decimals) {
  static constexpr const char* kFunction = "Velmora::Mosk::Util::FormatFixed";
  if (decimals < 0 || decimals > 17) throw Error(ERR_WRONG_PARAM, kFunction, __LINE__);
  if (!std::isfinite(value)) value = 0;
  // The longest result is a sign, 309 integer digits, the point and 17 decimals, 328 characters in
  // all.
  char buffer[400];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  if (result.ec != std::errc()) throw Error(ERR_INCONSISTENCY, kFunction, __LINE__);
  String text(buffer, result.ptr);
  // "-0.000": a negative value that rounds to zero is written without its sign.
  if (text.front() == '-' && text.find_first_not_of("-0.") == String::npos) text.erase(0, 1);
  return text;
}

// Works from the digits and the power of ten of the rounded number. A carry is already in both:
// 9.996 to 3 digits is "1.00e+01", so the digit 1 and exponent 1 give "10".
String FormatSignificant(double value, int digits) {
  static constexpr const char* kFunction = "Velmora::Mosk::Util::FormatSignificant";
  if (digits < 1 || digits > 17) throw Error(ERR_WRONG_PARAM, kFunction, __LINE__);
  if (!std::isfinite(value) || value == 0) return String("0");
  // The scientific form does the rounding ("d.ddddde+XX"); its digits are then placed
  // around the point by hand.
  char buffer[64];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, digits - 1);
  if (result.ec != std::errc()) throw Error(ERR_INCONSISTENCY, kFunction, __LINE__);
  const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
  const std::size_t e = text.find('e');
  if (e == std::string_view::npos) throw Error(ERR_INCONSISTENCY, kFunction, __LINE__);
  const bool negative = text.front() == '-';
  String mantissa;
  for (const char c : text.substr(0, e))
    if (c >= '0' && c <= '9') mantissa += c;
  int exponent = 0;
  // from_chars accepts a "-" but not a "+", so a plus sign is stepped over.
  std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(), exponent);
  while (mantissa.size() > 1 && mantissa.back() == '0') mantissa.pop_back();
  String out;
  if (negative) out += '-';
  const int count = static_cast<int>(mantissa.size());
  // Below 1, zeros fill the gap after the point: 0.05 has digit 5 and exponent -2, so one zero is
  // added.
  if (exponent < 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-exponent - 1), '0');
    out += mantissa;
  } else if (exponent + 1 >= count) {
    out += mantissa;
    // The digits end before the units place: 1234 to 3 digits has digits 123 and exponent 3, so
    // one zero makes it "1230".
    out.append(static_cast<std::size_t>(exponent + 1 - count), '0');
  } else {
    // The point falls inside the digits: 12.5 has digits 125 and exponent 1, so two stand before
    // it.
    out.append(mantissa, 0, static_cast<std::size_t>(exponent + 1));
    out += '.';
    out.append(mantissa, static_cast<std::size_t>(exponent + 1), String::npos);
  }
  return out;
}

bool IsEqualNoCase(std::string_view a, std::string_view b) {
  // Equal lengths are also what keeps b[i] in range in the loop.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

}  // namespace Velmora::Mosk::Util

namespace Velmora::Mosk {

// White space is accepted in front but not behind: "12 " fails and leaves 12 in `value`. A number
// outside 32 bits still succeeds, with the clamped value.
bool TryStr2Int(std::int32_t& value, std::string_view text, int base) {
  return Util::ParseIntegerPrefix(text, base, value) == text.size();
}

// "1.5pt" fails with 1.5 in `value`. "inf" and "nan" succeed, so callers that need a finite number
// have to test for it.
bool TryStr2Double(double& value, std::string_view text) {
  return Util::ParseDoublePrefix(text, value) == text.size();
}

// "1F" and "0x1F" both give 31. Values above 7FFFFFFF are clamped, not wrapped to negative:
// "FFFFFFFF" gives 2147483647.
std::int32_t Str2Int(std::string_view text) {
  std::int32_t value = 0;
  if (!TryStr2Int(value, text, 16)) throw Error(ERR_WRONG_FORMAT, "Velmora::Mosk::Str2Int", __LINE__);
  return value;
}

}  // namespace Velmora::Mosk
