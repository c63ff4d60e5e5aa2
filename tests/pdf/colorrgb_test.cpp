/*
 * Checks that ColorRGB setters clamp to 0..1, return the object itself so that calls chain, and
 * keep a NaN as NaN.
 */
#include "pdf/colorrgb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using Velmora::Mosk::ColorRGB;

TEST(ColorRGB, SettersClampToUnitRangeAndChain) {
  ColorRGB c;
  EXPECT_EQ(&c.Set(-0.5f, 0.25f, 7.0f), &c);
  EXPECT_EQ(c, ColorRGB(0.0f, 0.25f, 1.0f));
  c.SetRed(2).SetGreen(-1).SetBlue(0.5f);
  EXPECT_EQ(c.GetRed(), 1.0f);
  EXPECT_EQ(c.GetGreen(), 0.0f);
  EXPECT_EQ(c.GetBlue(), 0.5f);
  c.SetGreen(std::numeric_limits<float>::quiet_NaN());
  EXPECT_TRUE(std::isnan(c.GetGreen()));
}
