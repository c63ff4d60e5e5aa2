// Font dictionaries: the kinds, the Encoding alternatives, widths with their codes, the
// descendant font, Type 3 boxes and glyph procedures, and new fonts.
#include "pdf/typed/resources/dictionaryfont.h"

#include <gtest/gtest.h>

#include "pdf/typed/resources/dictionarycidfont.h"
#include "pdf/typed/resources/dictionaryencoding.h"
#include "pdf/typed/resources/dictionaryfontdescriptor.h"
#include "pdf/typed/resources/streamcmap.h"
#include "pdf/typed/resources/streamfonttounicode.h"
#include "tests/pdf/typed/fakestore.h"
#include "tests/pdf/typed/resources/resourcetestsupport.h"
#include "tests/pdf/typed/testsupport.h"

namespace Velmora::Mosk::Sarn {
namespace {

using Testing::CodeOf;
using Testing::FakeStore;
using Testing::Parse;
using Testing::Show;
using Testing::StreamOf;

TEST(FontTest, KindsAndTheirErrors) {
  FakeStore store;
  struct Case {
    const char* subtype;
    std::int32_t code;
    std::int32_t type;
  };
  // An unknown Subtype name counts as a damaged object, while a string in its place is a syntax
  // error. The empty name is accepted and read as TrueType. CIDFontType2 is refused here because
  // CID fonts have their own class, reached through DescendantFonts.
  const Case cases[] = {
      {"/Type1", 0, Dictionary_Font::kType1},
      {"/MMType1", 0, Dictionary_Font::kMMType1},
      {"/TrueType", 0, Dictionary_Font::kTrueType},
      {"/Type3", 0, Dictionary_Font::kType3},
      {"/Type0", 0, Dictionary_Font::kType0},
      {"/", 0, Dictionary_Font::kTrueType},
      {"/CIDFontType2", ERR_PDF_OBJECT_DAMAGED, 0},
      {"/OpenType", ERR_PDF_OBJECT_DAMAGED, 0},
      {"(Type1)", ERR_PDF_SYNTAX, 0},
  };
  for (const Case& c : cases) {
    const COS::ObjectPtr value = Parse(std::string("<< /Type /Font /Subtype ") + c.subtype + " >>");
    EXPECT_EQ(CodeOf([&] { Dictionary_Font(&store, value); }), c.code) << c.subtype;
    // The type column has a meaning just for kinds that load; constructing a refused one again
    // here would throw outside CodeOf.
    if (c.code == 0) {
      EXPECT_EQ(Dictionary_Font(&store, value).FontType, c.type) << c.subtype;
    }
  }
  // A missing Subtype gives the same error as an unknown one, although an empty name is accepted.
  EXPECT_EQ(CodeOf([&] { Dictionary_Font(&store, Parse("<< /Type /Font /BaseFont /Helvetica >>")); }),
            ERR_PDF_OBJECT_DAMAGED);
  EXPECT_EQ(Testing::FunctionOf([&] { Dictionary_Font(&store, Parse("<< /Subtype /Type7 >>")); }),
            "Velmora::Mosk::Sarn::Dictionary_Font::Dictionary_Font");
  // The empty Subtype is not kept: the font is written as the TrueType kind it was read as, and
  // Type is added.
  EXPECT_EQ(Show(Dictionary_Font(&store, Parse("<< /Subtype / >>")).SaveSerialize()),
            "<< /Type /Font /Subtype /TrueType >>");
  // The loader wants /Type /Font; the constructor does not look at it.
  EXPECT_TRUE(GetSwapablePtr<Dictionary_Font>(&store, Parse("<< /Subtype /Type1 >>"), false).IsNull());
  // With the last argument false, a direct dictionary is still tested for its Type, as this pair
  // of calls shows.
  EXPECT_TRUE(
      GetSwapablePtr<Dictionary_Font>(&store, Parse("<< /Type /Font /Subtype /Type1 >>"), false).IsNotNull());
  // The last argument matters for references. With true the target is looked at and its wrong Type
  // gives null; with false the pointer comes back non-null, although object 8 has the same wrong
  // Type.
  store.Put(8, Parse("<< /Type /FontX /Subtype /Type1 >>"));
  EXPECT_TRUE(GetSwapablePtr<Dictionary_Font>(&store, store.Ref(8), true).IsNull());
  EXPECT_TRUE(GetSwapablePtr<Dictionary_Font>(&store, store.Ref(8), false).IsNotNull());
}

// Encoding has three possible members, for a name, a dictionary and a CMap stream. At most one of
// them is set, and a value that fits none leaves them empty without an error.
TEST(FontTest, EncodingTakesTheMemberOfItsKind) {
  FakeStore store;
  store.Put(1,
            StreamOf("<< /Type /CMap /CMapName /Custom /CIDSystemInfo << /Registry (A) /Ordering (B) >> >>",
                     "begincmap"));
  // Unlike object 1, this stream has neither Type nor CIDSystemInfo, and it is not taken as a
  // CMap.
  store.Put(2, StreamOf("<< /CMapName /Custom >>", "begincmap"));
  store.Put(3, Parse("[ 32 /space ]"));
  struct Case {
    const char* encoding;
    bool name;
    bool dictionary;
    bool cmap;
  };
  // The three flags say which member must be set. An array behind a reference, as in object 3,
  // sets none of them.
  const Case cases[] = {
      {"/WinAnsiEncoding", true, false, false},
      {"/Identity-H", true, false, false},
      {"<< /BaseEncoding /MacRomanEncoding >>", false, true, false},
      {"1 0 R", false, false, true},
      {"2 0 R", false, false, false},
      {"3 0 R", false, false, false},
  };
  for (const Case& c : cases) {
    // Type0 is used for the whole table, so the choice of member here follows from the Encoding
    // value and not from the font kind.
    Dictionary_Font font(&store, Parse(std::string("<< /Subtype /Type0 /Encoding ") + c.encoding + " >>"));
    EXPECT_EQ(!font.EncodingName.empty(), c.name) << c.encoding;
    EXPECT_EQ(font.EncodingDictionary.IsNotNull(), c.dictionary) << c.encoding;
    EXPECT_EQ(font.EncodingCMap.IsNotNull(), c.cmap) << c.encoding;
  }
  // Reading CMapName loads the CMap through the pointer, yet the font still writes the reference
  // and not the stream.
  Dictionary_Font type0(&store, Parse("<< /Subtype /Type0 /Encoding 1 0 R >>"));
  EXPECT_EQ(type0.EncodingCMap->CMapName, "Custom");
  EXPECT_EQ(Show(type0.SaveSerialize()), "<< /Type /Font /Subtype /Type0 /Encoding 1 0 R >>");
}

// FirstChar and LastChar depend on Widths: without a width to write, both codes are dropped too.
TEST(FontTest, WidthsAndTheirCodes) {
  FakeStore store;
  struct Case {
    const char* keys;
    const char* written;
  };
  // Missing codes default to 0 and 255, and 300 wraps to 44. The codes are not fitted to the
  // number of widths: "/Widths [ 1 2 ]" is written with 0 and 255. Reading stops at the first
  // element that is not a number, so the 6 after /x is lost while the four widths before it stay.
  const Case cases[] = {
      {"/FirstChar 32 /LastChar 126", "<< /Type /Font /Subtype /Type1 >>"},
      {"/FirstChar 32 /LastChar 126 /Widths [ ]", "<< /Type /Font /Subtype /Type1 >>"},
      {"/FirstChar 32 /LastChar 33 /Widths [ 250 333.5 ]",
       "<< /Type /Font /Subtype /Type1 /FirstChar 32 /LastChar 33 /Widths [ 250 333.5 ] >>"},
      {"/Widths [ 1 2 ]", "<< /Type /Font /Subtype /Type1 /FirstChar 0 /LastChar 255 /Widths [ 1 2 ] >>"},
      {"/FirstChar 300 /Widths [ 1 ]",
       "<< /Type /Font /Subtype /Type1 /FirstChar 44 /LastChar 255 /Widths [ 1 ] >>"},
      {"/FirstChar 1 /Widths [ 1 2 3 4 /x 6 ]",
       "<< /Type /Font /Subtype /Type1 /FirstChar 1 /LastChar 255 /Widths [ 1 2 3 4 ] >>"},
  };
  for (const Case& c : cases) {
    Dictionary_Font font(&store, Parse(std::string("<< /Type /Font /Subtype /Type1 ") + c.keys + " >>"));
    EXPECT_EQ(Show(font.SaveSerialize()), c.written) << c.keys;
  }
}

// A Type1 font drops both entries even when they were read. A Type3 font writes both even when
// they were absent, filled with zeros. The corners of a box are not put in order, so [ 10 20 0 0 ]
// comes back as it was.
TEST(FontTest, BoxesAreWrittenForType3FontsOnly) {
  FakeStore store;
  struct Case {
    const char* font;
    const char* written;
  };
  const Case cases[] = {
      {"<< /Subtype /Type1 /FontBBox [ 0 0 10 10 ] /FontMatrix [ 1 0 0 1 0 0 ] >>",
       "<< /Type /Font /Subtype /Type1 >>"},
      {"<< /Subtype /Type3 >>",
       "<< /Type /Font /Subtype /Type3 /FontBBox [ 0 0 0 0 ] /FontMatrix [ 0 0 0 0 0 0 ] >>"},
      {"<< /Subtype /Type3 /FontBBox [ 10 20 0 0 ] /FontMatrix [ 0.001 0 0 0.001 0 0 ] >>",
       "<< /Type /Font /Subtype /Type3 /FontBBox [ 10 20 0 0 ] /FontMatrix [ 0.001 0 0 0.001 0 0 ] >>"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Show(Dictionary_Font(&store, Parse(c.font)).SaveSerialize()), c.written);
  // A box with three numbers is not filled in part: all four values stay zero, and no error is
  // raised.
  Dictionary_Font three(&store, Parse("<< /Subtype /Type3 /FontBBox [ 1 2 3 ] >>"));
  EXPECT_EQ(three.FontBBox, (std::array<double, 4>{}));
}

TEST(FontTest, GlyphProceduresInByteOrder) {
  FakeStore store;
  store.Put(5, StreamOf("<< >>", "0 0 d0"));
  store.Put(6, StreamOf("<< >>", "1 0 d0"));
  // The entry /n holds a number and not a stream, so it is left out of the map without failing the
  // font. Objects may be shared: /a and /B both point to object 6.
  Dictionary_Font font(&store,
                       Parse("<< /Subtype /Type3 /CharProcs << /b 5 0 R /a 6 0 R /B 6 0 R /n 12 >> >>"));
  std::string names;
  for (const auto& [name, proc] : font.CharProcs) names += std::string(name.c_str()) + " ";
  // Byte order puts capitals first: B is 0x42, a is 0x61 and b is 0x62, whatever the order in the
  // source.
  EXPECT_EQ(names, "B a b ");
  EXPECT_EQ(font.CharProcs.at("b")->Data, "0 0 d0");
  const COS::ObjectPtr written = font.SaveSerialize();
  EXPECT_EQ(Show(written->GetDictionary().Get("CharProcs")), "<< /B 6 0 R /a 6 0 R /b 5 0 R >>");
  // An empty CharProcs is not written back, so reading and writing does not preserve its presence.
  Dictionary_Font empty(&store, Parse("<< /Subtype /Type3 /CharProcs << >> >>"));
  EXPECT_FALSE(empty.SaveSerialize()->GetDictionary().Contains("CharProcs"));
}

TEST(FontTest, DescendantFontsHoldExactlyOneCIDFont) {
  FakeStore store;
  // The W array gives CID 1 a width of 500, which the test reads back through the descendant to
  // show that the right font was loaded.
  store.Put(10, Parse("<< /Type /Font /Subtype /CIDFontType2 /BaseFont /F /W [ 1 [ 500 ] ] >>"));
  Dictionary_Font one(&store, Parse("<< /Subtype /Type0 /DescendantFonts [ 10 0 R ] >>"));
  // The size must be asserted before indexing, since a refused array leaves the vector empty.
  ASSERT_EQ(one.DescendantFonts.size(), 1u);
  EXPECT_EQ(one.DescendantFonts[0]->GetWidth(1), 500);
  EXPECT_EQ(Show(one.SaveSerialize()), "<< /Type /Font /Subtype /Type0 /DescendantFonts [ 10 0 R ] >>");

  // The descendant may also be a direct dictionary, provided it has its Type and BaseFont.
  Dictionary_Font direct(&store, Parse("<< /Subtype /Type0 /DescendantFonts [ << /Type /Font /Subtype "
                                       "/CIDFontType0 /BaseFont /G >> ] >>"));
  ASSERT_EQ(direct.DescendantFonts.size(), 1u);
  EXPECT_EQ(direct.DescendantFonts[0]->BaseFont, "G");
  // These cases fail in turn by holding two fonts, a font without Type, nothing at all, a
  // reference to the font itself instead of an array, a name, and a font without BaseFont. The
  // Type0 font still loads in each case, so code that uses DescendantFonts must check for an empty
  // vector.
  for (const char* descendants : {"[ 10 0 R 10 0 R ]", "[ << /Subtype /CIDFontType0 /BaseFont /G >> ]", "[ ]",
                                  "10 0 R", "/None", "[ << /Type /Font /Subtype /CIDFontType0 >> ]"}) {
    Dictionary_Font font(&store,
                         Parse(std::string("<< /Subtype /Type0 /DescendantFonts ") + descendants + " >>"));
    EXPECT_TRUE(font.DescendantFonts.empty()) << descendants;
  }
}

TEST(FontTest, NewFontsWriteWhatIsSet) {
  // A font made without a store starts as Type1, and members that are not set produce no keys.
  Dictionary_Font font;
  font.BaseFont = "Helvetica";
  EXPECT_EQ(Show(font.SaveSerialize()), "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  // The same object is changed and written a second time, so the output must follow the current
  // members and not an earlier result.
  font.ResourceName = "Helv";
  // The new encoding has no object number and is therefore written in place as a direct
  // dictionary.
  font.EncodingDictionary = SwapablePtr<Dictionary_Encoding>(new Dictionary_Encoding);
  font.EncodingDictionary->BaseEncoding = SwapablePtr<Name>(new Name("WinAnsiEncoding"));
  EXPECT_EQ(
      Show(font.SaveSerialize()),
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /BaseEncoding /WinAnsiEncoding >> "
      "/Name /Helv >>");
}

}  // namespace
}  // namespace Velmora::Mosk::Sarn
