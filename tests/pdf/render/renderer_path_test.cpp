// Path construction, painting and clipping, drawn from small content streams at 72 dpi
// (one pixel per unit) and read back pixel by pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "pdf/content/operator_graphics.h"
#include "pdf/content/operators.h"
#include "pdf/error.h"
#include "pdf/io/stringbuffer.h"
#include "pdf/render/renderer.h"
#include "tests/pdf/render/renderfixture.h"

namespace Velmora::Testing {
namespace renderer_path_test {

using namespace Mosk::Sarn::Content;
using Mosk::DAL::Rendering::RenderOptions;

constexpr int kSide = 40;

class RendererPathTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { document_ = new RenderDocument(RenderDocument::Fixture("stars.pdf")); }
  static void TearDownTestSuite() {
    delete document_;
    document_ = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(document_->Opened()) << document_->Problem(); }

  // The gray page of `content`.
  static Raster Gray(const std::string& content, const RenderOptions& options = {}) {
    return RenderContent(document_->GetCore(), content, kSide, kSide, RasterKind::Gray, nullptr, 0, options);
  }
  // The gray value at device pixel (x, y), y counted up from the bottom edge.
  static int At(const Raster& raster, int x, int y) { return raster.Pixel(x, raster.Height - 1 - y)[0]; }
  static int Painted(const Raster& raster) {
    int count = 0;
    for (const std::uint8_t v : raster.Pixels) count += v != 255;
    return count;
  }
  static Raster Draw(Operators& operators) {
    return RenderOperators(document_->GetCore(), operators, nullptr, kSide, kSide, RasterKind::Gray);
  }

  static RenderDocument* document_;
};
RenderDocument* RendererPathTest::document_ = nullptr;

// A five-pointed star around (20, 20): its centre is inside twice.
const char* const kStar = "20 38 m 30.6 5.4 l 2.9 25.6 l 37.1 25.6 l 9.4 5.4 l h ";

TEST_F(RendererPathTest, FillRulesDifferOnlyInTheOverlap) {
  const Raster nonZero = Gray(std::string("0 g ") + kStar + "f");
  const Raster evenOdd = Gray(std::string("0 g ") + kStar + "f*");
  EXPECT_EQ(At(nonZero, 20, 20), 0);
  EXPECT_EQ(At(evenOdd, 20, 20), 255);
  EXPECT_EQ(At(nonZero, 20, 33), 0);  // a point of the star: inside once
  EXPECT_EQ(At(evenOdd, 20, 33), 0);
  // B* fills by the even-odd rule and strokes as S strokes.
  const Raster both = Gray(std::string("0.5 g 0 G 2 w ") + kStar + "B*");
  const Raster stroke = Gray(std::string("0 G 2 w ") + kStar + "S");
  EXPECT_EQ(At(both, 20, 20), 255);
  EXPECT_EQ(At(both, 20, 30), 127);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x)
      if (At(stroke, x, y) == 0) {
        EXPECT_EQ(At(both, x, y), 0) << x << ',' << y;
      }
}

TEST_F(RendererPathTest, DashArrays) {
  // A line two units wide across the page at y 19..21, cut by the dash pattern.
  const struct {
    const char* dash;
    const char* pattern;  // per pixel from x = 0: '#' painted, '.' not
  } cases[] = {
      {"[3] 0 d", "###...###...###...###..."},
      {"[2 1 3] 0 d", "##.###...##.###...##.###"},  // pairs (2, 1) and (3, 3)
      {"[0 0] 0 d", "########################"},   // no pair left: solid
      {"[] 0 d", "########################"},
      {"[3] 1 d", "##...###...###...###...#"},
  };
  for (const auto& c : cases) {
    const Raster r = Gray(std::string(c.dash) + " 0 G 2 w 0 20 m 40 20 l S");
    std::string seen;
    for (int x = 0; x < 24; ++x) seen += At(r, x, 19) == 0 ? '#' : At(r, x, 19) == 255 ? '.' : '?';
    EXPECT_EQ(seen, c.pattern) << c.dash;
    EXPECT_EQ(At(r, 5, 21), 255) << c.dash;
  }
}

TEST_F(RendererPathTest, MiterJoinsBeyondTheLimitAreBevelled) {
  // A join of about 23 degrees at (20.5, 30) with 4 units of width: its miter reaches
  // 2 / sin(11.3 degrees) = 10.2 units above the vertex (ratio 5.1); the bevel's edge lies
  // at 30.4.
  const std::string join = "0 G 4 w 0 j 16.5 10 m 20.5 30 l 24.5 10 l S";
  const Raster mitred = Gray("10 M " + join);
  const Raster bevelled = Gray("4 M " + join);
  EXPECT_EQ(At(mitred, 20, 36), 0);
  EXPECT_EQ(At(bevelled, 20, 36), 255);
  EXPECT_EQ(At(bevelled, 20, 29), 0);
}

TEST_F(RendererPathTest, HairlinesAreOnePixelAndThinLinesWidenOnlyWhenAsked) {
  for (const char* content : {"0 G 0 w 0 20.5 m 40 20.5 l S", "4 0 0 4 0 0 cm 0 G 0 w 0 5.125 m 10 5.125 l S"}) {
    const Raster r = Gray(content);
    EXPECT_EQ(At(r, 10, 20), 0) << content;
    EXPECT_EQ(At(r, 10, 19), 255) << content;
    EXPECT_EQ(At(r, 10, 21), 255) << content;
  }
  RenderOptions off;
  off.ThinLineWidening = false;
  const std::string thin = "0 G 0.1 w 0 20.5 m 40 20.5 l S";
  const int widened = At(Gray(thin), 10, 20);
  const int asIs = At(Gray(thin, off), 10, 20);
  EXPECT_NEAR(widened, 255 - 0.6 * 255, 4);  // the floor at one pixel per unit: 0.6
  EXPECT_NEAR(asIs, 255 - 0.1 * 255, 4);
}

TEST_F(RendererPathTest, ConstructionRules) {
  // re closes its rectangle: the stroke has four sides.
  const Raster rect = Gray("0 G 2 w 10 10 20 20 re S");
  EXPECT_EQ(At(rect, 10, 20), 0);
  EXPECT_EQ(At(rect, 20, 10), 0);
  // l before any m is ignored.
  EXPECT_EQ(Painted(Gray("0 G 2 w 30 30 l 5 5 l S")), 0);
  // c right after h starts at the first point of the closed subpath.
  const Raster curve = Gray("0 G 2 w 5 5 m 35 5 l 35 10 l h 5 35 5 35 5 35 c S");
  EXPECT_EQ(At(curve, 4, 20), 0);
  // A path painted with no-op n leaves nothing.
  EXPECT_EQ(Painted(Gray("0 g 0 0 40 40 re n")), 0);
  // A colour operator between m and f takes effect.
  EXPECT_EQ(At(Gray("0 0 40 40 re 0.5 g f"), 20, 20), 127);
}

TEST_F(RendererPathTest, Clipping) {
  const struct {
    const char* content;
    int painted;  // pixels painted
    int x, y;     // one of them
  } cases[] = {
      {"0 0 10 10 re W n 0 g 0 0 40 40 re f", 100, 5, 5},
      {"q 0 0 10 10 re W n Q 0 g 0 0 40 40 re f", 1600, 30, 30},  // Q restores the clip
      {"0 0 20 20 re W n 10 10 20 20 re W n 0 g 0 0 40 40 re f", 100, 15, 15},  // nested clips intersect
      {"100 100 5 5 re W n 0 g 0 0 40 40 re f 0 0 40 40 re S", 0, 0, 0},  // outside: everything invisible
      {"W n 0 g 0 0 40 40 re f", 1600, 30, 30},  // W with no path does nothing
      {"0 0 10 10 re W 0.5 g n 0 0 40 40 re f", 100, 5, 5},  // the colour after W is ignored: black
  };
  for (const auto& c : cases) {
    const Raster r = Gray(c.content);
    EXPECT_EQ(Painted(r), c.painted) << c.content;
    if (c.painted > 0) {
      EXPECT_EQ(At(r, c.x, c.y), 0) << c.content;
    }
  }
  // An even-odd clip of the star leaves its centre out.
  const Raster star = Gray(std::string(kStar) + "W* n 0 g 0 0 40 40 re f");
  EXPECT_EQ(At(star, 20, 20), 255);
  EXPECT_EQ(At(star, 20, 33), 0);
  // With clipping off, W never narrows painting.
  RenderOptions off;
  off.Clipping = false;
  EXPECT_EQ(Painted(Gray("0 0 10 10 re W n 0 g 0 0 40 40 re f", off)), 1600);
}

TEST_F(RendererPathTest, ARectangularClipPaintsAsThePolygonIntersection) {
  // A clip that is one rectangle limits painting as a box; with a speck beside it (where
  // nothing is drawn) the clip is two polygons and shapes are intersected with them. Shapes
  // that do not overlap themselves come out the same either way inside the rectangle; where
  // an edge crosses the rectangle's side the polygon intersection rounds the crossing to a
  // hundredth of a pixel, which may move a pixel by one level.
  const std::string rectangle = "3.3 4.71 28.5 25.06 re ";
  const std::string speck = "38.5 38.5 0.5 0.5 re ";
  const struct {
    const char* shape;
    int tolerance;  // levels
  } cases[] = {
      {"0 g 10 10 m 20 12 l 15 20 l f", 0},                     // inside
      {"0 g 10 10 m 30 10 25 25 10 20 c f", 0},                 // a curve inside
      {"0 g 8 8 16 16 re 12 12 6 6 re f*", 0},                  // a ring inside, even-odd
      {"0.3 g 1 1 m 36 8 l 20 37 l f", 1},                      // across every side
      {"0.6 g 0 0 m 40 0 30 40 2 36 c f", 1},                   // a curve across
      {"0.5 G 3 w 2 30 m 36 3 l S", 1},                         // a straight stroke across
      {"q 0.7 0.7 -0.7 0.7 20 0 cm 0.2 g 5 5 20 10 re f Q", 1}  // turned
  };
  for (const auto& c : cases) {
    const Raster box = Gray(rectangle + "W n " + c.shape);
    const Raster polygons = Gray(rectangle + speck + "W n " + c.shape);
    int worst = 0;
    for (int y = 0; y < 38; ++y)
      for (int x = 0; x < 38; ++x) worst = std::max(worst, std::abs(At(box, x, y) - At(polygons, x, y)));
    EXPECT_LE(worst, c.tolerance) << c.shape;
    EXPECT_GT(Painted(box), 0) << c.shape;
    EXPECT_EQ(At(box, 2, 2), 255) << c.shape;  // outside the rectangle
  }
}

TEST_F(RendererPathTest, HostilePathsEndInAPicture) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  Operators ops(Mosk::COS::EncodingSettings{1, 100, 0, 0, 0}, 7);
  for (const double bad : {nan, 1e300, -1e300, inf}) {
    ops.AddOperator(new Operator_m(bad, 0));
    ops.AddOperator(new Operator_l(10, bad));
    ops.AddOperator(new Operator_c(bad, 1, 2, bad, 3, 4));
    ops.AddOperator(new Operator_re(0, 0, bad, 5));
    ops.AddOperator(new Operator_S());
    ops.AddOperator(new Operator_m(0, 0));
    ops.AddOperator(new Operator_l(bad, bad));
    ops.AddOperator(new Operator_c(0, bad, bad, 1, 1e300, 1e300));
    ops.AddOperator(new Operator_re(bad, bad, bad, bad));
    ops.AddOperator(new Operator_f());
    ops.AddOperator(new Operator_q());
    ops.AddOperator(new Operator_cm(Mosk::Matrix(bad, 0, 0, bad, bad, 0)));
    ops.AddOperator(new Operator_re(0, 0, 5, 5));
    ops.AddOperator(new Operator_W());
    ops.AddOperator(new Operator_n());
    ops.AddOperator(new Operator_re(0, 0, 5, 5));
    ops.AddOperator(new Operator_B());
    ops.AddOperator(new Operator_w(bad));
    ops.AddOperator(new Operator_m(0, 0));
    ops.AddOperator(new Operator_l(30, 30));
    ops.AddOperator(new Operator_S());
    ops.AddOperator(new Operator_Q());
  }
  // A zero matrix maps everything onto one point.
  ops.AddOperator(new Operator_q());
  ops.AddOperator(new Operator_cm(Mosk::Matrix(0, 0, 0, 0, 0, 0)));
  ops.AddOperator(new Operator_re(0, 0, 10, 10));
  ops.AddOperator(new Operator_B());
  ops.AddOperator(new Operator_Q());
  // A dash array of a million entries, and then a plain fill that must still be drawn.
  RealList dashes(1'000'000, 0.25);
  ops.AddOperator(new Operator_d(dashes, 1e300));
  ops.AddOperator(new Operator_m(0, 39));
  ops.AddOperator(new Operator_l(40, 39));
  ops.AddOperator(new Operator_S());
  ops.AddOperator(new Operator_re(30, 0, 10, 10));
  ops.AddOperator(new Operator_f());
  Raster r;
  ASSERT_NO_THROW(r = Draw(ops));
  ASSERT_FALSE(r.Empty());
  EXPECT_EQ(At(r, 35, 5), 0);
  // The same into arrays one pixel wide and one pixel high.
  for (const auto& [width, height] : {std::pair{1, kSide}, std::pair{kSide, 1}}) {
    ASSERT_NO_THROW(r = RenderOperators(document_->GetCore(), ops, nullptr, width, height, RasterKind::Rgb));
    EXPECT_EQ(r.Pixels.size(), std::size_t(kSide) * 3);
  }
}

TEST_F(RendererPathTest, DeepSavesUnderALargeClip) {
  // A clip of 10,000 vertices, then a million nested q: the saved states share the clip.
  std::string content = "38 20 m ";
  for (int i = 1; i < 10000; ++i) {
    const double a = 2 * M_PI * i / 10000;
    const double radius = i % 2 ? 18 : 17;
    content += std::to_string(20 + radius * std::cos(a)) + ' ' + std::to_string(20 + radius * std::sin(a)) + " l ";
  }
  content += "h W n ";
  Operators ops(Mosk::COS::EncodingSettings{1, 100, 0, 0, 0}, 7);
  {
    Mosk::String bytes(content.data(), content.size());
    ops.Load(std::make_shared<Mosk::IO::StringBuffer>(&bytes));
  }
  for (int i = 0; i < 1'000'000; ++i) ops.AddOperator(new Operator_q());
  ops.AddOperator(new Operator_re(0, 0, 40, 40));
  ops.AddOperator(new Operator_f());
  Raster r;
  ASSERT_NO_THROW(r = Draw(ops));
  EXPECT_EQ(At(r, 20, 20), 0);
  EXPECT_EQ(At(r, 1, 1), 255);
}

}  // namespace renderer_path_test
}  // namespace Velmora::Testing
