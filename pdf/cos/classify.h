#pragma once
// Character classes of PDF syntax and the tests for colour-space and filter names used by
// the lexer, the content-stream codec, the filter chains and the colour code. Names are
// compared exactly (case-sensitive). Where a test takes `abbreviations`, it is set for
// names from inline images, whose short forms ("G", "RGB", "AHx", ...) then count too.
#include <string_view>

namespace Velmora::Mosk::COS {

// 0 to 9.
bool IsDigit(char c);
// % ( ) / < > [ ] { }
bool IsDelimiter(char c);
// NUL, tab, line feed, form feed, carriage return, space.
bool IsWhiteSpace(char c);

bool IsBoolean(std::string_view text);
// Non-empty text made only of digits, '.', '+' and '-', in any order: a character-class
// test, not a check that the text is a well-formed number.
bool IsNumber(std::string_view text);
// Non-empty text made only of digits (no sign).
bool IsInteger(std::string_view text);

// Any colour-space family name but Pattern, abbreviations included.
bool IsColorSpaceName(std::string_view name);
bool IsDeviceGray(std::string_view name, bool abbreviations = false);
bool IsDeviceRGB(std::string_view name, bool abbreviations = false);
// "CalCMYK" counts as device CMYK.
bool IsDeviceCMYK(std::string_view name, bool abbreviations = false);
bool IsDeviceColorSpace(std::string_view name);
bool IsGray(std::string_view name);
bool IsRGB(std::string_view name);
bool IsCMYK(std::string_view name);
bool IsIndexed(std::string_view name);

bool IsASCIIHexDecode(std::string_view name, bool abbreviations = false);
bool IsASCII85Decode(std::string_view name, bool abbreviations = false);
bool IsLZWDecode(std::string_view name, bool abbreviations = false);
bool IsFlateDecode(std::string_view name, bool abbreviations = false);
bool IsRunLengthDecode(std::string_view name, bool abbreviations = false);
bool IsCCITTFaxDecode(std::string_view name, bool abbreviations = false);
bool IsDCTDecode(std::string_view name, bool abbreviations = false);
bool IsCrypt(std::string_view name);

}  // namespace Velmora::Mosk::COS
