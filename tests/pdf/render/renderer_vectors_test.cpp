// The vector fixtures (ghostscript and LibreOffice Draw exports of stars, caps and joins,
// miter limits, dashes, curves, clips and thin lines) rendered by the library and by the
// two oracles, pdftoppm and mutool, compared by PSNR; and renders at the four rotations
// compared with the upright render turned.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/pdf/render/renderfixture.h"

namespace Velmora::Testing {
namespace {

const char* const kFixtures[] = {"stars.pdf", "capsjoins.pdf", "miter.pdf", "dashes.pdf",
                                 "curves.pdf", "clips.pdf", "thin.pdf", "libreoffice-shapes.pdf"};

const char* KindName(RasterKind kind) { return kind == RasterKind::Gray ? "gray" : "rgb"; }

// pdftoppm adjusts strokes: it moves the edges of strokes and dashes onto whole pixels
// and draws thin lines as solid single pixels. Our strokes (and mutool's) keep their true
// geometry and are anti-aliased, so on the pages made of thin lines and short dashes both of
// us stay below 28 dB; there only the bar against mutool holds. Run with
// QUARLIN_RENDER_REPORT=1 to see the figures.
TEST(RendererVectorsTest, CloseToPopplerAndNoFurtherThanMupdf) {
  if (!HaveTool("pdftoppm") || !HaveTool("mutool")) GTEST_SKIP() << "pdftoppm or mutool missing";
  const struct {
    RasterKind kind;
    double dpi;
  } settings[] = {{RasterKind::Rgb, 72}, {RasterKind::Rgb, 150}, {RasterKind::Gray, 150}};
  for (const char* name : kFixtures) {
    const bool strokeAdjusted = std::string(name) == "thin.pdf" || std::string(name) == "dashes.pdf";
    const auto path = RenderDocument::Fixture(name);
    RenderDocument document(path);
    ASSERT_TRUE(document.Opened()) << name << ": " << document.Problem();
    for (const auto& s : settings) {
      const Raster ours = document.Render(1, s.dpi, s.kind);
      ASSERT_FALSE(ours.Empty()) << name << ": " << document.Problem();
      const Raster poppler = RenderWithPoppler(path, 1, s.dpi, s.kind);
      const Raster mupdf = RenderWithMupdf(path, 1, s.dpi, s.kind);
      ASSERT_FALSE(poppler.Empty() || mupdf.Empty()) << name;
      const double oursPoppler = Psnr(ours, poppler);
      const double mupdfPoppler = Psnr(mupdf, poppler);
      const std::string where = std::string(name) + " " + KindName(s.kind) + " " + std::to_string(int(s.dpi)) +
                                " dpi: ours " + std::to_string(oursPoppler) + " dB, mutool " +
                                std::to_string(mupdfPoppler) + " dB";
      if (!strokeAdjusted) {
        EXPECT_GE(oursPoppler, 28.0) << where;
      }
      EXPECT_GE(oursPoppler, mupdfPoppler - 3.0) << where;
      if (std::getenv("QUARLIN_RENDER_REPORT")) {
        std::printf("%s\n", where.c_str());
        std::fflush(stdout);  // before the next tool run forks
      }
    }
  }
}

TEST(RendererVectorsTest, RotatedRendersAreTheUprightOneTurned) {
  for (const char* name : {"stars.pdf", "curves.pdf", "clips.pdf", "libreoffice-shapes.pdf"}) {
    RenderDocument document(RenderDocument::Fixture(name));
    ASSERT_TRUE(document.Opened()) << name << ": " << document.Problem();
    const Raster upright = document.Render(1, 72, RasterKind::Rgb);
    ASSERT_FALSE(upright.Empty()) << name;
    for (const int angle : {90, 180, 270}) {
      const Raster turned = document.Render(1, 72, RasterKind::Rgb, angle);
      const Raster expected = Rotate(upright, angle);
      ASSERT_EQ(turned.Width, expected.Width) << name << ' ' << angle;
      ASSERT_EQ(turned.Height, expected.Height) << name << ' ' << angle;
      std::size_t close = 0;
      const std::size_t pixels = static_cast<std::size_t>(turned.Width) * turned.Height;
      for (std::size_t i = 0; i < pixels; ++i) {
        bool within = true;
        for (int c = 0; c < 3; ++c)
          within &= std::abs(int(turned.Pixels[i * 3 + c]) - int(expected.Pixels[i * 3 + c])) <= 2;
        close += within;
      }
      EXPECT_GE(static_cast<double>(close), 0.995 * static_cast<double>(pixels)) << name << ' ' << angle;
    }
  }
}

}  // namespace
}  // namespace Velmora::Testing
