// Glyphs of Type 1 and TrueType fonts: the character map each helper picks, and the glyph
// each code reaches through names, glyph lists and codes.
#include "pdf/fonts/fonttruetype.h"
#include "pdf/fonts/fonttype1.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "pdf/fonts/glyphnametables.h"
#include "tests/pdf/errorof.h"
#include "tests/pdf/fonts/fonttestutil.h"

namespace Velmora::Mosk::DAL::Helpers {
namespace {

using QuarlinTest::Code;
using QuarlinTest::FontKit;
using QuarlinTest::kFixtureFonts;

// Glyph indices of the fixture fonts.
constexpr std::uint32_t kA = 1, kB = 2, kEuro = 3, kMiddleDot = 4;

std::shared_ptr<FontTrueType> TrueType(FontKit& kit, const std::string& entries, const std::string& program,
                                       bool embed = true) {
  static std::int64_t next = 100;
  const std::int64_t stream = ++next;
  kit.PutStream(stream, Velmora::Testing::ReadFile(kFixtureFonts + program));
  std::string text = "<< /Type /Font /Subtype /TrueType " + entries;
  if (embed) text += " /FontDescriptor << /Type /FontDescriptor /Flags 32 /FontFile2 " + std::to_string(stream) + " 0 R >>";
  return kit.Make<FontTrueType>(kit.Font(text + " >>", ++next), kFixtureFonts + program);
}

TEST(TrueTypeFontTest, WindowsUnicodeMapThroughGlyphNames) {
  FontKit kit;
  const auto font = TrueType(kit, "/BaseFont /ThreeMaps /Encoding << /BaseEncoding /WinAnsiEncoding "
                                  "/Differences [66 /periodcentered] >>",
                             "threemaps.ttf");
  EXPECT_TRUE(font->GetFace()->CharmapEncodingIs(FreeType::Face::kWindowsUnicode));
  EXPECT_EQ(font->GetGID(Code(0x80)), kEuro);
  EXPECT_EQ(font->GetUCS2Code(Code(0x80)), 0x20AC);
  EXPECT_EQ(font->GetGID(Code(0x41)), kA);
  EXPECT_EQ(font->GetGID(Code(0x42)), kMiddleDot);
  EXPECT_EQ(font->GetGID(Code(0x43)), 0u);  // no glyph: the missing glyph
}

TEST(TrueTypeFontTest, MacintoshRomanOnly) {
  FontKit kit;
  const auto font = TrueType(kit, "/BaseFont /MacOnly /Encoding /WinAnsiEncoding", "maconly.ttf");
  EXPECT_TRUE(font->GetFace()->CharmapEncodingIs(FreeType::Face::kMacRoman));
  EXPECT_EQ(font->GetFace()->GetCharmapCount(), 1);
  // "Euro" is Mac code 219 there.
  EXPECT_EQ(font->GetGID(Code(0x80)), kEuro);
  EXPECT_EQ(font->GetGID(Code(0xB7)), kMiddleDot);  // periodcentered, Mac 225
}

TEST(TrueTypeFontTest, SymbolicFontsReachThePrivateRange) {
  FontKit kit;
  kit.PutStream(5, Velmora::Testing::ReadFile(kFixtureFonts + "symbolmap.ttf"));
  const auto font = kit.Make<FontTrueType>(
      kit.Font("<< /Type /Font /Subtype /TrueType /BaseFont /SymbolMap /FontDescriptor << /Type /FontDescriptor /Flags 4 /FontFile2 5 0 R >> >>"));
  EXPECT_TRUE(font->GetFace()->CharmapEncodingIs(FreeType::Face::kWindowsSymbol));
  EXPECT_EQ(font->GetGID(Code(0x41)), kA);  // U+F041
  EXPECT_EQ(font->GetGID(Code(0x42)), kB);
  // No glyph: the middle dot stands in.
  EXPECT_EQ(font->GetGID(Code(0x43)), kMiddleDot);
  // Without an encoding the name comes from MacRomanEncoding.
  EXPECT_EQ(font->GetUCS2Code(Code(0x41)), 0x41);
}

// A font that is not embedded is drawn by an installed stand-in whose codes are not the named
// font's: with an encoding, its codes go through the encoding's glyph names even when the
// descriptor calls it symbolic (makers set the flag on plain Arial), as other readers draw it.
TEST(TrueTypeFontTest, StandInOfASymbolicFontWithAnEncodingGoesByGlyphNames) {
  FontKit kit;
  const std::string entries =
      "/BaseFont /ArialMT /Encoding /WinAnsiEncoding /FontDescriptor << /Type /FontDescriptor /Flags 4 >>";
  const auto threeMaps = TrueType(kit, entries, "threemaps.ttf", false);
  ASSERT_FALSE(threeMaps->IsEmbedded());
  EXPECT_TRUE(threeMaps->GetFace()->CharmapEncodingIs(FreeType::Face::kWindowsUnicode));
  EXPECT_EQ(threeMaps->GetGID(Code(0x80)), kEuro);
  EXPECT_EQ(threeMaps->GetGID(Code(0x41)), kA);
  EXPECT_EQ(threeMaps->GetUCS2Code(Code(0x80)), 0x20AC);

  const std::string liberation = "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf";
  if (!std::filesystem::exists(liberation)) GTEST_SKIP() << "fonts-liberation is not installed";
  const auto arial = kit.Make<FontTrueType>(
      kit.Font("<< /Type /Font /Subtype /TrueType " + entries + " >>", 50), liberation);
  const auto face = arial->GetFace();
  ASSERT_TRUE(face->SetCharmap(FreeType::Face::kWindowsUnicode));
  // 0xED is iacute in WinAnsiEncoding, not the Macintosh map's Igrave.
  EXPECT_EQ(arial->GetGID(Code(0xED)), face->GetCharIndex(0xED));
  EXPECT_EQ(arial->GetGID(Code(0x80)), face->GetCharIndex(0x20AC));
  EXPECT_EQ(arial->GetGID(Code(0x4C)), face->GetCharIndex(0x4C));
  EXPECT_EQ(arial->GetUCS2Code(Code(0xED)), 0xED);

  // Embedded, the symbolic flag still chooses the program's symbol map.
  kit.PutStream(7, Velmora::Testing::ReadFile(kFixtureFonts + "symbolmap.ttf"));
  const auto embedded = kit.Make<FontTrueType>(
      kit.Font("<< /Type /Font /Subtype /TrueType /BaseFont /SymbolMap /Encoding /WinAnsiEncoding "
               "/FontDescriptor << /Type /FontDescriptor /Flags 4 /FontFile2 7 0 R >> >>",
               51));
  EXPECT_TRUE(embedded->GetFace()->CharmapEncodingIs(FreeType::Face::kWindowsSymbol));
  EXPECT_EQ(embedded->GetGID(Code(0x41)), kA);
}

TEST(TrueTypeFontTest, StandardEncodingKeepsTheFirstMap) {
  FontKit kit;
  const auto font = TrueType(kit, "/BaseFont /ThreeMaps /Encoding /StandardEncoding", "threemaps.ttf");
  EXPECT_EQ(font->GetFace()->GetCharmapNo(), 0);
  EXPECT_EQ(font->GetGID(Code(0x41)), kA);  // by its own value in the (0, 3) map
  // An Encoding of null counts as an encoding here, with the implicit base encoding.
  const auto nullEncoding = TrueType(kit, "/BaseFont /ThreeMaps /Encoding /null", "threemaps.ttf");
  EXPECT_EQ(nullEncoding->GetBaseEncoding(), SimpleFont::kBuiltIn);
  EXPECT_EQ(nullEncoding->GetFace()->GetCharmapNo(), 0);
}

TEST(Type1FontTest, EmbeddedProgramByGlyphName) {
  const std::string program = "/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1";
  if (!std::filesystem::exists(program)) GTEST_SKIP() << "fonts-urw-base35 is not installed";
  FontKit kit;
  kit.PutStream(5, Velmora::Testing::ReadFile(program));
  const auto font = kit.Make<FontType1>(kit.Font(
      "<< /Type /Font /Subtype /Type1 /BaseFont /NimbusSans-Regular /Encoding << /Differences [65 /A 66 /eacute] >> "
      "/FontDescriptor << /Type /FontDescriptor /Flags 32 /FontFile 5 0 R >> >>"));
  ASSERT_TRUE(font->IsEmbedded());
  const auto face = font->GetFace();
  EXPECT_EQ(font->GetGID("A"), face->GetGlyphIndex("A"));
  EXPECT_EQ(font->GetCharName("A"), "A");
  EXPECT_EQ(font->GetUCS2Code("A"), 0x41);
  EXPECT_EQ(face->GetGlyphName(font->GetGID("B")), "eacute");
  EXPECT_EQ(font->GetUCS2Code("B"), 0xE9);
  // Every code's glyph carries the name the encoding gives it.
  for (int c = 33; c < 127; ++c) {
    const String name = font->GetCharName(Code(c));
    if (!name.empty()) {
      EXPECT_EQ(face->GetGlyphName(font->GetGID(Code(c))), name) << c;
    }
  }
}

TEST(Type1FontTest, InstalledUnicodeFontThroughTheGlyphList) {
  FontKit kit;
  const std::string installed = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  if (!std::filesystem::exists(installed)) GTEST_SKIP() << "fonts-dejavu-core is not installed";
  const auto font = kit.Make<FontType1>(
      kit.Font("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"), installed);
  EXPECT_FALSE(font->IsEmbedded());
  const auto face = font->GetFace();
  ASSERT_TRUE(face->SetCharmap(FreeType::Face::kUnicode));
  EXPECT_EQ(font->GetGID(Code(0xE9)), face->GetCharIndex(0xE9));
  EXPECT_EQ(font->GetGID(Code(0x80)), face->GetCharIndex(0x20AC));
  EXPECT_EQ(font->GetCharName(Code(0xE9)), "eacute");
}

TEST(Type1FontTest, DingbatsStandInReachesEveryBuiltInCode) {
  const std::string dingbats = std::string(QUARLIN_DATA_DIR) + "/Fonts/ZAPFDING.TTF";
  if (!std::filesystem::exists(dingbats)) GTEST_SKIP() << "no data folder font at " << dingbats;
  FontKit kit;
  const auto font =
      kit.Make<FontType1>(kit.Font("<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats >>"), dingbats);
  EXPECT_EQ(font->GetBaseEncoding(), SimpleFont::kZapfDingbats);
  int codes = 0;
  for (int c = 1; c < 256; ++c) {
    String name;
    if (!Code2GlyphName(ZapfDingbatsEncodingTable, static_cast<std::uint16_t>(c), name)) continue;
    ++codes;
    EXPECT_NE(font->GetGID(Code(c)), 0u) << c << " " << name;
    EXPECT_EQ(font->GetFace()->GetGlyphName(font->GetGID(Code(c))), name) << c;
  }
  EXPECT_GT(codes, 180);
}

}  // namespace
}  // namespace Velmora::Mosk::DAL::Helpers
