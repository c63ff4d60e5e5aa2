#pragma once
// Number formatting shared by the presentation writer's parts: fixed-point decimals that do not
// depend on the process locale, and zero-padded counters.
#include <charconv>
#include <cstdint>
#include <string>

namespace Velmora::Tolk {

// Centimetres per point.
inline constexpr double kOdpCmPerPoint = 0.0352777778;

inline std::string OdpFixed(double value, int decimals) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  std::string text(buffer, result.ptr);
  // "-0.00" reads as zero.
  if (text.find_first_not_of("-0.") == std::string::npos && text[0] == '-') text.erase(0, 1);
  return text;
}

inline std::string OdpPadded(std::int64_t value, std::size_t digits) {
  std::string text = std::to_string(value);
  if (text.size() < digits) text.insert(0, digits - text.size(), '0');
  return text;
}

}  // namespace Velmora::Tolk
