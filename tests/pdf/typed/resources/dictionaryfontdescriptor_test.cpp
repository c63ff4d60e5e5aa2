// Font descriptors and their Style dictionaries: the Type and Flags checks, the members
// left null when absent, CharSet held twice, FD entries, and the loader's Type test.
#include "pdf/typed/resources/dictionaryfontdescriptor.h"

#include <gtest/gtest.h>

#include "pdf/typed/resources/dictionaryfont.h"
#include "tests/pdf/typed/fakestore.h"
#include "tests/pdf/typed/testsupport.h"

namespace Velmora::Mosk::Sarn {
namespace {

using Testing::CodeOf;
using Testing::FakeStore;
using Testing::Parse;
using Testing::Show;

TEST(FontDescriptorTest, TypeAndFlagsChecks) {
  FakeStore store;
  struct Case {
    const char* dictionary;
    std::int32_t code;
  };
  // Type may be missing, but if present it must be FontDescriptor. Flags is required and must be a
  // number: the fourth case has a correct Type, a name and an ascent, and still fails.
  const Case cases[] = {
      {"<< /Flags 32 >>", 0},
      {"<< /Type /FontDescriptor /Flags 32 >>", 0},
      {"<< /Type /Font /Flags 32 >>", ERR_PDF_SYNTAX},
      {"<< /Type /FontDescriptor /FontName /F /Ascent 700 >>", ERR_PDF_SYNTAX},
      {"<< /Flags /Serif >>", ERR_PDF_SYNTAX},
      {"<< /Flags 32 /FontName (F) >>", ERR_PDF_SYNTAX},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CodeOf([&] { Dictionary_FontDescriptor(&store, Parse(c.dictionary)); }), c.code)
        << c.dictionary;
  }
  // The error codes are equal, so the function name tells the two failures apart: missing Flags is
  // raised by the constructor itself, a wrong Type by the shared name check.
  EXPECT_EQ(Testing::FunctionOf([&] { Dictionary_FontDescriptor(&store, Parse("<< /FontName /F >>")); }),
            "Velmora::Mosk::Sarn::Dictionary_FontDescriptor::Dictionary_FontDescriptor");
  EXPECT_EQ(
      Testing::FunctionOf([&] { Dictionary_FontDescriptor(&store, Parse("<< /Type /Font /Flags 4 >>")); }),
      "Velmora::Mosk::Sarn::CheckDictionaryNameValue");
}

TEST(FontDescriptorTest, MembersAndWriting) {
  FakeStore store;
  store.Put(9, Parse("(ABC)"));
  store.Put(10, Parse("42"));
  // The input puts Flags first to show that writing follows a fixed key order and not the order
  // read. FontStretch is not compared with a list of known values.
  Dictionary_FontDescriptor descriptor(
      &store, Parse("<< /Flags 34 /FontStretch /Whatever /ItalicAngle -12.5 /CharSet 9 0 R"
                    " /Style << /Type /Style /Panose <0801> >> /Lang /ja >>"));
  EXPECT_EQ(descriptor.Flags, 34u);
  EXPECT_EQ(descriptor.FontStretch->Value, "Whatever");
  EXPECT_TRUE(descriptor.FontBBox.IsNull());
  // A box with five numbers is dropped as a whole and reads like an absent one, without an error.
  EXPECT_TRUE(
      Dictionary_FontDescriptor(&store, Parse("<< /Flags 4 /FontBBox [ 0 0 1 1 2 ] >>")).FontBBox.IsNull());
  // Absent stays distinct from zero: a null MissingWidth is left out when the descriptor is
  // written.
  EXPECT_TRUE(descriptor.MissingWidth.IsNull());
  EXPECT_EQ(descriptor.ItalicAngle->ToDouble(), -12.5);
  // Both members are filled from the one CharSet entry, whose reference leads to a string in
  // object 9.
  ASSERT_TRUE(descriptor.CharSetText.IsNotNull());
  ASSERT_TRUE(descriptor.CharSetBytes.IsNotNull());
  // The hex string <0801> is decoded to the two bytes 08 and 01, and the written form below shows
  // those bytes.
  EXPECT_EQ(descriptor.Style->Panose->Value, Mosk::String("\x08\x01"));
  EXPECT_EQ(descriptor.Lang->Value, "ja");
  // FontName absent is written as the empty name; CharSet stands once.
  EXPECT_EQ(Show(descriptor.SaveSerialize()),
            "<< /Type /FontDescriptor /FontName / /FontStretch /Whatever /Flags 34 /ItalicAngle -12.5 "
            "/CharSet 9 0 R"
            " /Style << /Panose (\x08\x01) /Type /Style >> /Lang /ja >>");
  // A CharSet reference to something else than a string leaves both members null.
  Dictionary_FontDescriptor numbered(&store, Parse("<< /Flags 4 /CharSet 10 0 R >>"));
  EXPECT_TRUE(numbered.CharSetText.IsNull());
  EXPECT_TRUE(numbered.CharSetBytes.IsNull());
}

TEST(FontDescriptorTest, FDEntriesAndTheLoadersTypeTest) {
  FakeStore store;
  // This object has no Type on purpose. It serves below both as an FD entry and as the descriptor
  // of a font.
  store.Put(3, Parse("<< /Flags 4 >>"));
  Dictionary_FontDescriptor descriptor(
      &store,
      Parse("<< /Flags 4 /FD << /Roman << /Type /FontDescriptor /Flags 32 >> /Count 3 /Kana 3 0 R >> >>"));
  ASSERT_TRUE(descriptor.FD.IsNotNull());
  // Roman and Kana are kept; Count is a number and is skipped without failing the descriptor.
  EXPECT_EQ(descriptor.FD->size(), 2u);
  EXPECT_EQ(descriptor.FD->at("Roman")->Flags, 32u);

  // A direct descriptor without Type is not loaded through a font; an indirect one is.
  Dictionary_Font direct(&store, Parse("<< /Subtype /Type1 /FontDescriptor << /Flags 4 >> >>"));
  EXPECT_TRUE(direct.FontDescriptor.IsNull());
  Dictionary_Font indirect(&store, Parse("<< /Subtype /Type1 /FontDescriptor 3 0 R >>"));
  ASSERT_TRUE(indirect.FontDescriptor.IsNotNull());
  // Using the pointer loads object 3. That succeeds because the constructor accepts a missing
  // Type, which the loader refuses for direct dictionaries.
  EXPECT_EQ(indirect.FontDescriptor->Flags, 4u);
}

}  // namespace
}  // namespace Velmora::Mosk::Sarn
