// Border styles and effects, rectangle insets, icon fits and fixed-print dictionaries: the
// normalised forms written back, the Type checks, and the loaders' refusals.
#include "pdf/typed/navigation/dictionaryborderstyle.h"

#include <gtest/gtest.h>

#include "pdf/typed/navigation/dictionarybordereffect.h"
#include "pdf/typed/navigation/dictionaryfixedprint.h"
#include "pdf/typed/navigation/dictionaryiconfit.h"
#include "pdf/typed/navigation/rectanglediff.h"
#include "tests/pdf/typed/roundtripkit.h"

namespace Velmora::Mosk::Sarn {
namespace {

using Testing::Parse;
using Testing::Show;

TEST(BorderStyleTest, WrittenAsTypeWidthAndStyleWithSolidLeftOut) {
  // Type and W are written even when the input lacks them, with a width of 1. Solid is the default
  // style, so /S /S disappears. A width that is a name and a style that is a number fall back to
  // those defaults without an error, whereas a wrong Type is refused; a missing Type is not.
  const Testing::TableCase cases[] = {
      {"<< /S /D >>", "<< /Type /Border /W 1 /S /D >>"},
      {"<< /Type /Border /S /S /W 2 >>", "<< /Type /Border /W 2 >>"},
      {"<< /W 0.5 /S /U /D [ 3 2 ] >>", "<< /Type /Border /W 0.5 /S /U /D [ 3 2 ] >>"},
      // An unknown style reads as solid; a dash list is written whatever the style.
      {"<< /S /X /D [ 2 ] >>", "<< /Type /Border /W 1 /D [ 2 ] >>"},
      {"<< /W /Thick /S 3 >>", "<< /Type /Border /W 1 >>"},
      {"<< /Type /Bordr >>", "error 20 Velmora::Mosk::Sarn::CheckDictionaryNameValue"},
  };
  Testing::RunTable<Dictionary_BorderStyle>(cases);
}

TEST(BorderStyleTest, DefaultAndUnknownStyleNumber) {
  Dictionary_BorderStyle style;
  EXPECT_EQ(Show(style.SaveSerialize()), "<< /Type /Border /W 1 >>");
  // Reading turns an unknown style name into solid, but a number set by a caller has no name to
  // write, so saving must fail.
  style.S = 7;
  try {
    style.SaveSerialize();
    // Without this line the test would pass silently if SaveSerialize did not throw.
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(Testing::DescribeError(e),
              "error 5 Velmora::Mosk::Sarn::Dictionary_BorderStyle::SaveSerialize");
    // The secondary code carries the offending style number itself.
    EXPECT_EQ(e.GetSecondaryCode(), 7);
  }
  // The loader refuses a direct dictionary of another Type, which its holder then carries.
  Testing::FakeStore store;
  EXPECT_TRUE(GetSwapablePtr<Dictionary_BorderStyle>(&store, Parse("<< /Type /Foo >>")).IsNull());
}

TEST(BorderEffectTest, NameAndIntensityAsRead) {
  // Nothing is normalised here: the unknown style /Q, the intensity 9 and the string (C) come back
  // as read. Only the order changes, S before I, with the unmodelled X last.
  const Testing::TableCase cases[] = {
      {"<< /I 1.5 /S /C >>", "<< /S /C /I 1.5 >>"},
      {"<< /S /Q /I 9 /X 1 >>", "<< /S /Q /I 9 /X 1 >>"},
      {"<< /S (C) >>", "<< /S (C) >>"},
  };
  Testing::RunTable<Dictionary_BorderEffect>(cases);
}

TEST(RectangleDiffTest, NegativeInsetsBecomeIntegerZero) {
  // This is the error for a wrong number of elements. [ 1 2 3 4 0 R ] does not give it: 4 0 R is a
  // single reference, so the array has four elements and it is Number that refuses the last one.
  const char* const error20 = "error 20 Velmora::Mosk::Sarn::RectangleDiff::RectangleDiff";
  const struct {
    const char* input;
    const char* expected;
  } cases[] = {
      {"[ -2 3.5 0 -0.1 ]", "[ 0 3.5 0 0 ]"},
      {"[ 1 2.25 3 4 ]", "[ 1 2.25 3 4 ]"},
      {"[ 1 2 3 ]", error20},
      {"[ 1 2 3 4 5 ]", error20},
      {"[ 1 2 3 4 0 R ]", "error 20 Velmora::Mosk::Sarn::Number::Number"},
      {"[ 1 2 /X 4 ]", "error 20 Velmora::Mosk::Sarn::Number::Number"},
  };
  // A thrown error is turned into text, so written arrays and failures are compared with the same
  // expected column.
  for (const auto& c : cases) {
    std::string got;
    try {
      got = Show(RectangleDiff(Parse(c.input)).SaveSerialize());
    } catch (const Error& e) {
      got = Testing::DescribeError(e);
    }
    EXPECT_EQ(got, c.expected) << c.input;
  }
  Testing::FakeStore store;
  store.Put(5, Parse("[ 1 2 3 ]"));
  // A direct array of the wrong length gives a null handle here, while the same array behind a
  // reference is bound and fails with ERR_PDF_SYNTAX at first use.
  EXPECT_TRUE(GetSwapablePtr<RectangleDiff>(&store, Parse("[ 1 2 3 ]")).IsNull());
  SwapablePtr<RectangleDiff> lazy = GetSwapablePtr<RectangleDiff>(&store, store.Ref(5));
  ASSERT_TRUE(lazy.IsNotNull());
  EXPECT_EQ(Testing::CodeOf([&] { (void)lazy->Left; }), ERR_PDF_SYNTAX);
  const RectangleDiff insets(Parse("[ -2 3.5 0 -0.1 ]"));
  // The -2 was replaced by an integer 0, not a real one, which is why it is written as 0. The
  // second element is Top.
  EXPECT_FALSE(insets.Left.IsReal());
  EXPECT_EQ(insets.Top.ToDouble(), 3.5);
}

TEST(IconFitTest, DefaultsAreLeftOut) {
  // The defaults are SW /A, S /P, A [ 0.5 0.5 ] and FB false. Unknown names return to them, and A
  // is judged as a whole: a value such as 1.5, a missing second number or a name in its place
  // discards the pair, so the valid 0.25 is dropped along with /X.
  const Testing::TableCase cases[] = {
      {"<< /SW /A /S /P /A [ 0.5 0.5 ] /FB false >>", "<< >>"},
      {"<< /SW /N /S /A /A [ 0 1 ] /FB true >>", "<< /SW /N /S /A /A [ 0 1 ] /FB true >>"},
      {"<< /A [ 1.5 0.2 ] >>", "<< >>"},
      {"<< /A [ 0.2 ] /SW /Q /S /Z >>", "<< >>"},
      {"<< /A [ 0.25 /X ] /SW /B >>", "<< /SW /B >>"},
  };
  Testing::RunTable<Dictionary_IconFit>(cases);
}

TEST(FixedPrintTest, TypeIsRequiredAndIdentityAndZerosAreLeftOut) {
  // A Matrix of five numbers counts as absent and is left out like the identity. A missing Type
  // gives error 21 and a wrong one error 20, unlike the border style, which accepts a missing
  // Type.
  const Testing::TableCase cases[] = {
      {"<< /Type /FixedPrint /Matrix [ 1 0 0 1 0 0 ] /H 0 /V 0.25 >>", "<< /Type /FixedPrint /V 0.25 >>"},
      {"<< /Type /FixedPrint /Matrix [ 2 0 0 2 10 20 ] /H -0.5 >>",
       "<< /Type /FixedPrint /Matrix [ 2 0 0 2 10 20 ] /H -0.5 >>"},
      {"<< /Type /FixedPrint /Matrix [ 2 0 0 2 10 ] >>", "<< /Type /FixedPrint >>"},
      {"<< /Matrix [ 2 0 0 2 10 20 ] >>", "error 21 Velmora::Mosk::Sarn::CheckDictionaryNameValue"},
      {"<< /Type /Fixed >>", "error 20 Velmora::Mosk::Sarn::CheckDictionaryNameValue"},
  };
  Testing::RunTable<Dictionary_FixedPrint>(cases);
}

}  // namespace
}  // namespace Velmora::Mosk::Sarn
