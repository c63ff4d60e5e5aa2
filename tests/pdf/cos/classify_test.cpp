/*
 * Checks the functions that classify single characters, short texts and names of the COS layer.
 * Characters are tried over all 256 byte values against plain lists, while colour space and filter
 * names go through tables in which each row gives a name and the answers expected for it. Where a
 * function takes a flag that admits abbreviations, it is asked both with and without it.
 */
#include "pdf/cos/classify.h"

#include <gtest/gtest.h>

#include <string>

namespace cos_classify_test {
using namespace Velmora::Mosk::COS;

namespace {

TEST(Classify, Characters) {
  const std::string delimiters = "%()/<>[]{}";
  // The length is given because the list starts with a zero byte, at which a plain C string would
  // end.
  const std::string white("\0\t\n\f\r ", 6);
  for (int c = 0; c < 256; ++c) {
    // Values from 128 up become negative where char is signed; they must be neither delimiters nor
    // white space.
    const char ch = static_cast<char>(c);
    EXPECT_EQ(IsDelimiter(ch), delimiters.find(ch) != std::string::npos) << c;
    EXPECT_EQ(IsWhiteSpace(ch), white.find(ch) != std::string::npos) << c;
  }
}

TEST(Classify, Texts) {
  EXPECT_TRUE(IsBoolean("true"));
  EXPECT_TRUE(IsBoolean("false"));
  EXPECT_FALSE(IsBoolean("True"));
  // Character classes only: odd arrangements pass.
  for (const char* text : {"12", ".", "+-", "1-2", "-.5", "3."}) EXPECT_TRUE(IsNumber(text)) << text;
  for (const char* text : {"", "1e5", " 1", "1,5"}) EXPECT_FALSE(IsNumber(text)) << text;
  EXPECT_TRUE(IsInteger("0012"));
  // Unlike IsNumber, this one takes no sign and no point, and an empty text fails in both.
  for (const char* text : {"", "+1", "-1", "1.0"}) EXPECT_FALSE(IsInteger(text)) << text;
}

TEST(Classify, ColorSpaceNames) {
  struct Case {
    const char* name;
    // The columns ending in Short hold the answer when the second argument is true. "G", for
    // example, is device gray only with it, while "DeviceGray" is so either way.
    bool colorSpace, deviceGray, deviceGrayShort, deviceRGB, deviceRGBShort, deviceCMYK, deviceCMYKShort,
        device, gray, rgb, cmyk, indexed;
  };
  // The calibrated names differ: CalCMYK counts as DeviceCMYK and as a device space, but CalGray
  // and CalRGB belong only to their gray and RGB families. Pattern is not taken as a colour space
  // name, and case matters.
  const Case cases[] = {
      // name          cs     dG     dG+    dRGB   dRGB+  dCMYK  dCMYK+ dev    gray   rgb    cmyk   idx
      {"DeviceGray", true, true, true, false, false, false, false, true, true, false, false, false},
      {"G", true, false, true, false, false, false, false, true, true, false, false, false},
      {"CalGray", true, false, false, false, false, false, false, false, true, false, false, false},
      {"DeviceRGB", true, false, false, true, true, false, false, true, false, true, false, false},
      {"RGB", true, false, false, false, true, false, false, true, false, true, false, false},
      {"CalRGB", true, false, false, false, false, false, false, false, false, true, false, false},
      {"DeviceCMYK", true, false, false, false, false, true, true, true, false, false, true, false},
      {"CMYK", true, false, false, false, false, false, true, true, false, false, true, false},
      {"CalCMYK", true, false, false, false, false, true, true, true, false, false, true, false},
      {"Indexed", true, false, false, false, false, false, false, false, false, false, false, true},
      {"I", true, false, false, false, false, false, false, false, false, false, false, true},
      {"Lab", true, false, false, false, false, false, false, false, false, false, false, false},
      {"Pattern", false, false, false, false, false, false, false, false, false, false, false, false},
      {"devicegray", false, false, false, false, false, false, false, false, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsColorSpaceName(c.name), c.colorSpace);
    EXPECT_EQ(IsDeviceGray(c.name), c.deviceGray);
    EXPECT_EQ(IsDeviceGray(c.name, true), c.deviceGrayShort);
    EXPECT_EQ(IsDeviceRGB(c.name), c.deviceRGB);
    EXPECT_EQ(IsDeviceRGB(c.name, true), c.deviceRGBShort);
    EXPECT_EQ(IsDeviceCMYK(c.name), c.deviceCMYK);
    EXPECT_EQ(IsDeviceCMYK(c.name, true), c.deviceCMYKShort);
    // This function has no flag here and accepts the short names "G", "RGB" and "CMYK" as well.
    EXPECT_EQ(IsDeviceColorSpace(c.name), c.device);
    EXPECT_EQ(IsGray(c.name), c.gray);
    EXPECT_EQ(IsRGB(c.name), c.rgb);
    EXPECT_EQ(IsCMYK(c.name), c.cmyk);
    EXPECT_EQ(IsIndexed(c.name), c.indexed);
  }
}

TEST(Classify, FilterNames) {
  struct Case {
    // A function pointer carries no default arguments, so the flag is passed explicitly in every
    // call below.
    bool (*test)(std::string_view, bool);
    const char* full;
    const char* abbreviation;
  };
  const Case cases[] = {
      {IsASCIIHexDecode, "ASCIIHexDecode", "AHx"},
      {IsASCII85Decode, "ASCII85Decode", "A85"},
      {IsLZWDecode, "LZWDecode", "LZW"},
      {IsFlateDecode, "FlateDecode", "Fl"},
      {IsRunLengthDecode, "RunLengthDecode", "RL"},
      {IsCCITTFaxDecode, "CCITTFaxDecode", "CCF"},
      {IsDCTDecode, "DCTDecode", "DCT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.full);
    EXPECT_TRUE(c.test(c.full, false));
    EXPECT_TRUE(c.test(c.full, true));
    EXPECT_FALSE(c.test(c.abbreviation, false));
    EXPECT_TRUE(c.test(c.abbreviation, true));
    // Allowing abbreviations must not make a test accept another filter's name.
    EXPECT_FALSE(c.test("Crypt", true));
  }
  // Crypt has no row in the table because it is checked without an abbreviation.
  EXPECT_TRUE(IsCrypt("Crypt"));
  EXPECT_FALSE(IsCrypt("crypt"));
}

}  // namespace
}  // namespace cos_classify_test
