#include "pdf/render/pixelformats.h"

#include <algorithm>
#include <cmath>

namespace Velmora::Mosk::DAL::Rendering {

namespace {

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

agg::gray8 MakeGray8FromGray(double g) { return agg::gray8(ChannelTruncated(g), 255); }

agg::gray8 MakeGray8FromRgb(double r, double g, double b, double a) {
  // Weighted in thousandths, so that a gray given as three equal components keeps its value
  // exactly (0.299 + 0.587 + 0.114 is not 1 in binary fractions).
  const double luma = (299 * Limited(r) + 587 * Limited(g) + 114 * Limited(b)) / 1000;
  return agg::gray8(ChannelRounded(luma), ChannelRounded(a));
}

double MinimumLineWidth(double deviceWidth, double scaleX, double scaleY) {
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
  if (!(f > 0)) f = 0;
  return std::max(deviceWidth, f);
}

}  // namespace Velmora::Mosk::DAL::Rendering
