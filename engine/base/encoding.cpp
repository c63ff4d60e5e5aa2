/*
 * Converts text between UTF-32, UTF-16, UTF-8 and Latin-1. The range converters work on raw
 * buffers: they take both positions by reference, move them past what has been converted and
 * report by result code why they stopped, without throwing. The whole-string UTF-8 and UTF-16
 * functions run them through ConvertWhole, which owns the buffer, grows it and turns an illegal
 * source into an exception. The Latin-1 functions go unit by unit and need no converter. No state
 * is kept between calls.
 */
#include "engine/base/encoding.h"

#include <cstdint>

#include "engine/base/error.h"

namespace Velmora::Tolk {

namespace {

constexpr char32_t kMaxCodePoint = 0x10FFFF;
constexpr char32_t kHighFirst = 0xD800, kHighLast = 0xDBFF, kLowFirst = 0xDC00, kLowLast = 0xDFFF;

bool IsSurrogate(char32_t v) { return v >= kHighFirst && v <= kLowLast; }

// Number of bytes after a lead byte; 4 and 5 stand for forms UTF-8 no longer allows.
int TrailingBytes(unsigned char lead) {
  // Continuation bytes 0x80 to 0xBF also give 0 here, so they count as one-byte sequences;
  // IsLegalU8Sequence is what refuses them as leads.
  if (lead < 0xC0) return 0;
  if (lead < 0xE0) return 1;
  if (lead < 0xF0) return 2;
  if (lead < 0xF8) return 3;
  if (lead < 0xFC) return 4;
  return 5;
}

}  // namespace

ConversionResult U32ToU16Range(const char32_t*& source, const char32_t* sourceEnd, char16_t*& target,
                               char16_t* targetEnd) {
  ConversionResult result = CONVERSION_OK;
  while (source < sourceEnd) {
    if (target >= targetEnd) return TARGET_EXHAUSTED;
    char32_t v = *source;
    if (v <= 0xFFFF) {
      // Returning before the advance leaves `source` on the surrogate, so the caller can see which
      // value stopped the run.
      if (IsSurrogate(v)) return SOURCE_ILLEGAL;
      *target++ = static_cast<char16_t>(v);
    } else if (v <= kMaxCodePoint) {
      // A pair is written whole or not at all: with one unit of room left, nothing is stored and
      // the character stays unconsumed for the next call.
      if (targetEnd - target < 2) return TARGET_EXHAUSTED;
      // The remaining 20 bits split into two halves of ten: U+1F600 becomes 0xF600, whose upper
      // half 0x3D gives 0xD83D and lower half 0x200 gives 0xDE00.
      v -= 0x10000;
      *target++ = static_cast<char16_t>(kHighFirst + (v >> 10));
      *target++ = static_cast<char16_t>(kLowFirst + (v & 0x3FF));
    } else {
      // Values beyond Unicode are skipped; the caller learns of them from the result.
      result = SOURCE_ILLEGAL;
    }
    ++source;
  }
  return result;
}

ConversionResult U16ToU8Range(const char16_t*& source, const char16_t* sourceEnd, char*& target,
                              char* targetEnd) {
  while (source < sourceEnd) {
    char32_t v = *source;
    int units = 1;
    if (v >= kHighFirst && v <= kHighLast) {
      if (source + 1 < sourceEnd) {
        char32_t next = source[1];
        if (next < kLowFirst || next > kLowLast) return SOURCE_ILLEGAL;
        // The reverse of the split in U32ToU16Range: 0xD83D 0xDE00 gives 0xF400 + 0x200 + 0x10000
        // = 0x1F600.
        v = ((v - kHighFirst) << 10) + (next - kLowFirst) + 0x10000;
        units = 2;
      }
      // A high surrogate as the very last unit is written as it stands.
    } else if (v >= kLowFirst && v <= kLowLast) {
      return SOURCE_ILLEGAL;
    }
    // The size is settled before anything is stored, so a character is never cut at the end of the
    // target. U+20AC lies below 0x10000 and takes three bytes, E2 82 AC.
    int bytes = v < 0x80 ? 1 : v < 0x800 ? 2 : v < 0x10000 ? 3 : 4;
    if (targetEnd - target < bytes) return TARGET_EXHAUSTED;
    switch (bytes) {
      case 1:
        *target++ = static_cast<char>(v);
        break;
      case 2:
        *target++ = static_cast<char>(0xC0 | (v >> 6));
        *target++ = static_cast<char>(0x80 | (v & 0x3F));
        break;
      case 3:
        *target++ = static_cast<char>(0xE0 | (v >> 12));
        *target++ = static_cast<char>(0x80 | ((v >> 6) & 0x3F));
        *target++ = static_cast<char>(0x80 | (v & 0x3F));
        break;
      default:
        *target++ = static_cast<char>(0xF0 | (v >> 18));
        *target++ = static_cast<char>(0x80 | ((v >> 12) & 0x3F));
        *target++ = static_cast<char>(0x80 | ((v >> 6) & 0x3F));
        *target++ = static_cast<char>(0x80 | (v & 0x3F));
        break;
    }
    // Both units of a surrogate pair are consumed together, and only after the bytes are stored.
    source += units;
  }
  return CONVERSION_OK;
}

bool IsLegalU8Sequence(const char* bytes, int length) {
  if (length < 1 || length > 4) return false;
  auto b = [bytes](int i) { return static_cast<unsigned char>(bytes[i]); };
  // The loop starts at the third byte because the range allowed for the second depends on the lead
  // byte and is checked below.
  for (int i = 2; i < length; ++i) {
    if (b(i) < 0x80 || b(i) > 0xBF) return false;
  }
  unsigned char lead = b(0);
  if (length >= 2) {
    unsigned char second = b(1);
    if (second > 0xBF) return false;
    // After E0 or F0 a lower second byte would be an overlong form of a shorter sequence; after F4
    // a higher one would pass U+10FFFF. E0 9F BF, for instance, would spell U+07FF, which fits in
    // two bytes.
    switch (lead) {
      case 0xE0:
        if (second < 0xA0) return false;
        break;
      case 0xF0:
        if (second < 0x90) return false;
        break;
      case 0xF4:
        if (second > 0x8F) return false;
        break;
      default:
        if (second < 0x80) return false;
        break;
    }
  }
  // Refuses stray continuation bytes, the leads C0 and C1, which could only spell ASCII in two
  // bytes, and leads from F5 up, which lie beyond U+10FFFF.
  return !(lead >= 0x80 && lead < 0xC2) && lead < 0xF5;
}

ConversionResult U8ToU16Range(const char*& source, const char* sourceEnd, char16_t*& target,
                              char16_t* targetEnd) {
  static constexpr unsigned char kLeadMask[] = {0x7F, 0x1F, 0x0F, 0x07};
  while (source < sourceEnd) {
    int trailing = TrailingBytes(static_cast<unsigned char>(*source));
    // This has to come before the legality check, which reads every byte of the sequence and would
    // otherwise run past the end of the source.
    if (sourceEnd - source <= trailing) return SOURCE_EXHAUSTED;
    if (!IsLegalU8Sequence(source, trailing + 1)) return SOURCE_ILLEGAL;
    // The legality check has limited `trailing` to 3, which keeps the index inside the four masks.
    char32_t v = static_cast<unsigned char>(source[0]) & kLeadMask[trailing];
    for (int i = 1; i <= trailing; ++i) v = (v << 6) | (static_cast<unsigned char>(source[i]) & 0x3F);
    if (target >= targetEnd) return TARGET_EXHAUSTED;
    // Three-byte sequences such as ED A0 80 pass the byte checks but decode to 0xD800, so
    // surrogates are caught here by value.
    if (IsSurrogate(v) || v > kMaxCodePoint) return SOURCE_ILLEGAL;
    if (v > 0xFFFF) {
      if (targetEnd - target < 2) return TARGET_EXHAUSTED;
      v -= 0x10000;
      *target++ = static_cast<char16_t>(kHighFirst + (v >> 10));
      *target++ = static_cast<char16_t>(kLowFirst + (v & 0x3FF));
    } else {
      *target++ = static_cast<char16_t>(v);
    }
    source += trailing + 1;
  }
  return CONVERSION_OK;
}

void StrToWStr(std::string_view source, std::u16string& target) {
  target.clear();
  target.reserve(source.size());
  for (char c : source) {
    if (c == '\0') break;
    // Without the cast, a signed char 0xE9 would widen to 0xFFE9 instead of 0x00E9.
    target.push_back(static_cast<unsigned char>(c));
  }
}

std::u16string StrToWStr(std::string_view source) {
  std::u16string target;
  StrToWStr(source, target);
  return target;
}

void WStrToStr(std::u16string_view source, std::string& target, bool replace) {
  target.clear();
  target.reserve(source.size());
  for (char16_t c : source) {
    if (c <= 0xFF) {
      target.push_back(static_cast<char>(c));
    } else if (replace) {
      target.push_back('?');
    } else {
      // `target` already holds the units converted so far when this is thrown.
      throw Error("Velmora::Tolk::WStrToStr", ERR_WRONG_FORMAT, __LINE__);
    }
  }
}

std::string WStrToStr(std::u16string_view source, bool replace) {
  std::string target;
  WStrToStr(source, target, replace);
  return target;
}

void WStrToStr(std::u16string_view source, std::string& target) { WStrToStr(source, target, true); }

std::string WStrToStr(std::u16string_view source) { return WStrToStr(source, true); }

namespace {

// Converts the whole of `source` with `convert`, one of the range converters, into `target`:
// the buffer starts at one unit per source unit and doubles while the target runs out. An
// illegal source is ERR_WRONG_PARAM in the name of `function`, at `line`.
template <class Target, class SourceView, class Convert>
void ConvertWhole(SourceView source, Target& target, Convert convert, const char* function, int line) {
  std::size_t capacity = source.size();
  for (;;) {
    // The extra unit keeps the buffer non-empty even for an empty source.
    Target buffer(capacity + 1, typename Target::value_type{});
    // Each attempt starts again from the beginning of the source with a fresh buffer, so nothing
    // carries over from a pass that ran out of room.
    auto from = source.data();
    auto to = buffer.data();
    const ConversionResult r =
        convert(from, source.data() + source.size(), to, buffer.data() + buffer.size());
    // `target` is assigned only after a complete pass, so it keeps its old content when this
    // throws.
    if (r == SOURCE_ILLEGAL) throw Error(function, ERR_WRONG_PARAM, line);
    if (r == TARGET_EXHAUSTED) {
      // Three units of U+20AC need nine bytes: the buffer has 4, then 8, then 16, and the third
      // pass succeeds.
      capacity = capacity * 2 + 1;
      continue;
    }
    // SOURCE_EXHAUSTED also ends up here, so an incomplete final sequence is dropped and the text
    // before it is kept.
    buffer.resize(static_cast<std::size_t>(to - buffer.data()));
    target = std::move(buffer);
    return;
  }
}

}  // namespace

void U8ToU16(std::string_view source, std::u16string& target) {
  // A UTF-8 text never needs more UTF-16 units than it has bytes, so one pass suffices; the
  // growth loop only guards the invariant.
  ConvertWhole(source, target, U8ToU16Range, "Velmora::Tolk::U8ToU16", __LINE__);
}

std::u16string U8ToU16(std::string_view source) {
  std::u16string target;
  U8ToU16(source, target);
  return target;
}

void U16ToU8(std::u16string_view source, std::string& target) {
  ConvertWhole(source, target, U16ToU8Range, "Velmora::Tolk::U16ToU8", __LINE__);
}

std::string U16ToU8(std::u16string_view source) {
  std::string target;
  U16ToU8(source, target);
  return target;
}

void WStrToWStr(std::u16string_view source, std::u16string& target) { target.assign(source); }

std::u16string WStrToWStr(std::u16string_view source) { return std::u16string(source); }

}  // namespace Velmora::Tolk
