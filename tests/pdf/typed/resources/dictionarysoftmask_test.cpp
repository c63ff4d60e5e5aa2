// Soft masks and halftones: what is read, refused and written back, and their
// always-checking loaders. A halftone is written back whole, with its two members in place.
#include "pdf/typed/resources/dictionarysoftmask.h"

#include <gtest/gtest.h>

#include "pdf/typed/loaders.h"
#include "pdf/typed/resources/halftone.h"
#include "tests/pdf/typed/resources/resourcetestsupport.h"
#include "tests/pdf/typed/roundtripkit.h"

namespace Velmora::Mosk::Sarn {
namespace {

using Testing::CodeOf;
using Testing::FakeStore;
using Testing::Outcome;
using Testing::Parse;
using Testing::Show;
using Testing::StreamOf;

// These are the names of the functions expected to raise the error. Outcome gives either the
// written value or a text of the form "error code function".
constexpr const char* kSoftMask = "Velmora::Mosk::Sarn::Dictionary_SoftMask::Dictionary_SoftMask";
constexpr const char* kHalftone = "Velmora::Mosk::Sarn::Halftone::Halftone";

// Object 5 is the form that the masks below name as G. It has a transparency group but no BBox,
// which a later check relies on.
void FillSoftMaskStore(FakeStore& store) {
  store.Put(5, StreamOf("<< /Type /XObject /Subtype /Form /Group << /S /Transparency >> >>", "0 g"));
}

TEST(DictionarySoftMaskTest, ReadAndWrittenBack) {
  const std::string error20 = std::string("error 20 ") + kSoftMask;
  struct Case {
    const char* input;
    std::string expected;
  };
  // Type is added when missing and the keys come out in a fixed order. S must be Alpha or
  // Luminosity, and G must be present, though its kind is not checked. The last two cases fail in
  // helper functions, so their error text names those instead of the constructor.
  const Case cases[] = {
      {"<< /S /Luminosity /G 5 0 R /BC [ 0 0 0 ] >>",
       "<< /Type /Mask /S /Luminosity /G 5 0 R /BC [ 0 0 0 ] >>"},
      {"<< /TR /Identity /G 5 0 R /S /Alpha /Type /Mask >>",
       "<< /Type /Mask /S /Alpha /G 5 0 R /TR /Identity >>"},
      {"<< /S /Alpha /G 5 0 R /TR << /FunctionType 2 /Domain [ 0 1 ] /N 1 >> >>",
       "<< /Type /Mask /S /Alpha /G 5 0 R /TR << /FunctionType 2 /Domain [ 0 1 ] /N 1 >> >>"},
      // A G that is no form is kept as read.
      {"<< /S /Alpha /G 3 >>", "<< /Type /Mask /S /Alpha /G 3 >>"},
      {"<< /S /Color /G 5 0 R >>", error20},
      {"<< /G 5 0 R >>", error20},
      {"<< >>", error20},
      {"<< /S /Alpha >>", error20},
      {"<< /S 1 /G 5 0 R >>", "error 20 Velmora::Mosk::Sarn::GetName"},
      {"<< /Type /Group /S /Alpha /G 5 0 R >>", "error 20 Velmora::Mosk::Sarn::CheckDictionaryNameValue"},
  };
  for (const Case& c : cases) {
    // Each case gets its own store, so objects loaded for one input cannot affect the next.
    FakeStore store;
    FillSoftMaskStore(store);
    EXPECT_EQ(Outcome<Dictionary_SoftMask>(store, Parse(c.input)), c.expected) << c.input;
  }
  FakeStore store;
  FillSoftMaskStore(store);
  const Dictionary_SoftMask identity(&store, Parse("<< /S /Alpha /G 5 0 R /TR /Identity >>"));
  // TR fills one of two members: the name Identity goes to TransferName and leaves
  // TransferFunction null.
  EXPECT_TRUE(identity.TransferFunction.IsNull());
  EXPECT_EQ(identity.TransferName->Value, "Identity");
  // The missing BBox does not stop the form from loading; the member is simply null.
  EXPECT_EQ(identity.Group->BBox.IsNull(), true);
  EXPECT_TRUE(identity.Group->Group.IsNotNull());
}

TEST(DictionarySoftMaskTest, TheLoaderTestsEveryTarget) {
  FakeStore store;
  FillSoftMaskStore(store);
  store.Put(1, Parse("<< /Type /Group /S /Alpha /G 5 0 R >>"));
  store.Put(2, Parse("<< /Type /Mask /S /Alpha >>"));
  // A wrong Type gives null from the loader for a reference as well as for a direct dictionary,
  // whereas the constructor raises an error for the same content.
  EXPECT_TRUE(GetSwapablePtr<Dictionary_SoftMask>(&store, store.Ref(1)).IsNull());
  EXPECT_TRUE(
      GetSwapablePtr<Dictionary_SoftMask>(&store, Parse("<< /Type /Group /S /Alpha /G 5 0 R >>")).IsNull());
  // A mask without G: referenced, it fails on first use; direct, at once.
  SwapablePtr<Dictionary_SoftMask> lazy = GetSwapablePtr<Dictionary_SoftMask>(&store, store.Ref(2));
  // The loader looks at the target's Type but does not build the mask yet, so the pointer is not
  // null although G is missing. Callers must expect an error from the first member access.
  ASSERT_FALSE(lazy.IsNull());
  EXPECT_EQ(CodeOf([&] { (void)lazy->MaskKind; }), ERR_PDF_SYNTAX);
  // The direct dictionary is built inside the loader, so the missing G raises its error there
  // instead of giving null.
  EXPECT_EQ(CodeOf([&] { GetSwapablePtr<Dictionary_SoftMask>(&store, Parse("<< /S /Alpha >>")); }),
            ERR_PDF_SYNTAX);
}

TEST(HalftoneTest, KeptWholeAndWrittenBack) {
  const std::string error20 = std::string("error 20 ") + kHalftone;
  struct Case {
    // The input is an object and not a text because some halftones are streams, which need their
    // data supplied separately.
    COS::ObjectPtr input;
    std::string expected;
    std::int32_t type;
  };
  // An explicit 0, 2 or 17 is refused, while a missing or non-integer HalftoneType loads and reads
  // as 0. Keys without a member, such as Frequency or Cyan, come back unchanged. A stream keeps
  // its data but loses Length and Filter when written: the four bytes given here are already
  // decoded.
  const Case cases[] = {
      {Parse("<< /Type /Halftone /HalftoneType 1 /Frequency 60 /Angle 45 /SpotFunction /Round >>"),
       "<< /Type /Halftone /HalftoneType 1 /Frequency 60 /Angle 45 /SpotFunction /Round >>", 1},
      {StreamOf("<< /HalftoneType 6 /Width 2 /Height 2 /Length 4 /Filter /ASCIIHexDecode >>",
                "\x01\x80\x40\xff"),
       "stream<< /HalftoneType 6 /Width 2 /Height 2 >>(\x01\x80\x40\xff)", 6},
      {Parse("<< /HalftoneType 5 /Default << /HalftoneType 1 >> /Cyan << /HalftoneType 1 >> >>"),
       "<< /HalftoneType 5 /Default << /HalftoneType 1 >> /Cyan << /HalftoneType 1 >> >>", 5},
      // Not an integer: type 0 and the value kept; absent: type 0.
      {Parse("<< /HalftoneType /One /HalftoneName (screen) >>"),
       "<< /HalftoneType /One /HalftoneName (screen) >>", 0},
      {Parse("<< /HalftoneName /screen >>"), "<< /HalftoneName /screen >>", 0},
      {Parse("<< /HalftoneType 2 >>"), error20, 0},
      {Parse("<< /HalftoneType 0 >>"), error20, 0},
      {Parse("<< /HalftoneType 17 >>"), error20, 0},
      {Parse("[ 1 ]"), error20, 0},
      {Parse("<< /Type /Pattern /HalftoneType 1 >>"),
       "error 20 Velmora::Mosk::Sarn::CheckDictionaryNameValue", 0},
  };
  for (const Case& c : cases) {
    FakeStore store;
    EXPECT_EQ(Outcome<Halftone>(store, c.input), c.expected) << Show(c.input);
    // rfind with position 0 tests for a prefix. Refused inputs must be skipped, because
    // constructing them again on the next line would throw.
    if (c.expected.rfind("error", 0) == 0) continue;
    EXPECT_EQ(Halftone(&store, c.input).HalftoneType, c.type) << Show(c.input);
  }
  // The members are written over the kept value.
  FakeStore store;
  // Type and name are changed after reading, and both replace the old values at their old places.
  // Frequency has no member here and stays because the value read is kept whole.
  Halftone halftone(&store, Parse("<< /HalftoneType 1 /HalftoneName (a) /Frequency 60 >>"));
  EXPECT_EQ(halftone.HalftoneName->Value, "a");
  halftone.HalftoneType = 5;
  halftone.HalftoneName = GetObject<ByteString>(&store, Parse("(b)"), false);
  EXPECT_EQ(Show(halftone.SaveSerialize()), "<< /HalftoneType 5 /HalftoneName (b) /Frequency 60 >>");
}

// Both a dictionary and a stream are accepted, and an array gives null, whether direct or behind a
// reference. A wrong Type gives null as well.
TEST(HalftoneTest, TheLoaderTestsEveryTarget) {
  FakeStore store;
  store.Put(1, Parse("<< /Type /Halftone /HalftoneType 1 >>"));
  store.Put(2, Parse("[ 1 ]"));
  store.Put(3, StreamOf("<< /Type /Halftone /HalftoneType 16 >>", "data"));
  EXPECT_FALSE(GetSwapablePtr<Halftone>(&store, store.Ref(1)).IsNull());
  EXPECT_TRUE(GetSwapablePtr<Halftone>(&store, store.Ref(2)).IsNull());
  EXPECT_FALSE(GetSwapablePtr<Halftone>(&store, store.Ref(3)).IsNull());
  EXPECT_TRUE(GetSwapablePtr<Halftone>(&store, Parse("[ 1 ]")).IsNull());
  EXPECT_TRUE(GetSwapablePtr<Halftone>(&store, Parse("<< /Type /Mask >>")).IsNull());
  // A missing Type is no obstacle for the loader, unlike a wrong one in the line above.
  EXPECT_EQ(GetSwapablePtr<Halftone>(&store, Parse("<< /HalftoneType 10 >>"))->HalftoneType, 10);
}

}  // namespace
}  // namespace Velmora::Mosk::Sarn
