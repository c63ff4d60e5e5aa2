// Encoding dictionaries and their Differences arrays: the running code, wrapping, the
// written runs, and the encoding dictionary's loader.
#include "pdf/typed/resources/dictionaryencoding.h"

#include <gtest/gtest.h>

#include "tests/pdf/typed/fakestore.h"
#include "tests/pdf/typed/testsupport.h"

namespace Velmora::Mosk::Sarn {
namespace {

using Testing::CodeOf;
using Testing::FakeStore;
using Testing::Parse;
using Testing::Show;

// Each entry becomes "code=name" followed by a space, so expected maps end in a space and an empty
// map gives the empty string.
std::string ShowMap(const Array_Font_Encoding_Differences& differences) {
  std::string out;
  for (const auto& [code, name] : differences.Differences)
    out += std::to_string(code) + "=" + name.c_str() + " ";
  return out;
}

// An integer sets the running code; a name takes that code and moves it on by one. Writing starts
// a new run wherever the codes are not consecutive.
TEST(DifferencesTest, ReadsCodesAndNamesAndWritesRuns) {
  FakeStore store;
  store.Put(4, Parse("/Euro"));
  store.Put(5, Parse("128"));
  struct Case {
    const char* array;
    const char* map;
    const char* written;
  };
  // In "[ 65 /A /B 65 /C ]" the names get 65 and 66, then the second 65 moves back and C replaces
  // A, which writes as "[ 65 /C /B ]". Codes wrap at 256: 300 becomes 44, -1 becomes 255, and the
  // name after 255 lands on 0. In "[ 10 20 /x ]" the 10 is replaced before a name uses it.
  // References to codes and names are resolved on reading and written back as direct values.
  const Case cases[] = {
      {"[ /a /b ]", "0=a 1=b ", "[ 0 /a /b ]"},
      {"[ 65 /A /B 65 /C ]", "65=C 66=B ", "[ 65 /C /B ]"},
      {"[ 255 /a /b ]", "0=b 255=a ", "[ 0 /b 255 /a ]"},
      {"[ 10 20 /x ]", "20=x ", "[ 20 /x ]"},
      {"[ 39 /quotesingle 96 /grave ]", "39=quotesingle 96=grave ", "[ 39 /quotesingle 96 /grave ]"},
      {"[ 300 /a -1 /b ]", "44=a 255=b ", "[ 44 /a 255 /b ]"},
      {"[ 80 /P 65 /A /B /C ]", "65=A 66=B 67=C 80=P ", "[ 65 /A /B /C 80 /P ]"},
      {"[ 5 0 R 4 0 R 32.7 /space ]", "32=space 128=Euro ", "[ 32 /space 128 /Euro ]"},
      {"[ ]", "", "[ ]"},
  };
  for (const Case& c : cases) {
    Array_Font_Encoding_Differences differences(&store, Parse(c.array));
    EXPECT_EQ(ShowMap(differences), c.map) << c.array;
    EXPECT_EQ(Show(differences.SaveSerialize()), c.written) << c.array;
  }
}

TEST(DifferencesTest, RefusesElementsOfOtherKinds) {
  FakeStore store;
  // One bad element fails the whole array, even after a valid code and name.
  EXPECT_EQ(CodeOf([&] { Array_Font_Encoding_Differences(&store, Parse("[ 32 /space (x) ]")); }),
            ERR_PDF_SYNTAX);
  EXPECT_EQ(Testing::FunctionOf([&] { Array_Font_Encoding_Differences(&store, Parse("[ null ]")); }),
            "Velmora::Mosk::Sarn::Array_Font_Encoding_Differences::Array_Font_Encoding_Differences");
  // A value that is not an array gets a different error from an array with a bad element.
  EXPECT_EQ(CodeOf([&] { Array_Font_Encoding_Differences(&store, Parse("<< >>")); }), ERR_WRONG_PARAM);
  // A reference that does not resolve is the store's error.
  EXPECT_NE(CodeOf([&] { Array_Font_Encoding_Differences(&store, Parse("[ 9 0 R ]")); }), 0);
}

TEST(EncodingDictionaryTest, CarriesTypeAndBaseEncodingAsRead) {
  FakeStore store;
  // Neither name is checked here: a Type of Font and an unknown base encoding both survive the
  // round trip.
  Dictionary_Encoding font(&store, Parse("<< /Type /Font /BaseEncoding /Foo /Differences [ 1 /a ] >>"));
  EXPECT_EQ(font.Type->Value, "Font");
  EXPECT_EQ(font.BaseEncoding->Value, "Foo");
  EXPECT_EQ(Show(font.SaveSerialize()), "<< /Type /Font /BaseEncoding /Foo /Differences [ 1 /a ] >>");

  // An encoding built in memory has no Type, so none is written. Codes 32 and 33 are consecutive
  // and share one start code.
  Dictionary_Encoding fresh;
  fresh.Differences = SwapablePtr<Array_Font_Encoding_Differences>(new Array_Font_Encoding_Differences);
  fresh.Differences->Differences[32] = "space";
  fresh.Differences->Differences[33] = "exclam";
  EXPECT_EQ(Show(fresh.SaveSerialize()), "<< /Differences [ 32 /space /exclam ] >>");
}

TEST(EncodingDictionaryTest, LoaderFetchesReferencesAndBindsOnlyDictionaries) {
  FakeStore store;
  store.Put(1, Parse("<< /BaseEncoding /WinAnsiEncoding >>"));
  store.Put(2, Parse("[ 32 /space ]"));
  EXPECT_TRUE(GetSwapablePtr<Dictionary_Encoding>(&store, store.Ref(1)).IsNotNull());
  EXPECT_TRUE(GetSwapablePtr<Dictionary_Encoding>(&store, store.Ref(2)).IsNull());
  // Object 3 was not put into the store, and the loader answers with null instead of letting an
  // error out.
  EXPECT_TRUE(GetSwapablePtr<Dictionary_Encoding>(&store, store.Ref(3)).IsNull());
  EXPECT_TRUE(GetSwapablePtr<Dictionary_Encoding>(&store, Parse("/WinAnsiEncoding")).IsNull());
  // The differences array of an indirect object stays a reference.
  store.Put(6, Parse("[ 39 /quotesingle ]"));
  Dictionary_Encoding encoding(&store, Parse("<< /Differences 6 0 R >>"));
  // This check has to come before the next line, because the arrow there loads the array. Writing
  // afterwards still gives the reference.
  EXPECT_FALSE(encoding.Differences.IsLoaded());
  EXPECT_EQ(encoding.Differences->Differences.at(39), "quotesingle");
  EXPECT_EQ(Show(encoding.SaveSerialize()), "<< /Differences 6 0 R >>");
}

}  // namespace
}  // namespace Velmora::Mosk::Sarn
