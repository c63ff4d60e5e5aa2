#pragma once
// Library strings to and from lower-case hex text, for the security tests' known values.
#include <string>

#include "pdf/string.h"

namespace Velmora::Mosk::COS::Testing {

// The bytes a run of hex digit pairs spells; a lone last digit is dropped.
inline String Hex(const std::string& hex) {
  String out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out += char(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

inline std::string ToHex(const String& s) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : s) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

}  // namespace Velmora::Mosk::COS::Testing
