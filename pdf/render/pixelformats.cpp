/*
 * Turns real colour components into AGG's 8-bit colours, finds blend modes by name and computes
 * them on bytes, and sets the floor for stroke widths. The colour makers go through the two
 * channel helpers, which share one limiting step. BlendFunction works in rounded integer
 * arithmetic except for SoftLight, which goes through doubles and back by ChannelRounded. Nothing
 * here keeps state between calls.
 */
#include "pdf/render/pixelformats.h"

#include <algorithm>
#include <string_view>
#include <cmath>

namespace Velmora::Mosk::DAL::Rendering {

namespace {

// Infinity gives 0 as NaN does, not 1. The finite test comes first because std::clamp hands NaN
// through, and converting that to int is undefined.
double Limited(double v) {
  if (!std::isfinite(v)) return 0;
  return std::clamp(v, 0.0, 1.0);
}

}  // namespace

std::uint8_t ChannelRounded(double v) {
  return static_cast<std::uint8_t>(static_cast<int>(std::floor(Limited(v) * 255 + 0.5)));
}

std::uint8_t ChannelTruncated(double v) {
  return static_cast<std::uint8_t>(static_cast<int>(std::floor(Limited(v) * 255)));
}

agg::rgba8 MakeRgba8(double r, double g, double b, double a) {
  return agg::rgba8(ChannelRounded(r), ChannelRounded(g), ChannelRounded(b), ChannelRounded(a));
}

agg::cmyka8 MakeCmyka8(double c, double m, double y, double k, double a) {
  return agg::cmyka8(ChannelRounded(c), ChannelRounded(m), ChannelRounded(y), ChannelRounded(k), ChannelRounded(a));
}

// Truncation and rounding differ by one step at mid-gray: 0.5 gives 127 here, but 128 through
// ChannelRounded.
agg::gray8 MakeGray8FromGray(double g) { return agg::gray8(ChannelTruncated(g), 255); }

agg::gray8 MakeGray8FromRgb(double r, double g, double b, double a) {
  // Weighted in thousandths, so that a gray given as three equal components keeps its value
  // exactly (0.299 + 0.587 + 0.114 is not 1 in binary fractions).
  const double luma = (299 * Limited(r) + 587 * Limited(g) + 114 * Limited(b)) / 1000;
  return agg::gray8(ChannelRounded(luma), ChannelRounded(a));
}

// The comparison is exact and case-sensitive; `mode` keeps its old value when false is returned.
bool BlendModeOfName(std::string_view name, BlendMode& mode) {
  static constexpr struct {
    std::string_view name;
    BlendMode mode;
  } kModes[] = {{"Normal", BlendMode::Normal},         {"Compatible", BlendMode::Normal},
                {"Multiply", BlendMode::Multiply},     {"Screen", BlendMode::Screen},
                {"Overlay", BlendMode::Overlay},       {"Darken", BlendMode::Darken},
                {"Lighten", BlendMode::Lighten},       {"ColorDodge", BlendMode::ColorDodge},
                {"ColorBurn", BlendMode::ColorBurn},   {"HardLight", BlendMode::HardLight},
                {"SoftLight", BlendMode::SoftLight},   {"Difference", BlendMode::Difference},
                {"Exclusion", BlendMode::Exclusion}};
  for (const auto& entry : kModes) {
    if (entry.name == name) {
      mode = entry.mode;
      return true;
    }
  }
  return false;
}

namespace {

// Adding 127 rounds the quotient to the nearest: 128 × 128 = 16384 gives 64, and 255 × 255 gives
// 255 again.
unsigned MultiplyChannels(unsigned b, unsigned s) { return (b * s + 127) / 255; }
unsigned ScreenChannels(unsigned b, unsigned s) { return b + s - MultiplyChannels(b, s); }
unsigned HardLightChannels(unsigned b, unsigned s) {
  // The split keeps the doubled source within a byte: 127 becomes 254 for the multiply half, 128
  // becomes 1 for the screen half.
  return s <= 127 ? MultiplyChannels(b, 2 * s) : ScreenChannels(b, 2 * s - 255);
}

}  // namespace

std::uint8_t BlendFunction(BlendMode mode, unsigned backdrop, unsigned source) {
  const unsigned b = std::min(backdrop, 255u), s = std::min(source, 255u);
  switch (mode) {
    case BlendMode::Normal:
      return std::uint8_t(s);
    case BlendMode::Multiply:
      return std::uint8_t(MultiplyChannels(b, s));
    case BlendMode::Screen:
      return std::uint8_t(ScreenChannels(b, s));
    case BlendMode::Overlay:
      // Overlay is HardLight with the arguments exchanged, so the backdrop picks the half.
      return std::uint8_t(HardLightChannels(s, b));
    case BlendMode::Darken:
      return std::uint8_t(std::min(b, s));
    case BlendMode::Lighten:
      return std::uint8_t(std::max(b, s));
    case BlendMode::ColorDodge:
      // The backdrop is tested first, so black stays black even under a full source; the second
      // test keeps the divisor from being zero.
      if (b == 0) return 0;
      if (s >= 255) return 255;
      // Half the divisor is added to round: b = 64, s = 128 gives (16320 + 63) / 127 = 129.
      return std::uint8_t(std::min(255u, (b * 255 + (255 - s) / 2) / (255 - s)));
    case BlendMode::ColorBurn:
      if (b >= 255) return 255;
      if (s == 0) return 0;
      return std::uint8_t(255 - std::min(255u, ((255 - b) * 255 + s / 2) / s));
    case BlendMode::HardLight:
      return std::uint8_t(HardLightChannels(b, s));
    case BlendMode::SoftLight: {
      const double cb = b / 255.0, cs = s / 255.0;
      double r = 0;
      if (cs <= 0.5) {
        r = cb - (1 - 2 * cs) * cb * (1 - cb);
      } else {
        // The two forms of d meet at cb = 0.25, where both give 0.5.
        const double d = cb <= 0.25 ? ((16 * cb - 12) * cb + 4) * cb : std::sqrt(cb);
        r = cb + (2 * cs - 1) * (d - cb);
      }
      return ChannelRounded(r);
    }
    case BlendMode::Difference:
      return std::uint8_t(b > s ? b - s : s - b);
    case BlendMode::Exclusion:
      return std::uint8_t(std::clamp(int(b + s) - 2 * int(MultiplyChannels(b, s)), 0, 255));
  }
  return std::uint8_t(s);
}

double MinimumLineWidth(double deviceWidth, double scaleX, double scaleY) {
  // The pieces join without a jump: the floor is 0.6 up to a scale of 0.2, peaks at 1.2 for 0.5,
  // and falls through 0.6 at 1, 0.34 at 2 and 0.24 at 3.
  const double e = std::min(scaleX, scaleY);
  double f = 0;
  if (e <= 0.2) {
    f = 0.6;
  } else if (e <= 0.5) {
    f = 2 * e + 0.2;
  } else if (e <= 1) {
    f = 1.8 - 1.2 * e;
  } else if (e <= 2) {
    f = 0.86 - 0.26 * e;
  } else if (e <= 3) {
    f = 0.54 - 0.1 * e;
  } else {
    f = 0.36 - 0.04 * e;
  }
  // The last piece turns negative above a scale of 9; the negated test also turns a NaN floor into
  // 0.
  if (!(f > 0)) f = 0;
  return std::max(deviceWidth, f);
}

}  // namespace Velmora::Mosk::DAL::Rendering
