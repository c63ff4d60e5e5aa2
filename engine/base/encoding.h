#pragma once
// Conversions between the engine's text forms: UTF-32, UTF-16 (the engine's wide strings),
// UTF-8 (XML and package parts) and 8-bit "local" text. The engine's local text is Latin-1
// whatever the process locale, so a user's locale never changes what the engine produces.
#include <string>
#include <string_view>

namespace Velmora::Tolk {

// How far a range converter got.
enum ConversionResult : int {
  CONVERSION_OK = 0,     // everything converted
  SOURCE_EXHAUSTED = 1,  // the source ends inside a sequence, which is left unconsumed
  TARGET_EXHAUSTED = 2,  // no room for the next character, which is left unconsumed
  SOURCE_ILLEGAL = 3,    // an illegal sequence or value, left unconsumed (except UTF-32 above U+10FFFF)
};

// Range converters: both positions advance to the first unconsumed source unit and the
// first unwritten target unit. UTF-8 bytes are passed as char and read as unsigned.
ConversionResult U32ToU16Range(const char32_t*& source, const char32_t* sourceEnd, char16_t*& target,
                               char16_t* targetEnd);
ConversionResult U16ToU8Range(const char16_t*& source, const char16_t* sourceEnd, char*& target,
                              char* targetEnd);
ConversionResult U8ToU16Range(const char*& source, const char* sourceEnd, char16_t*& target,
                              char16_t* targetEnd);

// Whether the `length` bytes (1 to 4) form one well-formed UTF-8 sequence. Encoded surrogates
// pass; the decoder refuses them by value.
bool IsLegalU8Sequence(const char* bytes, int length);

// Local 8-bit text to wide: each byte becomes the code unit of the same value; a NUL byte ends
// the text.
void StrToWStr(std::string_view source, std::u16string& target);
std::u16string StrToWStr(std::string_view source);

// Wide to local 8-bit text: units up to 255 become the byte of the same value; any other becomes
// "?" when `replace` is true, else ERR_WRONG_FORMAT is thrown. Without `replace`, replaces.
void WStrToStr(std::u16string_view source, std::string& target, bool replace);
std::string WStrToStr(std::u16string_view source, bool replace);
void WStrToStr(std::u16string_view source, std::string& target);
std::string WStrToStr(std::u16string_view source);

// UTF-8 to wide; ERR_WRONG_PARAM on an illegal sequence. An incomplete sequence at the very
// end is dropped without error.
void U8ToU16(std::string_view source, std::u16string& target);
std::u16string U8ToU16(std::string_view source);

// Wide to UTF-8; ERR_WRONG_PARAM on an illegal sequence (a lone low surrogate, or a high
// surrogate followed by anything but a low one). A lone high surrogate as the very last unit
// is encoded as it is, in three bytes.
void U16ToU8(std::u16string_view source, std::string& target);
std::string U16ToU8(std::u16string_view source);

// A copy, so that generic code can bring any of the engine's strings to wide form.
void WStrToWStr(std::u16string_view source, std::u16string& target);
std::u16string WStrToWStr(std::u16string_view source);

}  // namespace Velmora::Tolk
