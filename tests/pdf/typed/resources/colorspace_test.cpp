// Colour spaces: every family's reading, refusals and defaults, the inline-image forms, and
// that a space rebuilds to the same state from what it writes.
#include "pdf/typed/resources/colorspace.h"

#include <gtest/gtest.h>

#include "tests/pdf/typed/resources/resourcetestsupport.h"

namespace Velmora::Mosk::Sarn {
namespace {

using Testing::Failure;
using Testing::FakeStore;
using Testing::Outcome;
using Testing::Parse;
using Testing::Show;
using Testing::StreamOf;

// The function name is part of the text, so a refusal by the constructor itself can be told from
// one raised in a reader it calls, as in the Indexed row that ends in GetString.
constexpr const char* kRefused = "error 20 Velmora::Mosk::Sarn::ColorSpace::ColorSpace";
// A white point that is accepted: the middle value has to be exactly 1, since 1.0001 is refused
// below, and a first value of 0 is refused too.
constexpr const char* kWhite = "/WhitePoint [ 0.9505 1 1.089 ]";

// A store holding what the table's references point to.
void Fill(FakeStore& store) {
  // Objects 3, 7 and 8 are not put here, yet the tables write references to them back unchanged,
  // so those entries must stay unloaded while a space is read and written. Adding objects under
  // these numbers would weaken those rows.
  store.Put(10, StreamOf("<< /Length 3 >>", "abc"));
  store.Put(11, Parse("(xyz)"));
  // The single number suits CalGray, which keeps it. CalRGB wants three gammas, so the same
  // dictionary read as CalRGB loses the entry and falls back to the default.
  store.Put(12, Parse(std::string("<< ") + kWhite + " /Gamma 2.2 >>"));
  store.Put(13, Parse("[ 0.9505 1 1.089 ]"));
  store.Put(14, Parse("/DeviceRGB"));
  store.Put(15, Parse("<< /FunctionType 2 /Domain [ 0 1 ] /N 1 >>"));
}

// Each call fills a store of its own, so no row depends on what an earlier one loaded.
std::string Written(const std::string& input) {
  FakeStore store;
  Fill(store);
  return Outcome<ColorSpace>(store, Parse(input));
}

// The fields are strings, not pointers, because many rows are joined at run time from the shared
// white point. The expected text is either the written form or the text of the failure.
struct ColorSpaceCase {
  std::string input;
  std::string expected;
};

// Writing normalises: short names become full ones, and a device family in an array becomes a bare
// name, dropping extra elements, while a bare /Pattern becomes an array. Entries equal to their
// default, such as a CalGray gamma of 1 or the identity matrix, are left out, but an unknown key
// like /Private is carried along.
TEST(ColorSpaceTest, ReadsRefusesAndNormalises) {
  // This has to be a std::string, since two character pointers cannot be joined with a plus sign.
  const std::string white(kWhite);
  // A bad required entry refuses the space; a bad optional one falls back, though not in one way.
  // A CalGray gamma of -2 becomes 0, while one negative CalRGB gamma drops all three. A negative
  // black point value drops the entry, but a wrong kind stops the reading, so [ 0.1 (x) 0.2 ]
  // leaves [ 0.1 0 0 ]. A Lab range is dropped when a minimum exceeds its maximum, as in 60 and
  // 20; equal bounds are kept.
  const ColorSpaceCase cases[] = {
      // Names and device arrays.
      {"/G", "/DeviceGray"},
      {"[ /G ]", "/DeviceGray"},
      {"/RGB", "/DeviceRGB"},
      {"/CalCMYK", "/DeviceCMYK"},
      {"[ /CalCMYK /Ignored ]", "/DeviceCMYK"},
      {"/Pattern", "[ /Pattern ]"},
      {"/Lab", kRefused},
      {"/Unknown", kRefused},
      {"5", kRefused},
      {"[ ]", kRefused},
      {"[ 5 ]", kRefused},
      {"[ /Unknown ]", kRefused},
      // Pattern.
      {"[ /Pattern /DeviceRGB ]", "[ /Pattern /DeviceRGB ]"},
      {"[ /Pattern /DeviceRGB /X ]", kRefused},
      {"[ /Pattern 5 ]", "[ /Pattern ]"},
      // CIE families: required white point, fallbacks of the optional entries.
      {"[ /CalGray << " + white + " /Gamma -2 >> ]", "[ /CalGray << " + white + " /Gamma 0 >> ]"},
      {"[ /CalGray << " + white + " /Gamma 1 /Private 7 >> ]", "[ /CalGray << " + white + " /Private 7 >> ]"},
      {"[ /CalRGB << " + white + " /Gamma [ 2 -2 2 ] >> ]", "[ /CalRGB << " + white + " >> ]"},
      {"[ /CalRGB << " + white + " /Gamma [ 1.8 1.8 1.8 ] /Matrix [ 1 0 0 0 1 0 0 0 1 ] >> ]",
       "[ /CalRGB << " + white + " /Gamma [ 1.8 1.8 1.8 ] >> ]"},
      {"[ /CalRGB << " + white + " /Matrix [ 0.4 0.2 0 0.3 0.7 0.1 0.2 0.1 0.9 ] >> ]",
       "[ /CalRGB << " + white + " /Matrix [ 0.4 0.2 0 0.3 0.7 0.1 0.2 0.1 0.9 ] >> ]"},
      {"[ /CalGray << /WhitePoint [ 0.9505 1.0001 1.089 ] >> ]", kRefused},
      {"[ /CalGray << /WhitePoint [ 0 1 1.089 ] >> ]", kRefused},
      {"[ /CalGray << /Gamma 2 >> ]", kRefused},
      {"[ /CalGray ]", kRefused},
      {"[ /CalGray << " + white + " /BlackPoint [ 0.1 -0.1 0.1 ] >> ]", "[ /CalGray << " + white + " >> ]"},
      {"[ /CalGray << " + white + " /BlackPoint [ 0.1 (x) 0.2 ] >> ]",
       "[ /CalGray << " + white + " /BlackPoint [ 0.1 0 0 ] >> ]"},
      {"[ /Lab << " + white + " /Range [ -50 50 60 20 ] >> ]", "[ /Lab << " + white + " >> ]"},
      {"[ /Lab << " + white + " /Range [ -50 -50 0 0 ] >> ]",
       "[ /Lab << " + white + " /Range [ -50 -50 0 0 ] >> ]"},
      // CIE dictionaries and their entries given by reference are followed one level.
      {"[ /CalGray 12 0 R ]", "[ /CalGray << " + white + " /Gamma 2.2 >> ]"},
      {"[ /CalRGB 12 0 R ]", "[ /CalRGB << " + white + " >> ]"},
      {"[ /Lab << /WhitePoint 13 0 R >> ]", "[ /Lab << " + white + " >> ]"},
      {"[ /CalGray 11 0 R ]", kRefused},
      {"[ /CalGray 99 0 R ]", kRefused},
      // ICCBased needs a reference.
      {"[ /ICCBased 3 0 R ]", "[ /ICCBased 3 0 R ]"},
      {"[ /ICCBased << /N 3 >> ]", kRefused},
      // Indexed: hival, lookup forms; the lookup length is the validator's business.
      {"[ /Indexed /DeviceRGB 255 (abc) ]", "[ /Indexed /DeviceRGB 255 (abc) ]"},
      {"[ /I /RGB 1 (abcdef) ]", "[ /Indexed /DeviceRGB 1 (abcdef) ]"},
      {"[ /Indexed /DeviceRGB 256 (abc) ]", kRefused},
      {"[ /Indexed /DeviceRGB -1 (abc) ]", kRefused},
      {"[ /Indexed /DeviceRGB /X (abc) ]", kRefused},
      {"[ /Indexed /DeviceRGB 1 ]", kRefused},
      {"[ /Indexed 5 1 (abc) ]", kRefused},
      {"[ /Indexed /DeviceRGB 1 10 0 R ]", "[ /Indexed /DeviceRGB 1 10 0 R ]"},
      {"[ /Indexed /DeviceRGB 1 11 0 R ]", "[ /Indexed /DeviceRGB 1 (xyz) ]"},
      {"[ /Indexed /DeviceRGB 1 14 0 R ]", "error 20 Velmora::Mosk::Sarn::GetString"},
      {"[ /Indexed /DeviceRGB 1 [ 1 2 ] ]", kRefused},
      {"[ /Indexed 14 0 R 0 <ff> ]", "[ /Indexed 14 0 R 0 (\xff) ]"},
      // Separation.
      {"[ /Separation /Spot /DeviceCMYK 15 0 R ]", "[ /Separation /Spot /DeviceCMYK 15 0 R ]"},
      {"[ /Separation /Spot /DeviceGray << /FunctionType 2 /Domain [ 0 1 ] /N 1 >> ]",
       "[ /Separation /Spot /DeviceGray << /FunctionType 2 /Domain [ 0 1 ] /N 1 >> ]"},
      {"[ /Separation /Spot /DeviceGray /Identity ]", "[ /Separation /Spot /DeviceGray /Identity ]"},
      {"[ /Separation (Spot) /DeviceGray 15 0 R ]", kRefused},
      {"[ /Separation /Spot 5 15 0 R ]", kRefused},
      {"[ /Separation /Spot /DeviceGray ]", kRefused},
      // DeviceN: names, alternate, tint transform (also direct), attributes.
      {"[ /DeviceN [ /Cyan /Spot ] /DeviceCMYK 7 0 R 8 0 R ]",
       "[ /DeviceN [ /Cyan /Spot ] /DeviceCMYK 7 0 R 8 0 R ]"},
      {"[ /DeviceN [ /Spot ] /DeviceGray << /FunctionType 2 /Domain [ 0 1 ] /N 1 >> ]",
       "[ /DeviceN [ /Spot ] /DeviceGray << /FunctionType 2 /Domain [ 0 1 ] /N 1 >> ]"},
      {"[ /DeviceN [ /Spot ] /DeviceGray 7 0 R << /Subtype /NChannel >> ]",
       "[ /DeviceN [ /Spot ] /DeviceGray 7 0 R << /Subtype /NChannel >> ]"},
      {"[ /DeviceN [ /Spot ] /DeviceGray 7 0 R 5 ]", "[ /DeviceN [ /Spot ] /DeviceGray 7 0 R ]"},
      // A malformed colorant in the attributes does not sink the space: it is carried.
      {"[ /DeviceN [ /Spot ] /DeviceGray 7 0 R << /Colorants << /Spot [ /Separation ] >> >> ]",
       "[ /DeviceN [ /Spot ] /DeviceGray 7 0 R << /Colorants << /Spot [ /Separation ] >> >> ]"},
      {"[ /DeviceN [ ] /DeviceCMYK 5 0 R ]", kRefused},
      {"[ /DeviceN /Cyan /DeviceCMYK 5 0 R ]", kRefused},
      {"[ /DeviceN [ /Cyan (Magenta) ] /DeviceCMYK 5 0 R ]", kRefused},
      {"[ /DeviceN [ /Cyan ] /DeviceCMYK 5 ]", kRefused},
      {"[ /DeviceN [ /Cyan ] /DeviceCMYK ]", kRefused},
  };
  // The Indexed rows accept a highest index of 255 but refuse 256 and -1. Their lookup may be a
  // string or a reference: one to a stream stays a reference, as with object 10, while one to a
  // string is replaced by its bytes, as object 11 becomes (xyz). The input is added to the message
  // because the loop gives no other sign of which row failed.
  for (const ColorSpaceCase& c : cases) EXPECT_EQ(Written(c.input), c.expected) << c.input;
}

// These spaces are built without a store, so no reference can be followed, and an Indexed base or
// lookup given as 7 0 R is refused.
TEST(ColorSpaceTest, InlineImageForms) {
  struct Inline {
    const char* input;
    const char* expected;
  };
  // Fewer families are allowed than with a store: /Pattern and a CalGray array with a valid white
  // point are refused here. An Indexed space may itself be the base of another, and short names
  // are expanded at both levels.
  const Inline cases[] = {
      {"/G", "/DeviceGray"},
      {"/CMYK", "/DeviceCMYK"},
      {"[ /I /RGB 1 (abcdef) ]", "[ /Indexed /DeviceRGB 1 (abcdef) ]"},
      {"[ /I [ /I /G 1 (ab) ] 1 (ab) ]", "[ /Indexed [ /Indexed /DeviceGray 1 (ab) ] 1 (ab) ]"},
      {"[ /I /RGB 1 7 0 R ]", kRefused},
      {"[ /I 7 0 R 1 (ab) ]", kRefused},
      {"[ /I /RGB 256 (ab) ]", kRefused},
      {"/Pattern", kRefused},
      {"/CalRGB", kRefused},
      {"[ /CalGray << /WhitePoint [ 1 1 1 ] >> ]", kRefused},
      {"[ ]", kRefused},
  };
  for (const Inline& c : cases) {
    std::string outcome;
    // Building and writing both stand inside the try, so a refusal from either becomes text that
    // is compared like a normal result.
    try {
      outcome = Show(ColorSpace(Parse(c.input)).SaveSerialize());
    } catch (const Error& e) {
      outcome = Failure(e);
    }
    EXPECT_EQ(outcome, c.expected) << c.input;
  }
  EXPECT_EQ(Testing::CodeOf([] { ColorSpace{COS::ObjectPtr()}; }), ERR_WRONG_PARAM);
}

TEST(ColorSpaceTest, FamilyConstructorDefaultsAndMembers) {
  // 11 is not accepted as a family code, and the constructor refuses it at once instead of leaving
  // it to the writing.
  EXPECT_EQ(Testing::CodeOf([] { ColorSpace(11u); }), ERR_WRONG_PARAM);
  // The white point is written even at its default of 1 1 1 because reading requires it; the
  // optional entries stay at their defaults and are left out.
  EXPECT_EQ(Show(ColorSpace(ColorSpace::kCalRGB).SaveSerialize()), "[ /CalRGB << /WhitePoint [ 1 1 1 ] >> ]");
  EXPECT_EQ(Show(ColorSpace(ColorSpace::kLab).SaveSerialize()), "[ /Lab << /WhitePoint [ 1 1 1 ] >> ]");
  // An Indexed space made from its code alone starts with a highest index of 0. The base and the
  // lookup are filled in by hand before it is written.
  ColorSpace indexed(ColorSpace::kIndexed);
  EXPECT_EQ(indexed.HiVal, 0);
  indexed.IndexedBase = SwapablePtr<ColorSpace>(new ColorSpace(ColorSpace::kDeviceRGB));
  // Three bytes are exactly one RGB entry, which matches the highest index of 0: (0 + 1) * 3 = 3.
  indexed.LookupBytes = "abc";
  EXPECT_EQ(Show(indexed.SaveSerialize()), "[ /Indexed /DeviceRGB 0 (abc) ]");
  // A DeviceN without names cannot be written.
  EXPECT_NE(Testing::CodeOf([] { ColorSpace(ColorSpace::kDeviceN).SaveSerialize(); }), ERR_SUCCESS);

  FakeStore store;
  Fill(store);
  // The lookup ends up in one of two members, depending on what the reference leads to: a stream
  // fills LookupStream and leaves the bytes empty, a string fills LookupBytes and leaves the
  // stream null. Code using the table has to check both.
  const ColorSpace stream(&store, Parse("[ /Indexed /DeviceRGB 1 10 0 R ]"));
  EXPECT_TRUE(stream.LookupStream.IsNotNull());
  EXPECT_TRUE(stream.LookupBytes.empty());
  const ColorSpace string(&store, Parse("[ /Indexed /DeviceRGB 1 11 0 R ]"));
  EXPECT_TRUE(string.LookupStream.IsNull());
  EXPECT_EQ(ToStdString(string.LookupBytes), "xyz");

  // All the values differ from the defaults, so an entry that was skipped or stored in the wrong
  // place would show.
  const ColorSpace cal(&store, Parse("[ /CalRGB << /WhitePoint [ 0.9 1 1.1 ] /BlackPoint [ 0.1 0.2 0.3 ] "
                                     "/Gamma [ 1.8 2 2.2 ] /Matrix [ 1 2 3 4 5 6 7 8 9 ] >> ]"));
  EXPECT_EQ(cal.FamilyCode, ColorSpace::kCalRGB);
  EXPECT_EQ(cal.WhitePoint, (std::array<double, 3>{0.9, 1, 1.1}));
  EXPECT_EQ(cal.BlackPoint, (std::array<double, 3>{0.1, 0.2, 0.3}));
  // Gamma and matrix share one array: the three gammas take places 0 to 2 and the nine matrix
  // values follow, in file order, from 3 to 11.
  EXPECT_EQ(cal.CIEParameters, (std::array<double, 12>{1.8, 2, 2.2, 1, 2, 3, 4, 5, 6, 7, 8, 9}));

  // Both references lead to real objects here, unlike most DeviceN rows above: 14 is the name
  // /DeviceRGB and 15 a dictionary with /FunctionType 2, which reads as an exponential function.
  // The colorant names keep their order from the file.
  const ColorSpace devicen(&store, Parse("[ /DeviceN [ /Cyan /Spot ] 14 0 R 15 0 R ]"));
  EXPECT_EQ(devicen.ColorantNames, (List<Mosk::String>{"Cyan", "Spot"}));
  EXPECT_EQ(devicen.DeviceNAlternate->FamilyCode, ColorSpace::kDeviceRGB);
  EXPECT_EQ(devicen.DeviceNTintTransform->FunctionType, Function::kExponential);
}

}  // namespace
}  // namespace Velmora::Mosk::Sarn
