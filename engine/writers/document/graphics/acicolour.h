#pragma once
// The AutoCAD Color Index of a colour: the nearest entry of the 255-colour drawing palette,
// which DXF entities name in group code 62.
#include <cstdint>

namespace Velmora::Tolk {

// `rgb` holds red in bits 16 to 23, green in 8 to 15, blue in 0 to 7; higher bits are ignored.
// Answers 1 to 255: the entry at the smallest Euclidean distance, the lower index on a tie, and
// 7 (white) when no entry lies closer than 255.
std::int32_t GetNearestACIColor(std::uint32_t rgb);

// Red, green and blue (0 to 255, not always whole) of palette entry `index` (1 to 255); black
// for any other index.
struct ACIColour {
  double r = 0, g = 0, b = 0;
};
ACIColour GetACIPaletteEntry(std::int32_t index);

}  // namespace Velmora::Tolk
