/*
 * Checks how CMaps finds, loads and shares character maps, from embedded streams and from
 * predefined names. Maps are cached, so a repeated request gives the same pointer, and the tests
 * compare pointers to see it. A map may build on a parent through usecmap, a stream or a name;
 * lookups go on to the parent, and circular or overlong chains are refused. Encoding maps report
 * bad input by throwing, while ToUnicode maps come back null.
 */
#include "pdf/fonts/cmaps.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/pdf/errorof.h"
#include "tests/pdf/fonts/cmaptestutil.h"

namespace Velmora::Mosk::DAL::Helpers {
namespace {

using QuarlinTest::Bytes;
using QuarlinTest::CMapText;
using QuarlinTest::CodeOf;
using QuarlinTest::MemoryCMapStream;
using QuarlinTest::View;
namespace fs = std::filesystem;

class CMapsTest : public QuarlinTest::CMapLibraryTest {};

// The body is wrapped by CMapText, so the tests spell out only the entries they are about. Each
// call makes a new stream object, even for equal text.
std::shared_ptr<MemoryCMapStream> Stream(const std::string& body) {
  return std::make_shared<MemoryCMapStream>(CMapText(body));
}

std::u16string Text(const ToUnicodeCMap& cmap, const String& code, std::int32_t& length) {
  // Clears the length first, so that a value left by an earlier lookup cannot pass for this one.
  length = 0;
  WString out;
  cmap.CharCode2Unicode(View(code), length, out);
  return ToU16String(out);
}

TEST_F(CMapsTest, StreamsAreCachedByIdentityAndNamesByName) {
  CMaps cmaps;
  // The two streams hold the same text but are different objects, so they must give different
  // maps.
  auto a = Stream("1 beginbfchar <01> <0041> endbfchar");
  auto b = Stream("1 beginbfchar <01> <0041> endbfchar");
  EXPECT_EQ(cmaps.CreateToUnicodeCMaps(a), cmaps.CreateToUnicodeCMaps(a));
  EXPECT_NE(cmaps.CreateToUnicodeCMaps(a), cmaps.CreateToUnicodeCMaps(b));
  EXPECT_EQ(cmaps.CreateToUnicodeCMaps(CMapStreamPtr()), nullptr);
  // A stream that cannot be read as a CMap gives null here, as a missing stream does, and no
  // exception.
  EXPECT_EQ(cmaps.CreateToUnicodeCMaps(std::make_shared<MemoryCMapStream>("garbage")), nullptr);
  EXPECT_EQ(cmaps.CreateEncodingCMaps("Identity-H", nullptr), cmaps.CreateEncodingCMap("Identity-H"));
  // With neither a name nor a stream there is nothing to load, which counts as a damaged resource.
  // An empty name passed to the calls that load by name is a wrong parameter instead.
  EXPECT_EQ(CodeOf([&] { cmaps.CreateEncodingCMaps("", nullptr); }), ERR_PDF_RESOURCE_DAMAGED);
  EXPECT_EQ(CodeOf([&] { cmaps.CreateEncodingCMap(""); }), ERR_WRONG_PARAM);
  EXPECT_EQ(CodeOf([&] { cmaps.CreateCIDToUnicodeCMap("Adobe", ""); }), ERR_WRONG_PARAM);
  EXPECT_EQ(CodeOf([&] { cmaps.CreateEncodingCMap("NoSuchCMap"); }), ERR_OBJECT_NOT_FOUND);
}

TEST_F(CMapsTest, DictionaryCIDSystemInfoIsRead) {
  CMaps cmaps;
  // The text is written out in full because CIDSystemInfo stands here as a << >> dictionary, which
  // the loader has to read too.
  auto s = std::make_shared<MemoryCMapStream>(
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) /Supplement 6 >> def\n"
      "/CMapName /Embedded def 1 begincodespacerange <00> <FF> endcodespacerange\n"
      "1 begincidrange <00> <FF> 100 endcidrange endcmap CMapName currentdict /CMap defineresource pop end end");
  // An empty name together with a stream asks for the embedded map.
  auto cmap = cmaps.CreateEncodingCMaps("", s);
  ASSERT_NE(cmap, nullptr);
  EXPECT_EQ(cmap->GetRegistry(), "Adobe");
  EXPECT_EQ(cmap->GetOrdering(), "Japan1");
  EXPECT_EQ(cmap->GetSupplement(), 6);
}

TEST_F(CMapsTest, UnknownLanguageEndsWithTheEncodingCMapsCollection) {
  CMaps cmaps;
  auto encoding = cmaps.CreateEncodingCMap("Identity-H");
  CIDFontCollection font;
  font.hasSystemInfo = true;
  font.registry = "Adobe";
  // Neither this ordering nor the language zh leads to a map, so the choice falls to the
  // collection of the Identity-H encoding. There a CID is its own Unicode value, and 0x3042 gives
  // U+3042.
  font.ordering = "NoSuchCollection";
  font.hasLang = true;
  font.lang = "zh";
  auto map = cmaps.CreateCIDToUnicodeCMaps(font, encoding);
  ASSERT_NE(map, nullptr);
  WString text;
  map->CID2Unicode(0x3042, text);
  EXPECT_EQ(ToU16String(text), u"\u3042");
  // Without CIDSystemInfo the font is refused.
  font.hasSystemInfo = false;
  // The encoding is still passed, so it does not stand in for a font that lacks CIDSystemInfo
  // altogether.
  EXPECT_EQ(CodeOf([&] { cmaps.CreateCIDToUnicodeCMaps(font, encoding); }), ERR_PDF_SYNTAX);
}

TEST_F(CMapsTest, LanguageChoosesTheCollection) {
  if (!HaveDataFolder()) GTEST_SKIP() << "no data folder in the build tree";
  CMaps cmaps;
  auto encoding = cmaps.CreateEncodingCMap("Identity-H");
  CIDFontCollection font;
  font.hasSystemInfo = true;
  font.registry = "Adobe";
  font.ordering = "NoSuchCollection";
  font.hasLang = true;
  font.lang = "ja";
  // With ja the unknown ordering leads to Adobe-Japan1. The pointers are equal because both calls
  // share the cache of one CMaps object.
  EXPECT_EQ(cmaps.CreateCIDToUnicodeCMaps(font, encoding), cmaps.CreateCIDToUnicodeCMap("Adobe", "Japan1"));
}

TEST_F(CMapsTest, ChildCodeSpaceFallsThroughToTheParent) {
  CMaps cmaps;
  // A ToUnicode map that declares the two-byte code space and maps one code itself.
  auto child = Stream("/Adobe-Identity-UCS2 usecmap\n"
                      "1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
                      "1 beginbfchar <0041> <0061> endbfchar");
  auto map = cmaps.CreateToUnicodeCMaps(child);
  ASSERT_NE(map, nullptr);
  std::int32_t len = 0;
  EXPECT_EQ(Text(*map, Bytes({0x00, 0x41}), len), u"a");
  // The child's code space covers 30 42 but the child has no entry for it, so the answer must come
  // from the parent. The length is 2: the third byte, 99, belongs to the next code.
  EXPECT_EQ(Text(*map, Bytes({0x30, 0x42, 0x99}), len), u"\u3042");
  EXPECT_EQ(len, 2);

  // The same for an embedded encoding CMap over a predefined parent.
  auto embedded = std::make_shared<MemoryCMapStream>(CMapText(
      "1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
      "1 begincidchar <0041> 7 endcidchar"));
  // The parent is given by the stream's useName and not by a usecmap in the text.
  embedded->useName = "Identity-H";
  auto encoding = cmaps.CreateEncodingCMaps("", embedded);
  std::int32_t length = 0;
  std::uint32_t cid = 0;
  encoding->CharCode2CID(View(Bytes({0x00, 0x41})), length, cid);
  // The child's own entry wins; the parent alone would give 0x41.
  EXPECT_EQ(cid, 7u);
  encoding->CharCode2CID(View(Bytes({0x12, 0x34})), length, cid);
  EXPECT_EQ(cid, 0x1234u);
  EXPECT_EQ(length, 2);
}

TEST_F(CMapsTest, UseCMapCyclesAndLongChainsAreDamage) {
  CMaps cmaps;
  // Streams A -> B -> A.
  auto a = Stream("1 begincidchar <01> 1 endcidchar");
  auto b = Stream("1 begincidchar <02> 2 endcidchar");
  a->useStream = b;
  b->useStream = a;
  const Error cycle = QuarlinTest::ErrorOf([&] { cmaps.CreateEncodingCMaps("", a); });
  EXPECT_EQ(cycle.GetCode(), ERR_PDF_RESOURCE_DAMAGED);
  // The failure must leave the object usable: the same CMaps still loads an unrelated stream
  // afterwards.
  EXPECT_NE(cmaps.CreateToUnicodeCMaps(Stream("1 beginbfchar <01> <0041> endbfchar")), nullptr);

  // Two fonts whose chains run A -> B and B -> A through the shared cache.
  auto c = Stream("1 begincidchar <03> 3 endcidchar");
  auto d = Stream("1 begincidchar <04> 4 endcidchar");
  c->useStream = d;
  ASSERT_NE(cmaps.CreateEncodingCMaps("", c), nullptr);
  // The link is turned round after C has been loaded. The streams now run only from D to C, and
  // the circle is closed by the map of C kept from the first call, whose parent is D. Following
  // the streams alone would not find it.
  c->useStream.reset();
  d->useStream = c;
  EXPECT_EQ(CodeOf([&] { cmaps.CreateEncodingCMaps("", d); }), ERR_PDF_RESOURCE_DAMAGED);

  // A thousand streams, each using the next.
  std::vector<std::shared_ptr<MemoryCMapStream>> chain;
  for (int i = 0; i < 1000; ++i) chain.push_back(Stream("1 begincidchar <01> 1 endcidchar"));
  // The last stream has no successor, so this chain is long but not circular. The refusal comes
  // from the depth limit, which the description names.
  for (int i = 0; i + 1 < 1000; ++i) chain[i]->useStream = chain[i + 1];
  const Error deep = QuarlinTest::ErrorOf([&] { cmaps.CreateEncodingCMaps("", chain[0]); });
  EXPECT_EQ(deep.GetCode(), ERR_PDF_RESOURCE_DAMAGED);
  EXPECT_NE(deep.GetDescription().find("kMaxCMapChainDepth"), std::string::npos);
  // The same chain gives null when asked for as a ToUnicode map.
  EXPECT_EQ(cmaps.CreateToUnicodeCMaps(chain[0]), nullptr);
}

TEST_F(CMapsTest, PredefinedUseCMapCyclesAndLongChainsAreDamage) {
  // Three kinds of bad parent by name: a map that uses itself, two that use each other, and a
  // chain from Chain0 to Chain999 whose last map has no parent.
  PutCMap("SelfUse", CMapText("/SelfUse usecmap 1 begincidchar <01> 1 endcidchar"));
  PutCMap("PingA", CMapText("/PingB usecmap"));
  PutCMap("PingB", CMapText("/PingA usecmap"));
  for (int i = 0; i < 1000; ++i) {
    PutCMap("Chain" + std::to_string(i), CMapText(i < 999 ? "/Chain" + std::to_string(i + 1) + " usecmap" : ""));
  }
  for (const char* name : {"SelfUse", "PingA", "Chain0"}) {
    auto cmap = NewCMap<EncodingCMap>();
    EXPECT_EQ(CodeOf([&] { cmap->LoadStandard(name); }), ERR_PDF_RESOURCE_DAMAGED) << name;
  }
  // An embedded CMap naming such a parent fails the same way; the map of a chain that ends
  // within the limit loads.
  auto embedded = Stream("");
  // From Chain990 to Chain999 there are ten maps, eleven with the embedded one, which is within
  // the limit.
  embedded->useName = "Chain990";
  CMaps cmaps;
  EXPECT_NE(cmaps.CreateEncodingCMaps("", embedded), nullptr);
  embedded = Stream("");
  embedded->useName = "SelfUse";
  EXPECT_EQ(CodeOf([&] { cmaps.CreateEncodingCMaps("", embedded); }), ERR_PDF_RESOURCE_DAMAGED);
}

}  // namespace
}  // namespace Velmora::Mosk::DAL::Helpers
