#pragma once
// Unsigned numbers in decimal digits for the file writers (cross-reference tables, object
// headers): locale-free and without a sign.
#include <charconv>
#include <cstddef>
#include <cstdint>

#include "pdf/string.h"

namespace Velmora::Mosk::COS {

// Appends `value`, padded on the left with zeros to `width` digits.
inline void AppendDecimal(String& text, std::uint64_t value, int width = 0) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  const auto length = static_cast<int>(result.ptr - buffer);
  if (length < width) text.append(static_cast<std::size_t>(width - length), '0');
  text.append(buffer, static_cast<std::size_t>(length));
}

}  // namespace Velmora::Mosk::COS
