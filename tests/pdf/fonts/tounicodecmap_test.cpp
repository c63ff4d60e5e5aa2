#include "pdf/fonts/tounicodecmap.h"

#include <gtest/gtest.h>

#include "pdf/fonts/cidtounicodecmap.h"
#include "tests/pdf/errorof.h"
#include "tests/pdf/fonts/cmaptestutil.h"

namespace Velmora::Mosk::DAL::Helpers {
namespace {

using QuarlinTest::Bytes;
using QuarlinTest::CMapText;
using QuarlinTest::CodeOf;
using QuarlinTest::View;

std::shared_ptr<ToUnicodeCMap> Loaded(const std::string& text) { return QuarlinTest::LoadedCMap<ToUnicodeCMap>(text); }

// The text of `code` (0 length filter) or the error code as text. FindUnicode gives the same
// answer each time: false where CharCode2Unicode has nothing to map, the same length and text.
std::u16string Map(const ToUnicodeCMap& cmap, const String& code, std::int32_t* length = nullptr,
                   std::int32_t filter = 0) {
  std::int32_t foundLength = filter;
  WString found;
  bool mapped = false;
  std::int32_t findError = 0;
  try {
    mapped = cmap.FindUnicode(View(code), foundLength, found);
  } catch (const Error& e) {
    findError = e.GetCode();
  }
  std::int32_t len = filter;
  WString out;
  try {
    cmap.CharCode2Unicode(View(code), len, out);
  } catch (const Error& e) {
    if (length) *length = len;
    EXPECT_FALSE(mapped);
    EXPECT_EQ(findError, e.GetCode() == ERR_CANNOT_MAP_CHARACTER ? 0 : std::int32_t(e.GetCode()));
    if (findError == 0) {
      EXPECT_EQ(foundLength, len);
    }
    return u"error " + std::u16string(1, static_cast<char16_t>(u'0' + e.GetCode() / 10)) +
           std::u16string(1, static_cast<char16_t>(u'0' + e.GetCode() % 10));
  }
  if (length) *length = len;
  EXPECT_TRUE(mapped);
  EXPECT_EQ(foundLength, len);
  EXPECT_EQ(found, out);
  return ToU16String(out);
}

TEST(ToUnicodeCMapTest, RangeArraysMapOneCodePerElement) {
  auto three = Loaded(CMapText("1 beginbfrange <0001> <0003> [<0041> <0042> <0043>] endbfrange"));
  auto four = Loaded(CMapText("1 beginbfrange <0001> <0003> [<0041> <0042> <0043> <0044>] endbfrange"));
  auto two = Loaded(CMapText("1 beginbfrange <0001> <0003> [<0041> <0042>] endbfrange"));
  EXPECT_EQ(Map(*three, Bytes({0, 3})), u"C");
  EXPECT_EQ(Map(*four, Bytes({0, 3})), u"C");
  EXPECT_EQ(Map(*four, Bytes({0, 4})), u"error 11");
  EXPECT_EQ(Map(*two, Bytes({0, 2})), u"B");
  EXPECT_EQ(Map(*two, Bytes({0, 3})), u"error 11");
}

TEST(ToUnicodeCMapTest, FirstDefinitionWinsAndTheLengthFilterSelectsChars) {
  auto cmap = Loaded(CMapText(
      "3 beginbfchar <41> <0061> <4142> <0078> <41> <0062> endbfchar\n"
      "2 beginbfrange <30> <39> <0030> <30> <39> <FF10> endbfrange"));
  std::int32_t len = 0;
  EXPECT_EQ(Map(*cmap, Bytes({0x41, 0x42}), &len), u"a");
  EXPECT_EQ(len, 1);
  EXPECT_EQ(Map(*cmap, Bytes({0x41, 0x42}), &len, 2), u"x");
  EXPECT_EQ(len, 2);
  EXPECT_EQ(Map(*cmap, Bytes({0x35}), &len), u"5");
  std::int32_t units = 0;
  String code;
  cmap->Unicode2CharCode(u"5", units, code);
  EXPECT_EQ(code, Bytes({0x35}));
  EXPECT_EQ(units, 1);
  // A two-unit text that no char maps whole: the range of its first unit, one unit.
  cmap->Unicode2CharCode(u"7z", units, code);
  EXPECT_EQ(code, Bytes({0x37}));
  EXPECT_EQ(units, 1);
  EXPECT_EQ(CodeOf([&] { cmap->Unicode2CharCode(u"\u4e00", units, code); }), ERR_CANNOT_MAP_CHARACTER);
}

TEST(ToUnicodeCMapTest, CodeSpaceGivesTheLengthOfAnUnmappedCode) {
  auto cmap = Loaded(CMapText("1 begincodespacerange <0000> <FFFF> endcodespacerange"));
  std::int32_t len = 0;
  EXPECT_EQ(Map(*cmap, Bytes({0x12, 0x34, 0x56}), &len), u"error 11");
  EXPECT_EQ(len, 2);
  EXPECT_EQ(CodeOf([&] {
              std::int32_t l = 0;
              WString u;
              cmap->CharCode2Unicode("", l, u);
            }),
            ERR_WRONG_PARAM);
}

TEST(ToUnicodeCMapTest, NumericCodeSpaceRangesStillGiveTheLength) {
  // Written as a numeric interval: its second bytes are out of order.
  auto cmap = Loaded(CMapText("1 begincodespacerange <02f5> <03db> endcodespacerange\n"
                              "1 beginbfchar <0349> <FC60> endbfchar"));
  EXPECT_EQ(Map(*cmap, Bytes({0x03, 0x49})), u"\ufc60");
  std::int32_t len = 0;
  EXPECT_EQ(Map(*cmap, Bytes({0x03, 0x00}), &len), u"error 11");
  EXPECT_EQ(len, 2);
  // Out of order as a number too: the load fails.
  EXPECT_EQ(CodeOf([] { Loaded(CMapText("1 begincodespacerange <03db> <02f5> endcodespacerange")); }),
            ERR_PDF_RESOURCE_DAMAGED);
}

TEST(ToUnicodeCMapTest, DamagedTextsLoadThroughTheSecondPassOrFail) {
  // A prologue the reader cannot read, with intact sections: the lenient pass reads it.
  auto damaged = Loaded("/CIDSystemInfo << /Registry (Adobe /Ordering (UCS) >> def\n"
                        "1 beginbfchar <01> <0041> endbfchar endcmap");
  EXPECT_EQ(Map(*damaged, Bytes({1})), u"A");
  for (const std::string& text : {CMapText("").substr(0, 60), std::string(), std::string("1 beginbfchar <01> <0041> endbfchar")}) {
    auto cmap = NewCMap<ToUnicodeCMap>();
    const String bytes(text.data(), text.size());
    const Error e = QuarlinTest::ErrorOf([&] { cmap->Load(bytes); });
    EXPECT_EQ(e.GetCode(), ERR_PDF_RESOURCE_DAMAGED) << text;
    EXPECT_STREQ(e.GetFunction(), "Velmora::Mosk::DAL::Helpers::ToUnicodeCMap::LoadDamaged");
  }
}

TEST(ToUnicodeCMapTest, EntriesTheReaderCannotUseAreSkippedAndTheRestStays) {
  // As a Type 0 font of a real file has it: empty destinations before a long one.
  auto cmap = Loaded(
      CMapText("1 begincodespacerange <0000> <ffff> endcodespacerange\n"
               "4 beginbfchar <0003> <> <03f2> <> <03a3> <062d064e> <0004> <0041> endbfchar\n"
               "3 beginbfrange <0010> <0012> <> <0020> <0010> <0041> <0030> <0031> [<> <0061>] endbfrange"));
  EXPECT_EQ(Map(*cmap, Bytes({0x03, 0xa3})), u"\u062d\u064e");
  EXPECT_EQ(Map(*cmap, Bytes({0x00, 0x04})), u"A");
  EXPECT_EQ(Map(*cmap, Bytes({0x00, 0x03})), u"error 11");
  EXPECT_EQ(Map(*cmap, Bytes({0x00, 0x11})), u"error 11");
  EXPECT_EQ(Map(*cmap, Bytes({0x00, 0x30})), u"error 11");
  EXPECT_EQ(Map(*cmap, Bytes({0x00, 0x31})), u"a");
}

// A hundred thousand entries with empty destinations cost themselves alone, in one pass.
TEST(ToUnicodeCMapTest, ManyUnusableEntriesAreSkippedInOnePass) {
  std::string entries;
  for (int i = 0; i < 100000; ++i) entries += "<0003> <>\n";
  auto cmap = Loaded(CMapText("100001 beginbfchar\n" + entries + "<0004> <0041> endbfchar"));
  EXPECT_EQ(Map(*cmap, Bytes({0x00, 0x04})), u"A");
}

TEST(ToUnicodeCMapTest, BuiltInIdentityNeedsNoDataFolder) {
  auto cmap = NewCMap<ToUnicodeCMap>();
  cmap->LoadStandard("Adobe-Identity-UCS2");
  EXPECT_EQ(Map(*cmap, Bytes({0x00, 0xE9})), u"\u00e9");
  auto cid = NewCMap<CIDToUnicodeCMap>();
  cid->LoadStandard("Adobe", "Identity");
  WString text;
  cid->CID2Unicode(0x12345, text);
  EXPECT_EQ(ToU16String(text), u"\u2345");
  std::int32_t units = 0, value = 0;
  // Back from Unicode a range holds only the texts whose last unit differs from its
  // destination in the low byte.
  cid->Unicode2CID(u"\u00e9", units, value);
  EXPECT_EQ(value, 0xE9);
  EXPECT_EQ(units, 1);
  EXPECT_EQ(CodeOf([&] { cid->Unicode2CID(u"\u3042", units, value); }), ERR_CANNOT_MAP_CHARACTER);
  EXPECT_EQ(CodeOf([] { NewCMap<ToUnicodeCMap>()->LoadStandard(""); }), ERR_WRONG_PARAM);
}

TEST(CIDToUnicodeCMapTest, TwoByteCodesOnly) {
  auto cmap = NewCMap<CIDToUnicodeCMap>();
  const std::string text = CMapText("2 beginbfchar <41> <0078> <80FF> <0079> endbfchar\n"
                                    "1 beginbfrange <00> <01> <3000> endbfrange");
  cmap->Load(String(text.data(), text.size()));
  WString out;
  // The one-byte char is never used; the one-byte range holds every CID of its high bytes.
  cmap->CID2Unicode(0x41, out);
  EXPECT_EQ(ToU16String(out), u"\u3000");
  cmap->CID2Unicode(0x0141, out);
  EXPECT_EQ(ToU16String(out), u"\u3001");
  std::int32_t units = 0, cid = 0;
  cmap->Unicode2CID(u"y", units, cid);
  EXPECT_EQ(cid, 0x80FF);
  EXPECT_EQ(CodeOf([&] { cmap->CID2Unicode(0x0241, out); }), ERR_CANNOT_MAP_CHARACTER);
  // No second pass: a damaged text is an error.
  const std::string broken = "1 beginbfchar <0001> <0041> endbfchar";
  EXPECT_EQ(CodeOf([&] { cmap->Load(String(broken.data(), broken.size())); }), ERR_PDF_RESOURCE_DAMAGED);
}

}  // namespace
}  // namespace Velmora::Mosk::DAL::Helpers
