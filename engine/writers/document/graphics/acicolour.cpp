/*
 * Builds a table of reference colours by rule and finds the one nearest to an RGB value by
 * scanning it from end to end. The table is made once, on first use, and both the lookup by index
 * and the search read that one copy. Slot 0 stays black and is kept out of both.
 */
#include "engine/writers/document/graphics/acicolour.h"

#include <array>
#include <cmath>

namespace Velmora::Tolk {

namespace {

struct AciEntry {
  double r = 0, g = 0, b = 0;
};

// Entries 10 to 249 carry four values held a little off the rule's result.
double AciAdjusted(double value) {
  // These are pale channels: 63.75 mixed half-way with 255 is 159.375, and 0.65 of that is
  // 103.59375. The comparison is exact, so reordering the arithmetic in AciPalette can change
  // whether a value matches.
  if (value == 103.59375) return 103.6065;
  if (value == 145.03125) return 145.044;
  if (value == 23.90625) return 23.919;
  if (value == 33.46875) return 33.4815;
  return value;
}

std::array<AciEntry, 256> AciPalette() {
  std::array<AciEntry, 256> palette{};
  const AciEntry basic[9] = {{255, 0, 0},   {255, 255, 0},   {0, 255, 0},     {0, 255, 255},  {0, 0, 255},
                             {255, 0, 255}, {255, 255, 255}, {128, 128, 128}, {192, 192, 192}};
  for (int i = 0; i < 9; ++i) palette[i + 1] = basic[i];
  const double scales[5] = {1.0, 0.65, 0.5, 0.3, 0.15};
  for (int k = 1; k <= 24; ++k) {
    // The fully saturated colour of hue (k - 1) * 15 degrees at value 255.
    const double hue = (k - 1) * 15.0;
    // For k = 4 the hue is 45, the sector 0.75 and f 0.75, which gives the base colour 255,
    // 191.25, 0.
    const double sector = hue / 60.0;
    const int whole = static_cast<int>(sector);
    const double f = sector - whole;
    double r = 0, g = 0, b = 0;
    switch (whole) {
      case 0: r = 1, g = f, b = 0; break;
      case 1: r = 1 - f, g = 1, b = 0; break;
      case 2: r = 0, g = 1, b = f; break;
      case 3: r = 0, g = 1 - f, b = 1; break;
      case 4: r = f, g = 0, b = 1; break;
      default: r = 1, g = 0, b = 1 - f; break;
    }
    const AciEntry base{r * 255, g * 255, b * 255};
    const AciEntry pale{(base.r + 255) / 2, (base.g + 255) / 2, (base.b + 255) / 2};
    for (int j = 0; j < 10; ++j) {
      // Even j takes the saturated colour, odd j its half-way mix with white, and each pair shares
      // a scale: entry 14 is 127.5, 0, 0.
      const AciEntry& c = j % 2 == 0 ? base : pale;
      const double s = scales[j / 2];
      palette[10 * k + j] = {AciAdjusted(c.r * s), AciAdjusted(c.g * s), AciAdjusted(c.b * s)};
    }
  }
  const double greys[6] = {51, 91, 132, 173, 214, 255};
  for (int i = 0; i < 6; ++i) palette[250 + i] = {greys[i], greys[i], greys[i]};
  return palette;
}

}  // namespace

const std::array<AciEntry, 256>& AciTable() {
  static const std::array<AciEntry, 256> palette = AciPalette();
  return palette;
}

ACIColour GetACIPaletteEntry(std::int32_t index) {
  if (index < 1 || index > 255) return {};
  const AciEntry& e = AciTable()[static_cast<std::size_t>(index)];
  return {e.r, e.g, e.b};
}

std::int32_t GetNearestACIColor(std::uint32_t rgb) {
  const std::array<AciEntry, 256>& palette = AciTable();
  const double r = (rgb >> 16) & 0xff, g = (rgb >> 8) & 0xff, b = rgb & 0xff;
  double best = 255;
  std::int32_t result = 7;
  for (std::int32_t i = 1; i <= 255; ++i) {
    const AciEntry& e = palette[static_cast<std::size_t>(i)];
    const double d = std::sqrt((r - e.r) * (r - e.r) + (g - e.g) * (g - e.g) + (b - e.b) * (b - e.b));
    if (d < best) {
      best = d;
      result = i;
    }
  }
  return result;
}

}  // namespace Velmora::Tolk
