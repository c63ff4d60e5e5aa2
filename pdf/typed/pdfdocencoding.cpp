#include "pdf/typed/pdfdocencoding.h"

#include <array>

namespace Velmora::Mosk::Sarn {

namespace {

// Marks a code the encoding leaves undefined in the table below; such a code reads as the
// Unicode value of its own number (a C0 or C1 control, U+007F, U+00AD), which no defined
// code gives, so that the string writes back as the same bytes.
constexpr char16_t kUndefined = 0xFFFF;

// Codes 0x18 to 0x1F and 0x80 to 0xA0; the rest is Latin-1 apart from the undefined codes.
constexpr char16_t kLow[8] = {0x02D8, 0x02C7, 0x02C6, 0x02D9, 0x02DD, 0x02DB, 0x02DA, 0x02DC};
constexpr char16_t kHigh[33] = {0x2022, 0x2020, 0x2021, 0x2026, 0x2014,     0x2013, 0x0192, 0x2044, 0x2039,
                                0x203A, 0x2212, 0x2030, 0x201E, 0x201C,     0x201D, 0x2018, 0x2019, 0x201A,
                                0x2122, 0xFB01, 0xFB02, 0x0141, 0x0152,     0x0160, 0x0178, 0x017D, 0x0131,
                                0x0142, 0x0153, 0x0161, 0x017E, kUndefined, 0x20AC};

constexpr std::array<char16_t, 256> MakeTable() {
  std::array<char16_t, 256> table{};
  for (int code = 0; code < 256; ++code) {
    char16_t unit = static_cast<char16_t>(code);
    if (code < 0x18) {
      unit = (code == 0x09 || code == 0x0A || code == 0x0D) ? unit : kUndefined;
    } else if (code < 0x20) {
      unit = kLow[code - 0x18];
    } else if (code == 0x7F || code == 0xAD) {
      unit = kUndefined;
    } else if (code >= 0x80 && code <= 0xA0) {
      unit = kHigh[code - 0x80];
    }
    table[code] = unit;
  }
  return table;
}

constexpr std::array<char16_t, 256> kTable = MakeTable();

Mosk::String EncodeUtf16(std::u16string_view text) {
  Mosk::String bytes("\xFE\xFF", 2);
  bytes.reserve(2 + 2 * text.size());
  for (char16_t unit : text) {
    bytes.push_back(static_cast<char>(unit >> 8));
    bytes.push_back(static_cast<char>(unit & 0xFF));
  }
  return bytes;
}

}  // namespace

char16_t PdfDocToUnicode(std::uint8_t code) noexcept {
  const char16_t unit = kTable[code];
  return unit == kUndefined ? static_cast<char16_t>(code) : unit;
}

int UnicodeToPdfDoc(char16_t unit) noexcept {
  if (unit == kUndefined) return -1;
  // Most text is ASCII or Latin-1, which maps to itself where defined; an undefined code
  // stands for itself.
  if (unit < 256 && (kTable[unit] == unit || kTable[unit] == kUndefined)) return unit;
  for (int code = 0; code < 256; ++code) {
    if (kTable[code] == unit) return code;
  }
  return -1;
}

TextDecodeResult DecodeTextString(std::string_view bytes, WString& out) {
  const std::size_t n = bytes.size();
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
  if (n >= 2 && byte(0) == 0xFE && byte(1) == 0xFF) {
    // A lone last byte, half a code unit, is dropped, as other readers drop it.
    const std::size_t end = n - n % 2;
    out.reserve(out.size() + (end - 2) / 2);
    for (std::size_t i = 2; i < end;) {
      if (byte(i) == 0x00 && byte(i + 1) == 0x1B) {
        // A language mark: ESC, a two-letter language code, an optional two-letter country
        // code, ESC. Its length is found by its closing ESC.
        std::size_t close = i + 2;
        while (close < end && !(byte(close) == 0x00 && byte(close + 1) == 0x1B)) close += 2;
        if (close >= end) return TextDecodeResult::CutLanguageMark;
        i = close + 2;
        continue;
      }
      out.push_back(static_cast<char16_t>(byte(i) << 8 | byte(i + 1)));
      i += 2;
    }
    return TextDecodeResult::Ok;
  }
  out.reserve(out.size() + n);
  for (std::size_t i = 0; i < n; ++i) out.push_back(PdfDocToUnicode(byte(i)));
  return TextDecodeResult::Ok;
}

Mosk::String EncodeTextString(std::u16string_view text) {
  Mosk::String bytes;
  bytes.reserve(text.size());
  for (char16_t unit : text) {
    const int code = UnicodeToPdfDoc(unit);
    if (code < 0) return EncodeUtf16(text);
    bytes.push_back(static_cast<char>(code));
  }
  // "\xFE\xFF" in PDFDocEncoding would read back as a byte-order mark.
  if (bytes.size() >= 2 && bytes[0] == '\xFE' && bytes[1] == '\xFF') {
    return EncodeUtf16(text);
  }
  return bytes;
}

}  // namespace Velmora::Mosk::Sarn
