/*
 * Converts text between UTF-8, UTF-16, UTF-32, Windows-1252 and plain one-byte strings. The strict
 * Unicode conversions throw ERR_WRONG_PARAM on damaged input, though a sequence cut off at the
 * very end passes without an error; the replacing ones put U+FFFD in its place and go on.
 * Converters with an output parameter clear it before reading, so the source must not be a view of
 * that same string, and a throw leaves the part converted so far. Utf8Validator checks UTF-8 piece
 * by piece without producing text, carrying its state from one call to the next.
 */
#include "textlib/strings.h"

#include "textlib/error.h"

namespace Velmora::Fenn {

namespace {

// Beyond 0xFFFF the value is split into two surrogates: U+1F600 leaves 0xF600, whose upper bits
// 0x3D give D83D and whose lower ten bits 0x200 give DE00. Callers must keep c at or below
// 0x10FFFF, or the first half leaves the surrogate range.
void AppendCodePoint(char32_t c, std::u16string& out) {
  if (c <= 0xFFFF) {
    out.push_back(static_cast<char16_t>(c));
  } else {
    c -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
  }
}

// Takes the shortest form that fits: U+20AC needs three bytes, E2 82 AC. Surrogate values are not
// refused here, so checking them is up to the caller.
void AppendUtf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

bool IsHighSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Code points of bytes 0x80-0x9F in Windows-1252; 0 marks the five undefined bytes.
constexpr char16_t kWin1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

}  // namespace

void StrToWStr(std::string_view source, std::u16string& out) {
  out.clear();
  out.reserve(source.size());
  for (char ch : source) {
    // A NUL ends the text even when the view is longer.
    if (ch == '\0') break;
    // Without the step through unsigned char, byte 0xE9 would widen to 0xFFE9 where char is
    // signed, instead of U+00E9.
    out.push_back(static_cast<char16_t>(static_cast<unsigned char>(ch)));
  }
}

std::u16string StrToWStr(std::string_view source) {
  std::u16string out;
  StrToWStr(source, out);
  return out;
}

void WStrToStr(std::u16string_view source, std::string& out) {
  out.clear();
  out.reserve(source.size());
  for (char16_t unit : source) {
    if (unit == 0) break;
    // Works unit by unit, so a character stored as a surrogate pair becomes two question marks.
    out.push_back(unit <= 0xFF ? static_cast<char>(unit) : '?');
  }
}

std::string WStrToStr(std::u16string_view source) {
  std::string out;
  WStrToStr(source, out);
  return out;
}

void U8ToU16(std::string_view source, std::u16string& out) {
  static constexpr const char* kFunction = "Velmora::Fenn::U8ToU16";
  out.clear();
  out.reserve(source.size() + 1);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(source.data());
  const std::size_t size = source.size();
  std::size_t i = 0;
  while (i < size) {
    const std::uint8_t lead = bytes[i];
    if (lead < 0x80) {
      out.push_back(lead);
      ++i;
      continue;
    }
    // The old five- and six-byte forms are measured too, though they are refused below, because
    // the length decides first whether the sequence is cut off. A stray trailing byte gets 0.
    const int trail = lead < 0xC0   ? 0
                      : lead < 0xE0 ? 1
                      : lead < 0xF0 ? 2
                      : lead < 0xF8 ? 3
                      : lead < 0xFC ? 4
                                    : 5;
    // Comes before the validity checks, so a cut-off tail is not an error: 41 E2 82 yields just
    // "A".
    if (i + trail >= size) break;  // incomplete sequence at the end: dropped
    // C0 and C1 could only start overlong forms of ASCII, and leads above F4 would go past
    // U+10FFFF.
    if (trail == 0 || trail > 3 || lead < 0xC2 || lead > 0xF4)
      throw Error(ERR_WRONG_PARAM, kFunction, __LINE__);
    const std::uint8_t second = bytes[i + 1];
    // Refuses the remaining overlong forms, after E0 and F0, and values past U+10FFFF after F4.
    if ((lead == 0xE0 && second < 0xA0) || (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F))
      throw Error(ERR_WRONG_PARAM, kFunction, __LINE__);
    // The mask keeps the lead's payload bits: 0x1F, 0x0F or 0x07 for one, two or three trailing
    // bytes. For E2 82 AC the value grows from 2 to 0x82 to 0x20AC.
    char32_t value = lead & (0x3F >> trail);
    for (int k = 1; k <= trail; ++k) {
      const std::uint8_t b = bytes[i + k];
      if (b < 0x80 || b > 0xBF) throw Error(ERR_WRONG_PARAM, kFunction, __LINE__);
      value = (value << 6) | (b & 0x3F);
    }
    // Catches encoded surrogates such as ED A0 80, which pass the checks on the second byte.
    if ((value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF)
      throw Error(ERR_WRONG_PARAM, kFunction, __LINE__);
    AppendCodePoint(value, out);
    i += trail + 1;
  }
}

std::u16string U8ToU16(std::string_view source) {
  std::u16string out;
  U8ToU16(source, out);
  return out;
}

void U8ToU16Replacing(std::string_view source, std::u16string& out) {
  out.clear();
  out.reserve(source.size() + 1);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(source.data());
  const std::size_t size = source.size();
  std::size_t i = 0;
  while (i < size) {
    const std::uint8_t lead = bytes[i];
    if (lead < 0x80) {
      out.push_back(lead);
      ++i;
      continue;
    }
    std::size_t trail = 0;
    // Narrowing the range of the first trailing byte rules out overlong forms, surrogates and
    // values past U+10FFFF before a value is built, so no check is needed afterwards.
    std::uint8_t low = 0x80, high = 0xBF;  // bounds of the next trailing byte
    if (lead >= 0xC2 && lead <= 0xDF) {
      trail = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      trail = 2;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      trail = 3;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    char32_t value = lead & (0x3F >> trail);
    std::size_t k = 1;
    // Also ends when the input does, so a cut-off tail yields one U+FFFD here instead of being
    // dropped. In E2 82 41 the loop stops at 41 with k = 2: one U+FFFD, then "A".
    for (; k <= trail && i + k < size; ++k) {
      const std::uint8_t b = bytes[i + k];
      if (b < low || b > high) break;
      value = (value << 6) | (b & 0x3F);
      low = 0x80;
      high = 0xBF;
    }
    if (k > trail) {
      AppendCodePoint(value, out);
      i += trail + 1;
    } else {
      // The lead and the trailing bytes that fitted it are one damaged place; the byte that
      // broke the sequence is read again on its own.
      out.push_back(0xFFFD);
      i += k;
    }
  }
}

void U16Replacing(std::u16string_view source, std::u16string& out) {
  out.clear();
  out.reserve(source.size() + 1);
  for (std::size_t i = 0; i < source.size(); ++i) {
    const char16_t unit = source[i];
    // A high surrogate is kept only with a low one right after it; the extra increment skips the
    // partner, which would otherwise be taken for a lone one.
    if (IsHighSurrogate(unit) && i + 1 < source.size() && IsLowSurrogate(source[i + 1])) {
      out.push_back(unit);
      out.push_back(source[++i]);
    } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
      out.push_back(0xFFFD);
    } else {
      out.push_back(unit);
    }
  }
}

void U32ToU16Replacing(std::u32string_view source, std::u16string& out) {
  out.clear();
  out.reserve(source.size() + 1);
  for (char32_t value : source)
    AppendCodePoint((value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF ? 0xFFFD : value, out);
}

void U16ToU8(std::u16string_view source, std::string& out) {
  static constexpr const char* kFunction = "Velmora::Fenn::U16ToU8";
  out.clear();
  out.reserve(source.size() + 1);
  for (std::size_t i = 0; i < source.size(); ++i) {
    const char32_t unit = source[i];
    if (IsHighSurrogate(unit)) {
      // A high surrogate in last place is written as three bytes of its own: D83D becomes ED A0
      // BD.
      if (i + 1 == source.size()) {
        AppendUtf8(unit, out);
        break;
      }
      const char32_t next = source[i + 1];
      if (!IsLowSurrogate(next)) throw Error(ERR_WRONG_PARAM, kFunction, __LINE__);
      // Joins the pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      AppendUtf8(0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00), out);
      ++i;
    } else if (IsLowSurrogate(unit)) {
      throw Error(ERR_WRONG_PARAM, kFunction, __LINE__);
    } else {
      AppendUtf8(unit, out);
    }
  }
}

std::string U16ToU8(std::u16string_view source) {
  std::string out;
  U16ToU8(source, out);
  return out;
}

void U32ToU16(std::u32string_view source, std::u16string& out) {
  static constexpr const char* kFunction = "Velmora::Fenn::U32ToU16";
  out.clear();
  out.reserve(source.size() + 1);
  bool tooLarge = false;
  for (char32_t value : source) {
    if (value >= 0xD800 && value <= 0xDFFF) throw Error(ERR_WRONG_PARAM, kFunction, __LINE__);
    // Values past the Unicode range are left out and reported after the loop, so the output then
    // holds the rest of the text. A surrogate throws at once.
    if (value > 0x10FFFF) {
      tooLarge = true;
      continue;
    }
    AppendCodePoint(value, out);
  }
  if (tooLarge) throw Error(ERR_WRONG_PARAM, kFunction, __LINE__);
}

std::u16string U32ToU16(std::u32string_view source) {
  std::u16string out;
  U32ToU16(source, out);
  return out;
}

void Win1252ToU16(std::string_view source, std::u16string& out) {
  out.clear();
  out.reserve(source.size());
  for (char ch : source) {
    const auto b = static_cast<unsigned char>(ch);
    char16_t unit = b;
    // The undefined bytes keep their own value, 0x81 becoming U+0081. A NUL is converted like
    // other bytes and does not end the text.
    if (b >= 0x80 && b <= 0x9F && kWin1252High[b - 0x80] != 0) unit = kWin1252High[b - 0x80];
    out.push_back(unit);
  }
}

std::u16string Win1252ToU16(std::string_view source) {
  std::u16string out;
  Win1252ToU16(source, out);
  return out;
}

// Drops the sequence in progress and widens the bounds again for the next one. valid_ stays false
// from here on, while illFormed_ goes on counting damaged places.
void Utf8Validator::Fail() {
  valid_ = false;
  ++illFormed_;
  pending_ = 0;
  low_ = 0x80;
  high_ = 0xBF;
}

// A sequence may be split between calls: E2 at the end of one block and 82 AC at the start of the
// next count as one character. The result does not reflect a sequence still open after the last
// block; that shows only as pending_ above 0.
bool Utf8Validator::Feed(const std::uint8_t* data, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    const std::uint8_t b = data[i];
    if (pending_ > 0) {
      if (b >= low_ && b <= high_) {
        low_ = 0x80;
        high_ = 0xBF;
        if (--pending_ == 0) ++multiByte_;
        continue;
      }
      Fail();  // the sequence ends here; the byte is judged again on its own
    }
    if (b < 0x80) continue;
    if (b >= 0xC2 && b <= 0xDF) {
      pending_ = 1;
    } else if (b >= 0xE0 && b <= 0xEF) {
      pending_ = 2;
      if (b == 0xE0) low_ = 0xA0;
      if (b == 0xED) high_ = 0x9F;  // no encoded surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
      pending_ = 3;
      if (b == 0xF0) low_ = 0x90;
      if (b == 0xF4) high_ = 0x8F;
    } else {
      Fail();
    }
  }
  return valid_;
}

}  // namespace Velmora::Fenn
