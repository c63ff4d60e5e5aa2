/*
 * Tests the FreeType face wrapper on small fixture fonts, opened from a path, from memory and on
 * demand. Each test runs in a new fixture with its own Library, which it hands to the faces it
 * makes. Failing calls go through CodeOf and ErrorOf, so that the code, and at times the secondary
 * code, of the thrown Error can be compared. The on-demand tests take a face read whole from the
 * same file as their reference and compare glyph shapes as text made by OutlineOf.
 */
#include "pdf/fonts/freetype.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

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

// Ends in a slash, so a bare file name can be appended to it.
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

  // The buffer is declared before the face and so destroyed after it, which keeps the bytes valid
  // for the face's whole life.
  const std::string bytes = Velmora::Testing::ReadFile(kFonts + "maconly.ttf");
  Face fromMemory(bytes.data(), bytes.size(), library_);
  EXPECT_EQ(fromMemory.GetPostScriptName(), "MacOnly-Regular");
  // The face keeps its library alive.
  std::weak_ptr<Library> weak = library_;
  // Gives up the fixture's own reference; the weak pointer then stays unexpired only because an
  // open face still owns the library. No Open call may follow in this test, as library_ is now
  // null.
  library_.reset();
  EXPECT_FALSE(weak.expired());
}

TEST_F(FaceTest, RefusesBadArguments) {
  const std::string bytes = "not a font at all";
  // One argument is bad at a time: a zero size with a good pointer, a null pointer with a nonzero
  // size, then a null library.
  EXPECT_EQ(CodeOf([&] { Face(bytes.data(), 0, library_); }), ERR_WRONG_PARAM);
  EXPECT_EQ(CodeOf([&] { Face(nullptr, 10, library_); }), ERR_WRONG_PARAM);
  EXPECT_EQ(CodeOf([&] { Face(bytes.data(), bytes.size(), nullptr); }), ERR_WRONG_PARAM);
  EXPECT_EQ(CodeOf([&] { Face(std::string_view(), library_); }), ERR_WRONG_PARAM);
  // A missing file is a wrong parameter for this constructor; the on-demand one reports
  // ERR_FILE_OPEN for the same case.
  EXPECT_EQ(CodeOf([&] { Face(kFonts + "missing.ttf", library_); }), ERR_WRONG_PARAM);
  // Bytes FreeType rejects: its own error code travels along.
  const Error error = ErrorOf([&] { Face(bytes.data(), bytes.size(), library_); });
  EXPECT_EQ(error.GetCode(), ERR_UNKNOWN);
  // FreeType uses 0 for success, so a nonzero secondary code shows that its error was passed on.
  EXPECT_NE(error.GetSecondaryCode(), 0);
  EXPECT_STREQ(error.GetFunction(), "Velmora::Mosk::FreeType::Face::Face");

  Velmora::Testing::ScratchFolder scratch;
  Velmora::Testing::WriteFile(scratch / "text.ttf", bytes);
  // The same rejected bytes, read from a file this time, must fail in the same way as from memory.
  const Error fromFile = ErrorOf([&] { Face((scratch / "text.ttf").string(), library_); });
  EXPECT_EQ(fromFile.GetCode(), ERR_UNKNOWN);
  EXPECT_NE(fromFile.GetSecondaryCode(), 0);
}

TEST_F(FaceTest, SelectsCharmapsByPositionAndKind) {
  const FacePtr face = Open("threemaps.ttf");
  EXPECT_TRUE(face->SetCharmapNo(2));
  EXPECT_EQ(face->GetCharmapNo(), 2);
  // Position -1 is valid and means no current map: no kind matches then, not even kAnyCharmap, and
  // every lookup made here, such as 0x41 for A, gives glyph 0.
  EXPECT_TRUE(face->SetCharmapNo(-1));
  EXPECT_EQ(face->GetCharmapNo(), -1);
  EXPECT_FALSE(face->CharmapEncodingIs(Face::kAnyCharmap));
  EXPECT_EQ(face->GetCharIndex(0x41), 0u);
  // With three maps the accepted positions run from -1 to 2, so the count itself is the first
  // value refused.
  EXPECT_EQ(CodeOf([&] { face->SetCharmapNo(3); }), ERR_WRONG_PARAM);

  // The Windows Unicode map is (3, 1), at position 2. It answers to kWindowsUnicode and to the
  // wider kUnicode, but not to kMacRoman.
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
  // Codes are read in the current map: Euro is 219 in Mac Roman and 0x20AC in Unicode, and both
  // lead to glyph 3.
  EXPECT_EQ(face->GetCharIndex(219), 3u);
  EXPECT_TRUE(face->SetCharmap(Face::kAnyCharmap));
  EXPECT_EQ(face->GetCharmapNo(), 0);
  // Ends on the (0, 3) map at position 0, although (3, 1) at position 2 counts as Unicode too.
  EXPECT_TRUE(face->SetCharmap(Face::kUnicode));
  EXPECT_EQ(face->GetCharmapNo(), 0);

  // Values on both sides of the known kinds. Unlike SetCharmapNo, SetCharmap has no meaning for
  // -1; the refused kind travels as the secondary code.
  for (const std::int32_t kind : {-1, 7}) {
    EXPECT_EQ(ErrorOf([&] { face->SetCharmap(kind); }).GetSecondaryCode(), kind);
    EXPECT_EQ(CodeOf([&] { face->CharmapEncodingIs(kind); }), ERR_WRONG_PARAM);
  }
}

TEST_F(FaceTest, GlyphNamesAndIndices) {
  const FacePtr face = Open("threemaps.ttf");
  EXPECT_EQ(face->GetGlyphIndex("Euro"), 3u);
  // An unknown name gives 0, the index of .notdef, and no error.
  EXPECT_EQ(face->GetGlyphIndex("nosuchglyph"), 0u);
  EXPECT_EQ(face->GetGlyphName(4), "periodcentered");
  // An index past the last glyph gives an empty name, while index 0 is refused as an argument.
  EXPECT_EQ(face->GetGlyphName(400), "");
  EXPECT_EQ(CodeOf([&] { face->GetGlyphName(0); }), ERR_WRONG_PARAM);

  // Glyph 1 exists in this font but has no name, so the name is empty and the lookup of A falls
  // back to 0.
  const FacePtr noNames = Open("nonames.ttf");
  EXPECT_EQ(noNames->GetGlyphName(1), "");
  EXPECT_EQ(noNames->GetGlyphIndex("A"), 0u);
}

TEST_F(FaceTest, AdvancesInEms) {
  const FacePtr face = Open("threemaps.ttf");
  // The advance in font units over the units per em. Dividing by 2048, a power of two, is exact in
  // binary.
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
  // The scale would be a division by this zero. The file does give its glyph a width (DWIDTH 8),
  // yet the advance must come out as 0.0 and not as infinity or NaN.
  ASSERT_EQ(face.GetHandle()->units_per_EM, 0);
  EXPECT_EQ(face.GetGlyphHorAdvance(0), 0.0);
  EXPECT_EQ(face.GetGlyphHorAdvance(1), 0.0);
}

// The outline of glyph `index` unscaled, as text, for comparing two faces; "" when it does not
// load.
std::string OutlineOf(FT_Face face, std::uint32_t index) {
  // FT_LOAD_NO_SCALE yields font units, so no size has to be set on the face first. The outline
  // lives in the face's glyph slot, which the next load overwrites; hence the copy into text.
  if (FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE) != 0) return "";
  const FT_Outline& outline = face->glyph->outline;
  // The advance comes first, so a glyph without points, such as a space, still gives text like
  // "500:" and differs from one that does not load.
  std::string text = std::to_string(face->glyph->advance.x) + ":";
  for (int i = 0; i < outline.n_points; ++i)
    text += std::to_string(outline.points[i].x) + "," + std::to_string(outline.points[i].y) + " ";
  return text;
}

// A face read piece by piece from its file answers as one read whole: names, indices, maps,
// advances and outlines, for TrueType, CFF and Type 1 files.
TEST_F(FaceTest, OnDemandFaceAnswersAsTheWholeFile) {
  std::vector<std::string> files = {kFonts + "threemaps.ttf", kFonts + "maconly.ttf", kFonts + "nonames.ttf",
                                    kFonts + "symbolmap.ttf"};
  for (const char* installed : {"/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
                                "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf",
                                "/usr/share/fonts/type1/urw-base35/NimbusRoman-Regular.t1"}) {
    // Installed fonts add CFF, Type 1 and larger TrueType files where the machine has them; the
    // fixtures run everywhere.
    if (std::filesystem::exists(installed)) files.push_back(installed);
  }
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    Face whole(file, library_);
    Face onDemand(file, library_, Face::OnDemand{});
    EXPECT_EQ(onDemand.GetPostScriptName(), whole.GetPostScriptName());
    // Fatal when unequal, because the loops below use the whole face's counts to index both faces.
    ASSERT_EQ(onDemand.GetCharmapCount(), whole.GetCharmapCount());
    const long glyphs = whole.GetHandle()->num_glyphs;
    ASSERT_EQ(onDemand.GetHandle()->num_glyphs, glyphs);
    // Every glyph of a small font, a spread of a large one's.
    const std::uint32_t step = glyphs > 400 ? static_cast<std::uint32_t>(glyphs / 200) : 1;
    // Starts at 1 because GetGlyphName refuses 0. A font of 2600 glyphs gets step 13 and so 200
    // glyphs are compared; one of 400 or fewer is walked in full.
    for (std::uint32_t index = 1; index < static_cast<std::uint32_t>(glyphs); index += step) {
      const String name = whole.GetGlyphName(index);
      EXPECT_EQ(onDemand.GetGlyphName(index), name) << index;
      if (!name.empty()) {
        // Both faces are asked for the name the whole face gave, so the two lookups answer the
        // same question.
        EXPECT_EQ(onDemand.GetGlyphIndex(std::string_view(name.data(), name.size())),
                  whole.GetGlyphIndex(std::string_view(name.data(), name.size())));
      }
      EXPECT_EQ(onDemand.GetGlyphHorAdvance(index), whole.GetGlyphHorAdvance(index)) << index;
      EXPECT_EQ(OutlineOf(onDemand.GetHandle(), index), OutlineOf(whole.GetHandle(), index)) << index;
    }
    for (std::int32_t map = 0; map < whole.GetCharmapCount(); ++map) {
      // GetCharIndex reads the current map, so both faces must be switched before any code is
      // compared.
      ASSERT_EQ(onDemand.SetCharmapNo(map), whole.SetCharmapNo(map));
      // Every seventh code below 0x3000 is tried, 1756 lookups for each map.
      for (std::uint32_t code = 0; code < 0x3000; code += 7)
        EXPECT_EQ(onDemand.GetCharIndex(code), whole.GetCharIndex(code)) << map << " " << code;
    }
  }
}

// Opened on demand: the errors of a missing, empty or foreign file, and a file cut short
// while the face is open reads as glyphs that do not load, never as a crash.
TEST_F(FaceTest, OnDemandFaceOfBadOrChangingFiles) {
  Velmora::Testing::ScratchFolder scratch;
  EXPECT_EQ(CodeOf([&] { Face((scratch / "missing.ttf").string(), library_, Face::OnDemand{}); }), ERR_FILE_OPEN);
  Velmora::Testing::WriteFile(scratch / "empty.ttf", "");
  EXPECT_EQ(CodeOf([&] { Face((scratch / "empty.ttf").string(), library_, Face::OnDemand{}); }), ERR_WRONG_PARAM);
  EXPECT_EQ(CodeOf([&] { Face((scratch / "empty.ttf").string(), nullptr, Face::OnDemand{}); }), ERR_WRONG_PARAM);
  Velmora::Testing::WriteFile(scratch / "text.ttf", "not a font at all");
  const Error error = ErrorOf([&] { Face((scratch / "text.ttf").string(), library_, Face::OnDemand{}); });
  EXPECT_EQ(error.GetCode(), ERR_UNKNOWN);
  EXPECT_NE(error.GetSecondaryCode(), 0);

  const std::string bytes = Velmora::Testing::ReadFile(kFonts + "threemaps.ttf");
  Velmora::Testing::WriteFile(scratch / "cut.ttf", bytes);
  Face face((scratch / "cut.ttf").string(), library_, Face::OnDemand{});
  EXPECT_EQ(face.GetPostScriptName(), "ThreeMaps-Regular");
  // Cuts the file under the open face: what it read before stays known, but later reads past byte
  // 64 find nothing.
  std::filesystem::resize_file(scratch / "cut.ttf", 64);
  // The results are ignored, since only returning normally matters. Index 5 is one past the last
  // glyph of the font.
  for (std::uint32_t index = 1; index < 6; ++index) {
    face.GetGlyphName(index);
    face.GetGlyphHorAdvance(index);
    OutlineOf(face.GetHandle(), index);
  }
  // Past the old end too: the size the face was opened with bounds every read.
  EXPECT_EQ(face.GetGlyphHorAdvance(4000), 0.0);
}

}  // namespace
}  // namespace Velmora::Mosk::FreeType
