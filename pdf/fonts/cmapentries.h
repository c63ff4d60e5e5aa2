#pragma once
// The entries every CMap is made of: code space ranges, code-to-Unicode characters and
// ranges, code-to-CID characters and ranges. A character code is a byte string, most
// significant byte first, never empty. A range covers, byte by byte, low[i] <= code[i] <=
// high[i]; it is stored as its two ends, however many codes it covers.
#include <cstdint>
#include <string_view>

#include "pdf/string.h"

namespace Velmora::Mosk::DAL::Helpers {

class CSChar {
 public:
  // An empty code is ERR_WRONG_PARAM.
  explicit CSChar(std::string_view code);
  virtual ~CSChar() = default;
  CSChar(const CSChar&) = default;
  CSChar& operator=(const CSChar&) = default;

  const String& GetCode() const { return code_; }

 private:
  String code_;
};

class CSRange {
 public:
  // An empty end or ends of different lengths are ERR_WRONG_PARAM; a byte of `high` below
  // the byte of `low` at the same position is ERR_PDF_SYNTAX.
  CSRange(std::string_view low, std::string_view high);
  virtual ~CSRange() = default;
  CSRange(const CSRange&) = default;
  CSRange& operator=(const CSRange&) = default;

  const String& GetLow() const { return low_; }
  const String& GetHigh() const { return high_; }
  std::size_t GetCodeLength() const { return low_.size(); }

  // True when `code` has at least as many bytes as the range's codes and each of those
  // first bytes lies between the ends' bytes; later bytes are not looked at.
  bool Contains(std::string_view code) const;
  // code - low read as big-endian numbers, in 32 bits (only the last four bytes count), for
  // a contained code.
  std::uint32_t Offset(std::string_view code) const;

 private:
  String low_;
  String high_;
};

class BFChar : public CSChar {
 public:
  // `destination` is read as UTF-16 (see DestinationToUnicode); empty is ERR_WRONG_PARAM.
  BFChar(std::string_view code, std::string_view destination);

  const WString& GetUnicode() const { return unicode_; }

 private:
  WString unicode_;
};

class BFRange : public CSRange {
 public:
  BFRange(std::string_view low, std::string_view high, std::string_view destination);

  // The destination of the low code.
  const WString& GetUnicode() const { return unicode_; }
  // The destination of a contained code: the low code's destination with its last unit
  // raised by the difference of the codes' last two bytes (modulo 65536).
  WString CharCode2Unicode(std::string_view code) const;
  // The same into `out`, reusing its storage.
  void CharCode2Unicode(std::string_view code, WString& out) const;
  // True when `text` lies in the range's destinations (see Unicode2CharCode).
  bool ContainsUnicode(std::u16string_view text) const;
  // The code whose destination `text` starts with; ERR_OUT_OF_RANGE when there is none.
  void Unicode2CharCode(std::u16string_view text, String& code) const;

 private:
  // The byte difference test (iv) measures, or -1 when a test fails.
  int UnicodeOffset(std::u16string_view text) const;

  WString unicode_;
};

class CIDChar : public CSChar {
 public:
  // A CID of 0 is ERR_WRONG_PARAM.
  CIDChar(std::string_view code, std::uint32_t cid);

  std::uint32_t GetCID() const { return cid_; }

 private:
  std::uint32_t cid_;
};

class CIDRange : public CSRange {
 public:
  CIDRange(std::string_view low, std::string_view high, std::uint32_t firstCID);

  std::uint32_t GetFirstCID() const { return firstCID_; }
  std::uint32_t GetLastCID() const { return lastCID_; }
  std::uint32_t CharCode2CID(std::string_view code) const { return firstCID_ + Offset(code); }

 private:
  std::uint32_t firstCID_;
  std::uint32_t lastCID_;
};

// Destination bytes as UTF-16: pairs of bytes give one unit each, high byte first; a last
// byte left over gives a unit of its own value.
WString DestinationToUnicode(std::string_view bytes);

// Adds `delta` to `code` read as a big-endian number, keeping its length (the carry out of
// the top byte is lost). A code longer than 8 bytes is ERR_NOT_IMPLEMENTED with the length
// as system value.
void AdjustCode(String& code, std::uint32_t delta);

}  // namespace Velmora::Mosk::DAL::Helpers
