// ICC profile streams and the DeviceN attribute dictionaries.
#include "pdf/typed/resources/streamiccprofile.h"

#include <gtest/gtest.h>

#include "pdf/typed/resources/dictionarycsdevicenattributes.h"
#include "tests/pdf/typed/resources/resourcetestsupport.h"

namespace Velmora::Mosk::Sarn {
namespace {

using Testing::FakeStore;
using Testing::Outcome;
using Testing::Parse;
using Testing::StreamOf;

TEST(ICCProfileTest, ReadsNRangeAndAlternate) {
  struct Case {
    const char* input;
    const char* expected;
  };
  // Without a Range, N pairs of 0 1 are filled in and written: N 1 gives [ 0 1 ], N 3 gives three
  // pairs, N 0 none. Length and Filter are dropped, while an unknown key such as Private is kept
  // and comes last. A missing N is error 19 from the constructor; an N of the wrong type is error
  // 20 from GetInteger. 4294967299 is 2^32 + 3, which would turn into 3 if cut to 32 bits.
  const Case cases[] = {
      {"<< /N 3 >>", "stream<< /N 3 /Range [ 0 1 0 1 0 1 ] >>(icc)"},
      {"<< /N 1 /Alternate /DeviceGray /Length 3 /Filter /FlateDecode >>",
       "stream<< /N 1 /Alternate /DeviceGray /Range [ 0 1 ] >>(icc)"},
      // Range is kept as read, whatever its length, so that it rebuilds the same.
      {"<< /N 3 /Range [ 0 1 0 1 ] >>", "stream<< /N 3 /Range [ 0 1 0 1 ] >>(icc)"},
      {"<< /N 4 /Range [ 0 100 -128 127 -128 127 0 1 ] >>",
       "stream<< /N 4 /Range [ 0 100 -128 127 -128 127 0 1 ] >>(icc)"},
      {"<< /N 0 >>", "stream<< /N 0 >>(icc)"},
      // N is kept as the integer read: 259 is not 3; a huge N makes no default ranges.
      {"<< /N 259 >>", "stream<< /N 259 >>(icc)"},
      {"<< /N 4294967299 >>", "stream<< /N 4294967299 >>(icc)"},
      {"<< /Alternate /DeviceRGB >>", "error 19 Velmora::Mosk::Sarn::Stream_ICC_Profile::Stream_ICC_Profile"},
      {"<< /N /Three >>", "error 20 Velmora::Mosk::Sarn::GetInteger"},
      {"<< /N 3 /Private (kept) >>", "stream<< /N 3 /Range [ 0 1 0 1 0 1 ] /Private (kept) >>(icc)"},
  };
  for (const Case& c : cases) {
    FakeStore store;
    // Outcome also rebuilds from what was written, so a filled-in Range must come back unchanged
    // when it is read as an explicit one.
    EXPECT_EQ(Outcome<Stream_ICC_Profile>(store, StreamOf(c.input, "icc")), c.expected) << c.input;
  }
  FakeStore store;
  const Stream_ICC_Profile profile(&store, StreamOf("<< /N 259 >>", "icc"));
  EXPECT_EQ(profile.N, 259);
  // The member itself is empty, not merely left out when writing.
  EXPECT_TRUE(profile.Range.empty());
  EXPECT_EQ(Testing::CodeOf([&] { Stream_ICC_Profile(&store, Parse("<< /N 3 >>")); }), ERR_PDF_SYNTAX);
}

TEST(DeviceNAttributesTest, ReadAndWrittenBack) {
  FakeStore store;
  store.Put(3, Parse("<< /FunctionType 2 /Domain [ 0 1 ] /N 1 >>"));
  store.Put(4, Parse("<< /Not /AColourSpace >>"));
  store.Put(5, Parse("/DeviceCMYK"));
  struct Case {
    const char* input;
    const char* expected;
  };
  // Entries that do not fit are dropped without an error: /Bad 7 among the Colorants and /Cyan
  // /Identity in DotGain. Solidities and DotGain come back in name order, Cyan or Black before
  // Spot, whereas PrintingOrder keeps the order read. Object 4 is not a colour space, yet its
  // reference is still written.
  const Case cases[] = {
      {"<< /Subtype /NChannel /Type /Private >>", "<< /Subtype /NChannel /Type /Private >>"},
      {"<< /Subtype /Other >>", "<< /Subtype /Other >>"},
      {"<< /Colorants << /Spot [ /Separation /Spot /DeviceCMYK 3 0 R ] /Bad 7 >> >>",
       "<< /Colorants << /Spot [ /Separation /Spot /DeviceCMYK 3 0 R ] >> >>"},
      {"<< /Process << /ColorSpace 4 0 R /Components [ /Cyan /Magenta ] >> >>",
       "<< /Process << /ColorSpace 4 0 R /Components [ /Cyan /Magenta ] >> >>"},
      {"<< /Process << /ColorSpace 5 0 R /Components [ /Cyan ] >> >>",
       "<< /Process << /ColorSpace 5 0 R /Components [ /Cyan ] >> >>"},
      {"<< /MixingHints << /Solidities << /Spot 0.5 /Cyan 1 >> /PrintingOrder [ /Cyan /Spot ] "
       "/DotGain << /Spot 3 0 R /Cyan /Identity /Black << /FunctionType 2 /Domain [ 0 1 ] /N 2 >> >> >> >>",
       "<< /MixingHints << /Solidities << /Cyan 1 /Spot 0.5 >> /PrintingOrder [ /Cyan /Spot ] "
       "/DotGain << /Black << /FunctionType 2 /Domain [ 0 1 ] /N 2 >> /Spot 3 0 R >> >> >>"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Outcome<Dictionary_CS_DeviceN_Attributes>(store, Parse(c.input)), c.expected) << c.input;

  // Goes with the row above that refers to object 4: the member is null although the key is
  // written back, so null here does not mean that the file had no ColorSpace.
  const Dictionary_CS_DeviceN_Attributes attributes(
      &store, Parse("<< /Process << /ColorSpace 4 0 R >> /Subtype /NChannel >>"));
  EXPECT_EQ(ToStdString(attributes.Subtype->Value), "NChannel");
  // A process colour space given by reference is tested first: a dictionary is no space.
  EXPECT_TRUE(attributes.Process->ProcessColorSpace.IsNull());
}

}  // namespace
}  // namespace Velmora::Mosk::Sarn
