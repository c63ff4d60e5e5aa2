#pragma once
// The text library's string conversions. Wide texts are UTF-16. Each conversion empties its
// output first; failures throw ERR_WRONG_PARAM naming the conversion, the output then being
// unspecified.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace Velmora::Fenn {

// 8-bit "local" text: every byte is the character of the same value (Latin-1), whatever the
// process locale. A NUL byte ends the conversion.
void StrToWStr(std::string_view source, std::u16string& out);
std::u16string StrToWStr(std::string_view source);

// The reverse: units up to U+00FF become their byte, all others "?"; a U+0000 unit ends it.
void WStrToStr(std::u16string_view source, std::string& out);
std::string WStrToStr(std::u16string_view source);

// Strict UTF-8 decoding; an incomplete sequence at the very end is dropped.
void U8ToU16(std::string_view source, std::u16string& out);
std::u16string U8ToU16(std::string_view source);

// The decodings of file text, which never fail: every ill-formed part becomes one U+FFFD and
// the text around it is kept. In UTF-8 each maximal part of a sequence that could still have
// been well formed is one replacement (a lone byte is one, "\xE2\x82" before "x" is one), an
// incomplete sequence at the end included; in UTF-16 an unpaired surrogate; in UTF-32 a
// surrogate value or a value above U+10FFFF.
void U8ToU16Replacing(std::string_view source, std::u16string& out);
void U16Replacing(std::u16string_view source, std::u16string& out);
void U32ToU16Replacing(std::u32string_view source, std::u16string& out);

// Unpaired low surrogates and a high surrogate followed by a non-low unit are refused; a
// high surrogate that ends the text is written as the three bytes of its own value.
void U16ToU8(std::u16string_view source, std::string& out);
std::string U16ToU8(std::u16string_view source);

// Surrogate values and values above U+10FFFF are refused.
void U32ToU16(std::u32string_view source, std::u16string& out);
std::u16string U32ToU16(std::u32string_view source);

// Windows-1252: the reading of 8-bit text files that are not UTF-8. Never fails; the five
// bytes the code page leaves undefined become the C1 control of the same value.
void Win1252ToU16(std::string_view source, std::u16string& out);
std::u16string Win1252ToU16(std::string_view source);

// Checks a byte stream for well-formed UTF-8 block by block, so that a sequence split
// across two blocks is judged as a whole. It reads on past ill-formed bytes and counts them
// (by the maximal parts U8ToU16Replacing replaces), so that a caller can weigh a few damaged
// places against the well-formed sequences of the rest.
class Utf8Validator {
 public:
  // False once any ill-formed byte has been seen; stays false.
  bool Feed(const std::uint8_t* data, std::size_t size);
  // True when every byte fed forms well-formed UTF-8 and no sequence is left open.
  bool Finish() const { return valid_ && pending_ == 0; }
  // Well-formed sequences of two to four bytes seen so far.
  std::uint64_t MultiByteSequences() const { return multiByte_; }
  // Ill-formed parts seen so far, a sequence left open at the end counted as one.
  std::uint64_t IllFormedParts() const { return illFormed_ + (pending_ > 0 ? 1 : 0); }

 private:
  void Fail();

  std::uint64_t multiByte_ = 0;
  std::uint64_t illFormed_ = 0;
  bool valid_ = true;
  int pending_ = 0;          // trailing bytes still expected
  std::uint8_t low_ = 0x80;  // bounds of the next trailing byte
  std::uint8_t high_ = 0xBF;
};

}  // namespace Velmora::Fenn
