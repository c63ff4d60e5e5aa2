#include "pdf/fonts/freetype.h"

#include <gtest/gtest.h>

#include <string>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "pdf/error.h"
#include "tests/common/scratchfolder.h"
#include "tests/common/toolrunner.h"
#include "tests/pdf/errorof.h"

namespace Velmora::Mosk::FreeType {
namespace {

using QuarlinTest::CodeOf;
using QuarlinTest::ErrorOf;

const std::string kFonts = std::string(QUARLIN_TEST_DATA_DIR) + "/fonts/";

// The fixture fonts hold the glyphs .notdef, A, B, Euro, periodcentered (indices 0-4).
// threemaps.ttf lists its maps as (0, 3), (1, 0), (3, 1).
class FaceTest : public ::testing::Test {
 protected:
  FacePtr Open(const char* name) { return std::make_shared<Face>(kFonts + name, library_); }
  LibraryPtr library_ = std::make_shared<Library>();
};

TEST_F(FaceTest, OpensFromFileAndMemory) {
  const FacePtr fromFile = Open("threemaps.ttf");
  EXPECT_EQ(fromFile->GetPostScriptName(), "ThreeMaps-Regular");
  EXPECT_EQ(fromFile->GetCharmapCount(), 3);

  const std::string bytes = Velmora::Testing::ReadFile(kFonts + "maconly.ttf");
  Face fromMemory(bytes.data(), bytes.size(), library_);
  EXPECT_EQ(fromMemory.GetPostScriptName(), "MacOnly-Regular");
  // The face keeps its library alive.
  std::weak_ptr<Library> weak = library_;
  library_.reset();
  EXPECT_FALSE(weak.expired());
}

TEST_F(FaceTest, RefusesBadArguments) {
  const std::string bytes = "not a font at all";
  EXPECT_EQ(CodeOf([&] { Face(bytes.data(), 0, library_); }), ERR_WRONG_PARAM);
  EXPECT_EQ(CodeOf([&] { Face(nullptr, 10, library_); }), ERR_WRONG_PARAM);
  EXPECT_EQ(CodeOf([&] { Face(bytes.data(), bytes.size(), nullptr); }), ERR_WRONG_PARAM);
  EXPECT_EQ(CodeOf([&] { Face(std::string_view(), library_); }), ERR_WRONG_PARAM);
  EXPECT_EQ(CodeOf([&] { Face(kFonts + "missing.ttf", library_); }), ERR_WRONG_PARAM);
  // Bytes FreeType rejects: its own error code travels along.
  const Error error = ErrorOf([&] { Face(bytes.data(), bytes.size(), library_); });
  EXPECT_EQ(error.GetCode(), ERR_UNKNOWN);
  EXPECT_NE(error.GetSecondaryCode(), 0);
  EXPECT_STREQ(error.GetFunction(), "Velmora::Mosk::FreeType::Face::Face");

  Velmora::Testing::ScratchFolder scratch;
  Velmora::Testing::WriteFile(scratch / "text.ttf", bytes);
  const Error fromFile = ErrorOf([&] { Face((scratch / "text.ttf").string(), library_); });
  EXPECT_EQ(fromFile.GetCode(), ERR_UNKNOWN);
  EXPECT_NE(fromFile.GetSecondaryCode(), 0);
}

TEST_F(FaceTest, SelectsCharmapsByPositionAndKind) {
  const FacePtr face = Open("threemaps.ttf");
  EXPECT_TRUE(face->SetCharmapNo(2));
  EXPECT_EQ(face->GetCharmapNo(), 2);
  EXPECT_TRUE(face->SetCharmapNo(-1));
  EXPECT_EQ(face->GetCharmapNo(), -1);
  EXPECT_FALSE(face->CharmapEncodingIs(Face::kAnyCharmap));
  EXPECT_EQ(face->GetCharIndex(0x41), 0u);
  EXPECT_EQ(CodeOf([&] { face->SetCharmapNo(3); }), ERR_WRONG_PARAM);

  EXPECT_TRUE(face->SetCharmap(Face::kWindowsUnicode));
  EXPECT_EQ(face->GetCharmapNo(), 2);
  EXPECT_FALSE(face->CharmapEncodingIs(Face::kMacRoman));
  EXPECT_TRUE(face->CharmapEncodingIs(Face::kWindowsUnicode));
  EXPECT_TRUE(face->CharmapEncodingIs(Face::kUnicode));
  EXPECT_EQ(face->GetCharIndex(0x20AC), 3u);

  // No Windows symbol map: false, and the current map stays.
  EXPECT_FALSE(face->SetCharmap(Face::kWindowsSymbol));
  EXPECT_EQ(face->GetCharmapNo(), 2);

  EXPECT_TRUE(face->SetCharmap(Face::kMacRoman));
  EXPECT_EQ(face->GetCharmapNo(), 1);
  EXPECT_EQ(face->GetCharIndex(219), 3u);
  EXPECT_TRUE(face->SetCharmap(Face::kAnyCharmap));
  EXPECT_EQ(face->GetCharmapNo(), 0);
  EXPECT_TRUE(face->SetCharmap(Face::kUnicode));
  EXPECT_EQ(face->GetCharmapNo(), 0);

  for (const std::int32_t kind : {-1, 7}) {
    EXPECT_EQ(ErrorOf([&] { face->SetCharmap(kind); }).GetSecondaryCode(), kind);
    EXPECT_EQ(CodeOf([&] { face->CharmapEncodingIs(kind); }), ERR_WRONG_PARAM);
  }
}

TEST_F(FaceTest, GlyphNamesAndIndices) {
  const FacePtr face = Open("threemaps.ttf");
  EXPECT_EQ(face->GetGlyphIndex("Euro"), 3u);
  EXPECT_EQ(face->GetGlyphIndex("nosuchglyph"), 0u);
  EXPECT_EQ(face->GetGlyphName(4), "periodcentered");
  EXPECT_EQ(face->GetGlyphName(400), "");
  EXPECT_EQ(CodeOf([&] { face->GetGlyphName(0); }), ERR_WRONG_PARAM);

  const FacePtr noNames = Open("nonames.ttf");
  EXPECT_EQ(noNames->GetGlyphName(1), "");
  EXPECT_EQ(noNames->GetGlyphIndex("A"), 0u);
}

TEST_F(FaceTest, AdvancesInEms) {
  const FacePtr face = Open("threemaps.ttf");
  EXPECT_DOUBLE_EQ(face->GetGlyphHorAdvance(1), 0.60009765625);  // 1229 / 2048
  EXPECT_DOUBLE_EQ(face->GetGlyphHorAdvance(4), 500.0 / 2048);
  // A glyph that does not exist has no advance, not the previous glyph's.
  EXPECT_EQ(face->GetGlyphHorAdvance(4000), 0.0);
}

TEST_F(FaceTest, BitmapOnlyFaceAdvancesZero) {
  // A BDF font: bitmaps only, no units per em.
  Velmora::Testing::ScratchFolder scratch;
  Velmora::Testing::WriteFile(scratch / "tiny.bdf",
                              "STARTFONT 2.1\nFONT -misc-tiny-medium-r-normal--8-80-75-75-c-80-iso10646-1\n"
                              "SIZE 8 75 75\nFONTBOUNDINGBOX 8 8 0 0\nSTARTPROPERTIES 2\nFONT_ASCENT 8\n"
                              "FONT_DESCENT 0\nENDPROPERTIES\nCHARS 1\nSTARTCHAR A\nENCODING 65\n"
                              "SWIDTH 500 0\nDWIDTH 8 0\nBBX 8 8 0 0\nBITMAP\nFF\n81\n81\n81\n81\n81\n81\nFF\n"
                              "ENDCHAR\nENDFONT\n");
  Face face((scratch / "tiny.bdf").string(), library_);
  ASSERT_EQ(face.GetHandle()->units_per_EM, 0);
  EXPECT_EQ(face.GetGlyphHorAdvance(0), 0.0);
  EXPECT_EQ(face.GetGlyphHorAdvance(1), 0.0);
}

}  // namespace
}  // namespace Velmora::Mosk::FreeType
