// Mesh shadings (free-form and lattice triangle meshes, Coons and tensor-product patch
// meshes): ghostscript shfill pages compared with pdftoppm inside the shaded area, the
// triangle assembly and lattice tables checked at triangle centroids, 32-bit coordinates,
// BBoxes smaller than the clip, and short and hostile data.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/pdf/render/renderfixture.h"

namespace Velmora::Testing {
namespace {

std::filesystem::path Mesh(const std::string& name) {
  return std::filesystem::path(QUARLIN_TEST_DATA_DIR) / "render" / "meshes" / name;
}

// The pixel under the page point (x, y) of a 200-point page rendered at 72 dpi.
const std::uint8_t* At(const Raster& raster, double x, double y) {
  return raster.Pixel(static_cast<int>(x), static_cast<int>(raster.Height - y));
}

bool White(const Raster& raster, double x, double y) {
  const std::uint8_t* p = At(raster, x, y);
  for (int c = 0; c < raster.Channels; ++c)
    if (p[c] != 255) return false;
  return true;
}

bool AllWhite(const Raster& raster) {
  for (const std::uint8_t v : raster.Pixels)
    if (v != 255) return false;
  return true;
}

bool Painted(const Raster& raster, const std::uint8_t* pixel) {
  for (int c = 0; c < raster.Channels; ++c)
    if (pixel[c] < 250) return true;
  return false;
}

// Mean absolute difference per channel over the pixels that `reference` paints and whose
// neighbours within two pixels it paints too (shading edges are left out); the count of
// those pixels in `pixels`.
double MeanDifferenceInside(const Raster& ours, const Raster& reference, std::size_t& pixels) {
  double sum = 0;
  pixels = 0;
  for (int y = 2; y + 2 < reference.Height && y + 2 < ours.Height; ++y) {
    for (int x = 2; x + 2 < reference.Width && x + 2 < ours.Width; ++x) {
      bool inside = true;
      for (int dy = -2; dy <= 2 && inside; ++dy)
        for (int dx = -2; dx <= 2 && inside; ++dx) inside = Painted(reference, reference.Pixel(x + dx, y + dy));
      if (!inside) continue;
      ++pixels;
      for (int c = 0; c < ours.Channels; ++c) sum += std::abs(int(ours.Pixel(x, y)[c]) - int(reference.Pixel(x, y)[c]));
    }
  }
  return pixels == 0 ? 0 : sum / (static_cast<double>(pixels) * ours.Channels);
}

// RGB output of the RGB fixtures and gray output of the gray one (a colour of the other
// kind goes through the colour manager's profiles, which pdftoppm does not use; that is the
// colour tests' business).
TEST(RendererMeshTest, ShfillPagesAreCloseToPoppler) {
  if (!HaveTool("pdftoppm") || !HaveTool("mutool")) GTEST_SKIP() << "pdftoppm or mutool missing";
  const struct {
    const char* name;
    RasterKind kind;
  } cases[] = {{"gs-freeform.pdf", RasterKind::Rgb}, {"gs-lattice.pdf", RasterKind::Rgb},
               {"gs-coons.pdf", RasterKind::Rgb},    {"gs-tensor.pdf", RasterKind::Rgb},
               {"gs-function.pdf", RasterKind::Rgb}, {"gs-gray.pdf", RasterKind::Gray}};
  for (const auto& c : cases) {
    RenderDocument document(Mesh(c.name));
    ASSERT_TRUE(document.Opened()) << c.name << ": " << document.Problem();
    for (const double dpi : {72.0, 150.0}) {
      const std::string where = std::string(c.name) + (c.kind == RasterKind::Gray ? " gray " : " rgb ") +
                                std::to_string(int(dpi)) + " dpi";
      const Raster ours = document.Render(1, dpi, c.kind);
      ASSERT_FALSE(ours.Empty()) << where << ": " << document.Problem();
      const Raster poppler = RenderWithPoppler(Mesh(c.name), 1, dpi, c.kind);
      const Raster mupdf = RenderWithMupdf(Mesh(c.name), 1, dpi, c.kind);
      ASSERT_FALSE(poppler.Empty() || mupdf.Empty()) << where;
      std::size_t pixels = 0;
      const double mean = MeanDifferenceInside(ours, poppler, pixels);
      EXPECT_GT(pixels, 1000u) << where;
      EXPECT_LT(mean, 6.0) << where;
      const double oursPoppler = Psnr(ours, poppler);
      const double mupdfPoppler = Psnr(mupdf, poppler);
      EXPECT_GE(oursPoppler, mupdfPoppler - 3.0) << where << ": " << oursPoppler << " dB, mutool " << mupdfPoppler;
      if (std::getenv("QUARLIN_RENDER_REPORT"))
        std::printf("%s: mean %.2f over %zu, %.2f dB, mutool %.2f dB\n", where.c_str(), mean, pixels, oursPoppler,
                    mupdfPoppler);
    }
  }
}

// CMYK output of DeviceCMYK meshes (a lattice and a tensor-product patch) against mutool,
// which passes DeviceCMYK through unchanged as the library does.
TEST(RendererMeshTest, CmykOutputIsCloseToMutool) {
  if (!HaveTool("mutool")) GTEST_SKIP() << "mutool missing";
  RenderDocument document(Mesh("gs-cmyk.pdf"));
  ASSERT_TRUE(document.Opened()) << document.Problem();
  const Raster ours = document.Render(1, 72, RasterKind::Cmyk);
  ASSERT_FALSE(ours.Empty()) << document.Problem();
  ASSERT_EQ(ours.Channels, 4);
  const Raster mupdf = RenderWithMupdf(Mesh("gs-cmyk.pdf"), 1, 72, RasterKind::Cmyk);
  ASSERT_FALSE(mupdf.Empty());
  ASSERT_EQ(mupdf.Channels, 4);
  // CMYK paper is 0 in every channel: compare where mutool paints, away from the edges.
  Raster inverted = mupdf;
  for (std::uint8_t& v : inverted.Pixels) v = static_cast<std::uint8_t>(255 - v);
  Raster oursInverted = ours;
  for (std::uint8_t& v : oursInverted.Pixels) v = static_cast<std::uint8_t>(255 - v);
  std::size_t pixels = 0;
  const double mean = MeanDifferenceInside(oursInverted, inverted, pixels);
  EXPECT_GT(pixels, 1000u);
  EXPECT_LT(mean, 6.0);
}

// Colours of Gouraud triangles at their centroids (the mean of the vertex colours), points
// that no triangle covers, and which patches of a patch mesh are painted.
TEST(RendererMeshTest, TrianglesOfTheMeshTables) {
  struct Probe {
    double x, y;
    int r, g, b;  // r -1: unpainted; r -2: painted in any colour
  };
  // Gray probes (lattice) are checked in gray output, where DeviceGray passes unchanged.
  const struct {
    const char* file;
    std::vector<Probe> probes;
    RasterKind kind = RasterKind::Rgb;
  } cases[] = {
      // a b c d e with flags 0 0 0 1 2: (a b c), (b c d), (b d e).
      {"freeform-flags.pdf", {{46.7, 46.7, 85, 85, 85}, {73.3, 73.3, 85, 170, 85}, {126.7, 60, 85, 255, 85},
                              {150, 150, -1, -1, -1}, {40, 140, -1, -1, -1}}},
      // Flags 1 and 2 before any triangle start one.
      {"freeform-leading.pdf", {{100, 73, 255, 0, 0}}},
      // A lattice of three rows of two: four triangles.
      {"lattice-3rows.pdf", {{73.3, 46.7, 80, 80, 80}, {126.7, 73.3, 107, 107, 107}, {73.3, 126.7, 80, 80, 80},
                             {126.7, 153.3, 80, 80, 80}, {10, 10, -1, -1, -1}, {190, 190, -1, -1, -1}},
       RasterKind::Gray},
      // 32-bit coordinates are unsigned: 0xC0000000 of [0, 200] is 150.
      {"freeform-32bit.pdf", {{160, 160, 0, 0, 0}, {40, 40, -1, -1, -1}}},
      // A first patch that continues an edge is left out, the patch after it painted.
      {"coons-leading.pdf", {{50, 50, -1, -1, -1}, {150, 150, -2, -2, -2}}},
      // A patch cut short is not painted; the whole one before it is.
      {"coons-short.pdf", {{60, 60, -2, -2, -2}, {140, 140, -1, -1, -1}}},
  };
  for (const auto& c : cases) {
    RenderDocument document(Mesh(c.file));
    ASSERT_TRUE(document.Opened()) << c.file << ": " << document.Problem();
    const Raster ours = document.Render(1, 72, c.kind);
    ASSERT_FALSE(ours.Empty()) << c.file << ": " << document.Problem();
    for (const Probe& p : c.probes) {
      const std::string where = std::string(c.file) + " at " + std::to_string(p.x) + ", " + std::to_string(p.y);
      const std::uint8_t* px = At(ours, p.x, p.y);
      if (p.r == -1) {
        EXPECT_TRUE(White(ours, p.x, p.y)) << where;
      } else if (p.r == -2) {
        EXPECT_FALSE(White(ours, p.x, p.y)) << where;
      } else {
        const int expected[3] = {p.r, p.g, p.b};
        for (int k = 0; k < ours.Channels; ++k) EXPECT_NEAR(px[k], expected[k], 6) << where << " channel " << k;
      }
    }
  }
}

TEST(RendererMeshTest, IncompleteMeshesPaintNothing) {
  for (const char* name : {"lattice-1row.pdf", "freeform-short.pdf"}) {
    RenderDocument document(Mesh(name));
    ASSERT_TRUE(document.Opened()) << name << ": " << document.Problem();
    for (const RasterKind kind : {RasterKind::Gray, RasterKind::Rgb}) {
      const Raster ours = document.Render(1, 72, kind);
      ASSERT_FALSE(ours.Empty()) << name << ": " << document.Problem();
      EXPECT_TRUE(AllWhite(ours)) << name;
    }
  }
}

// Every mesh type covers the page; the clip is [20, 180], the BBox [60, 140].
TEST(RendererMeshTest, BBoxSmallerThanTheClipLimitsEveryType) {
  for (const char* name : {"bbox-type4.pdf", "bbox-type5.pdf", "bbox-type6.pdf", "bbox-type7.pdf"}) {
    RenderDocument document(Mesh(name));
    ASSERT_TRUE(document.Opened()) << name << ": " << document.Problem();
    for (const RasterKind kind : {RasterKind::Gray, RasterKind::Rgb, RasterKind::Cmyk}) {
      const Raster ours = document.Render(1, 72, kind);
      ASSERT_FALSE(ours.Empty()) << name << ": " << document.Problem();
      const std::uint8_t blank = kind == RasterKind::Cmyk ? 0 : 255;
      int inside = 0;
      int outside = 0;
      for (int y = 0; y < ours.Height; ++y) {
        for (int x = 0; x < ours.Width; ++x) {
          bool untouched = true;
          for (int c = 0; c < ours.Channels; ++c) untouched &= ours.Pixel(x, y)[c] == blank;
          const double px = x + 0.5, py = 200 - (y + 0.5);
          if (px > 61 && px < 139 && py > 61 && py < 139) inside += untouched;
          if (px < 59 || px > 141 || py < 59 || py > 141) outside += !untouched;
        }
      }
      EXPECT_EQ(inside, 0) << name << " kind " << static_cast<int>(kind);
      EXPECT_EQ(outside, 0) << name << " kind " << static_cast<int>(kind);
    }
  }
}

// Bit widths outside the PDF values and lattice rows of fewer than two vertices are refused:
// the shading is left out of the page (with a syntax error when it fails), never a crash.
// A free-form vertex flag of 3 is an error after the triangle before it, which stays.
TEST(RendererMeshTest, HostileMeshesAreLeftOut) {
  for (const char* name : {"freeform-bpc0.pdf", "freeform-bpc33.pdf", "lattice-vpr0.pdf", "lattice-vpr1.pdf"}) {
    RenderDocument document(Mesh(name));
    if (!document.Opened()) continue;
    const Raster ours = document.Render(1, 72, RasterKind::Rgb);
    ASSERT_FALSE(ours.Empty()) << name << ": " << document.Problem();
    EXPECT_TRUE(AllWhite(ours)) << name;
    const Mosk::Error& first = document.Skipped().First;
    if (!first.IsEmpty()) {
      EXPECT_EQ(first.GetCode(), Mosk::ERR_PDF_SYNTAX) << name << ": " << first.ToString();
    }
  }
  RenderDocument document(Mesh("freeform-flag3.pdf"));
  ASSERT_TRUE(document.Opened()) << document.Problem();
  const Raster ours = document.Render(1, 72, RasterKind::Rgb);
  ASSERT_FALSE(ours.Empty()) << document.Problem();
  EXPECT_FALSE(AllWhite(ours));
  EXPECT_EQ(document.Skipped().Count, 1u);
  EXPECT_EQ(document.Skipped().First.GetCode(), Mosk::ERR_PDF_SYNTAX) << document.Skipped().First.ToString();
}

// Ten thousand page-sized patches with black and white corners: the piece budget ends the
// subdivision, the rest are filled flat, and the page is painted.
TEST(RendererMeshTest, PatchBudgetEndsManyExtremePatches) {
  RenderDocument document(Mesh("coons-10000.pdf"));
  ASSERT_TRUE(document.Opened()) << document.Problem();
  const Raster ours = document.Render(1, 72, RasterKind::Rgb);
  ASSERT_FALSE(ours.Empty()) << document.Problem();
  EXPECT_FALSE(White(ours, 100, 100));
}

}  // namespace
}  // namespace Velmora::Testing
