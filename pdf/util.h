#pragma once
// Conversions between the three encodings the PDF library meets (its 8-bit "local" text,
// UTF-8 and UTF-16) and the strict number parsers of the object parser, the filters and
// the date reader. Nothing here looks at the process locale: the local text is Latin-1
// (one byte per code unit) and numbers are always read with "." as the decimal point.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "pdf/string.h"

namespace Velmora::Mosk::Util {

// Whether `part` occurs anywhere in `text`.
inline bool Contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// Every conversion comes in two forms: one empties and fills `out` (a failed conversion
// leaves it empty or partly filled), the other returns a new string.

// Local text to UTF-16: each byte becomes the code unit of the same value. The output
// stops before the first NUL byte.
void StrToWStr(std::string_view in, WString& out);
WString StrToWStr(std::string_view in);

// UTF-16 to local text: each code unit up to 255 becomes that byte, any other one "?".
// A NUL code unit becomes a NUL byte.
void WStrToStr(std::u16string_view in, String& out);
String WStrToStr(std::u16string_view in);

// Strict UTF-8 to UTF-16. Ill-formed input (overlong forms, surrogates, values above
// U+10FFFF, stray continuation bytes, 5- and 6-byte forms) throws ERR_WRONG_PARAM; a
// character cut off by the end of the input is dropped without error.
void U8ToU16(std::string_view in, WString& out);
WString U8ToU16(std::string_view in);

// UTF-16 to UTF-8. An unpaired surrogate throws ERR_WRONG_PARAM, except a high surrogate
// as the very last code unit, which is written on its own as three bytes.
void U16ToU8(std::u16string_view in, String& out);
String U16ToU8(std::u16string_view in);

// UTF-16 to UTF-32, an unpaired surrogate as U+FFFD, and back (values above U+FFFF as
// surrogate pairs).
std::u32string U16ToU32(std::u16string_view in);
WString U32ToU16(std::u32string_view in);

// UTF-8 to local text (U8ToU16, then WStrToStr) and back (StrToWStr, then U16ToU8).
void U8ToStr(std::string_view in, String& out);
String U8ToStr(std::string_view in);
void StrToU8(std::string_view in, String& out);
String StrToU8(std::string_view in);

// The longest prefix of `text` that reads as an integer in `base` (0 or 2 to 36): leading
// white space, an optional sign, in base 16 an optional "0x", then digits. Values outside
// the 32-bit range are clamped. Returns the number of bytes read, 0 when there is no
// number (then `value` is 0).
std::size_t ParseIntegerPrefix(std::string_view text, int base, std::int32_t& value);

// The longest prefix of `text` that reads as a floating-point number: leading white
// space, an optional sign, then a decimal or "0x" hexadecimal number with optional
// exponent, or "inf", "infinity", "nan". Overflow gives an infinity, underflow zero.
// Returns the number of bytes read, 0 when there is no number (then `value` is 0).
std::size_t ParseDoublePrefix(std::string_view text, double& value);

// A real number as PDF text: the shortest digits that read back to the same double, in fixed
// notation (1e-7 is "0.0000001"), without the process locale. NaN, infinities and -0 give "0",
// since PDF has no form for the first two.
String FormatReal(double value);

// The number formats of generated content and form text, in plain notation (never an
// exponent, which PDF lacks) and without the process locale. NaN and infinities give "0";
// a result that rounds to zero has no sign.
// `decimals` digits after the point, zeros kept: FormatFixed(12, 3) is "12.000".
String FormatFixed(double value, int decimals);
// Rounded to `digits` significant digits (1 to 17), trailing zeros and a bare point
// dropped: FormatSignificant(1.0 / 3, 6) is "0.333333", (1e7, 6) "10000000", (12, 6) "12".
String FormatSignificant(double value, int digits);

// True when `a` and `b` are equal with ASCII letters compared without regard to case (no
// other byte is folded, whatever the process locale).
bool IsEqualNoCase(std::string_view a, std::string_view b);

}  // namespace Velmora::Mosk::Util

namespace Velmora::Mosk {

// True when the whole text is one integer in `base` (see Util::ParseIntegerPrefix); the
// empty text succeeds with 0. On failure `value` holds whatever prefix was read.
bool TryStr2Int(std::int32_t& value, std::string_view text, int base = 10);

// True when the whole text is one floating-point number (see Util::ParseDoublePrefix);
// the empty text succeeds with 0.
bool TryStr2Double(double& value, std::string_view text);

// The whole text read as a hexadecimal integer; ERR_WRONG_FORMAT when it is not one.
std::int32_t Str2Int(std::string_view text);

}  // namespace Velmora::Mosk
