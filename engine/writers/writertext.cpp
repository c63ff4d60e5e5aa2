/*
 * Converts text to the escaped or narrowed bytes of several output formats, keeping no state
 * between calls. The wide-text functions go unit by unit: one looks each unit up in the code page
 * table, the other joins surrogate pairs and hands whole code points to the UTF-8 encoder. The
 * HTML and URL encoders work on single bytes. The RTF check reads backwards from the end of the
 * output so far, so it must run before the next text is appended.
 */
#include "engine/writers/writertext.h"

#include <cstdint>

namespace Velmora::Tolk {

namespace {

// Windows-1252 bytes 0x80 to 0x9F; 0 where the code page leaves a byte unassigned.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Checks nothing itself, so a surrogate must be replaced before the call, as the XML caller does.
// U+20AC takes the three-byte branch and gives E2 82 AC.
void AppendUtf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

unsigned char Windows1252Byte(char16_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<unsigned char>(c);
  // U+0000 has already returned, so the table's zero entries can never match. U+20AC sits at index
  // 0 and gives 0x80; U+0081 matches nothing and gives 0.
  for (unsigned i = 0; i < 32; ++i) {
    if (kHighControls[i] == c) return static_cast<unsigned char>(0x80 + i);
  }
  return 0;
}

std::string NarrowToWindows1252(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char16_t c : text) {
    const unsigned char byte = Windows1252Byte(c);
    // A 0 byte means unmapped except for U+0000 itself, which is kept. A surrogate pair gives two
    // question marks, one per unit.
    out += byte != 0 || c == 0 ? static_cast<char>(byte) : '?';
  }
  return out;
}

void AppendXmlText(std::u16string_view text, std::string& out) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    switch (c) {
      case u'&':
        out += "&amp;";
        continue;
      case u'<':
        out += "&lt;";
        continue;
      case u'>':
        out += "&gt;";
        continue;
      case u'"':
        out += "&quot;";
        continue;
      case u'\'':
        out += "&apos;";
        continue;
      default:
        break;
    }
    if (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') continue;
    if (c == 0xFFFE || c == 0xFFFF) continue;
    // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600. The extra step over the low half keeps
    // it from being read again as an unpaired one.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      AppendUtf8(0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00), out);
      ++i;
      continue;
    }
    if (c >= 0xD800 && c <= 0xDFFF) {
      AppendUtf8(0xFFFD, out);
      continue;
    }
    AppendUtf8(c, out);
  }
}

std::string XmlText(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  AppendXmlText(text, out);
  return out;
}

std::string EscapeHTML(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string PercentEncode(std::string_view text, std::string_view kept) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    // Where plain char is signed, a byte from 0x80 up would otherwise give a negative index into
    // kHex. A percent sign outside `kept` is encoded too: "%20" becomes "%2520".
    const auto byte = static_cast<unsigned char>(c);
    const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                            (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' ||
                            byte == '~' || kept.find(c) != std::string_view::npos;
    if (unreserved) {
      out += c;
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    }
  }
  return out;
}

bool RtfEndsInControlWord(std::string_view rtf) {
  const std::size_t floor = rtf.size() > 64 ? rtf.size() - 64 : 0;
  std::size_t at = rtf.size();
  auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  while (at > floor && isDigit(rtf[at - 1])) --at;
  // A minus belongs to the parameter only when digits follow it: "\li-720" ends in a control word,
  // "\li-" does not.
  if (at > floor && rtf[at - 1] == '-' && at < rtf.size()) --at;
  const std::size_t letters = at;
  while (at > floor && isLetter(rtf[at - 1])) --at;
  // Letters running to the window's start give false, since no backslash was seen before them. So
  // does "\'e9", where an apostrophe precedes the letter.
  if (at == letters || at == floor || rtf[at - 1] != '\\') return false;
  // After an escaped backslash ("\\") the letters are text.
  std::size_t slashes = 0;
  while (at > floor && rtf[at - 1] == '\\') {
    --at;
    ++slashes;
  }
  return slashes % 2 == 1;
}

void EndRtfControlWord(std::string& rtf) {
  if (RtfEndsInControlWord(rtf)) rtf += ' ';
}

}  // namespace Velmora::Tolk
