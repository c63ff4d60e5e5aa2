// Embedded CMaps and ToUnicode streams: Type tests of the constructors and loaders, the
// required keys, writing modes and the UseCMap alternatives.
#include "pdf/typed/resources/streamcmap.h"

#include <gtest/gtest.h>

#include "pdf/typed/resources/dictionarycidsysteminfo.h"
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

// A CMap-like stream: the entries of `dictionary` over `data`.
COS::ObjectPtr CMapStreamOf(std::string_view dictionary, std::string_view data = "begincmap") {
  return Testing::StreamOf(dictionary, data);
}

// Entries only, without the enclosing << >>, so that each text can join them to its own keys and
// add the spaces between.
constexpr const char* kInfo = "/CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) /Supplement 6 >>";

TEST(CMapStreamTest, RequiredKeysAndWritingModes) {
  FakeStore store;
  struct Case {
    std::string dictionary;
    std::int32_t code;
  };
  // Each row but the last has one thing wrong. A missing Type gives ERR_PDF_OBJECT_DAMAGED, while
  // a wrong Type, a missing CMapName or CIDSystemInfo, and a CMapName given as a string give
  // ERR_PDF_SYNTAX. The last row has all three keys and must build, which is code 0.
  const Case cases[] = {
      {std::string("<< /CMapName /X ") + kInfo + " >>", ERR_PDF_OBJECT_DAMAGED},
      {std::string("<< /Type /Font /CMapName /X ") + kInfo + " >>", ERR_PDF_SYNTAX},
      {std::string("<< /Type /CMap ") + kInfo + " >>", ERR_PDF_SYNTAX},
      {"<< /Type /CMap /CMapName /X >>", ERR_PDF_SYNTAX},
      {std::string("<< /Type /CMap /CMapName (X) ") + kInfo + " >>", ERR_PDF_SYNTAX},
      {std::string("<< /Type /CMap /CMapName /X ") + kInfo + " >>", 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CodeOf([&] { Stream_CMap(&store, CMapStreamOf(c.dictionary)); }), c.code) << c.dictionary;
  EXPECT_EQ(Testing::FunctionOf([&] { Stream_CMap(&store, CMapStreamOf("<< /Type /CMap /CMapName /X >>")); }),
            "Velmora::Mosk::Sarn::Stream_CMap::Stream_CMap");
  EXPECT_EQ(CodeOf([&] { Stream_CMap(&store, Parse("<< /Type /CMap >>")); }), ERR_PDF_SYNTAX);

  struct Mode {
    const char* wmode;
    std::int32_t mode;
    const char* written;
  };
  // Neither 2 nor 257 is refused. 257 is 256 + 1, so its low byte is 1 and the row expects mode 1;
  // a plain comparison of the number read with 1 would fail it. Mode 0 is left out when written,
  // so /WMode 2 comes back with no WMode at all.
  const Mode modes[] = {{"1", 1, " /WMode 1"}, {"0", 0, ""}, {"2", 0, ""}, {"257", 1, " /WMode 1"}};
  for (const Mode& m : modes) {
    Stream_CMap cmap(
        &store, CMapStreamOf(std::string("<< /Type /CMap /CMapName /X /WMode ") + m.wmode + " " + kInfo + " >>"));
    EXPECT_EQ(cmap.WMode, m.mode) << m.wmode;
    EXPECT_EQ(
        Show(cmap.SaveSerialize()),
        std::string("stream<< /Type /CMap /CMapName /X /CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1)"
                    " /Supplement 6 >>") +
            m.written + " >>(begincmap)")
        << m.wmode;
  }
}

TEST(CMapStreamTest, UseCMapByNameOrStream) {
  FakeStore store;
  store.Put(2, CMapStreamOf(std::string("<< /Type /CMap /CMapName /Base ") + kInfo + " >>"));
  store.Put(3, CMapStreamOf("<< /CMapName /Base >>"));
  struct Case {
    const char* useCMap;
    bool name;
    bool stream;
  };
  // At most one of the two members is set. Object 3 has no Type, so a reference to it sets
  // neither, as does the number 12; the CMap must still build, so a bad UseCMap may not throw.
  const Case cases[] = {
      {"/Identity-H", true, false}, {"2 0 R", false, true}, {"3 0 R", false, false}, {"12", false, false}};
  for (const Case& c : cases) {
    Stream_CMap cmap(&store, CMapStreamOf(std::string("<< /Type /CMap /CMapName /X /UseCMap ") + c.useCMap + " " +
                                      kInfo + " >>"));
    EXPECT_EQ(cmap.UseCMapName.IsNotNull(), c.name) << c.useCMap;
    EXPECT_EQ(cmap.UseCMapStream.IsNotNull(), c.stream) << c.useCMap;
  }
  Stream_CMap chained(&store,
                      CMapStreamOf(std::string("<< /Type /CMap /CMapName /X /UseCMap 2 0 R ") + kInfo + " >>"));
  // Following the pointer reads object 2: Base is its name, while the outer CMap is X.
  EXPECT_EQ(chained.UseCMapStream->CMapName, "Base");
  EXPECT_EQ(chained.CIDSystemInfo->Ordering, "Japan1");
}

TEST(ToUnicodeStreamTest, TypeIsOptionalAndWrittenAndUseCMapMustBeAStream) {
  FakeStore store;
  // Neither stream has a CMapName or CIDSystemInfo, which Stream_CMap demands; object 4 must still
  // serve as a base here.
  store.Put(4, CMapStreamOf("<< /Type /CMap >>", "base"));
  store.Put(5, CMapStreamOf("<< /Type /Font >>", "other"));
  Stream_Font_ToUnicode plain(&store, CMapStreamOf("<< >>", "beginbfchar"));
  EXPECT_EQ(Show(plain.SaveSerialize()), "stream<< /Type /CMap >>(beginbfchar)");
  EXPECT_EQ(CodeOf([&] { Stream_Font_ToUnicode(&store, CMapStreamOf("<< /Type /Font >>")); }), ERR_PDF_SYNTAX);

  Stream_Font_ToUnicode named(&store, CMapStreamOf("<< /UseCMap /Identity-H >>"));
  EXPECT_TRUE(named.UseCMap.IsNull());
  Stream_Font_ToUnicode chained(&store, CMapStreamOf("<< /UseCMap 4 0 R >>"));
  ASSERT_TRUE(chained.UseCMap.IsNotNull());
  EXPECT_EQ(chained.UseCMap->Data, "base");
  EXPECT_EQ(Show(chained.SaveSerialize()), "stream<< /Type /CMap /UseCMap 4 0 R >>(begincmap)");
  // A wrong Type throws for the stream itself, but in its base it only leaves UseCMap null.
  Stream_Font_ToUnicode wrongType(&store, CMapStreamOf("<< /UseCMap 5 0 R >>"));
  EXPECT_TRUE(wrongType.UseCMap.IsNull());

  // The loader: a direct stream whose Type is CMap or absent.
  EXPECT_TRUE(GetSwapablePtr<Stream_Font_ToUnicode>(&store, CMapStreamOf("<< >>"), false).IsNotNull());
  EXPECT_TRUE(
      GetSwapablePtr<Stream_Font_ToUnicode>(&store, CMapStreamOf("<< /Type /XObject >>"), false).IsNull());
  // With true the target is read and its Type /Font refuses it. With false the reference is bound
  // without that test, so a non-null pointer does not prove that the target fits. The direct
  // stream above is tested even with false.
  EXPECT_TRUE(GetSwapablePtr<Stream_Font_ToUnicode>(&store, store.Ref(5), true).IsNull());
  EXPECT_TRUE(GetSwapablePtr<Stream_Font_ToUnicode>(&store, store.Ref(5), false).IsNotNull());
}

}  // namespace
}  // namespace Velmora::Mosk::Sarn
