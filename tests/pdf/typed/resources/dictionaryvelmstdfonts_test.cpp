// The library's private font lists and embedded font files: Type checks, skipped system
// font entries, flags and references carried unchanged.
#include "pdf/typed/resources/dictionaryvelmstdfonts.h"

#include <gtest/gtest.h>

#include "pdf/typed/resources/arrayvelmsysfonts.h"
#include "pdf/typed/resources/dictionaryfont.h"
#include "pdf/typed/resources/streamfontfile.h"
#include "tests/pdf/typed/fakestore.h"
#include "tests/pdf/typed/testsupport.h"

namespace Velmora::Mosk::Sarn {
namespace {

using Testing::CodeOf;
using Testing::FakeStore;
using Testing::Parse;
using Testing::Show;

TEST(PrivateFontListsTest, StandardFontsNeedTheirType) {
  FakeStore store;
  EXPECT_EQ(CodeOf([&] { Dictionary_VelmStdFonts(&store, Parse("<< /Helvetica 1 0 R >>")); }),
            ERR_PDF_OBJECT_DAMAGED);
  EXPECT_EQ(CodeOf([&] { Dictionary_VelmStdFonts(&store, Parse("<< /Type /Font >>")); }), ERR_PDF_SYNTAX);
  EXPECT_EQ(Testing::FunctionOf([&] { Dictionary_VelmStdFonts(&store, Parse("<< /Type /Font >>")); }),
            "Velmora::Mosk::Sarn::CheckDictionaryNameValue");
  Dictionary_VelmStdFonts fonts(&store,
                                Parse("<< /ZapfDingbats 2 0 R /Type /VelmStdFonts /Helvetica 1 0 R >>"));
  EXPECT_EQ(Show(fonts.SaveSerialize()), "<< /Type /VelmStdFonts /Helvetica 1 0 R /ZapfDingbats 2 0 R >>");
  EXPECT_TRUE(GetSwapablePtr<Dictionary_VelmStdFonts>(&store, Parse("<< /Helvetica 1 0 R >>")).IsNull());
  EXPECT_TRUE(
      GetSwapablePtr<Dictionary_VelmStdFonts>(&store, Parse("<< /Type /VelmStdFonts >>")).IsNotNull());
}

TEST(PrivateFontListsTest, SystemFontEntriesNeedANameAFlagAndAFont) {
  FakeStore store;
  store.Put(12, Parse("<< /Type /Font /Subtype /TrueType /BaseFont /Arial >>"));
  store.Put(13, Parse("<< /Type /Font /Subtype /TrueType /BaseFont /Tahoma >>"));
  store.Put(15, Parse("<< /Subtype /TrueType /BaseFont /Verdana >>"));
  store.Put(16, Parse("<< /Type /XObject >>"));
  store.Put(17, Parse("<< /Type /Font /Subtype /TrueType /BaseFont /Georgia >>"));
  Array_VelmSysFonts fonts(
      &store, Parse("[ [ (Arial) true 12 0 R ] [ (Arial) true << /Type /Font >> ] [ () false 13 0 R ]"
                    " [ (Tahoma) 1 13 0 R ] [ (Verdana) true 15 0 R ] [ (X) true 16 0 R ] 13 0 R"
                    " [ (Georgia) false 17 0 R ] [ (Georgia) false 17 0 R 1 ] ]"));
  ASSERT_EQ(fonts.Entries.size(), 2u);
  EXPECT_EQ(fonts.Entries[0].FontName, "Arial");
  EXPECT_TRUE(fonts.Entries[0].Flag);
  EXPECT_EQ(fonts.Entries[0].Font->BaseFont, "Arial");
  EXPECT_FALSE(fonts.Entries[1].Flag);
  EXPECT_EQ(Show(fonts.SaveSerialize()), "[ [ (Arial) true 12 0 R ] [ (Georgia) false 17 0 R ] ]");
  EXPECT_EQ(CodeOf([&] { Array_VelmSysFonts(&store, Parse("<< >>")); }), ERR_WRONG_PARAM);
}

TEST(FontFileTest, LengthsAndSubtypeAsRead) {
  FakeStore store;
  store.Put(7, Parse("1234"));
  COS::ObjectPtr value = COS::Object::NewStream(Mosk::String("%!PS-AdobeFont"));
  const COS::ObjectPtr entries =
      Parse("<< /Length 14 /Length1 7 0 R /Length3 0 /Subtype /Type1C /Filter /FlateDecode >>");
  for (const auto& entry : entries->GetDictionary())
    value->GetDictionary().Set(entry.GetKey(), entry.GetValue());
  Stream_FontFile file(&store, value);
  EXPECT_EQ(file.Length1->Value, 1234);
  EXPECT_TRUE(file.Length2.IsNull());
  EXPECT_EQ(file.Subtype->Value, "Type1C");
  EXPECT_EQ(Show(file.SaveSerialize()),
            "stream<< /Length1 7 0 R /Length3 0 /Subtype /Type1C >>(%!PS-AdobeFont)");
}

}  // namespace
}  // namespace Velmora::Mosk::Sarn
