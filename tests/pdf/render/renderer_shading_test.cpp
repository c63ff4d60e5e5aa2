// Shadings: the ghostscript and LibreOffice fixtures against pdftoppm and mutool, and
// hand-made axial, radial and function-based shadings painted by sh, checked pixel by
// pixel against their functions: colours, the untouched pixels beyond unextended ends,
// equal radii and small radial shadings, Matrix and Domain of a function-based shading,
// the BBox, the clip, and shadings too damaged to paint.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "pdf/content/operators.h"
#include "pdf/error.h"
#include "pdf/io/stringbuffer.h"
#include "pdf/render/renderer.h"
#include "pdf/typed/resources/dictionaryresource.h"
#include "pdf/typed/resources/function.h"
#include "pdf/typed/resources/shading.h"
#include "tests/pdf/render/renderfixture.h"
#include "tests/pdf/typed/fakestore.h"
#include "tests/pdf/typed/resources/resourcetestsupport.h"

namespace Velmora::Testing {
namespace renderer_shading_test {

using namespace Mosk;
using Mosk::DAL::Rendering::Renderer;
using Mosk::DAL::Rendering::RenderOptions;
using ShadingPtr = Sarn::SwapablePtr<Sarn::Shading>;

std::filesystem::path ShadingFixture(const std::string& name) {
  return std::filesystem::path(QUARLIN_TEST_DATA_DIR) / "render" / "shadings" / name;
}

// ---- the fixtures against the oracles ----

// The part (x, y, width, height; pixels from the top left) of a raster.
Raster Crop(const Raster& r, int x, int y, int width, int height) {
  Raster out;
  out.Width = std::max(0, std::min(width, r.Width - x));
  out.Height = std::max(0, std::min(height, r.Height - y));
  out.Channels = r.Channels;
  for (int row = 0; row < out.Height; ++row)
    out.Pixels.insert(out.Pixels.end(), r.Pixel(x, y + row), r.Pixel(x, y + row) + std::size_t(out.Width) * r.Channels);
  return out;
}

// The mean absolute difference per channel over the pixels that either picture paints
// (not white): the shaded areas.
double MeanDifferenceInShadedAreas(const Raster& a, const Raster& b) {
  const int w = std::min(a.Width, b.Width), h = std::min(a.Height, b.Height);
  double sum = 0;
  std::size_t count = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const std::uint8_t* p = a.Pixel(x, y);
      const std::uint8_t* q = b.Pixel(x, y);
      bool white = true;
      for (int c = 0; c < a.Channels; ++c) white &= p[c] == 255 && q[c] == 255;
      if (white) continue;
      for (int c = 0; c < a.Channels; ++c) sum += std::abs(int(p[c]) - int(q[c]));
      count += a.Channels;
    }
  }
  return count ? sum / double(count) : 0;
}

// Each fixture page, in the parts that show RGB shadings: the gray and CMYK shadings of
// the first and third page differ from pdftoppm's through the colour management's gray and
// CMYK profiles, and LibreOffice draws its radial gradients as rings of filled paths (the
// lower half of its page), so neither says anything about shading painting. LibreOffice's
// axial gradients are compared inside their clips: the clip edges fall inside pixels, which
// the library covers partly and both oracles fully.
TEST(RendererShadingFixturesTest, CloseToPoppler) {
  if (!HaveTool("pdftoppm") || !HaveTool("mutool")) GTEST_SKIP() << "pdftoppm or mutool missing";
  const struct {
    const char* file;
    int page;
    int box[4];
  } parts[] = {{"shadings.pdf", 1, {0, 0, 300, 150}},         {"shadings.pdf", 2, {0, 0, 300, 300}},
               {"shadings.pdf", 3, {0, 0, 150, 150}},         {"shadings.pdf", 3, {0, 150, 300, 150}},
               {"libreoffice-gradients.pdf", 1, {10, 10, 96, 96}}, {"libreoffice-gradients.pdf", 1, {121, 10, 95, 96}}};
  for (const auto& part : parts) {
    const auto path = ShadingFixture(part.file);
    RenderDocument document(path);
    ASSERT_TRUE(document.Opened()) << part.file << ": " << document.Problem();
    const auto crop = [&](const Raster& r) { return Crop(r, part.box[0], part.box[1], part.box[2], part.box[3]); };
    const Raster ours = crop(document.Render(part.page, 72, RasterKind::Rgb));
    ASSERT_FALSE(ours.Empty()) << part.file << ": " << document.Problem();
    const Raster poppler = crop(RenderWithPoppler(path, part.page, 72, RasterKind::Rgb));
    const Raster mupdf = crop(RenderWithMupdf(path, part.page, 72, RasterKind::Rgb));
    ASSERT_FALSE(poppler.Empty() || mupdf.Empty()) << part.file;
    const double oursPoppler = Psnr(ours, poppler), mupdfPoppler = Psnr(mupdf, poppler);
    const double mean = MeanDifferenceInShadedAreas(ours, poppler);
    const std::string where = std::string(part.file) + " page " + std::to_string(part.page) + " at " + std::to_string(part.box[0]) + "," +
                              std::to_string(part.box[1]) + ": ours " + std::to_string(oursPoppler) + " dB, mutool " +
                              std::to_string(mupdfPoppler) + " dB, mean difference " + std::to_string(mean);
    // At 40 dB the pictures agree within about 2.5 levels (root mean square): enough where
    // the oracles agree more closely with each other than with the function. (In
    // LibreOffice's vertical gradient both are 2 to 4 levels off the function's value at
    // the pixel centres; the library is within 1.)
    EXPECT_GE(oursPoppler, std::min(mupdfPoppler - 3.0, 40.0)) << where;
    EXPECT_LT(mean, 6.0) << where;
    if (std::getenv("QUARLIN_RENDER_REPORT")) std::printf("%s\n", where.c_str());
  }
}

// ---- hand-made shadings ----

class RendererShadingTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { document_ = new RenderDocument(ShadingFixture("shadings.pdf")); }
  static void TearDownTestSuite() {
    delete document_;
    document_ = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(document_->Opened()) << document_->Problem(); }

  // A shading from its dictionary.
  ShadingPtr Make(const std::string& dictionary) {
    return ShadingPtr(new Sarn::Shading(&store_, Sarn::Testing::Parse(dictionary)));
  }
  static ResourcesPtr With(const ShadingPtr& shading) {
    ResourcesPtr resources(new Sarn::Dictionary_Resource());
    resources->Shading.emplace(String("Sh0"), shading);
    return resources;
  }

  // `content` on a white width × height page at 72 dpi; `skipped` gets the renderer's count,
  // `firstSkipped` the error of the first operator it left out.
  static Raster Draw(const std::string& content, const ResourcesPtr& resources, int width, int height,
                     RasterKind kind = RasterKind::Rgb, std::uint64_t* skipped = nullptr,
                     Error* firstSkipped = nullptr) {
    const std::string page = "1 g 0 0 " + std::to_string(width) + " " + std::to_string(height) + " re f " + content;
    String bytes(page.data(), page.size());
    Sarn::Content::Operators operators(COS::EncodingSettings{1, 100, 0, 0, 0}, 7);
    operators.Load(std::make_shared<IO::StringBuffer>(&bytes));
    Raster raster;
    raster.Width = width;
    raster.Height = height;
    raster.Channels = kind == RasterKind::Gray ? 1 : kind == RasterKind::Rgb ? 3 : 4;
    raster.Pixels.assign(std::size_t(width) * height * raster.Channels, 0);
    const std::int32_t format = kind == RasterKind::Gray ? 20 : kind == RasterKind::Rgb ? 30 : 40;
    DAL::Rendering::PixArray pixels(raster.Pixels.data(), width, height, format,
                                    kind == RasterKind::Gray ? 1 : kind == RasterKind::Rgb ? 3 : 6, {}, nullptr,
                                    nullptr, 0);
    Renderer renderer(&operators, RenderOptions{}, document_->GetCore(), resources);
    const double box[4] = {0, double(width), 0, double(height)};
    renderer.Render(pixels, box, box, 0, 2, nullptr, 0);
    if (skipped) *skipped = renderer.SkippedObjects;
    if (firstSkipped) *firstSkipped = renderer.FirstSkippedError();
    return raster;
  }
  // The channels of the pixel whose centre is (x + 0.5, y + 0.5) in user space.
  static std::vector<int> At(const Raster& r, int x, int y) {
    const std::uint8_t* p = r.Pixel(x, r.Height - 1 - y);
    return std::vector<int>(p, p + r.Channels);
  }
  static bool White(const Raster& r, int x, int y) {
    for (const int c : At(r, x, y))
      if (c != 255) return false;
    return true;
  }
  static void ExpectNear(const std::vector<int>& got, const std::vector<int>& want, int tolerance,
                         const std::string& where) {
    ASSERT_EQ(got.size(), want.size()) << where;
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], tolerance) << where << " channel " << i;
  }
  static int Rounded(double v) { return int(std::floor(v * 255 + 0.5)); }

  static constexpr const char* kRedToBlue = "/Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >>";

  Sarn::Testing::FakeStore store_;
  static RenderDocument* document_;
};
RenderDocument* RendererShadingTest::document_ = nullptr;

TEST_F(RendererShadingTest, AxialColoursFollowTheFunction) {
  const ShadingPtr shading = Make(std::string("<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [10 0 90 0] ") +
                                  kRedToBlue + " /Extend [true true] >>");
  const Raster rgb = Draw("/Sh0 sh", With(shading), 100, 10);
  for (const int x : {12, 30, 50, 77, 88}) {
    const double t = (x + 0.5 - 10) / 80;
    ExpectNear(At(rgb, x, 5), {Rounded(1 - t), 0, Rounded(t)}, 2, "x " + std::to_string(x));
  }
  // Extended ends carry the end colours to the edges.
  ExpectNear(At(rgb, 0, 5), {255, 0, 0}, 0, "start");
  ExpectNear(At(rgb, 99, 5), {0, 0, 255}, 0, "end");

  // Gray output truncates; the function is evaluated the same.
  const ShadingPtr gray = Make(
      "<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 100 0] /Function << /FunctionType 2 /Domain [0 1] "
      "/C0 [0] /C1 [1] /N 1 >> >>");
  const Raster g = Draw("/Sh0 sh", With(gray), 100, 4, RasterKind::Gray);
  for (const int x : {10, 40, 75}) EXPECT_NEAR(At(g, x, 2)[0], int((x + 0.5) / 100 * 255), 2) << x;

  // A vertical axis paints what the rotated horizontal one paints.
  const ShadingPtr vertical = Make(std::string("<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 10 0 90] ") +
                                   kRedToBlue + " /Extend [true true] >>");
  const Raster v = Draw("/Sh0 sh", With(vertical), 10, 100);
  for (const int y : {0, 12, 50, 88, 99}) ExpectNear(At(v, 5, y), At(rgb, y, 5), 1, "y " + std::to_string(y));

  // The axis runs over the shading's Domain: t from 0 to 50 here, for a function that is
  // black up to 25 and white beyond (not black all along, as t from 0 to 1 would give).
  const ShadingPtr domain = Make(
      "<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 100 0] /Domain [0 50] /Function << /FunctionType 3 "
      "/Domain [0 50] /Bounds [25] /Encode [0 1 0 1] /Functions [<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [0] "
      "/N 1 >> << /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [1] /N 1 >>] >> /Extend [true true] >>");
  const Raster d = Draw("/Sh0 sh", With(domain), 100, 4, RasterKind::Gray);
  for (const int x : {5, 40, 48}) EXPECT_EQ(At(d, x, 2)[0], 0) << x;
  for (const int x : {52, 60, 95}) EXPECT_EQ(At(d, x, 2)[0], 255) << x;
}

TEST_F(RendererShadingTest, UnextendedEndsLeaveThePixelsUntouched) {
  // An axis of 1024 units: each table entry is one pixel wide, and the entries at both ends
  // (the first and last 1/1024) stay unpainted with the pixels beyond them.
  const ShadingPtr shading = Make(std::string("<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [10.3 0 1034.3 0] ") +
                                  kRedToBlue + " >>");
  const Raster r = Draw("/Sh0 sh", With(shading), 1050, 2);
  for (const int x : {0, 5, 9, 10, 1033, 1034, 1040, 1049}) EXPECT_TRUE(White(r, x, 1)) << x;
  for (const int x : {11, 500, 1032}) EXPECT_FALSE(White(r, x, 1)) << x;
  ExpectNear(At(r, 11, 1), {255, 0, 0}, 1, "first painted");
  ExpectNear(At(r, 1032, 1), {0, 0, 255}, 1, "last painted");

  // Coinciding points paint nothing.
  const ShadingPtr point =
      Make(std::string("<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [5 5 5 5] ") + kRedToBlue + " /Extend [true true] >>");
  const Raster p = Draw("/Sh0 sh", With(point), 10, 10);
  for (const int x : {0, 5, 9}) EXPECT_TRUE(White(p, x, 5)) << x;
}

TEST_F(RendererShadingTest, RadialEqualRadiiAndSmallShadings) {
  // Painted at 10 pixels a unit; the circles' centre falls on the pixel centre (50, 50)
  // or (150, 150).
  const struct {
    const char* coords;
    int cx, cy;
    std::vector<int> painted;    // distances in pixels from the centre
    std::vector<int> untouched;
  } cases[] = {
      // All six values at most 10: computed at ×100, the equal radii become 1.98 and 2.02
      // units: only a thin ring at 20 pixels.
      {"[5 5 2 5 5 2]", 50, 50, {20}, {10, 17, 22, 30}},
      // One value above 10 turns the scaling off: radii 0 and 4 units, 0 to 40 pixels.
      {"[15 15 2 15 15 2]", 150, 150, {5, 20, 35}, {45}},
  };
  for (const auto& c : cases) {
    const ShadingPtr shading = Make(std::string("<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords ") + c.coords +
                                    " " + kRedToBlue + " >>");
    const Raster r = Draw("q 10 0 0 10 0.5 0.5 cm /Sh0 sh Q", With(shading), 200, 200);
    for (const int d : c.painted) EXPECT_FALSE(White(r, c.cx + d, c.cy)) << c.coords << " at " << d;
    for (const int d : c.untouched) EXPECT_TRUE(White(r, c.cx + d, c.cy)) << c.coords << " at " << d;
  }

  // Radii 18 and 22 from r0 = r1 = 20 (no scaling): the colour at distance d is the
  // function at (d - 18) / 4.
  const ShadingPtr ring = Make(std::string("<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [50 50 20 50 50 20] ") +
                               kRedToBlue + " >>");
  const Raster r = Draw("/Sh0 sh", With(ring), 100, 100);
  EXPECT_FALSE(White(r, 50 + 19, 50));
  EXPECT_TRUE(White(r, 50 + 17, 50));
  EXPECT_TRUE(White(r, 50 + 23, 50));
  const double t = (50 + 20 + 0.5 - 50 - 18) / 4.0;
  ExpectNear(At(r, 50 + 20, 50), {Rounded(1 - t), 0, Rounded(t)}, 2, "ring");
}

TEST_F(RendererShadingTest, RadialColoursAndExtension) {
  // Concentric circles of radii 10 and 40 at (50, 50): colour at distance d is the function
  // at (d - 10) / 30; unextended, the inside and outside stay untouched.
  const std::string circles = "/Coords [50 50 10 50 50 40] ";
  const ShadingPtr plain =
      Make(std::string("<< /ShadingType 3 /ColorSpace /DeviceRGB ") + circles + kRedToBlue + " >>");
  const Raster r = Draw("/Sh0 sh", With(plain), 100, 100);
  for (const int d : {12, 20, 33}) {
    const double t = (d + 0.5 - 10) / 30;
    ExpectNear(At(r, 50 + d, 50), {Rounded(1 - t), 0, Rounded(t)}, 2, "d " + std::to_string(d));
  }
  EXPECT_TRUE(White(r, 50 + 5, 50));
  EXPECT_TRUE(White(r, 50 + 45, 50));

  // Extended: the inner disc takes the start colour and the outside the end colour.
  const ShadingPtr extended = Make(std::string("<< /ShadingType 3 /ColorSpace /DeviceRGB ") + circles + kRedToBlue +
                                   " /Extend [true true] >>");
  const Raster e = Draw("/Sh0 sh", With(extended), 100, 100);
  ExpectNear(At(e, 52, 50), {255, 0, 0}, 0, "inside");
  ExpectNear(At(e, 95, 50), {0, 0, 255}, 0, "outside");

  // The larger circle first runs the table in reverse.
  const ShadingPtr reversed = Make(std::string("<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [50 50 40 50 50 10] ") +
                                   kRedToBlue + " >>");
  const Raster v = Draw("/Sh0 sh", With(reversed), 100, 100);
  const double t = (20 + 0.5 - 40) / -30.0;
  ExpectNear(At(v, 70, 50), {Rounded(1 - t), 0, Rounded(t)}, 2, "reversed");
}

TEST_F(RendererShadingTest, FunctionBasedUsesMatrixAndDomain) {
  // The function gives (x, y, 0); the Domain [0 1 0 1] is mapped by Matrix to the square
  // 20..60 × 30..70 and only that square is painted.
  Raster r;
  try {
    const ShadingPtr shading = Make(
        "<< /ShadingType 1 /ColorSpace /DeviceRGB /Domain [0 1 0 1] /Matrix [40 0 0 40 20 30] "
        "/Function << /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >> >>");
    shading->Function = Sarn::SwapablePtr<Sarn::Function>(new Sarn::Function(
        &store_, Sarn::Testing::StreamOf("<< /FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1] >>", "{ 0 }")));
    shading->Functions = nullptr;
    r = Draw("/Sh0 sh", With(shading), 100, 100);
  } catch (const Error& e) {
    FAIL() << e.ToString();
  } catch (const std::exception& e) {
    FAIL() << e.what();
  }
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{21, 31}, {30, 40}, {45, 65}, {58, 68}}) {
    const double u = (x + 0.5 - 20) / 40, v = (y + 0.5 - 30) / 40;
    ExpectNear(At(r, x, y), {Rounded(u), Rounded(v), 0}, 2, std::to_string(x) + "," + std::to_string(y));
  }
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{10, 10}, {18, 50}, {61, 50}, {40, 28}, {40, 71}})
    EXPECT_TRUE(White(r, x, y)) << x << "," << y;
}

TEST_F(RendererShadingTest, FunctionReferringToAnArray) {
  // A Function entry that refers to an array of one-output functions is read as that array.
  store_.Put(30, Sarn::Testing::Parse("<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >>"));
  store_.Put(31, Sarn::Testing::Parse("<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [0] /N 1 >>"));
  store_.Put(32, Sarn::Testing::Parse("[ 30 0 R 31 0 R 31 0 R ]"));
  const ShadingPtr shading =
      Make("<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 100 0] /Function 32 0 R /Extend [true true] >>");
  Raster r;
  try {
    r = Draw("/Sh0 sh", With(shading), 100, 4);
  } catch (const Error& e) {
    FAIL() << e.ToString();
  }
  ExpectNear(At(r, 50, 2), {Rounded(50.5 / 100), 0, 0}, 2, "middle");
}

TEST_F(RendererShadingTest, BBoxAndClipLimitThePaintedArea) {
  const ShadingPtr shading = Make(std::string("<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 100 0] ") +
                                  kRedToBlue + " /Extend [true true] /BBox [20 20 60 60] >>");
  const Raster r = Draw("q 0 0 50 100 re W n /Sh0 sh Q", With(shading), 100, 100);
  EXPECT_FALSE(White(r, 30, 30));
  EXPECT_FALSE(White(r, 49, 59));
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{10, 30}, {30, 10}, {30, 65}, {55, 30}, {80, 80}})
    EXPECT_TRUE(White(r, x, y)) << x << "," << y;
}

TEST_F(RendererShadingTest, OperatorStatesAndErrors) {
  const ShadingPtr shading = Make(std::string("<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 10 0] ") +
                                  kRedToBlue + " /Extend [true true] >>");
  // Inside a path, a pending clip or a text object sh does nothing, even for unknown names.
  for (const char* content : {"0 0 m /Sh0 sh", "0 0 5 5 re W /Sh0 sh n", "BT /Sh0 sh ET", "0 0 m /Nope sh"}) {
    const Raster r = Draw(content, With(shading), 10, 10);
    EXPECT_TRUE(White(r, 5, 5)) << content;
  }
  // A failing sh is left out with its error; a fill after it is drawn.
  const auto code = [&](const std::string& content, const ResourcesPtr& resources) {
    std::uint64_t skipped = 0;
    Error first;
    const Raster r = Draw(content + " 0 g 0 0 10 10 re f", resources, 10, 10, RasterKind::Rgb, &skipped, &first);
    EXPECT_EQ(skipped, 1u) << content;
    EXPECT_EQ(At(r, 5, 5), (std::vector<int>{0, 0, 0})) << content;
    return first.GetCode();
  };
  EXPECT_EQ(code("/Sh0 sh", nullptr), ERR_PDF_STRUCTURE);
  EXPECT_EQ(code("/Nope sh", With(shading)), ERR_PDF_SYNTAX);
  // A function-based shading without its single function fails in the evaluator.
  const ShadingPtr noFunction = Make(
      "<< /ShadingType 1 /ColorSpace /DeviceRGB /Function [ << /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >> "
      "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >> << /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] "
      "/N 1 >> ] >>");
  EXPECT_EQ(code("/Sh0 sh", With(noFunction)), ERR_WRONG_PARAM);
}

TEST_F(RendererShadingTest, DamagedShadingsAreLeftOut) {
  // Coords with three numbers: refused when read from the resources, and when changed in
  // memory; both paint nothing and are counted.
  ResourcesPtr resources(new Sarn::Dictionary_Resource());
  resources->Shading.Fill(&store_, false,
                          Sarn::Testing::Parse(std::string("<< /Sh0 << /ShadingType 2 /ColorSpace /DeviceRGB "
                                                           "/Coords [0 0 10] ") +
                                               kRedToBlue + " >> >>"));
  std::uint64_t skipped = 0;
  Raster r = Draw("/Sh0 sh", resources, 10, 10, RasterKind::Rgb, &skipped);
  EXPECT_TRUE(White(r, 5, 5));
  EXPECT_EQ(skipped, 1u);
  // The same through a reference: the shading fails when it is loaded.
  store_.Put(20, Sarn::Testing::Parse(std::string("<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 10] ") +
                                      kRedToBlue + " >>"));
  resources = ResourcesPtr(new Sarn::Dictionary_Resource());
  resources->Shading.Fill(&store_, false, Sarn::Testing::Parse("<< /Sh0 20 0 R >>"));
  skipped = 0;
  r = Draw("/Sh0 sh", resources, 10, 10, RasterKind::Rgb, &skipped);
  EXPECT_TRUE(White(r, 5, 5));
  EXPECT_EQ(skipped, 1u);

  // Extreme coordinates and a flat CTM paint nothing or something, without failing.
  for (const auto& [coords, content] : std::vector<std::pair<std::string, std::string>>{
           {"/ShadingType 2 /Coords [1000000000000000000000000000000.0 0 -1000000000000000000000000000000.0 1]", "/Sh0 sh"},
           {"/ShadingType 2 /Coords [0 0 0.000000000000000000000000000001 0]", "/Sh0 sh"},
           {"/ShadingType 3 /Coords [0 0 1000000000000000000000000000000.0 5 5 -1000000000000000000000000000000.0]", "/Sh0 sh"},
           {"/ShadingType 3 /Coords [5 5 -3 5 5 -3]", "/Sh0 sh"},
           {"/ShadingType 2 /Coords [0 0 10 0]", "0 0 0 0 0 0 cm /Sh0 sh"},
           {"/ShadingType 3 /Coords [0 0 1 5 5 2]", "100000000000000000000 0 0 100000000000000000000 0 0 cm /Sh0 sh"}}) {
    const ShadingPtr shading = Make("<< " + coords + " /ColorSpace /DeviceRGB " + kRedToBlue +
                                    " /Extend [true true] /BBox [-1000000000000000000000000000000.0 -1000000000000000000000000000000.0 1000000000000000000000000000000.0 1000000000000000000000000000000.0] >>");
    EXPECT_NO_THROW(Draw(content, With(shading), 10, 10)) << coords << " " << content;
  }

  for (const char* type : {"2", "3"}) {
    const ShadingPtr shading = Make(std::string("<< /ShadingType ") + type + " /ColorSpace /DeviceRGB /Coords " +
                                    (type[0] == '2' ? "[0 0 10 0]" : "[5 5 0 5 5 5]") + " " + kRedToBlue +
                                    " /Extend [true true] >>");
    shading->Coords.resize(3);
    skipped = 0;
    r = Draw("/Sh0 sh", With(shading), 10, 10, RasterKind::Rgb, &skipped);
    EXPECT_TRUE(White(r, 5, 5)) << type;
    EXPECT_EQ(skipped, 1u) << type;
  }
}

}  // namespace renderer_shading_test
}  // namespace Velmora::Testing
