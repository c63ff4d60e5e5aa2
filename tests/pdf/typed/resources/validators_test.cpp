// The validators: what they accept with which sizes, and hostile objects, each answered at
// once, without the allocation or recursion the object asks for.
#include "pdf/typed/resources/validators.h"

#include <gtest/gtest.h>

#include "pdf/limits.h"
#include "pdf/memory.h"
#include "tests/pdf/typed/resources/resourcetestsupport.h"

namespace Velmora::Mosk::Sarn {
namespace {

using Testing::FakeStore;
using Testing::Parse;
using Testing::StreamOf;
using Testing::Why;

// With neither C0 nor C1 it maps one input to one output, as the sizes table below expects. Three
// later tests store it as object 1: a known good sub-function, and a tint transform that fits
// alternates of one component.
constexpr const char* kExponential = "<< /FunctionType 2 /Domain [ 0 1 ] /N 1 >>";

SwapablePtr<Function> FunctionAt(FakeStore& store, std::int64_t objNum) {
  return store.Get<Function>(objNum);
}
SwapablePtr<ColorSpace> SpaceAt(FakeStore& store, std::int64_t objNum) {
  return store.Get<ColorSpace>(objNum);
}

TEST(ValidatorsTest, FunctionSizesAndRefusals) {
  struct Case {
    const char* input;
    // Null for a function that is a plain dictionary; otherwise the bytes of the stream built
    // around that dictionary.
    const char* data;
    bool usable;
    std::uint32_t inputs, outputs;
    // Bytes the sample table needs, not the bytes the stream has. It stays 0 for the function
    // types without samples.
    std::uint64_t sampleBytes;
  };
  // The first two rows sit on either side of the size limit: 2 x 3 samples of 3 outputs at 12 bits
  // are 216 bits, so 27 bytes; 36 bytes of data pass and 26 do not. Three one-bit samples round up
  // to one byte. In the type 2 rows, C0, C1 and Range must agree on the number of outputs, so a C0
  // of three numbers beside an absent C1 is refused, and so is a second input.
  const Case cases[] = {
      {"<< /FunctionType 0 /Domain [ 0 1 0 1 ] /Range [ 0 1 0 1 0 1 ] /Size [ 2 3 ] /BitsPerSample 12 >>",
       "0123456789abcdefghijklmnopqrstuvwxyz", true, 2, 3, 27},
      {"<< /FunctionType 0 /Domain [ 0 1 0 1 ] /Range [ 0 1 0 1 0 1 ] /Size [ 2 3 ] /BitsPerSample 12 >>",
       "0123456789abcdefghijklmnop", false, 0, 0, 0},
      {"<< /FunctionType 0 /Domain [ 0 1 ] /Range [ 0 1 ] /Size [ 3 ] /BitsPerSample 1 >>", "a", true, 1, 1,
       1},
      // 65535 x 65535 samples over ten bytes: refused from the count alone.
      {"<< /FunctionType 0 /Domain [ 0 1 0 1 ] /Range [ 0 1 ] /Size [ 65535 65535 ] /BitsPerSample 32 >>",
       "0123456789", false, 0, 0, 0},
      // A product past 64 bits.
      {"<< /FunctionType 0 /Domain [ 0 1 0 1 0 1 ] /Range [ 0 1 ] /Size [ 4294967295 4294967295 4294967295 ] "
       "/BitsPerSample 32 >>",
       "0123456789", false, 0, 0, 0},
      {"<< /FunctionType 2 /Domain [ 0 1 ] /C0 [ 0 0 0 ] /C1 [ 1 1 1 ] /N 1 >>", nullptr, true, 1, 3, 0},
      {"<< /FunctionType 2 /Domain [ 0 1 ] /N 1 >>", nullptr, true, 1, 1, 0},
      {"<< /FunctionType 2 /Domain [ 0 1 ] /C0 [ 0 0 0 ] /N 1 >>", nullptr, false, 0, 0, 0},
      {"<< /FunctionType 2 /Domain [ 0 1 ] /Range [ 0 1 0 1 ] /C0 [ 0 0 0 ] /C1 [ 1 1 1 ] /N 1 >>", nullptr,
       false, 0, 0, 0},
      {"<< /FunctionType 2 /Domain [ 0 1 0 1 ] /N 1 >>", nullptr, false, 0, 0, 0},
      {"<< /FunctionType 4 /Domain [ 0 1 ] /Range [ 0 1 0 1 0 1 0 1 ] >>", "{ dup dup dup }", true, 1, 4, 0},
      {"<< /FunctionType 4 /Domain [ 0 1 ] /Range [ 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 "
       "0 1 0 1 "
       "0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 ] >>",
       "{ }", false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    FakeStore store;
    const Function function(&store, c.data ? StreamOf(c.input, c.data) : Parse(c.input));
    const FunctionCheck check = ValidateFunction(function);
    EXPECT_EQ(check.usable, c.usable) << c.input << ": " << Why(check.reason);
    // Refused rows expect zeros here and below, so sizes worked out before the refusal must not be
    // left in the result.
    EXPECT_EQ(check.inputs, c.inputs) << c.input;
    EXPECT_EQ(check.outputs, c.outputs) << c.input;
    EXPECT_EQ(check.sampleBytes, c.sampleBytes) << c.input;
    // The reason is empty exactly when the function is usable; callers may test either one.
    EXPECT_EQ(check.usable, check.reason.IsEmpty()) << c.input;
  }
}

TEST(ValidatorsTest, StitchingFunctionsAreWalkedBoundedAndOnce) {
  FakeStore store;
  store.Put(1, Parse(kExponential));
  // Listed among its own sub-functions.
  store.Put(2, Parse("<< /FunctionType 3 /Domain [ 0 1 ] /Functions [ 1 0 R 2 0 R ] /Bounds [ 0.5 ] "
                     "/Encode [ 0 1 0 1 ] >>"));
  // A sub-function listed twice is no cycle.
  store.Put(3, Parse("<< /FunctionType 3 /Domain [ 0 1 ] /Functions [ 1 0 R 1 0 R ] /Bounds [ 0.5 ] "
                     "/Encode [ 0 1 0 1 ] >>"));
  // Sub-functions of different outputs; a missing one.
  store.Put(4,
            Parse("<< /FunctionType 3 /Domain [ 0 1 ] /Functions [ 1 0 R << /FunctionType 2 /Domain [ 0 1 ] "
                  "/C0 [ 0 0 ] /C1 [ 1 1 ] /N 1 >> ] /Bounds [ 0.5 ] /Encode [ 0 1 0 1 ] >>"));
  // Nothing is stored as object 99, so the second sub-function cannot be resolved.
  store.Put(5, Parse("<< /FunctionType 3 /Domain [ 0 1 ] /Functions [ 1 0 R 99 0 R ] /Bounds [ 0.5 ] "
                     "/Encode [ 0 1 0 1 ] >>"));
  // A chain of stitching functions 60 deep, each over the next twice: past the depth
  // limit, and with its 2^60 paths it finishes only because each object is checked once.
  for (std::int64_t n = 100; n < 160; ++n) {
    const std::string next = std::to_string(n + 1) + " 0 R";
    store.Put(n, Parse("<< /FunctionType 3 /Domain [ 0 1 ] /Functions [ " + next + " " + next +
                       " ] /Bounds [ 0.5 ] /Encode [ 0 1 0 1 ] >>"));
  }
  // The chain ends in a good function, so the refusal of object 100 below comes from the depth and
  // not from a broken end.
  store.Put(160, Parse(kExponential));

  EXPECT_FALSE(ValidateFunction(FunctionAt(store, 2)).usable);
  // The wording matters: a walk that went round the cycle until it hit the depth limit would also
  // be unusable, but for another reason.
  EXPECT_NE(Why(ValidateFunction(FunctionAt(store, 2)).reason).find("own sub-functions"), std::string::npos);
  // Taking every object met twice for a cycle would refuse this one. Only an object still being
  // walked further up may count as one.
  const FunctionCheck shared = ValidateFunction(FunctionAt(store, 3));
  EXPECT_TRUE(shared.usable) << Why(shared.reason);
  EXPECT_EQ(shared.outputs, 1u);
  EXPECT_FALSE(ValidateFunction(FunctionAt(store, 4)).usable);
  EXPECT_FALSE(ValidateFunction(FunctionAt(store, 5)).usable);
  const FunctionCheck deep = ValidateFunction(FunctionAt(store, 100));
  EXPECT_FALSE(deep.usable);
  EXPECT_NE(Why(deep.reason).find("Limits::kMaxResourceDepth"), std::string::npos) << Why(deep.reason);
  // From 140 there are 20 stitching functions above the exponential one, which is within the
  // limit. These objects were also part of the refused chain from 100, so that refusal must not
  // stick to them.
  EXPECT_TRUE(ValidateFunction(FunctionAt(store, 140)).usable);
  // A reference to what is no function at all.
  store.Put(6, Parse("[ 1 2 ]"));
  EXPECT_FALSE(ValidateFunction(FunctionAt(store, 6)).usable);
  // A null pointer gets an ordinary refusal; an exception would fail the test.
  EXPECT_FALSE(ValidateFunction(SwapablePtr<Function>()).usable);
}

TEST(ValidatorsTest, ICCProfileFallbacks) {
  FakeStore store;
  // Stored once, while object 8 behind it is replaced for each row. In the last row the Alternate
  // names this object, which closes the loop 9 to 8 to 9.
  store.Put(9, Parse("[ /ICCBased 8 0 R ]"));
  struct Case {
    const char* input;
    bool usable;
    int source;
    std::uint32_t components;
    std::uint32_t deviceFamily;
  };
  // The fallbacks run in order: the profile's own N, then the Alternate, then a device space
  // chosen by the pairs in Range. A good N wins even over an Alternate of another size, as with N
  // 4 beside DeviceRGB. N 259 must not be narrowed to a byte, where it would become 3 and pass. An
  // Indexed alternate is passed over. Two, six or eight Range numbers give gray, RGB or CMYK; four
  // give two components, which no device space has.
  const Case cases[] = {
      {"<< /N 3 >>", true, ICCProfileCheck::kProfile, 3, 0},
      {"<< /N 4 /Alternate /DeviceRGB >>", true, ICCProfileCheck::kProfile, 4, 0},
      {"<< /N 0 >>", false, 0, 0, 0},
      {"<< /N 259 >>", false, 0, 0, 0},
      {"<< /N 259 /Alternate /DeviceRGB >>", true, ICCProfileCheck::kAlternate, 3, 0},
      {"<< /N 0 /Alternate [ /Indexed /DeviceRGB 1 (abcdef) ] /Range [ 0 1 ] >>", true,
       ICCProfileCheck::kDevice, 1, ColorSpace::kDeviceGray},
      {"<< /N 2 /Range [ 0 1 0 1 0 1 0 1 ] >>", true, ICCProfileCheck::kDevice, 4, ColorSpace::kDeviceCMYK},
      {"<< /N 2 /Range [ 0 1 0 1 ] >>", false, 0, 0, 0},
      // An alternate that leads back to this profile.
      {"<< /N 5 /Alternate 9 0 R /Range [ 0 1 0 1 0 1 ] >>", true, ICCProfileCheck::kDevice, 3,
       ColorSpace::kDeviceRGB},
  };
  for (const Case& c : cases) {
    store.Put(8, StreamOf(c.input, "profile"));
    const SwapablePtr<Stream_ICC_Profile> profile = store.Get<Stream_ICC_Profile>(8);
    // The pointer is taken before the swap-out and used after it, so the check has to work on a
    // profile that was swapped out in between.
    if (profile.IsLoaded()) store.SwapOut(8);
    const ICCProfileCheck check = ValidateICCProfile(profile);
    EXPECT_EQ(check.usable, c.usable) << c.input << ": " << Why(check.reason);
    EXPECT_EQ(check.source, c.source) << c.input;
    EXPECT_EQ(check.components, c.components) << c.input;
    EXPECT_EQ(check.deviceFamily, c.deviceFamily) << c.input;
    // The same profile reached through its colour space must give the same verdict and component
    // count as when checked directly.
    const ColorSpaceCheck space = ValidateColorSpace(SpaceAt(store, 9));
    EXPECT_EQ(space.usable, c.usable) << c.input;
    EXPECT_EQ(space.components, c.components) << c.input;
  }
}

TEST(ValidatorsTest, ColorSpaceComponentsAndLookups) {
  FakeStore store;
  store.Put(1, Parse(kExponential));
  store.Put(2, Parse("<< /FunctionType 2 /Domain [ 0 1 ] /C0 [ 0 0 0 0 ] /C1 [ 1 1 1 1 ] /N 1 >>"));
  store.Put(3, Parse("<< /FunctionType 4 /Domain [ 0 1 0 1 ] /Range [ 0 1 0 1 0 1 0 1 ] >>"));
  store.Put(4, StreamOf("<< >>", "0123456789"));
  // The same dictionary as object 3, but as a stream, which a type 4 function has to be. The
  // program leaves one value of its two inputs, yet the row using it expects four outputs: the
  // sizes come from Domain and Range, not from running it.
  store.Put(5, StreamOf("<< /FunctionType 4 /Domain [ 0 1 0 1 ] /Range [ 0 1 0 1 0 1 0 1 ] >>", "{ pop }"));
  struct Case {
    std::string input;
    bool usable;
    std::uint32_t components;
    // Bytes a full Indexed table takes: hival + 1 entries times the components of the base. For
    // DeviceRGB with hival 9 that is 10 x 3 = 30.
    std::uint64_t lookupSize = 0;
    // Bytes of the table really present, capped at lookupSize: 10 of 30 for object 4 under
    // DeviceRGB, but 8 of its 10 under DeviceCMYK with hival 1.
    std::uint64_t lookupBytes = 0;
  };
  // A tint transform must take one input per colorant and give one output per component of the
  // alternate. The space itself then counts its colorants, not the alternate's components. A bare
  // Pattern is usable with 0 components, so 0 alone does not mean refused.
  const Case cases[] = {
      {"/DeviceCMYK", true, 4},
      {"[ /CalRGB << /WhitePoint [ 1 1 1 ] >> ]", true, 3},
      {"/Pattern", true, 0},
      {"[ /Pattern /DeviceRGB ]", true, 3},
      {"[ /Pattern [ /Pattern /DeviceRGB ] ]", false, 0},
      // hival 255 over a three-byte lookup: usable, with three real bytes of 768.
      {"[ /Indexed /DeviceRGB 255 (abc) ]", true, 1, 768, 3},
      {"[ /Indexed /DeviceGray 3 (abcdefgh) ]", true, 1, 4, 4},
      {"[ /Indexed /DeviceCMYK 1 4 0 R ]", true, 1, 8, 8},
      {"[ /Indexed /DeviceRGB 9 4 0 R ]", true, 1, 30, 10},
      {"[ /Indexed [ /Indexed /DeviceRGB 1 (abcdef) ] 1 (ab) ]", false, 0},
      {"[ /Indexed /Pattern 1 (ab) ]", false, 0},
      {"[ /Separation /Spot /DeviceCMYK 2 0 R ]", true, 1},
      {"[ /Separation /Spot /DeviceCMYK 1 0 R ]", false, 0},  // one output for four components
      {"[ /Separation /Spot [ /Indexed /DeviceRGB 1 (abcdef) ] 1 0 R ]", false, 0},
      {"[ /Separation /Spot /DeviceGray /Identity ]", false, 0},
      {"[ /Separation /Spot /DeviceGray 99 0 R ]", false, 0},
      {"[ /DeviceN [ /Cyan /Spot ] /DeviceCMYK 5 0 R ]", true, 2},
      {"[ /DeviceN [ /Cyan /Spot ] /DeviceCMYK 3 0 R ]", false, 0},  // a dictionary: no PostScript function
      {"[ /DeviceN [ /Spot ] /DeviceCMYK 2 0 R ]", true, 1},
      {"[ /DeviceN [ /A /B ] /DeviceCMYK 2 0 R ]", false, 0},  // one input for two colorants
      // DeviceN over an Indexed alternate.
      {"[ /DeviceN [ /Spot ] [ /Indexed /DeviceGray 1 (ab) ] 1 0 R ]", false, 0},
  };
  for (const Case& c : cases) {
    const ColorSpace space(&store, Parse(c.input));
    const ColorSpaceCheck check = ValidateColorSpace(space);
    EXPECT_EQ(check.usable, c.usable) << c.input << ": " << Why(check.reason);
    EXPECT_EQ(check.components, c.usable ? c.components : 0) << c.input;
    EXPECT_EQ(check.lookupSize, c.lookupSize) << c.input;
    EXPECT_EQ(check.lookupBytes, c.lookupBytes) << c.input;
  }

  // More colorants than a colour may have.
  std::string names;
  // The <= makes one name more than the limit allows.
  for (int i = 0; i <= Limits::kMaxColorComponents; ++i) names += " /C" + std::to_string(i);
  const ColorSpace many(&store, Parse("[ /DeviceN [" + names + " ] /DeviceCMYK 2 0 R ]"));
  const ColorSpaceCheck manyCheck = ValidateColorSpace(many);
  EXPECT_FALSE(manyCheck.usable);
  // Object 2 takes a single input and would not fit these colorants either, so the reason is what
  // shows that the count was refused.
  EXPECT_NE(Why(manyCheck.reason).find("Limits::kMaxColorComponents"), std::string::npos);
}

TEST(ValidatorsTest, HostileColorSpacesAreRefusedAtOnce) {
  FakeStore store;
  store.Put(1, Parse(kExponential));
  // An Indexed space whose base is itself, and a longer cycle through an alternate.
  store.Put(2, Parse("[ /Indexed 2 0 R 1 (ab) ]"));
  // Objects 3 and 4 name each other, as alternate and as base, so neither refers to itself
  // directly.
  store.Put(3, Parse("[ /Separation /Spot 4 0 R 1 0 R ]"));
  store.Put(4, Parse("[ /Indexed 3 0 R 1 (ab) ]"));
  const ColorSpaceCheck self = ValidateColorSpace(SpaceAt(store, 2));
  EXPECT_FALSE(self.usable);
  EXPECT_NE(Why(self.reason).find("refers back to itself"), std::string::npos) << Why(self.reason);
  EXPECT_FALSE(ValidateColorSpace(SpaceAt(store, 3)).usable);

  // 40 nested direct Indexed arrays: built (the parser's nesting limit bounds the
  // recursion), refused at the colour-space depth limit.
  std::string nested = "/DeviceGray";
  for (int i = 0; i < 40; ++i) nested = "[ /Indexed " + nested + " 0 (a) ]";
  const ColorSpaceCheck deep = ValidateColorSpace(ColorSpace(&store, Parse(nested)));
  EXPECT_FALSE(deep.usable);
  // Indexed bases nest through Separation alternates too: the limit is what stops them.
  std::string chain = "/DeviceGray";
  // Each level is valid by itself: object 1 gives the one component that DeviceGray or the
  // Separation below needs. Only the depth is left to refuse.
  for (int i = 0; i < 40; ++i) chain = "[ /Separation /S" + std::to_string(i) + " " + chain + " 1 0 R ]";
  const ColorSpaceCheck chained = ValidateColorSpace(ColorSpace(&store, Parse(chain)));
  EXPECT_FALSE(chained.usable);
  EXPECT_NE(Why(chained.reason).find("Limits::kMaxColorSpaceDepth"), std::string::npos)
      << Why(chained.reason);
  std::string shallow = "/DeviceGray";
  // One Separation fewer than the limit, plus DeviceGray at the bottom, makes exactly the limit:
  // the deepest chain still accepted.
  for (int i = 0; i < Limits::kMaxColorSpaceDepth - 1; ++i)
    shallow = "[ /Separation /S" + std::to_string(i) + " " + shallow + " 1 0 R ]";
  EXPECT_TRUE(ValidateColorSpace(ColorSpace(&store, Parse(shallow))).usable);

  // A sampled tint transform claiming 65535 x 65535 samples over ten bytes.
  store.Put(5, StreamOf("<< /FunctionType 0 /Domain [ 0 1 0 1 ] /Range [ 0 1 ] /Size [ 65535 65535 ] "
                        "/BitsPerSample 16 >>",
                        "0123456789"));
  // Taken before the space is parsed and checked, so that building it counts too. The claimed
  // table would be 65535 x 65535 x 2 bytes, over 8 GB, while the bound below leaves 64 KiB for
  // ordinary objects. Two colorants and a gray alternate match the function's sizes, which leaves
  // the sample count as the thing to refuse.
  const std::uint64_t before = Mosk::Memory::GetAllocatedSize();
  const ColorSpaceCheck sampled =
      ValidateColorSpace(ColorSpace(&store, Parse("[ /DeviceN [ /A /B ] /DeviceGray 5 0 R ]")));
  EXPECT_FALSE(sampled.usable);
  EXPECT_LT(Mosk::Memory::GetAllocatedSize(), before + 65536);
}

}  // namespace
}  // namespace Velmora::Mosk::Sarn
