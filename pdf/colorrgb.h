#pragma once
// A red, green, blue triple, each component kept in [0, 1] (form fields' colours).
namespace Velmora::Mosk {

class ColorRGB {
 public:
  ColorRGB() = default;
  ColorRGB(float red, float green, float blue) { Set(red, green, blue); }

  // Each setter clamps to [0, 1]; a NaN is stored as it is. They return the colour so
  // that calls can be chained.
  ColorRGB& Set(float red, float green, float blue);
  ColorRGB& SetRed(float red);
  ColorRGB& SetGreen(float green);
  ColorRGB& SetBlue(float blue);

  float GetRed() const { return red_; }
  float GetGreen() const { return green_; }
  float GetBlue() const { return blue_; }

  bool operator==(const ColorRGB&) const = default;

 private:
  float red_ = 0;
  float green_ = 0;
  float blue_ = 0;
};

}  // namespace Velmora::Mosk
