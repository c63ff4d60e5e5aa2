/*
 * Implements the arithmetic on byte-string codes that CMap lookups rest on. The constructors
 * refuse empty codes and empty destinations, so later steps can take a first byte or a last unit
 * without testing for one. Matching goes byte by byte, while offsets treat a code as one number. A
 * bf range adds such an offset to the last unit of its destination; the way back recovers the
 * offset from the text and adds it to the low code.
 */
#include "pdf/fonts/cmapentries.h"

#include "pdf/error.h"

namespace Velmora::Mosk::DAL::Helpers {

namespace {

// Plain char may be signed; without the cast a byte such as 0xE9 could turn negative and spoil the
// comparisons and shifts.
unsigned Byte(std::string_view s, std::size_t i) { return static_cast<unsigned char>(s[i]); }

}  // namespace

WString DestinationToUnicode(std::string_view bytes) {
  WString out;
  out.reserve((bytes.size() + 1) / 2);
  std::size_t i = 0;
  // Testing i + 1 rather than size() - 1 keeps empty input from wrapping around. The bytes D8 3D
  // 41 give the units D83D and 0041.
  for (; i + 1 < bytes.size(); i += 2) out.push_back(static_cast<char16_t>(Byte(bytes, i) << 8 | Byte(bytes, i + 1)));
  if (i < bytes.size()) out.push_back(static_cast<char16_t>(Byte(bytes, i)));
  return out;
}

void AdjustCode(String& code, std::uint32_t delta) {
  // Nine or more bytes do not fit the 64-bit value. The test comes first, so a refused code is
  // unchanged.
  if (code.size() > 8) {
    throw Error(ERR_NOT_IMPLEMENTED, "Velmora::Mosk::DAL::Helpers::Adjust", __LINE__,
                static_cast<std::int64_t>(code.size()));
  }
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < code.size(); ++i) v = v << 8 | Byte(code, i);
  v += delta;
  // Writes back from the last byte, so a carry moves left: <00FF> plus 1 becomes <0100>.
  for (std::size_t i = code.size(); i-- > 0;) {
    code[i] = static_cast<char>(v & 0xFF);
    v >>= 8;
  }
}

CSChar::CSChar(std::string_view code) {
  if (code.empty()) throw Error(ERR_WRONG_PARAM, "Velmora::Mosk::DAL::Helpers::CSChar::CSChar", __LINE__);
  code_.assign(code.data(), code.size());
}

CSRange::CSRange(std::string_view low, std::string_view high) {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::Helpers::CSRange::CSRange";
  if (low.empty() || high.empty() || low.size() != high.size()) throw Error(ERR_WRONG_PARAM, kFunction, __LINE__);
  for (std::size_t i = 0; i < low.size(); ++i) {
    // Each position is compared on its own, so <01FF> to <0200> is refused although it ascends as
    // a number: 00 is below FF.
    if (Byte(high, i) < Byte(low, i)) throw Error(ERR_PDF_SYNTAX, kFunction, __LINE__);
  }
  low_.assign(low.data(), low.size());
  high_.assign(high.data(), high.size());
}

// The numeric order of codes is not enough here: <0020> lies between <0000> and <0110> as a
// number, but its last byte 20 is above 10. RangeIndex therefore uses numeric intervals only to
// pick candidates and leaves the decision to this test.
bool CSRange::Contains(std::string_view code) const {
  const std::size_t n = low_.size();
  if (code.size() < n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned b = Byte(code, i);
    if (b < Byte(low_, i) || b > Byte(high_, i)) return false;
  }
  return true;
}

std::uint32_t CSRange::Offset(std::string_view code) const {
  std::uint32_t offset = 0;
  // With low <0100>, code <0203> gives 1 * 256 + 3 = 259.
  for (std::size_t i = 0; i < low_.size(); ++i) offset = offset * 256u + (Byte(code, i) - Byte(low_, i));
  return offset;
}

BFChar::BFChar(std::string_view code, std::string_view destination) : CSChar(code) {
  if (destination.empty()) throw Error(ERR_WRONG_PARAM, "Velmora::Mosk::DAL::Helpers::BFChar::BFChar", __LINE__);
  unicode_ = DestinationToUnicode(destination);
}

BFRange::BFRange(std::string_view low, std::string_view high, std::string_view destination)
    : CSRange(low, high) {
  // The base has already checked the ends. A destination with at least one unit is what lets
  // CharCode2Unicode call back().
  if (destination.empty()) throw Error(ERR_WRONG_PARAM, "Velmora::Mosk::DAL::Helpers::BFRange::BFRange", __LINE__);
  unicode_ = DestinationToUnicode(destination);
}

WString BFRange::CharCode2Unicode(std::string_view code) const {
  WString out;
  CharCode2Unicode(code, out);
  return out;
}

void BFRange::CharCode2Unicode(std::string_view code, WString& out) const {
  const String& low = GetLow();
  const std::size_t n = low.size();
  unsigned offset = 0;
  if (n >= 2) {
    // The code must be contained in the range, which also ensures that these bytes exist.
    offset = (Byte(code, n - 2) - Byte(low, n - 2)) * 256u + (Byte(code, n - 1) - Byte(low, n - 1));
  } else {
    offset = Byte(code, 0) - Byte(low, 0);
  }
  out = unicode_;
  // Only the last unit changes and nothing carries into the units before it. With low <0020> and
  // destination 0041, code <0023> gives 0044.
  out.back() = static_cast<char16_t>((out.back() + offset) & 0xFFFF);
}

// Units of text beyond the destination's length are ignored. UnicodeRangeIndex groups ranges by
// the same leading units and high byte, so a change to these tests needs a matching change to its
// Key.
int BFRange::UnicodeOffset(std::u16string_view text) const {
  const std::size_t m = unicode_.size();
  if (text.size() < m) return -1;
  for (std::size_t i = 0; i + 1 < m; ++i) {
    if (text[i] != unicode_[i]) return -1;
  }
  if ((text[m - 1] & 0xFF00) != (unicode_[m - 1] & 0xFF00)) return -1;
  const std::size_t d = GetLow().size() - 1;
  const unsigned diff = ((text[m - 1] & 0xFF) - (unicode_[m - 1] & 0xFF)) & 0xFF;
  const unsigned span = (Byte(GetHigh(), d) - Byte(GetLow(), d)) & 0xFF;
  // With codes <20> to <7E> and destination 0041, text 0044 has a difference of 3 within a span of
  // 5E, so the result is 3.
  return diff <= span ? static_cast<int>(diff) : -1;
}

bool BFRange::ContainsUnicode(std::u16string_view text) const { return UnicodeOffset(text) >= 0; }

void BFRange::Unicode2CharCode(std::u16string_view text, String& code) const {
  code.clear();
  const int offset = UnicodeOffset(text);
  if (offset < 0) throw Error(ERR_OUT_OF_RANGE, "Velmora::Mosk::DAL::Helpers::BFRange::Unicode2CharCode", __LINE__);
  // Built in a local string, so if AdjustCode throws, code stays empty instead of holding the
  // unadjusted low code.
  String result = GetLow();
  AdjustCode(result, static_cast<std::uint32_t>(offset));
  code = std::move(result);
}

CIDChar::CIDChar(std::string_view code, std::uint32_t cid) : CSChar(code), cid_(cid) {
  if (cid == 0) throw Error(ERR_WRONG_PARAM, "Velmora::Mosk::DAL::Helpers::CIDChar::CIDChar", __LINE__);
}

CIDRange::CIDRange(std::string_view low, std::string_view high, std::uint32_t firstCID)
    : CSRange(low, high), firstCID_(firstCID), lastCID_(firstCID + Offset(high)) {}

}  // namespace Velmora::Mosk::DAL::Helpers
