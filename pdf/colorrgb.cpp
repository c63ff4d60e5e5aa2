#include "pdf/colorrgb.h"

namespace Velmora::Mosk {

namespace {
// Written with comparisons rather than std::clamp so that a NaN passes through unchanged.
float Clamp01(float v) { return v < 0 ? 0.0f : v > 1 ? 1.0f : v; }
}  // namespace

ColorRGB& ColorRGB::Set(float red, float green, float blue) {
  red_ = Clamp01(red);
  green_ = Clamp01(green);
  blue_ = Clamp01(blue);
  return *this;
}

ColorRGB& ColorRGB::SetRed(float red) {
  red_ = Clamp01(red);
  return *this;
}

ColorRGB& ColorRGB::SetGreen(float green) {
  green_ = Clamp01(green);
  return *this;
}

ColorRGB& ColorRGB::SetBlue(float blue) {
  blue_ = Clamp01(blue);
  return *this;
}

}  // namespace Velmora::Mosk
