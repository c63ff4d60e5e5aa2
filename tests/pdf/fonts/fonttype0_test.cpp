// The composite font helper: codes through Identity and embedded CMaps to CIDs, glyphs
// through the CIDToGIDMap or an installed font's Unicode map, widths from W and DW (W2 and
// DW2 vertically), and Unicode through ToUnicode or the collection's map.
#include "pdf/fonts/fonttype0.h"

#include <gtest/gtest.h>

#include "pdf/library/startup.h"
#include "tests/common/scratchfolder.h"
#include "tests/pdf/errorof.h"
#include "tests/pdf/fonts/fonttestutil.h"

namespace Velmora::Mosk::DAL::Helpers {
namespace {

using QuarlinTest::CodeOf;
using QuarlinTest::FontKit;

using QuarlinTest::kThreeMaps;

std::string ToUnicodeText(const std::string& entries) {
  return "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /T def /CMapType 2 def\n"
         "1 begincodespacerange <0000> <FFFF> endcodespacerange\n" +
         entries + "\nendcmap CMapName currentdict /CMap defineresource pop end end\n";
}

class Type0Test : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(DAL::Initialize({QUARLIN_DATA_DIR}, scratch_.Slash(), nullptr, 1, 3, 6, true).IsEmpty());
    kit_.PutStream(50, Velmora::Testing::ReadFile(kThreeMaps));
  }
  void TearDown() override { EXPECT_TRUE(DAL::UnInitialize().IsEmpty()); }

  // A Type 0 font with `encoding` (a name or a reference), a descendant of `subtype` with
  // `cidEntries`, embedded or not, and `fontEntries` on the Type 0 font.
  std::shared_ptr<FontType0> Make(const std::string& encoding, const std::string& subtype,
                                  const std::string& cidEntries, bool embedded = true,
                                  const std::string& fontEntries = "",
                                  const std::string& collection = "/Registry (Adobe) /Ordering (Identity)") {
    const std::int64_t n = next_ += 3;
    kit_.Put(n + 1, "<< /Type /FontDescriptor /FontName /Test /Flags 4" +
                        std::string(embedded ? (subtype == "CIDFontType2" ? " /FontFile2 50 0 R" : " /FontFile3 50 0 R") : "") + " >>");
    kit_.Put(n + 2, "<< /Type /Font /Subtype /" + subtype +
                        " /BaseFont /Test /CIDSystemInfo << " + collection + " /Supplement 0 >> "
                        "/FontDescriptor " + std::to_string(n + 1) + " 0 R " + cidEntries + " >>");
    return kit_.Make<FontType0>(
        kit_.Font("<< /Type /Font /Subtype /Type0 /BaseFont /Test /Encoding " + encoding + " /DescendantFonts [" +
                      std::to_string(n + 2) + " 0 R] " + fontEntries + " >>",
                  n),
        kThreeMaps);
  }

  Velmora::Testing::ScratchFolder scratch_;
  FontKit kit_;
  std::int64_t next_ = 100;
};

String Two(std::uint32_t cid) { return {static_cast<char>(cid >> 8), static_cast<char>(cid & 0xFF)}; }

TEST_F(Type0Test, GlyphsThroughTheCIDToGIDMap) {
  // Ten bytes: glyphs for CIDs 0 to 4; CID 4's bytes are 01 80.
  kit_.PutStream(60, std::string("\0\0\0\x07\0\x08\0\x09\x01\x80", 10));
  const auto font = Make("/Identity-H", "CIDFontType2", "/CIDToGIDMap 60 0 R");
  EXPECT_EQ(font->GetCharCodeSize(Two(3) + Two(4)), 2);
  EXPECT_EQ(font->GetGID(Two(3)), 9u);
  EXPECT_EQ(font->GetGID(Two(4)), 384u);
  // Past the map's end: no glyph, and nothing read beyond it.
  EXPECT_EQ(font->GetGID(Two(5)), 0u);
  EXPECT_EQ(font->GetGID(Two(0xFFFF)), 0u);
  EXPECT_EQ(CodeOf([&] { font->GetGID(""); }), ERR_WRONG_PARAM);
  EXPECT_TRUE(font->IsEmbedded());

  const auto identity = Make("/Identity-H", "CIDFontType2", "/CIDToGIDMap /Identity");
  EXPECT_EQ(identity->GetGID(Two(0x1234)), 0x1234u);
}

TEST_F(Type0Test, HugeCIDFromAnEmbeddedCMapHasNoGlyph) {
  kit_.PutStream(60, std::string("\0\0\0\x07", 4));
  kit_.PutStream(61,
                 "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /Huge def\n"
                 "1 begincodespacerange <00> <FF> endcodespacerange\n"
                 "2 begincidchar <01> 1 <02> 2147483648 endcidchar\n"
                 "endcmap CMapName currentdict /CMap defineresource pop end end\n",
                 "<< /Type /CMap /CMapName /Huge /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) "
                 "/Supplement 0 >> >>");
  const auto font = Make("61 0 R", "CIDFontType2", "/CIDToGIDMap 60 0 R");
  EXPECT_EQ(font->GetCharCodeSize("\x02"), 1);
  EXPECT_EQ(font->GetGID("\x01"), 7u);
  EXPECT_EQ(font->GetGID("\x02"), 0u);
}

TEST_F(Type0Test, WidthsHorizontalAndVertical) {
  const auto font = Make("/Identity-H", "CIDFontType2", "/W [10 20 500 15 [700]] /DW 600");
  EXPECT_DOUBLE_EQ(font->GetWidth(Two(15)), 0.5);
  EXPECT_DOUBLE_EQ(font->GetWidth(Two(30)), 0.6);
  const auto noDW = Make("/Identity-H", "CIDFontType2", "/W [10 20 500]");
  EXPECT_DOUBLE_EQ(noDW->GetWidth(Two(30)), 1.0);
  const auto vertical = Make("/Identity-V", "CIDFontType2", "/W [10 20 500] /W2 [15 15 -800 250 880]");
  EXPECT_FALSE(vertical->IsHorizontal());
  EXPECT_DOUBLE_EQ(vertical->GetWidth(Two(30)), -1.0);
  EXPECT_DOUBLE_EQ(vertical->GetWidth(Two(15)), -0.8);
}

TEST_F(Type0Test, UnicodeThroughToUnicodeAndLigatures) {
  kit_.PutStream(70, ToUnicodeText("3 beginbfchar <0001> <006600660069> <0002> <00610062> <0003> <4E2D> endbfchar"));
  const auto font = Make("/Identity-H", "CIDFontType2", "", true, "/ToUnicode 70 0 R");
  EXPECT_EQ(font->GetUCS2Code(Two(1)), 0xFB03);
  EXPECT_EQ(font->GetUCS2Code(Two(2)), u'a');
  EXPECT_EQ(font->GetUCS2Code(Two(3)), 0x4E2D);
  // Not in ToUnicode: the CID decides.
  EXPECT_EQ(font->GetUCS2Code(Two(0x41)), 0x41);
  String code;
  EXPECT_EQ(font->GetCharCode(u"\u4e2d", code), 1);
  EXPECT_EQ(code, Two(3));
}

TEST_F(Type0Test, CharCodesWithoutToUnicode) {
  // A collection without a Unicode map, and an embedded identity CMap of the same.
  kit_.PutStream(61,
                 "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /Plain def\n"
                 "1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
                 "1 begincidrange <0000> <FFFF> 0 endcidrange\n"
                 "endcmap CMapName currentdict /CMap defineresource pop end end\n",
                 "<< /Type /CMap /CMapName /Plain /CIDSystemInfo << /Registry (Test) /Ordering (None) "
                 "/Supplement 0 >> >>");
  const auto font = Make("61 0 R", "CIDFontType2", "", true, "", "/Registry (Test) /Ordering (None)");
  ASSERT_EQ(font->GetCIDToUnicode(), nullptr);
  EXPECT_EQ(font->GetUCS2Code(Two(0x1234)), 0x1234);
  String code;
  EXPECT_EQ(font->GetCharCode(u"\u3042", code), 1);
  EXPECT_EQ(code, Two(0x3042));
}

TEST_F(Type0Test, InstalledFontsTakeGlyphsThroughUnicode) {
  const auto cidType0 = Make("/Identity-H", "CIDFontType0", "", false);
  EXPECT_FALSE(cidType0->IsEmbedded());
  EXPECT_EQ(cidType0->GetGID(Two(0x41)), 1u);     // A in the installed font's Unicode map
  EXPECT_EQ(cidType0->GetGID(Two(0x20AC)), 3u);   // Euro
  // The collection's map (Adobe-Identity: the CID's own value) comes before ToUnicode.
  kit_.PutStream(70, ToUnicodeText("1 beginbfchar <0007> <20AC> endbfchar"));
  const auto cidType2 = Make("/Identity-H", "CIDFontType2", "", false, "/ToUnicode 70 0 R");
  EXPECT_EQ(cidType2->GetGID(Two(0x20AC)), 3u);
  EXPECT_EQ(cidType2->GetGID(Two(7)), 0u);
  EXPECT_EQ(cidType2->GetUCS2Code(Two(7)), 0x20AC);
}

TEST_F(Type0Test, DamagedDescendants) {
  EXPECT_EQ(CodeOf([&] {
              kit_.Make<FontType0>(kit_.Font("<< /Type /Font /Subtype /Type0 /BaseFont /X /Encoding /Identity-H >>", 5),
                                   kThreeMaps);
            }),
            ERR_PDF_RESOURCE_DAMAGED);
  // A descendant whose CIDSystemInfo names no collection still gives glyphs and widths; its
  // CIDs stand for their Unicode values.
  const auto nameless = Make("/Identity-H", "CIDFontType2", "/DW 500 /CIDToGIDMap /Identity", true, "",
                             "/Registry () /Ordering ()");
  EXPECT_EQ(nameless->GetGID(Two(2)), 2u);
  EXPECT_DOUBLE_EQ(nameless->GetWidth(Two(2)), 0.5);
  EXPECT_EQ(nameless->GetUCS2Code(Two(0x41)), 0x41);
  EXPECT_EQ(nameless->GetCIDToUnicode(), nullptr);
}

}  // namespace
}  // namespace Velmora::Mosk::DAL::Helpers
