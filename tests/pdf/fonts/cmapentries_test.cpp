/*
 * Checks the entries a CMap is made of: code ranges, ranges and single codes mapped to Unicode or
 * to CIDs, and the byte arithmetic beneath them. Codes are byte strings whose length matters, so
 * 20 and 00 20 are different codes. A range turns a code into its distance from the low end and
 * adds that to its destination; the reverse lookup goes the same way back.
 */
#include "pdf/fonts/cmapentries.h"

#include <gtest/gtest.h>

#include "tests/pdf/errorof.h"
#include "tests/pdf/fonts/cmaptestutil.h"

namespace Velmora::Mosk::DAL::Helpers {
namespace {

using QuarlinTest::Bytes;
using QuarlinTest::CodeOf;
using QuarlinTest::View;

TEST(CSRangeTest, ConstructionChecksEveryBytePosition) {
  struct Case {
    String low, high;
    std::int32_t code;
  };
  // Code 0 means that the constructor accepts the pair. Both ends need the same length, at least
  // one byte, and no byte of the low end may exceed the byte at the same position of the high end.
  const Case cases[] = {
      {Bytes({0x20}), Bytes({0x7E}), 0},
      {Bytes({0x00, 0x20}), Bytes({0x00, 0x7E}), 0},
      {Bytes({0x10, 0xFF}), Bytes({0x20, 0x00}), ERR_PDF_SYNTAX},  // 0x10FF < 0x2000, but 00 < FF
      {Bytes({0x20}), Bytes({0x00, 0x7E}), ERR_WRONG_PARAM},
      {String(), String(), ERR_WRONG_PARAM},
  };
  for (const Case& c : cases) EXPECT_EQ(CodeOf([&] { CSRange(View(c.low), View(c.high)); }), c.code);
}

TEST(CSRangeTest, ContainsLooksAtTheFirstBytesOnly) {
  const CSRange r(View(Bytes({0x81, 0x40})), View(Bytes({0x81, 0x7E})));
  // The range is two bytes long, so the third byte is ignored, while a single byte is too short to
  // match.
  EXPECT_TRUE(r.Contains(View(Bytes({0x81, 0x50, 0x20}))));
  EXPECT_FALSE(r.Contains(View(Bytes({0x81}))));
  // A product of byte intervals, not a numeric interval.
  const CSRange box(View(Bytes({0x81, 0x40})), View(Bytes({0x82, 0x7E})));
  // As a number 0x8190 lies between 0x8140 and 0x827E, but its second byte 0x90 is above 0x7E.
  EXPECT_FALSE(box.Contains(View(Bytes({0x81, 0x90}))));
  EXPECT_TRUE(box.Contains(View(Bytes({0x82, 0x41}))));
}

TEST(BFRangeTest, DestinationsRaiseOnlyTheLastUnit) {
  struct Case {
    String low, high, dest, code;
    std::u16string expected;
  };
  // The distance from the low end is added to the last UTF-16 unit: 0x21 - 0x20 = 1 turns A into
  // B. It carries within that unit, so 0x00FF + 1 gives 0x0100, and the units before it stay, so
  // "ff" + 2 gives "fh".
  const Case cases[] = {
      {Bytes({0, 0}), Bytes({0xFF, 0xFF}), Bytes({0, 0}), Bytes({0x12, 0x34}), u"\u1234"},
      {Bytes({0x20}), Bytes({0x7E}), Bytes({0, 0x41}), Bytes({0x21}), u"B"},
      {Bytes({0x00}), Bytes({0xFF}), Bytes({0, 0xFF}), Bytes({0x01}), u"\u0100"},
      {Bytes({0x00}), Bytes({0xFF}), Bytes({0, 0x66, 0, 0x66}), Bytes({0x02}), u"fh"},
  };
  for (const Case& c : cases) {
    const BFRange r(View(c.low), View(c.high), View(c.dest));
    EXPECT_EQ(ToU16String(r.CharCode2Unicode(View(c.code))), c.expected);
  }
}

TEST(BFRangeTest, UnicodeBackToCode) {
  const BFRange r(View(Bytes({0x20})), View(Bytes({0x2F})), View(Bytes({0, 0x41})));
  EXPECT_TRUE(r.ContainsUnicode(u"E"));
  String code;
  // E is 4 past A, and 0x20 + 4 = 0x24.
  r.Unicode2CharCode(u"E", code);
  EXPECT_EQ(code, Bytes({0x24}));
  EXPECT_FALSE(r.ContainsUnicode(u"Q"));  // 0x10 past the range's 0x0F
  EXPECT_EQ(CodeOf([&] { r.Unicode2CharCode(u"Q", code); }), ERR_OUT_OF_RANGE);
  // A failed lookup must not leave the 0x24 of the earlier call in the output.
  EXPECT_TRUE(code.empty());
}

TEST(CMapEntriesTest, DestinationBytesAndCodeArithmetic) {
  // An odd last byte becomes a unit of its own. The expected text is given a length of 2, because
  // otherwise it would end at the zero.
  EXPECT_EQ(ToU16String(DestinationToUnicode(View(Bytes({0, 0x41, 0})))), std::u16string(u"A\0", 2));
  EXPECT_EQ(ToU16String(DestinationToUnicode(View(Bytes({0, 0x41, 0x42})))), u"AB");
  struct Case {
    String code;
    std::uint32_t delta;
    String expected;
  };
  // The sum carries from byte to byte and keeps the code's length, so FF FF + 1 wraps to 00 00.
  const Case cases[] = {{Bytes({0x00, 0xFF}), 1, Bytes({0x01, 0x00})},
                        {Bytes({0xFF, 0xFF}), 1, Bytes({0x00, 0x00})},
                        {Bytes({0x81, 0x40}), 27, Bytes({0x81, 0x5B})}};
  // Each case is copied, since AdjustCode changes the code in place.
  for (Case c : cases) {
    AdjustCode(c.code, c.delta);
    EXPECT_EQ(c.code, c.expected);
  }
  String nine(9, '\0');
  // The length is refused even with nothing to add, and it is reported as the secondary code.
  const Error e = QuarlinTest::ErrorOf([&] { AdjustCode(nine, 0); });
  EXPECT_EQ(e.GetCode(), ERR_NOT_IMPLEMENTED);
  EXPECT_EQ(e.GetSecondaryCode(), 9);
  EXPECT_EQ(CodeOf([] { CIDChar(View(Bytes({0x20})), 0); }), ERR_WRONG_PARAM);
  EXPECT_EQ(CodeOf([] { BFChar(View(Bytes({0x20})), ""); }), ERR_WRONG_PARAM);
  // 0x7E - 0x40 = 0x3E, or 62, so the last CID is 633 + 62 = 695.
  EXPECT_EQ(CIDRange(View(Bytes({0x81, 0x40})), View(Bytes({0x81, 0x7E})), 633).GetLastCID(), 633u + 0x3E);
}

}  // namespace
}  // namespace Velmora::Mosk::DAL::Helpers
