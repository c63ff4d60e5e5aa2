#pragma once
// Inside the options code only: the option table as data, one entry per key in table
// order, so that the XML storage and the name-and-value list walk the keys generically.
#include <array>
#include <cstdint>
#include <string_view>

#include "engine/base/options.h"

namespace Velmora::Tolk {

enum class OptionType : std::uint8_t { Flag, Real, FreeReal, Int, Unsigned, Byte, PageRange };

struct OptionField {
  const char* key;
  std::u16string_view wideKey;
  OptionType type;
  const char* setter;  // the qualified setter name its range errors carry
  double realLow = 0, realHigh = 0;
  std::int64_t intLow = 0, intHigh = 0;
  bool Options::*flag = nullptr;
  double Options::*real = nullptr;
  std::int32_t Options::*i32 = nullptr;
  std::uint32_t Options::*u32 = nullptr;
  std::uint8_t Options::*u8 = nullptr;
  PageRangeProps Options::*range = nullptr;

  bool IsInteger() const {
    return type == OptionType::Int || type == OptionType::Unsigned || type == OptionType::Byte;
  }
  // The integer kinds' value, widened.
  std::int64_t GetInteger(const Options& options) const;
  // Range-checks `value` as the setter does (ERR_OUT_OF_RANGE under its name) and stores it.
  void SetInteger(Options& options, std::int64_t value) const;
  void SetReal(Options& options, double value) const;
};

inline constexpr std::size_t kOptionCount = 139;

struct OptionFields {
  static const std::array<OptionField, kOptionCount>& All();
  // The entry of `key` (exact comparison), or null.
  static const OptionField* Find(std::u16string_view key);
};

}  // namespace Velmora::Tolk
