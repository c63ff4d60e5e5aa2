#include "pdf/render/glyphengine.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <fstream>
#include <limits>
#include <string>
#include <utility>

#include "pdf/fonts/freetype.h"
#include "pdf/limits.h"

namespace Velmora::Mosk::DAL::Rendering {
namespace {

const char* const kSans = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class GlyphEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::ifstream(kSans) || !std::ifstream(kDejaVu)) GTEST_SKIP() << "Liberation Sans or DejaVu Sans missing";
    sans_ = std::make_shared<FreeType::Face>(kSans, library_);
    dejavu_ = std::make_shared<FreeType::Face>(kDejaVu, library_);
  }
  static std::uint32_t GlyphOf(const FreeType::FacePtr& face, char letter) {
    return FT_Get_Char_Index(face->GetHandle(), static_cast<FT_ULong>(letter));
  }
  // The height of capital H in ems, from the font's own units.
  static double CapHeightEms(const FreeType::FacePtr& face) {
    FT_Face handle = face->GetHandle();
    EXPECT_EQ(FT_Load_Glyph(handle, GlyphOf(face, 'H'), FT_LOAD_NO_SCALE), 0);
    return static_cast<double>(handle->glyph->metrics.height) / handle->units_per_EM;
  }
  static std::string Signature(const GlyphEngine& engine) { return engine.font_signature(); }

  FreeType::LibraryPtr library_ = std::make_shared<FreeType::Library>();
  FreeType::FacePtr sans_;
  FreeType::FacePtr dejavu_;
};

TEST_F(GlyphEngineTest, SignaturePrintsSettingsAndMatrix) {
  GlyphEngine engine;
  EXPECT_EQ(Signature(engine), "");  // no face, no signature
  engine.SetFace(sans_);
  const std::uint32_t serial = engine.GetFaceSerial();
  EXPECT_NE(serial, 0u);
  engine.SetHeight(812);  // 12.7 pixels
  engine.SetWidth(812);
  EXPECT_EQ(engine.GetHeight(), 812);
  EXPECT_EQ(Signature(engine), std::to_string(serial) + ",72:812x812,0,0,00000000,"
                                   "000100000000000000000000000100000000000000000000");
  engine.SetMatrix(agg::trans_affine(-1.0, 0.0, 0.0, 0.5, 2.25, -3.0));
  EXPECT_EQ(Signature(engine), std::to_string(serial) + ",72:812x812,0,0,00000000,"
                                   "FFFF0000000000000000000000008000" "00024000FFFD0000");
  // The same settings again rebuild the signature (the stamp moves) to the same text.
  const int stamp = engine.change_stamp();
  const std::string before = Signature(engine);
  engine.SetSize(812 / 64.0);
  EXPECT_GT(engine.change_stamp(), stamp);
  EXPECT_EQ(Signature(engine), before);
}

TEST_F(GlyphEngineTest, FacesHaveTheirOwnSerialAndCache) {
  GlyphEngine engine;
  GlyphCache cache(engine);
  engine.SetFace(sans_);
  const std::uint32_t sansSerial = engine.GetFaceSerial();
  engine.SetSize(20.0);
  // Glyph 36 is a capital A in both fonts, drawn differently.
  const agg::glyph_cache* sansGlyph = cache.glyph(36);
  ASSERT_NE(sansGlyph, nullptr);
  const std::string sansData(reinterpret_cast<const char*>(sansGlyph->data), sansGlyph->data_size);

  engine.SetFace(dejavu_);
  EXPECT_NE(engine.GetFaceSerial(), sansSerial);
  EXPECT_TRUE(engine.HasFace(dejavu_));
  EXPECT_FALSE(engine.HasFace(sans_));
  engine.SetSize(20.0);
  const agg::glyph_cache* dejavuGlyph = cache.glyph(36);
  ASSERT_NE(dejavuGlyph, nullptr);
  EXPECT_NE(dejavuGlyph, sansGlyph);
  EXPECT_NE(std::string(reinterpret_cast<const char*>(dejavuGlyph->data), dejavuGlyph->data_size), sansData);

  // Back to the first face: same serial, and its cached glyph is found again.
  engine.SetFace(sans_);
  EXPECT_EQ(engine.GetFaceSerial(), sansSerial);
  engine.SetSize(20.0);
  EXPECT_EQ(cache.glyph(36), sansGlyph);
}

// Outlines come out at the requested size whatever FreeType itself can be asked for: at
// fractional sizes, below one pixel and beyond the engine's request range.
TEST_F(GlyphEngineTest, OutlinesHaveTheRequestedSize) {
  GlyphEngine engine;
  engine.SetFace(sans_);
  const double capHeight = CapHeightEms(sans_);
  for (double size : {0.5, 2.9, 10.5, 37.0, 100.25, 5000.0}) {
    SCOPED_TRACE(size);
    engine.SetSize(size);
    engine.SetMatrix(agg::trans_affine());
    ASSERT_TRUE(engine.prepare_glyph(GlyphOf(sans_, 'H')));
    const double stored = std::trunc(size * 64.0) / 64.0;
    const double height = engine.bounds().y2 - engine.bounds().y1;
    // Bounds are whole pixels (rounded outwards): within one pixel either side.
    EXPECT_NEAR(height, capHeight * stored, 2.0);
    EXPECT_NEAR(engine.advance_x(), stored * 1479.0 / 2048.0, 0.02 * stored + 0.05);
  }
}

TEST_F(GlyphEngineTest, MatrixMapsOutlineAndAdvance) {
  GlyphEngine engine;
  engine.SetFace(sans_);
  engine.SetSize(64.0);
  // A quarter turn and a move: the advance goes up from the translation.
  engine.SetMatrix(agg::trans_affine(0.0, 1.0, -1.0, 0.0, 100.0, 200.0));
  ASSERT_TRUE(engine.prepare_glyph(GlyphOf(sans_, 'H')));
  EXPECT_NEAR(engine.advance_x(), 100.0, 1e-9);
  EXPECT_NEAR(engine.advance_y(), 200.0 + 64.0 * 1479.0 / 2048.0, 0.5);
  EXPECT_LE(engine.bounds().x2, 101);  // the glyph lies to the left of x = 100
  EXPECT_GE(engine.bounds().y1, 199);

  // The cached record replays through AGG's serialized path adaptor to the same outline.
  GlyphCache cache(engine);
  const agg::glyph_cache* glyph = cache.glyph(GlyphOf(sans_, 'H'));
  ASSERT_NE(glyph, nullptr);
  EXPECT_EQ(glyph->data_size, engine.data_size());
  cache.init_embedded_adaptors(glyph, 0.0, 0.0);
  GlyphEngine::path_adaptor_type& path = cache.path_adaptor();
  path.rewind(0);
  double x = 0.0;
  double y = 0.0;
  unsigned vertices = 0;
  for (unsigned command = path.vertex(&x, &y); !agg::is_stop(command); command = path.vertex(&x, &y)) {
    if (agg::is_vertex(command)) {
      EXPECT_GE(x, engine.bounds().x1 - 1e-9);
      EXPECT_LE(y, engine.bounds().y2 + 1e-9);
      ++vertices;
    }
  }
  EXPECT_EQ(vertices * 8u, glyph->data_size);
}

TEST_F(GlyphEngineTest, UnusableGlyphsAndSettingsFail) {
  GlyphEngine engine;
  GlyphCache cache(engine);
  EXPECT_FALSE(engine.prepare_glyph(1));  // no face
  engine.SetFace(sans_);
  engine.SetSize(12.0);
  const unsigned count = static_cast<unsigned>(sans_->GetHandle()->num_glyphs);
  EXPECT_FALSE(engine.prepare_glyph(count));
  EXPECT_NE(engine.GetLastError(), 0);
  // Indices past 16 bits would alias another glyph's cache slot.
  EXPECT_EQ(cache.glyph(0x10000 + 3), nullptr);
  EXPECT_NE(cache.glyph(3), nullptr);

  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  for (double size : {0.0, -3.0, nan, inf}) {
    SCOPED_TRACE(size);
    engine.SetSize(size);
    EXPECT_EQ(engine.GetHeight(), 0);
    EXPECT_FALSE(engine.prepare_glyph(3));
  }
  engine.SetSize(12.0);
  for (double element : {nan, inf, -inf}) {
    engine.SetMatrix(agg::trans_affine(1.0, 0.0, 0.0, 1.0, element, 0.0));
    EXPECT_FALSE(engine.prepare_glyph(3));
  }
  // Huge but finite elements: clamped in the signature, kept apart by their exact values,
  // and the outline is clamped instead of overflowing.
  engine.SetMatrix(agg::trans_affine(1.0, 0.0, 0.0, 1.0, 4.0e4, 1e300));
  const std::string far = Signature(engine);
  EXPECT_NE(far.find("7FFFFFFF"), std::string::npos);
  EXPECT_TRUE(engine.prepare_glyph(3));
  EXPECT_LE(engine.bounds().y2, static_cast<int>(Limits::kMaxGlyphCoordinate) + 1);
  engine.SetMatrix(agg::trans_affine(1.0, 0.0, 0.0, 1.0, 5.0e4, 1e300));
  EXPECT_NE(Signature(engine), far);
  EXPECT_LT(Signature(engine).size(), 496u);
}

// More signatures than AGG's pool holds: the holder starts a fresh manager instead of
// letting the pool evict (its eviction copies overlapping memory), and glyphs still come.
TEST_F(GlyphEngineTest, HolderReplacesTheCacheBeforeThePoolEvicts) {
  GlyphEngine engine;
  GlyphCacheHolder cache(engine);
  engine.SetFace(sans_);
  engine.SetSize(12.0);
  const std::uint32_t h = GlyphOf(sans_, 'H');
  for (int position = 0; position < 100; ++position) {
    engine.SetMatrix(agg::trans_affine(1.0, 0.0, 0.0, 1.0, 10.0 * position, 0.0));
    const agg::glyph_cache* glyph = cache.Glyph(h);
    ASSERT_NE(glyph, nullptr);
    EXPECT_GE(glyph->bounds.x1, 10 * position - 1);
    // The same settings again are found, not prepared anew.
    EXPECT_EQ(cache.Glyph(h), glyph);
  }
  EXPECT_EQ(cache.GetGenerations(), 1u + (100 - 1) / GlyphCacheHolder::kSignatures);
  EXPECT_EQ(cache.Glyph(0x10000 + h), nullptr);
}

TEST_F(GlyphEngineTest, ReleasedFaceIsNotUsed) {
  GlyphEngine engine;
  auto face = std::make_shared<FreeType::Face>(kSans, library_);
  engine.SetFace(face);
  engine.SetSize(12.0);
  ASSERT_TRUE(engine.prepare_glyph(3));
  face.reset();
  EXPECT_FALSE(engine.HasFace());
  EXPECT_FALSE(engine.prepare_glyph(3));
  GlyphBitmap bitmap;
  EXPECT_FALSE(engine.RenderBitmap(3, bitmap));
}

TEST_F(GlyphEngineTest, BitmapsAtWholeRangeSizesOnly) {
  GlyphEngine engine;
  engine.SetFace(sans_);
  engine.SetSize(24.0);
  GlyphBitmap bitmap;
  ASSERT_TRUE(engine.RenderBitmap(GlyphOf(sans_, 'H'), bitmap));
  EXPECT_NEAR(bitmap.Rows, CapHeightEms(sans_) * 24.0, 1.5);
  EXPECT_EQ(bitmap.Coverage.size(), static_cast<std::size_t>(bitmap.Width) * bitmap.Rows);
  EXPECT_NEAR(bitmap.Top, bitmap.Rows, 1);
  // Another user's size request does not change what the engine draws.
  FT_Set_Pixel_Sizes(sans_->GetHandle(), 0, 50);
  GlyphBitmap again;
  ASSERT_TRUE(engine.RenderBitmap(GlyphOf(sans_, 'H'), again));
  EXPECT_EQ(again.Rows, bitmap.Rows);
  FT_Set_Pixel_Sizes(sans_->GetHandle(), 0, 50);
  ASSERT_TRUE(engine.prepare_glyph(GlyphOf(sans_, 'H')));
  EXPECT_NEAR(engine.bounds().y2 - engine.bounds().y1, CapHeightEms(sans_) * 24.0, 2.0);
  // Below one pixel FreeType would draw a one-pixel glyph: no bitmap.
  engine.SetSize(0.5);
  EXPECT_FALSE(engine.RenderBitmap(GlyphOf(sans_, 'H'), bitmap));
  EXPECT_FALSE(engine.RenderBitmap(0, bitmap));
}

// A shifted bitmap shows the glyph moved by the shift: its ink's centre moves with it
// (y up), and the ink stays the same. Shifts beyond a pixel are refused.
TEST_F(GlyphEngineTest, BitmapsTakeTheSubPixelShift) {
  GlyphEngine engine;
  engine.SetFace(sans_);
  engine.SetSize(20.0);
  const std::uint32_t h = GlyphOf(sans_, 'H');
  // Ink total and ink centre (x right, y up, from the glyph origin) of a bitmap.
  auto centre = [](const GlyphBitmap& b, double& ink, double& cx, double& cy) {
    ink = cx = cy = 0;
    for (int row = 0; row < b.Rows; ++row) {
      for (int column = 0; column < b.Width; ++column) {
        const double v = b.Coverage[static_cast<std::size_t>(row) * b.Width + column];
        ink += v;
        cx += v * (b.Left + column + 0.5);
        cy += v * (b.Top - row - 0.5);
      }
    }
    cx /= ink;
    cy /= ink;
  };
  GlyphBitmap plain;
  ASSERT_TRUE(engine.RenderBitmap(h, plain));
  double ink0 = 0, x0 = 0, y0 = 0;
  centre(plain, ink0, x0, y0);
  for (const auto& [dx, dy] : {std::pair{0.5, 0.0}, std::pair{0.0, 0.25}, std::pair{-0.75, 0.5}}) {
    GlyphBitmap shifted;
    ASSERT_TRUE(engine.RenderBitmap(h, shifted, dx, dy));
    double ink = 0, x = 0, y = 0;
    centre(shifted, ink, x, y);
    EXPECT_NEAR(x - x0, dx, 0.05) << dx << ' ' << dy;
    EXPECT_NEAR(y - y0, dy, 0.05) << dx << ' ' << dy;
    EXPECT_NEAR(ink, ink0, ink0 * 0.02);
  }
  GlyphBitmap refused;
  EXPECT_FALSE(engine.RenderBitmap(h, refused, 1.5, 0));
  EXPECT_FALSE(engine.RenderBitmap(h, refused, 0, std::nan("")));
}

// The face box in whole rows: Liberation Sans spans -621 to 2007 of 2048 units, so 37.7
// pixels cover rows -12 to 37 (49) and 37.8 pixels rows -12 to 38 (50).
TEST_F(GlyphEngineTest, BoxRowsCountTheFaceBoxAtTheSize) {
  GlyphEngine engine;
  EXPECT_EQ(engine.GetBoxRows(), 0);  // no face
  engine.SetFace(sans_);
  EXPECT_EQ(engine.GetBoxRows(), 0);  // no size
  for (const auto& [pixels, rows] : {std::pair{37.7, 49}, std::pair{37.8, 50}, std::pair{12.0, 16}}) {
    engine.SetSize(pixels);
    EXPECT_EQ(engine.GetBoxRows(), rows) << pixels;
  }
}

}  // namespace
}  // namespace Velmora::Mosk::DAL::Rendering
