/*
 * Answers yes-or-no questions about characters, tokens and names, without state or errors: input
 * that does not match gives false. Name tests with more than one spelling rely on two helpers, one
 * searching a fixed list and the other accepting a short form only when the caller asks for it.
 * The tests built on the list take no flag, so short forms count there in every case.
 */
#include "pdf/cos/classify.h"

#include <algorithm>
#include <initializer_list>

namespace Velmora::Mosk::COS {

namespace {

bool OneOf(std::string_view name, std::initializer_list<std::string_view> names) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// With "DeviceGray" and "G", the full name matches either way, while "G" matches only when
// `abbreviations` is set.
bool FullOrShort(std::string_view name, std::string_view full, std::string_view abbreviation,
                 bool abbreviations) {
  return name == full || (abbreviations && name == abbreviation);
}

}  // namespace

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsDelimiter(char c) {
  switch (c) {
    case '%':
    case '(':
    case ')':
    case '/':
    case '<':
    case '>':
    case '[':
    case ']':
    case '{':
    case '}':
      return true;
    default:
      return false;
  }
}

bool IsWhiteSpace(char c) { return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32; }

bool IsBoolean(std::string_view text) { return text == "true" || text == "false"; }

// Each character is judged alone, so "1-2" and "+." pass while "1e5" fails on its "e". The test
// for empty text is needed because all_of is true for an empty range.
bool IsNumber(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(),
                                      [](char c) { return IsDigit(c) || c == '.' || c == '+' || c == '-'; });
}

// "007" passes; "-7" and "7." do not, though IsNumber takes both.
bool IsInteger(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), IsDigit);
}

bool IsColorSpaceName(std::string_view name) {
  return OneOf(name, {"DeviceGray", "DeviceRGB", "DeviceCMYK", "CalGray", "CalRGB", "CalCMYK", "Lab",
                      "ICCBased", "Indexed", "Separation", "DeviceN", "G", "RGB", "CMYK", "I"});
}

bool IsDeviceGray(std::string_view name, bool abbreviations) {
  return FullOrShort(name, "DeviceGray", "G", abbreviations);
}

bool IsDeviceRGB(std::string_view name, bool abbreviations) {
  return FullOrShort(name, "DeviceRGB", "RGB", abbreviations);
}

// "CalCMYK" matches whatever the flag says; only "CMYK" depends on it.
bool IsDeviceCMYK(std::string_view name, bool abbreviations) {
  return name == "CalCMYK" || FullOrShort(name, "DeviceCMYK", "CMYK", abbreviations);
}

// "CalGray" and "CalRGB" are not in this list but "CalCMYK" is, which agrees with IsDeviceCMYK.
bool IsDeviceColorSpace(std::string_view name) {
  return OneOf(name, {"DeviceGray", "DeviceRGB", "DeviceCMYK", "CalCMYK", "G", "RGB", "CMYK"});
}

// These group by kind of colour, not by device: "CalGray" is accepted here but refused by
// IsDeviceGray.
bool IsGray(std::string_view name) { return OneOf(name, {"DeviceGray", "CalGray", "G"}); }
bool IsRGB(std::string_view name) { return OneOf(name, {"DeviceRGB", "CalRGB", "RGB"}); }
bool IsCMYK(std::string_view name) { return OneOf(name, {"DeviceCMYK", "CalCMYK", "CMYK"}); }
bool IsIndexed(std::string_view name) { return OneOf(name, {"Indexed", "I"}); }

bool IsASCIIHexDecode(std::string_view name, bool abbreviations) {
  return FullOrShort(name, "ASCIIHexDecode", "AHx", abbreviations);
}
bool IsASCII85Decode(std::string_view name, bool abbreviations) {
  return FullOrShort(name, "ASCII85Decode", "A85", abbreviations);
}
bool IsLZWDecode(std::string_view name, bool abbreviations) {
  return FullOrShort(name, "LZWDecode", "LZW", abbreviations);
}
bool IsFlateDecode(std::string_view name, bool abbreviations) {
  return FullOrShort(name, "FlateDecode", "Fl", abbreviations);
}
bool IsRunLengthDecode(std::string_view name, bool abbreviations) {
  return FullOrShort(name, "RunLengthDecode", "RL", abbreviations);
}
bool IsCCITTFaxDecode(std::string_view name, bool abbreviations) {
  return FullOrShort(name, "CCITTFaxDecode", "CCF", abbreviations);
}
bool IsDCTDecode(std::string_view name, bool abbreviations) {
  return FullOrShort(name, "DCTDecode", "DCT", abbreviations);
}
// Has a single spelling, so it needs no flag.
bool IsCrypt(std::string_view name) { return name == "Crypt"; }

}  // namespace Velmora::Mosk::COS
