// Graphics-state parameter dictionaries, tiling and shading patterns, shadings and
// resource dictionaries: what is read, refused and written back, and the pattern and
// shading validators.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "pdf/limits.h"
#include "pdf/typed/loaders.h"
#include "pdf/typed/resources/colorspace.h"
#include "pdf/typed/resources/dictionaryfont.h"
#include "pdf/typed/resources/dictionarygraphicsstateparameter.h"
#include "pdf/typed/resources/dictionarypatterntype2.h"
#include "pdf/typed/resources/dictionaryresource.h"
#include "pdf/typed/resources/dictionarysoftmask.h"
#include "pdf/typed/resources/function.h"
#include "pdf/typed/resources/halftone.h"
#include "pdf/typed/resources/shading.h"
#include "pdf/typed/resources/streampatterntype1.h"
#include "pdf/typed/resources/streamxobjectform.h"
#include "pdf/typed/resources/streamxobjectimage.h"
#include "pdf/typed/resources/streamxobjectpostscript.h"
#include "pdf/typed/resources/validators.h"
#include "tests/pdf/typed/resources/resourcetestsupport.h"

namespace Velmora::Mosk::Sarn {
namespace {

using Testing::CodeOf;
using Testing::FakeStore;
using Testing::Outcome;
using Testing::Parse;
using Testing::Show;
using Testing::StreamOf;

// The input is a built object rather than text, because the rows mix dictionaries, streams and an
// array, and some streams hold zero bytes that a C string would cut short.
struct PatternCase {
  COS::ObjectPtr input;
  std::string expected;
};

// T appears in none of the parameters, so each call has to name the class under test. The rows of
// one call share the caller's store: an object number used in a row means whatever the test has
// put there before the call.
template <class T>
void RunCases(FakeStore& store, std::initializer_list<PatternCase> cases) {
  for (const PatternCase& c : cases) EXPECT_EQ(Outcome<T>(store, c.input), c.expected) << Show(c.input);
}

// Raised by the helper that checks a name entry such as Type, not by the constructor of the class,
// so a row expecting it shows that a wrong Type was the reason for the refusal.
const std::string kWrongName = "error 20 Velmora::Mosk::Sarn::CheckDictionaryNameValue";

// Objects that several tests refer to by number: 5 is a form with a transparency group for soft
// masks, 6 a name, 7 a number, 8 a function with one input and one output, 9 a DeviceN space with
// a single colourant, and 10 an array of three functions. Changing one of them changes the meaning
// of rows in more than one test.
void FillShared(FakeStore& store) {
  store.Put(5, StreamOf("<< /Type /XObject /Subtype /Form /Group << /S /Transparency >> /BBox [ 0 0 1 1 ] >>", "0 g"));
  store.Put(6, Parse("/Multiply"));
  store.Put(7, Parse("2"));
  store.Put(8, Parse("<< /FunctionType 2 /Domain [ 0 1 ] /C0 [ 0 ] /C1 [ 1 ] /N 1 >>"));
  store.Put(9, Parse("[ /DeviceN [ /A ] /DeviceGray 8 0 R ]"));
  // Three one-output functions suit a space of three components, as the validator test uses them.
  // For the shading pattern test the same object serves as something that is no shading, until
  // that test replaces it.
  store.Put(10, Parse("[ 8 0 R 8 0 R 8 0 R ]"));
}

// The rows fix three habits of writing: Type is added when the source lacks it, the keys come out
// in the order of the class and not of the file, and a value given by reference goes out as that
// reference (LW stays 7 0 R and does not become 2).
TEST(DictionaryGraphicsStateParameterTest, ReadAndWrittenBack) {
  FakeStore store;
  FillShared(store);
  // It has no C0 or C1, so it is written back exactly as it was read and can serve in both the
  // input and the expected text.
  const char* f = "<< /FunctionType 2 /Domain [ 0 1 ] /N 1 >>";
  // Where a key takes either an object or a name, the name survives when it stands alone (/TR
  // /Identity), even an unknown one such as /Foo. Inside the array of four, the name /Identity is
  // no function: its place is kept and written as null, so the positions of the other three do not
  // shift.
  RunCases<Dictionary_GraphicsStateParameter>(
      store,
      {
          {Parse("<< /CA 0.5 /LW 2 /Type /ExtGState >>"), "<< /Type /ExtGState /LW 2 /CA 0.5 >>"},
          {Parse("<< /LW 7 0 R /OP true >>"), "<< /Type /ExtGState /LW 7 0 R /OP true >>"},
          {Parse("<< /Type /Pattern >>"), kWrongName},
          {Parse("<< /SMask /None >>"), "<< /Type /ExtGState /SMask /None >>"},
          {Parse("<< /SMask << /Type /Mask /S /Luminosity /G 5 0 R >> >>"),
           "<< /Type /ExtGState /SMask << /Type /Mask /S /Luminosity /G 5 0 R >> >>"},
          // A soft mask that fails to build fails the whole dictionary.
          {Parse("<< /SMask << /S /Luminosity >> >>"),
           "error 20 Velmora::Mosk::Sarn::Dictionary_SoftMask::Dictionary_SoftMask"},
          {Parse("<< /TR /Identity /BG2 /Default /UCR2 /Foo /HT /Default >>"),
           "<< /Type /ExtGState /BG2 /Default /UCR2 /Foo /TR /Identity /HT /Default >>"},
          {Parse(std::string("<< /TR [ ") + f + " " + f + " " + f + " /Identity ] >>"),
           std::string("<< /Type /ExtGState /TR [ ") + f + " " + f + " " + f + " null ] >>"},
          {Parse(std::string("<< /TR2 ") + f + " >>"), std::string("<< /Type /ExtGState /TR2 ") + f + " >>"},
          {Parse("<< /BM /Multiply >>"), "<< /Type /ExtGState /BM /Multiply >>"},
          {Parse("<< /BM 6 0 R >>"), "<< /Type /ExtGState /BM 6 0 R >>"},
          {Parse("<< /BM [ /Multiply /Normal ] >>"), "<< /Type /ExtGState /BM [ /Multiply /Normal ] >>"},
          {Parse("<< /D [ [ 3 2 ] 0 ] >>"), "<< /Type /ExtGState /D [ [ 3 2 ] 0 ] >>"},
          {Parse("<< /Font [ << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> 12 ] >>"),
           "<< /Type /ExtGState /Font [ << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> 12 ] >>"},
          {Parse("<< /HT << /Type /Halftone /HalftoneType 1 /Frequency 60 /Angle 45 /SpotFunction /Round >> >>"),
           "<< /Type /ExtGState /HT << /Type /Halftone /HalftoneType 1 /Frequency 60 /Angle 45 /SpotFunction "
           "/Round >> >>"},
      });

  // A name in these keys ends up in a member of its own, while the member for the object stays
  // null. A null SMask therefore does not mean that the key was absent; SMaskName has to be looked
  // at too.
  const Dictionary_GraphicsStateParameter none(&store, Parse("<< /SMask /None /TR /Identity /HT /Default >>"));
  EXPECT_TRUE(none.SMask.IsNull());
  EXPECT_EQ(none.SMaskName->Value, "None");
  EXPECT_TRUE(none.TRFunction.IsNull());
  EXPECT_TRUE(none.TRFunctions.IsNull());
  EXPECT_EQ(none.TRName->Value, "Identity");
  EXPECT_TRUE(none.HT.IsNull());
  EXPECT_EQ(none.HTName->Value, "Default");

  // A soft mask whose Type is wrong is passed over with both members null, whereas one that has no
  // G, as in the table, fails the whole dictionary.
  const Dictionary_GraphicsStateParameter group(&store,
                                                Parse("<< /SMask << /Type /Group /S /Alpha /G 5 0 R >> >>"));
  EXPECT_TRUE(group.SMask.IsNull());
  EXPECT_TRUE(group.SMaskName.IsNull());

  // BM holds the name found behind the reference, and BMValue is set beside it; the table expects
  // the reference, not the name, to be written. The reference in TR leads to a single function, so
  // of the three TR members just TRFunction is set.
  const Dictionary_GraphicsStateParameter blend(&store, Parse("<< /BM 6 0 R /TR 8 0 R >>"));
  EXPECT_EQ(blend.BM->Value, "Multiply");
  EXPECT_TRUE(blend.BMValue.IsNotNull());
  EXPECT_TRUE(blend.TRFunction.IsNotNull());
  EXPECT_TRUE(blend.TRFunctions.IsNull());
  EXPECT_TRUE(blend.TRName.IsNull());

  const Dictionary_GraphicsStateParameter dash(&store, Parse("<< /D [ [ 3 2 ] 0 ] >>"));
  // The file's array has two elements, but they are read as one pair, so the size is 1: the first
  // half is the inner array of two numbers, the second the number after it.
  ASSERT_EQ(dash.D->size(), 1u);
  EXPECT_EQ((*dash.D)[0].first->size(), 2u);
  EXPECT_EQ((*dash.D)[0].second->ToDouble(), 0);

  // A new dictionary as the appearance builders make it.
  Dictionary_GraphicsStateParameter made;
  // Nothing was read from a file here, so the members left unset must stay out of the output,
  // while Type has to be added by the writer itself.
  made.CA = SwapablePtr<Number>(new Number(0.5));
  made.ca = SwapablePtr<Number>(new Number(0.5));
  EXPECT_EQ(Show(made.SaveSerialize()), "<< /Type /ExtGState /CA 0.5 /ca 0.5 >>");

  // The loader: a reference binds unread, a direct dictionary of another Type is refused.
  EXPECT_TRUE(GetSwapablePtr<Dictionary_GraphicsStateParameter>(&store, store.Ref(40)).IsNotNull());
  // The loader answers with a null pointer where the constructor, given the same dictionary in the
  // table above, throws. Callers of the loader have to test the pointer instead of catching an
  // error.
  EXPECT_TRUE(GetSwapablePtr<Dictionary_GraphicsStateParameter>(&store, Parse("<< /Type /Pattern >>")).IsNull());
  EXPECT_TRUE(GetSwapablePtr<Dictionary_GraphicsStateParameter>(&store, Parse("/GS0")).IsNull());
}

// The rows separate three kinds of refusal by the function named in the error: values out of range
// or missing keys in the pattern's own constructor, arrays of the wrong length in
// GetArrayOfDoubleT2, and a plain dictionary in StreamBase before the pattern's entries are looked
// at.
TEST(PatternTest, TilingPatternsReadAndWrittenBack) {
  FakeStore store;
  const std::string error20 = "error 20 Velmora::Mosk::Sarn::Stream_Pattern_Type1::Stream_Pattern_Type1";
  // Adds the brackets and a small content stream, so that the rows differ just in their entries.
  auto tiling = [](const std::string& entries) {
    return StreamOf("<< " + entries + " >>", "0 0 1 1 re f");
  };
  // The corners of BBox are deliberately in reverse order: the expected texts show that a tiling
  // pattern writes them as read. Rows that need another PatternType or BBox, or no Resources,
  // spell out their entries instead of adding to this string, which would give a key twice.
  const std::string base = "/PatternType 1 /BBox [ 10 10 0 0 ] /XStep 5 /YStep 6 /Resources << >>";
  // PaintType 3 and TilingType 4 lie one past the highest values accepted here. A Matrix of four
  // numbers refuses the pattern; compare the shading test, where a function-based shading merely
  // drops such a Matrix.
  RunCases<Stream_Pattern_Type1>(
      store,
      {
          {tiling("/PaintType 2 /TilingType 3 " + base),
           "stream<< /Type /Pattern /PatternType 1 /PaintType 2 /TilingType 3 /BBox [ 10 10 0 0 ] /XStep 5 "
           "/YStep 6 /Resources << >> >>(0 0 1 1 re f)"},
          {tiling("/PaintType 1 /TilingType 1 /Matrix [ 2 0 0 2 0 0 ] " + base),
           "stream<< /Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [ 10 10 0 0 ] /XStep 5 "
           "/YStep 6 /Resources << >> /Matrix [ 2 0 0 2 0 0 ] >>(0 0 1 1 re f)"},
          {tiling("/PaintType 3 /TilingType 1 " + base), error20},
          {tiling("/PaintType 1 /TilingType 4 " + base), error20},
          {tiling("/PaintType 1 /TilingType 1 /PatternType 2 /BBox [ 0 0 1 1 ] /XStep 1 /YStep 1 /Resources << >>"),
           error20},
          {tiling("/PaintType 1 /TilingType 1 /PatternType 1 /BBox [ 0 0 1 1 ] /XStep 1 /YStep 1"), error20},
          {tiling("/PaintType 1 /TilingType 1 /PatternType 1 /BBox [ 0 0 1 ] /XStep 1 /YStep 1 /Resources << >>"),
           "error 20 Velmora::Mosk::Sarn::GetArrayOfDoubleT2"},
          {tiling("/PaintType 1 /TilingType 1 /Matrix [ 1 0 0 1 ] " + base),
           "error 20 Velmora::Mosk::Sarn::GetArrayOfDoubleT2"},
          {tiling("/Type /Shading /PaintType 1 /TilingType 1 " + base), kWrongName},
          {Parse("<< /PaintType 1 /TilingType 1 /PatternType 1 /BBox [ 0 0 1 1 ] /XStep 1 /YStep 1 /Resources << >> >>"),
           "error 20 Velmora::Mosk::Sarn::StreamBase::StreamBase"},
      });
  const Stream_Pattern_Type1 pattern(&store, tiling("/PaintType 2 /TilingType 3 " + base));
  // PaintType 2 in the file. The member is an enumerator, to be compared with the named constants.
  EXPECT_EQ(pattern.PaintCode, Stream_Pattern_Type1::kUncoloured);
  // The member does not hold the file's number: TilingType 3 is kept as 2, and the first row of
  // the table shows that 3 is written again. Code that sets or compares it must use the member's
  // own numbering.
  EXPECT_EQ(pattern.TilingCode, 2);
  // Without a Matrix the pattern gets the identity, and the first row shows that this is not
  // written as a key.
  EXPECT_TRUE(pattern.Matrix.IsIdentity());
}

// Object 10 plays two parts, so the order of the steps matters. During the table it is the array
// of functions from FillShared, which is no shading; after the table it is replaced by an axial
// shading that does resolve.
TEST(PatternTest, ShadingPatternsReadAndWrittenBack) {
  FakeStore store;
  FillShared(store);
  const std::string error20 = "error 20 Velmora::Mosk::Sarn::Dictionary_Pattern_Type2::Dictionary_Pattern_Type2";
  // PatternType is the one key a row must have, and it has to be 2. Object 11 is in the store at
  // no time, yet the reference to it is written back, so an ExtGState is not loaded when the
  // pattern is built.
  RunCases<Dictionary_Pattern_Type2>(
      store,
      {
          {Parse("<< /PatternType 2 >>"), "<< /Type /Pattern /PatternType 2 >>"},
          // A Shading that does not resolve is carried as read.
          {Parse("<< /PatternType 2 /Shading 10 0 R /Matrix [ 1 0 0 1 5 5 ] /ExtGState 11 0 R >>"),
           "<< /Type /Pattern /PatternType 2 /Shading 10 0 R /Matrix [ 1 0 0 1 5 5 ] /ExtGState 11 0 R >>"},
          {Parse("<< /PatternType 1 >>"), error20},
          {Parse("<< /Shading << /ShadingType 2 >> >>"), error20},
          {Parse("<< /PatternType 2 /Matrix [ 1 0 0 1 0 ] >>"), "error 20 Velmora::Mosk::Sarn::GetArrayOfDoubleT2"},
      });
  // The Shading key is checked: a reference to an object that is no dictionary is not bound.
  store.Put(10, Parse("<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [ 0 0 1 0 ] /Function 8 0 R >>"));
  // Now that object 10 is a shading, the pattern binds it. The identity Matrix is given in full
  // here to show that it is dropped on writing, while the table keeps one with an offset of 5 5.
  const Dictionary_Pattern_Type2 pattern(&store, Parse("<< /PatternType 2 /Shading 10 0 R /Matrix [ 1 0 0 1 0 0 ] >>"));
  EXPECT_EQ(pattern.Shading->ShadingType, Shading::kAxial);
  EXPECT_EQ(Show(pattern.SaveSerialize()), "<< /Type /Pattern /PatternType 2 /Shading 10 0 R >>");
}

TEST(ShadingTest, ReadAndWrittenBack) {
  FakeStore store;
  FillShared(store);
  const std::string error20 = "error 20 Velmora::Mosk::Sarn::Shading::Shading";
  // C0 and C1 differ from their defaults 0 and 1, so they are written back and the text can be
  // used unchanged in the expected results.
  const std::string f = "<< /FunctionType 2 /Domain [ 0 1 ] /C0 [ 0.5 ] /C1 [ 0.25 ] /N 1 >>";
  // The extra entries come after Function, so a row that passes another Function gives the key
  // twice. The later one counts: with /Function 8 0 R added, the output names 8 0 R and the direct
  // function is gone.
  auto axial = [&](const std::string& more) {
    return Parse("<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [ 0 0 1 0 ] /Function " + f + " " + more + " >>");
  };
  // AntiAlias is written even when the file lacks it, unlike Domain and Extend, which disappear
  // when they equal their defaults.
  const std::string axialOut = "<< /ShadingType 2 /ColorSpace /DeviceGray /AntiAlias false /Coords [ 0 0 1 0 ]";
  // The data is taken as a string_view, which carries its own length, so mesh data may contain
  // zero bytes. ColorSpace is supplied here and the rows give the rest.
  auto mesh = [](const std::string& entries, std::string_view data = "") {
    return StreamOf("<< /ColorSpace /DeviceGray " + entries + " >>", data);
  };
  // Faults are graded. A Domain of three numbers or a Matrix of four is dropped and the shading
  // still reads; wrong Coords, a missing ColorSpace or Function, or bit sizes outside the
  // permitted set refuse it. The container has to fit as well: type 4 as a plain dictionary and
  // type 2 as a stream both fail. A lattice (type 5) needs at least two vertices per row and has
  // no flags, so its BitsPerFlag is left out on writing, while an unknown key such as Extra is
  // kept.
  RunCases<Shading>(
      store,
      {
          {axial(""), axialOut + " /Function " + f + " >>"},
          {axial("/Domain [ 0 1 ] /Extend [ false false ]"), axialOut + " /Function " + f + " >>"},
          {axial("/Domain [ 0 2 3 ] /Extend [ true false ] /AntiAlias true /Background [ 0.5 ]"),
           "<< /ShadingType 2 /ColorSpace /DeviceGray /Background [ 0.5 ] /AntiAlias true /Coords [ 0 0 1 0 ] "
           "/Function " + f + " /Extend [ true false ] >>"},
          {axial("/Domain [ 0 2 ] /Function 8 0 R"), axialOut + " /Domain [ 0 2 ] /Function 8 0 R >>"},
          {Parse("<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [ 0 0 1 0 1 ] /Function 8 0 R >>"), error20},
          {Parse("<< /ShadingType 3 /ColorSpace /DeviceGray /Coords [ 0 0 1 0 0 2 ] >>"), error20},
          {Parse("<< /ShadingType 1 /ColorSpace /DeviceGray /Matrix [ 1 0 0 1 5 5 ] /Domain [ 0 1 0 1 ] "
                 "/Function 8 0 R /Extra 1 >>"),
           "<< /ShadingType 1 /ColorSpace /DeviceGray /AntiAlias false /Matrix [ 1 0 0 1 5 5 ] /Function 8 0 R "
           "/Extra 1 >>"},
          {Parse("<< /ShadingType 1 /ColorSpace /DeviceGray /Matrix [ 1 0 0 1 ] /Function 8 0 R >>"),
           "<< /ShadingType 1 /ColorSpace /DeviceGray /AntiAlias false /Function 8 0 R >>"},
          {Parse("<< /ShadingType 8 /ColorSpace /DeviceGray >>"), error20},
          {Parse("<< /ColorSpace /DeviceGray >>"), error20},
          {Parse("<< /ShadingType 2 /Coords [ 0 0 1 0 ] /Function 8 0 R >>"), error20},
          {Parse("[ 2 ]"), error20},
          {Parse("<< /ShadingType 4 /ColorSpace /DeviceGray /BitsPerCoordinate 8 /BitsPerComponent 8 "
                 "/BitsPerFlag 8 /Decode [ 0 1 0 1 0 1 ] >>"),
           error20},
          {mesh("/ShadingType 4 /BitsPerCoordinate 8 /BitsPerComponent 8 /BitsPerFlag 8 /Decode [ 0 1 0 1 0 1 ]",
                std::string("\x00\x01\x02\x03", 4)),
           "stream<< /ShadingType 4 /ColorSpace /DeviceGray /AntiAlias false /BitsPerCoordinate 8 "
           "/BitsPerComponent 8 /BitsPerFlag 8 /Decode [ 0 1 0 1 0 1 ] >>(" + std::string("\x00\x01\x02\x03", 4) + ")"},
          {mesh("/ShadingType 4 /BitsPerCoordinate 8 /BitsPerComponent 8 /BitsPerFlag 1 /Decode [ 0 1 0 1 0 1 ]"),
           error20},
          {mesh("/ShadingType 4 /BitsPerCoordinate 8 /BitsPerComponent 8 /BitsPerFlag 8 /Decode [ 0 1 0 1 0 ]"),
           error20},
          {mesh("/ShadingType 5 /BitsPerCoordinate 8 /BitsPerComponent 8 /VerticesPerRow 1 /Decode [ 0 1 0 1 0 1 ]"),
           error20},
          {mesh("/ShadingType 5 /BitsPerCoordinate 16 /BitsPerComponent 8 /BitsPerFlag 8 /VerticesPerRow 2 "
                "/Decode [ 0 1 0 1 0 1 ]"),
           "stream<< /ShadingType 5 /ColorSpace /DeviceGray /AntiAlias false /BitsPerCoordinate 16 "
           "/BitsPerComponent 8 /VerticesPerRow 2 /Decode [ 0 1 0 1 0 1 ] >>()"},
          {mesh("/ShadingType 6 /BitsPerCoordinate 3 /BitsPerComponent 8 /BitsPerFlag 8 /Decode [ 0 1 0 1 0 1 ]"),
           error20},
          {StreamOf("<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [ 0 0 1 0 ] /Function 8 0 R >>", ""),
           error20},
      });
  // A Function by reference sets both members to the same reference.
  const Shading shared(&store, axial("/Function 8 0 R"));
  // Code that picks between a single function and an array cannot go by which of the two members
  // is set when the file gives a reference.
  EXPECT_TRUE(shared.Function.IsNotNull());
  EXPECT_TRUE(shared.Functions.IsNotNull());
  // The rectangle is put in order on reading, lower left corner first, unlike the BBox of a tiling
  // pattern, which is written with its corners as they came.
  const Shading bbox(&store, axial("/BBox [ 10 10 0 0 ]"));
  EXPECT_EQ(Show(bbox.BBox->SaveSerialize()), "[ 0 0 10 10 ]");
}

// Entries are sorted into groups by kind, and each group is written in byte order of its keys. B
// comes before F1, F10, F1a and F2, and b comes last. XObjects come out as images, PostScript,
// then forms, so Im0 and Im1 precede P, which precedes Fm0 and V.
TEST(DictionaryResourceTest, ReadAndWrittenBack) {
  FakeStore store;
  store.Put(20, StreamOf("<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray "
                         "/BitsPerComponent 8 >>", "\x80"));
  store.Put(21, StreamOf("<< /Subtype /Form /BBox [ 0 0 1 1 ] >>", ""));
  // The Type is misspelt on purpose, with a small o. The object still counts as an image, so the
  // sorting goes by Subtype.
  store.Put(22, StreamOf("<< /Type /Xobject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray "
                         "/BitsPerComponent 8 >>", "\x80"));
  store.Put(23, StreamOf("<< /Subtype /PS >>", "%!"));
  // A Subtype that is neither image, form nor PostScript; it lands among the forms.
  store.Put(24, StreamOf("<< /Subtype /Video >>", ""));
  store.Put(25, StreamOf("<< /PatternType 1 /PaintType 1 /TilingType 1 /BBox [ 0 0 1 1 ] /XStep 1 /YStep 1 "
                         "/Resources << >> >>", ""));
  // It lacks PatternType, so it is bound as a shading pattern but cannot be built as one.
  store.Put(26, Parse("<< /Type /Shading >>"));
  store.Put(27, Parse("<< /Subtype /Type1 /BaseFont /Helvetica >>"));
  // Unusable entries vanish one by one without failing the dictionary: a number as a colour space,
  // a string in ProcSet, a direct pattern dictionary of Type Shading. A direct font dictionary is
  // dropped too, which leaves nothing of that input. References are treated more leniently: Sh
  // points to object 28, which is not in the store, and is still written back.
  RunCases<Dictionary_Resource>(
      store,
      {
          {Parse("<< /Font << /F2 27 0 R /F10 27 0 R /F1 27 0 R /b 27 0 R /B 27 0 R /F1a 27 0 R >> >>"),
           "<< /Font << /B 27 0 R /F1 27 0 R /F10 27 0 R /F1a 27 0 R /F2 27 0 R /b 27 0 R >> >>"},
          {Parse("<< /XObject << /Im1 20 0 R /Fm0 21 0 R /Im0 22 0 R /P 23 0 R /V 24 0 R >> >>"),
           "<< /XObject << /Im0 22 0 R /Im1 20 0 R /P 23 0 R /Fm0 21 0 R /V 24 0 R >> >>"},
          {Parse("<< /Pattern << /S 26 0 R /T 25 0 R /D << /Type /Shading /PatternType 2 >> >> >>"),
           "<< /Pattern << /T 25 0 R /S 26 0 R >> >>"},
          {Parse("<< /ColorSpace << /A /DeviceRGB /B 3 >> /ProcSet [ /PDF /Text /PDF (x) ] >>"),
           "<< /ColorSpace << /A /DeviceRGB >> /ProcSet [ /PDF /Text /PDF ] >>"},
          {Parse("<< /ProcSet /PDF /Font << >> /Properties << /MC0 << /Metadata 1 >> >> >>"),
           "<< /Properties << /MC0 << /Metadata 1 >> >> >>"},
          {Parse("<< /Font << /F1 << /Subtype /Type1 /BaseFont /Helvetica >> >> >>"), "<< >>"},
          // An entry whose constructor fails is carried; the rest of the dictionary still reads.
          {Parse("<< /ExtGState << /G0 << /SMask << /S /Alpha >> >> /G1 << /CA 1 >> >> /Shading << /Sh 28 0 R >> >>"),
           "<< /ExtGState << /G0 << /SMask << /S /Alpha >> >> /G1 << /Type /ExtGState /CA 1 >> >> /Shading << /Sh "
           "28 0 R >> >>"},
      });
  const Dictionary_Resource resources(
      &store, Parse("<< /XObject << /Im1 20 0 R /Fm0 21 0 R /Im0 22 0 R /P 23 0 R /V 24 0 R >> /Pattern << /S "
                    "26 0 R /T 25 0 R >> /Font << /F1 27 0 R >> >>"));
  // Im1 and Im0, the latter in spite of its misspelt Type.
  EXPECT_EQ(resources.XObject.First.size(), 2u);
  EXPECT_EQ(resources.XObject.Second.count("P"), 1u);
  EXPECT_EQ(resources.XObject.Third.count("Fm0"), 1u);
  // Sorting the entry into its group has not built the image. This has to be checked before
  // anything uses the pointer, since use would load it.
  EXPECT_FALSE(resources.XObject.First.at("Im0").IsLoaded());
  // Neither an image nor a PostScript XObject: a form that fails on first use.
  EXPECT_EQ(CodeOf([&] { (void)resources.XObject.Third.at("V")->BBox; }), ERR_PDF_SYNTAX);
  // A shading pattern is only checked when used.
  EXPECT_EQ(resources.Pattern.First.count("T"), 1u);
  // Both failing entries were accepted when the dictionary was read, so code that uses a pattern
  // or an XObject must be ready for an error at the first access to a member.
  EXPECT_EQ(CodeOf([&] { (void)resources.Pattern.Second.at("S")->Matrix; }), ERR_PDF_SYNTAX);
  EXPECT_EQ(resources.Font.at("F1")->BaseFont, "Helvetica");

  // A new dictionary as the appearance builders make it.
  Dictionary_Resource made;
  // The reference is written as 27 0 R, not as a copy of the font dictionary.
  made.Font.insert_or_assign("F1", GetSwapablePtr<Dictionary_Font>(&store, store.Ref(27)));
  made.ProcSet = {"PDF", "Text"};
  EXPECT_EQ(Show(made.SaveSerialize()), "<< /Font << /F1 27 0 R >> /ProcSet [ /PDF /Text ] >>");
  Dictionary_Resource nulls;
  // The null entry is skipped, but the Font dictionary around it is still written, empty. An empty
  // Font read from a file, as in the table, is not written at all.
  nulls.Font.insert_or_assign("F1", SwapablePtr<Dictionary_Font>());
  EXPECT_EQ(Show(nulls.SaveSerialize()), "<< /Font << >> >>");
}

// The validators: one row per way a pattern or shading is unusable, and the figures of the
// usable ones.
TEST(PatternValidatorTest, StepsTilesAndMeshes) {
  FakeStore store;
  FillShared(store);
  // The bounding box is 10 by 10 throughout, so the steps alone decide the outcome and the tile
  // counts below.
  auto tiling = [&](const char* steps) {
    return Stream_Pattern_Type1(&store, StreamOf(std::string("<< /PatternType 1 /PaintType 1 /TilingType 1 "
                                                             "/BBox [ 0 0 10 10 ] /Resources << >> ") +
                                                     steps + " >>",
                                                 ""));
  };
  // A zero step passes the constructor, and it is the validator that rejects it; building a
  // pattern without error is thus not enough to go on and draw it.
  EXPECT_FALSE(ValidateTilingPattern(tiling("/XStep 0 /YStep 10")).usable);
  EXPECT_FALSE(ValidateTilingPattern(tiling("/XStep 10 /YStep 0")).usable);
  // PDF syntax has no way to write NaN or infinity, so the pattern is built with good steps and
  // the member is overwritten afterwards.
  Stream_Pattern_Type1 nan = tiling("/XStep 10 /YStep 10");
  nan.XStep = std::numeric_limits<double>::quiet_NaN();
  EXPECT_FALSE(ValidateTilingPattern(nan).usable);
  nan.XStep = std::numeric_limits<double>::infinity();
  EXPECT_FALSE(ValidateTilingPattern(nan).usable);
  EXPECT_EQ(ValidateTilingPattern(tiling("/XStep 0 /YStep 10")).reason.GetCode(), ERR_PDF_RESOURCE_DAMAGED);

  // A negative step is usable, and the count below treats it like a positive one.
  const TilingPatternCheck usable = ValidateTilingPattern(tiling("/XStep 10 /YStep -10"));
  ASSERT_TRUE(usable.usable);
  // Cells at 0, 10, ... 90 cover [0, 99] (and the one at -10 touches 0): 11 columns, 11 rows.
  EXPECT_EQ(CountPatternTiles(usable, 0, 0, 99, 99), 121u);
  // The area lies inside the cell that runs from 0 to 10, so its neighbours do not count.
  EXPECT_EQ(CountPatternTiles(usable, 1, 1, 9, 9), 1u);
  // A fine pattern over a huge area is counted, saturating, not looped over.
  const TilingPatternCheck fine = ValidateTilingPattern(tiling("/XStep 0.0001 /YStep 0.0001"));
  ASSERT_TRUE(fine.usable);
  // Some 1e304 columns by as many rows would overflow even a double when multiplied, so the result
  // only has to exceed the limit that callers compare with.
  EXPECT_GT(CountPatternTiles(fine, 0, 0, 1e300, 1e300), Limits::kMaxPatternTiles);
  // An infinite area counts as no tiles, not as the saturated maximum.
  EXPECT_EQ(CountPatternTiles(usable, 0, 0, std::numeric_limits<double>::infinity(), 1), 0u);

  // DeviceRGB is fixed here, so colours take three components unless a Function is given.
  auto mesh = [&](const std::string& entries, std::string_view data) {
    return Shading(&store, StreamOf("<< /ColorSpace /DeviceRGB " + entries + " >>", data));
  };
  const std::string type4 = "/ShadingType 4 /BitsPerCoordinate 16 /BitsPerComponent 8 /BitsPerFlag 8 ";
  // Ten numbers: a pair each for x and y and one for each of the three components.
  const std::string rgb = "/Decode [ 0 1 0 1 0 1 0 1 0 1 ]";
  // A vertex: flag 1 byte, x and y 2 bytes each, three colour bytes: 8 bytes.
  const ShadingCheck cut = ValidateShading(mesh(type4 + rgb, std::string(7, '\0')));
  // Seven bytes are one short of a vertex. Such a mesh is usable but empty, so usable alone does
  // not promise anything to draw.
  EXPECT_TRUE(cut.usable) << cut.reason.ToString();
  EXPECT_EQ(cut.vertexBytes, 8u);
  EXPECT_EQ(cut.vertices, 0u);
  EXPECT_EQ(cut.usedBytes, 0u);
  const ShadingCheck three = ValidateShading(mesh(type4 + rgb, std::string(8 * 3 + 5, '\0')));
  // Of the 29 bytes, 24 make three whole vertices; the five left over are ignored and not counted
  // in usedBytes.
  EXPECT_EQ(three.vertices, 3u);
  EXPECT_EQ(three.usedBytes, 24u);
  // Decode's length: 2 x (2 + components), or 2 x 3 with a Function.
  EXPECT_FALSE(ValidateShading(mesh(type4 + "/Decode [ 0 1 0 1 0 1 ]", std::string(8, '\0'))).usable);
  // Object 9 has one colourant, so Decode would need 2 x (2 + 1) = 6 numbers, and the ten given
  // for RGB do not fit.
  EXPECT_FALSE(ValidateShading(Shading(&store, StreamOf("<< /ColorSpace 9 0 R " + type4 + rgb + " >>", ""))).usable);
  // With a Function a vertex carries one parameter in place of its colour: one flag byte, two
  // bytes each for x and y, and one for the parameter make 6, just the length of the data.
  const ShadingCheck withFunction =
      ValidateShading(Shading(&store, StreamOf("<< /ColorSpace /DeviceGray " + type4 +
                                                   "/Decode [ 0 1 0 1 0 1 ] /Function 8 0 R >>",
                                               std::string(6, '\0'))));
  EXPECT_TRUE(withFunction.usable) << withFunction.reason.ToString();
  EXPECT_EQ(withFunction.vertexBytes, 6u);
  EXPECT_EQ(withFunction.vertices, 1u);
  // Lattice: whole rows of VerticesPerRow.
  const ShadingCheck lattice = ValidateShading(
      mesh("/ShadingType 5 /BitsPerCoordinate 8 /BitsPerComponent 8 /VerticesPerRow 3 " + rgb, std::string(5 * 7, '\0')));
  // A vertex has no flag here: two coordinate bytes and three colour bytes make 5, so 35 bytes
  // hold seven vertices. Two full rows of three use six of them, and the seventh starts a row that
  // is never finished.
  EXPECT_EQ(lattice.vertices, 7u);
  EXPECT_EQ(lattice.rows, 2u);
  // Coons patches: the first of 12 points and 4 colours, a continuing one (flag 1) of 8 and 2;
  // 8-bit coordinates and components: 1 + 24 + 12 = 37 and 1 + 16 + 6 = 23 bytes.
  const std::string coons = "/ShadingType 6 /BitsPerCoordinate 8 /BitsPerComponent 8 /BitsPerFlag 8 " + rgb;
  // A full first patch with flag 0, a continuing one of 1 + 22 bytes, and a third that breaks off
  // after 6 bytes, 66 in total.
  const std::string patches = std::string(37, '\0') + '\x01' + std::string(22, '\0') + '\x01' + std::string(5, '\0');
  const ShadingCheck coonsCheck = ValidateShading(mesh(coons, patches));
  EXPECT_TRUE(coonsCheck.usable);
  EXPECT_EQ(coonsCheck.patches, 2u);
  // 37 + 23 bytes; the broken third patch is neither counted nor included.
  EXPECT_EQ(coonsCheck.usedBytes, 60u);
  // A first patch that claims to continue another gives none.
  EXPECT_EQ(ValidateShading(mesh(coons, std::string(1, '\x02') + std::string(40, '\0'))).patches, 0u);

  // Axial: a function of the space's outputs; an array of one-output functions per component.
  const std::string f1 = "<< /FunctionType 2 /Domain [ 0 1 ] /C0 [ 0 ] /C1 [ 1 ] /N 1 >>";
  // The function is passed as text, so one helper covers a direct function, an array and a
  // reference. The Shading is built first, and what is compared is the validator's answer, not an
  // error from the constructor.
  auto axial = [&](const std::string& space, const std::string& function) {
    return ValidateShading(Shading(
        &store, Parse("<< /ShadingType 2 /ColorSpace " + space + " /Coords [ 0 0 1 0 ] /Function " + function + " >>")));
  };
  EXPECT_TRUE(axial("/DeviceGray", f1).usable);
  // One output cannot fill three components, and a single function is not repeated across them.
  EXPECT_FALSE(axial("/DeviceRGB", f1).usable);
  EXPECT_TRUE(axial("/DeviceRGB", "[ " + f1 + " " + f1 + " " + f1 + " ]").usable);
  // The array must have as many functions as the space has components: two are too few for RGB.
  EXPECT_FALSE(axial("/DeviceRGB", "[ " + f1 + " " + f1 + " ]").usable);
  EXPECT_TRUE(axial("/DeviceGray", "8 0 R").usable);
  // A reference to an array of functions is read as the array.
  const ShadingCheck referencedArray = axial("/DeviceRGB", "10 0 R");
  EXPECT_TRUE(referencedArray.usable) << referencedArray.reason.ToString();
  // Three functions are too many for a space of one component, so a surplus is refused as well as
  // a shortage.
  EXPECT_FALSE(axial("/DeviceGray", "10 0 R").usable);
  // A Pattern space is not accepted for a shading, even with a function that DeviceGray accepts.
  EXPECT_FALSE(axial("/Pattern", f1).usable);
}

}  // namespace
}  // namespace Velmora::Mosk::Sarn
