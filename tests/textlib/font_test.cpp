#include "textlib/font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/installedfonts.h"
#include "testutil.h"
#include "textlib/error.h"
#include "textlib/fontcollector.h"

namespace textlib_font_test {
using namespace Velmora::Fenn;
using Collector = Font::FontCollector;

namespace {

std::string FcMatch(const std::string& request) {
  if (!FennTest::HaveTool("fc-match")) return {};
  return FennTest::Run("fc-match -f '%{file}' '" + request + "'");
}

Collector::FontEntry Entry(const std::string& name) {
  Collector::FontEntry e;
  e.name = name;
  e.path = "/fonts/" + name + ".ttf";
  return e;
}

std::string Resolve(Collector& collection, const std::string& request) {
  std::string face, path;
  Font::ResolveName(collection, request, face, path);
  return face;
}

}  // namespace

TEST(FennFont, InstalledWindowsFamiliesFollowFontconfig) {
  const std::string courier = FcMatch("Courier New");
  if (courier.empty()) GTEST_SKIP() << "fc-match is not available";
  Font font("Courier New", 10);
  EXPECT_EQ(font.GetName(), "Courier New");
  EXPECT_EQ(font.GetPath(), courier);
  EXPECT_EQ(font.GetCharWidth(u'i'), font.GetCharWidth(u'M'));
  EXPECT_GT(font.GetCharWidth(u'M'), 0.3);

  EXPECT_EQ(Font("Times-Bold", 10).GetPath(), FcMatch("Times New Roman:bold"));
}

TEST(FennFont, CondensedBoldObliqueBecomesBoldItalicArial) {
  const std::string expected = FcMatch("Arial:bold:italic");
  if (expected.empty()) GTEST_SKIP() << "fc-match is not available";
  const auto& fonts = Collector::GetInstance()->GetFonts();
  if (std::any_of(fonts.begin(), fonts.end(),
                  [](const auto& e) { return e.name.rfind("Arial Narrow", 0) == 0; }))
    GTEST_SKIP() << "a narrow Arial is installed";
  Font font("Helvetica-Condensed-BoldOblique", 10);
  EXPECT_EQ(font.GetName(), "Arial Bold Italic");
  EXPECT_EQ(font.GetPath(), expected);
}

TEST(FennFont, GothicIsNeverTheBestMatch) {
  Font font("URW Gothic", 10);
  EXPECT_EQ(font.GetName().find("Gothic"), std::string::npos) << font.GetName();
}

TEST(FennFont, CollectionHoldsFontFilesOfKnownKinds) {
  const auto collection = Collector::GetInstance();
  ASSERT_FALSE(collection->GetFonts().empty());
  for (const auto& e : collection->GetFonts()) {
    EXPECT_TRUE(Velmora::Platform::IsFontFileKind(e.path)) << e.path;
    EXPECT_FALSE(e.words.empty()) << e.path;
  }
  EXPECT_EQ(collection->GetStandardFaces().count("Times New Roman Bold Italic"), 1u);
  EXPECT_EQ(Collector::GetInstance(), collection);  // built once
}

TEST(FennFont, ArgumentsAndMissingCharacters) {
  EXPECT_THROW(Font("", 10), Error);
  try {
    Font("Arial", -1);
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(e.GetCode(0), ERR_WRONG_PARAM);
    EXPECT_STREQ(e.GetFunction(0), "Velmora::Fenn::Font::Font");
  }
  Font zero("Arial", 0);
  FT_Face face = zero.GetFace();
  ASSERT_EQ(FT_Get_Char_Index(face, 0xFFFF), 0u);
  EXPECT_DOUBLE_EQ(zero.GetCharWidth(0xFFFF),
                   static_cast<double>(face->max_advance_width) / face->units_per_EM);
}

// Lines the font alone cannot show: letters it lacks come from installed faces that cover
// them, shaped, right-to-left text put in the order it is shown, and each unit of the line
// given its share of what shows it.
TEST(FennFont, LinesLayOutInTheFontsThatShowThem) {
  const Font font("Courier New", 10);
  Font::LineLayout layout;
  const auto joinedUp = [&](std::size_t from) {
    for (std::size_t k = from + 1; k < layout.unitX.size(); ++k)
      if (std::abs(layout.unitX[k] - layout.unitX[k - 1] - layout.unitAdvance[k - 1]) > 1e-9) return false;
    return true;
  };

  // Plain text: the font's own glyphs at its own advances.
  EXPECT_TRUE(font.IsPlainLine(u"Plain, \u00E9t\u00E9 \u0416"));
  font.LayOutLine(u"Plain", layout);
  ASSERT_EQ(layout.glyphs.size(), 5u);
  EXPECT_TRUE(
      std::all_of(layout.glyphs.begin(), layout.glyphs.end(), [](const auto& g) { return g.face == 0; }));
  EXPECT_DOUBLE_EQ(layout.width, 5 * font.GetCharWidth(u'P'));
  EXPECT_TRUE(joinedUp(0));

  // An emoji beyond U+FFFF: one glyph of another face, its two units side by side.
  EXPECT_FALSE(font.IsPlainLine(u"a\xD83D\xDE00"));
  font.LayOutLine(
      u"a\xD83D\xDE00"
      u"b",
      layout);
  ASSERT_EQ(layout.glyphs.size(), 3u);
  EXPECT_GT(layout.glyphs[1].face, 0);
  EXPECT_NE(font.GetShowingFace(layout.glyphs[1].face), nullptr);
  EXPECT_DOUBLE_EQ(layout.unitAdvance[1], layout.unitAdvance[2]);
  EXPECT_TRUE(joinedUp(0));

  // Arabic, right to left and joined: the first letter typed is drawn last, at the right, in
  // its initial form rather than the character's own glyph.
  const std::u16string arabic = u"\u0645\u0631\u062D\u0628\u0627";
  font.LayOutLine(arabic, layout);
  ASSERT_FALSE(layout.glyphs.empty());
  const Font::ShownGlyph last = layout.glyphs.back();
  ASSERT_GT(last.face, 0);
  EXPECT_NE(last.glyph, FT_Get_Char_Index(font.GetShowingFace(last.face), 0x0645));
  for (std::size_t k = 1; k < arabic.size(); ++k) EXPECT_LT(layout.unitX[k], layout.unitX[k - 1]) << k;

  // Devanagari: the conjunct of sa, virama and ta is fewer glyphs than characters.
  font.LayOutLine(u"\u0928\u092E\u0938\u094D\u0924\u0947", layout);
  EXPECT_LT(layout.glyphs.size(), 6u);
  EXPECT_GT(layout.glyphs.front().face, 0);
  EXPECT_TRUE(joinedUp(0));

  // A character no installed face covers: the font's own missing glyph at its widest advance.
  font.LayOutLine(u"\xDBFF\xDFFD", layout);
  ASSERT_EQ(layout.glyphs.size(), 1u);
  EXPECT_EQ(layout.glyphs[0].face, 0);
  EXPECT_EQ(layout.glyphs[0].glyph, 0u);
  EXPECT_DOUBLE_EQ(layout.width, font.GetCharWidth(0xFFFF));
}

TEST(FennFont, ResolveNameRewritesAndFallsBack) {
  std::vector<Collector::FontEntry> entries;
  for (const char* name : {"Courier New", "Courier New Bold", "Arial", "Arial Bold", "Arial Italic",
                           "Arial Bold Italic", "Arial Narrow Bold Italic", "Times New Roman",
                           "Times New Roman Bold", "Times New Roman Italic", "Times New Roman Bold Italic",
                           "Symbol", "Wingdings", "Wingdings 3", "MS Gothic", "Old English Text MT"})
    entries.push_back(Entry(name));
  Collector collection(entries);

  struct Case {
    const char* request;
    const char* face;
  };
  const Case cases[] = {
      {"Courier New", "Courier New"},  // ahead of Courier New Bold: no unfound word
      {"Courier", "Courier New"},
      {"Courier-Bold", "Courier New Bold"},
      {"Times-Bold", "Times New Roman Bold"},
      {"Times-Roman", "Times New Roman"},
      {"Helvetica-Condensed-BoldOblique", "Arial Narrow Bold Italic"},
      {"Helvetica-Narrow-BoldOblique", "Arial Bold Italic"},
      {"SymbolMT", "Symbol"},
      {"ABCDEF+Wingdings3", "Wingdings 3"},
      {"Wingdings-Regular", "Wingdings"},
      // No installed font's first word occurs: the standard faces by style.
      {"Frutiger", "Times New Roman"},
      {"Frutiger-BoldItalic", "Times New Roman Bold Italic"},
      {"FrutigerSans", "Arial"},
      {"MS Gothic", "Times New Roman"},  // Gothic faces are never chosen
      {"OldStyle", "Times New Roman"},   // one word of an "Old" name is no match
      {"ExtraTimes New Roman", "Times New Roman"},
  };
  for (const Case& c : cases) EXPECT_EQ(Resolve(collection, c.request), c.face) << c.request;

  // Without standard faces the first font stands in; without fonts nothing does.
  Collector bare({Entry("Garamond"), Entry("Futura")});
  EXPECT_TRUE(bare.GetStandardFaces().empty());
  EXPECT_EQ(Resolve(bare, "Helvetica"), "Garamond");
  Collector none(std::vector<Collector::FontEntry>{});
  std::string face, path;
  Font::ResolveName(none, "Arial", face, path);
  EXPECT_TRUE(path.empty());
}

TEST(FennFont, NamesFromPostScriptAndStandardFaceNaming) {
  Collector::FontEntry e;
  e.postScriptName = "TimesNewRomanPS-BoldMT";
  Collector::SplitName(e);
  EXPECT_EQ(e.words, (std::vector<std::string>{"Times", "New", "Roman", "PS", "Bold", "MT"}));
  EXPECT_EQ(e.name, "Times New Roman PS Bold MT");
  EXPECT_TRUE(Collector::IsNamed(e, "Times New Roman Bold", {"PS", "MT", "MS"}));
  EXPECT_FALSE(Collector::IsNamed(e, "Times New Roman", {"PS", "MT", "MS", "Regular"}));

  Collector::FontEntry caps;
  caps.postScriptName = "ABCDef2Wingdings3";
  Collector::SplitName(caps);
  EXPECT_EQ(caps.words, (std::vector<std::string>{"ABC", "Def2", "Wingdings", "3"}));

  Collector collection({Entry("Arial MT"), Entry("Arial Black")});
  EXPECT_EQ(collection.GetStandardFaces().size(), 1u);
  EXPECT_EQ(collection.GetStandardFaces().at("Arial").name, "Arial MT");
}
}  // namespace textlib_font_test
