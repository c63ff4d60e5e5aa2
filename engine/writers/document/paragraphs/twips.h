#pragma once
// Twips of the paragraph writers. Positions far outside any page are held at four million twips
// (some 2,800 inches), so that no conversion to 32 bits overflows and the empty lines written for
// a gap stay bounded; a NaN position is 0.
#include <algorithm>
#include <cstdint>

namespace Velmora::Tolk {

inline constexpr double kParagraphTwipsLimit = 4.0e6;

inline std::int32_t TwipsTrunc(double value) {
  if (!(value == value)) return 0;
  return static_cast<std::int32_t>(std::clamp(value, -kParagraphTwipsLimit, kParagraphTwipsLimit));
}

}  // namespace Velmora::Tolk
