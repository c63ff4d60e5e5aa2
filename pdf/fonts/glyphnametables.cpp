/*
 * Looks names up in a NameCodeTable in both directions and reads the Unicode value out of names
 * that spell it in hexadecimal. The search by name starts at the index position of the first byte
 * and covers one group, while the search by code walks the table from its start. Nothing here
 * keeps state between calls.
 */
#include "pdf/fonts/glyphnametables.h"

namespace Velmora::Mosk::DAL::Helpers {

bool GlyphName2Code(std::string_view name, const NameCodeTable& table, std::uint16_t& code) {
  code = 0;
  const NameCodeEntry* entries = table.GetEntries();
  if (entries == nullptr || name.empty()) return false;
  const std::int32_t start = table.GetIndex(static_cast<unsigned char>(name[0]));
  if (start < 0) return false;
  // Ends at the separator that closes the group, the first entry without a name.
  for (const NameCodeEntry* e = entries + start; e->name != nullptr; ++e) {
    if (name == e->name) {
      code = e->code;
      return true;
    }
  }
  return false;
}

bool Code2GlyphName(const NameCodeTable& table, std::uint16_t code, String& name) {
  const NameCodeEntry* e = table.GetEntries();
  if (e == nullptr) return false;
  for (;; ++e) {
    if (e->name == nullptr) {
      // Separators carry code 1, so the walk crosses them and stops at the closing 0.
      if (e->code == 0) return false;
      continue;
    }
    if (e->code == code) {
      name.assign(e->name);
      return true;
    }
  }
}

namespace {

// The value of `digits`, all hexadecimal; false for another byte.
bool HexValue(std::string_view digits, std::uint32_t& value) {
  value = 0;
  for (const char c : digits) {
    std::uint32_t digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<std::uint32_t>(c - '0');
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<std::uint32_t>(c - 'A' + 10);
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<std::uint32_t>(c - 'a' + 10);
    } else {
      return false;
    }
    value = value * 16 + digit;
  }
  return true;
}

bool IsScalarValue(std::uint32_t value) { return value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF); }

}  // namespace

bool UnicodeOfGlyphName(std::string_view name, std::uint32_t& value) {
  // A suffix after a period ("uni0041.alt") names a variant of the same character.
  name = name.substr(0, name.find('.'));
  std::uint32_t parsed = 0;
  // Sizes 7, 11, 15 and so on pass. "uni00410042" gives 0x41: the second group is checked but its
  // value is dropped.
  if (name.size() >= 7 && (name.size() - 3) % 4 == 0 && name.substr(0, 3) == "uni") {
    for (std::size_t at = 3; at < name.size(); at += 4) {
      std::uint32_t group = 0;
      if (!HexValue(name.substr(at, 4), group) || !IsScalarValue(group)) return false;
      if (at == 3) parsed = group;
    }
    value = parsed;
    return true;
  }
  // At most six digits, so the sum in HexValue stays within 32 bits; "u1F600" gives 0x1F600.
  if (name.size() >= 5 && name.size() <= 7 && name[0] == 'u' && HexValue(name.substr(1), parsed) &&
      IsScalarValue(parsed)) {
    value = parsed;
    return true;
  }
  return false;
}

}  // namespace Velmora::Mosk::DAL::Helpers
