// The colour operators: what reaches the pixels of each output format, colour-space
// selection and its errors, Indexed lookups with indices out of range, pattern colours.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "pdf/content/operator_colour.h"
#include "pdf/content/operators.h"
#include "pdf/error.h"
#include "pdf/io/stringbuffer.h"
#include "pdf/render/renderer.h"
#include "pdf/typed/resources/colorspace.h"
#include "pdf/typed/resources/dictionaryresource.h"
#include "tests/pdf/render/renderfixture.h"

namespace Velmora::Testing {
namespace renderer_colour_test {

using namespace Mosk;
using Mosk::DAL::Rendering::RenderOptions;
using Mosk::DAL::Rendering::Renderer;
using SpacePtr = Sarn::SwapablePtr<Sarn::ColorSpace>;

class RendererColourTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { document_ = new RenderDocument(RenderDocument::Fixture("stars.pdf")); }
  static void TearDownTestSuite() {
    delete document_;
    document_ = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(document_->Opened()) << document_->Problem(); }

  // The first pixel of a 10 × 10 page whose content fills it.
  static std::vector<int> Fill(const std::string& colour, RasterKind kind, const ResourcesPtr& resources = nullptr) {
    const Raster r = RenderContent(document_->GetCore(), colour + " 0 0 10 10 re f", 10, 10, kind, resources);
    return std::vector<int>(r.Pixel(5, 5), r.Pixel(5, 5) + r.Channels);
  }
  // The error code of the operator of `content` that the renderer leaves out, 0 when none
  // is. The page renders either way, and a black fill after `content` is drawn.
  static int SkippedCode(const std::string& content, const ResourcesPtr& resources = nullptr) {
    SkipReport skipped;
    const Raster r = RenderContent(document_->GetCore(), content + " 0 g 0 0 10 10 re f", 10, 10, RasterKind::Rgb,
                                   resources, 0, {}, &skipped);
    EXPECT_EQ(std::vector<int>(r.Pixel(5, 5), r.Pixel(5, 5) + 3), (std::vector<int>{0, 0, 0})) << content;
    EXPECT_EQ(skipped.Count, skipped.First.IsEmpty() ? 0u : 1u) << content;
    return skipped.First.GetCode();
  }
  // Resources with CS0, an Indexed space of three RGB entries: red, green, blue.
  static ResourcesPtr IndexedResources() {
    auto* indexed = new Sarn::ColorSpace(Sarn::ColorSpace::kIndexed);
    indexed->IndexedBase = SpacePtr(new Sarn::ColorSpace(Sarn::ColorSpace::kDeviceRGB));
    indexed->HiVal = 2;
    indexed->LookupBytes = String("\xff\x00\x00\x00\xff\x00\x00\x00\xff", 9);
    ResourcesPtr resources(new Sarn::Dictionary_Resource());
    resources->ColorSpace.emplace(String("CS0"), SpacePtr(indexed));
    return resources;
  }

  static RenderDocument* document_;
};
RenderDocument* RendererColourTest::document_ = nullptr;

TEST_F(RendererColourTest, ChannelsOfEachOutputFormat) {
  EXPECT_EQ(Fill("0.5 g", RasterKind::Gray), std::vector<int>{127});  // gray truncates
  EXPECT_EQ(Fill("0.5 0.5 0.5 rg", RasterKind::Rgb), (std::vector<int>{128, 128, 128}));  // RGB rounds
  EXPECT_EQ(Fill("1 0 0 rg", RasterKind::Rgb), (std::vector<int>{255, 0, 0}));
  // A DeviceCMYK fill on CMYK output keeps exactly its operands' channels.
  EXPECT_EQ(Fill("0.1 0.2 0.3 0.4 k", RasterKind::Cmyk), (std::vector<int>{26, 51, 77, 102}));
  EXPECT_EQ(Fill("/DeviceCMYK cs 0.9 0.05 0.5 0 sc", RasterKind::Cmyk), (std::vector<int>{230, 13, 128, 0}));
  // Operands out of range are limited to 0..1.
  EXPECT_EQ(Fill("2 -1 0.5 rg", RasterKind::Rgb), (std::vector<int>{255, 0, 128}));
  // sc with three numbers in DeviceGray turns the side to DeviceRGB.
  EXPECT_EQ(Fill("/DeviceGray cs 1 0 0 sc", RasterKind::Rgb), (std::vector<int>{255, 0, 0}));
  // A colour-space selection sets the space's initial colour: black.
  EXPECT_EQ(Fill("1 0 0 rg /DeviceRGB cs", RasterKind::Rgb), (std::vector<int>{0, 0, 0}));
  // Device gray and device RGB meet without profiles: luma on gray output (rounded), the
  // gray on all three channels of RGB output.
  EXPECT_EQ(Fill("1 0 0 rg", RasterKind::Gray), std::vector<int>{76});
  EXPECT_EQ(Fill("0 0.6 0 rg", RasterKind::Gray), std::vector<int>{90});
  EXPECT_EQ(Fill("0.5 0.5 0.5 rg", RasterKind::Gray), std::vector<int>{128});
  EXPECT_EQ(Fill("/DeviceRGB cs 0 0 1 sc", RasterKind::Gray), std::vector<int>{29});
  EXPECT_EQ(Fill("0.5 g", RasterKind::Rgb), (std::vector<int>{128, 128, 128}));
}

TEST_F(RendererColourTest, IndexedLookupsClampTheIndex) {
  const ResourcesPtr resources = IndexedResources();
  EXPECT_EQ(Fill("/CS0 cs 1 sc", RasterKind::Rgb, resources), (std::vector<int>{0, 255, 0}));
  EXPECT_EQ(Fill("/CS0 cs -1 sc", RasterKind::Rgb, resources), (std::vector<int>{255, 0, 0}));
  EXPECT_EQ(Fill("/CS0 cs 300 sc", RasterKind::Rgb, resources), (std::vector<int>{0, 0, 255}));

  Sarn::Content::Operators ops(COS::EncodingSettings{1, 100, 0, 0, 0}, 7);
  String text("/CS0 cs 2 sc");
  ops.Load(std::make_shared<IO::StringBuffer>(&text));
  Sarn::Content::RealList nan{std::numeric_limits<double>::quiet_NaN()};
  ops.AddOperator(new Sarn::Content::Operator_scn(nan, String()));
  ops.AddOperator(new Sarn::Content::Operator_re(0, 0, 10, 10));
  ops.AddOperator(new Sarn::Content::Operator_f());
  const Raster r = RenderOperators(document_->GetCore(), ops, resources, 10, 10, RasterKind::Rgb);
  EXPECT_EQ(std::vector<int>(r.Pixel(5, 5), r.Pixel(5, 5) + 3), (std::vector<int>{255, 0, 0}));
}

// A failing colour operator is left out of the page with its error; what follows is drawn.
TEST_F(RendererColourTest, SelectionErrors) {
  EXPECT_EQ(SkippedCode("/CS9 cs"), 19);                       // a named space without resources
  EXPECT_EQ(SkippedCode("/CS9 cs", IndexedResources()), 19);  // not among them
  EXPECT_EQ(SkippedCode("/CS9 CS", IndexedResources()), 19);
  EXPECT_EQ(SkippedCode("/CS0 cs 0 sc", IndexedResources()), 0);
  EXPECT_EQ(SkippedCode("/Pattern cs /P0 scn"), 19);  // a pattern name without resources
  EXPECT_EQ(SkippedCode("/DeviceGray cs 0.5 0.5 scn"), 2);  // two numbers
}

TEST_F(RendererColourTest, OperatorsOutsideRender) {
  Sarn::Content::Operators ops(COS::EncodingSettings{1, 100, 0, 0, 0}, 7);
  Renderer renderer(&ops, RenderOptions{}, document_->GetCore(), IndexedResources());
  // A failed selection leaves the side without a space.
  EXPECT_THROW(renderer.SelectColorSpace(false, "Missing"), Error);
  EXPECT_TRUE(renderer.State.FillColorSpace.IsNull());
  EXPECT_TRUE(renderer.FillColorSpaceName.empty());

  renderer.SelectColorSpace(false, "DeviceGray");
  renderer.SetColor(false, {1, 0, 0}, {});
  EXPECT_EQ(renderer.State.FillColorSpace->FamilyCode, Sarn::ColorSpace::kDeviceRGB);
  EXPECT_EQ(renderer.State.FillColor, (std::vector<double>{1, 0, 0}));
  EXPECT_EQ(renderer.FillColorSpaceName, "DeviceGray");
  try {
    renderer.SetColor(false, {0.5, 0.5}, {});
    ADD_FAILURE() << "two components";
  } catch (const Error& e) {
    EXPECT_EQ(e.GetCode(), ERR_NOT_IMPLEMENTED);
  }
  try {
    renderer.SetColor(false, {}, {});
    ADD_FAILURE() << "no components";
  } catch (const Error& e) {
    EXPECT_EQ(e.GetCode(), ERR_WRONG_PARAM);
  }

  // CS with DeviceRGB makes the stroking colour black at once.
  renderer.SetDeviceColor(true, {1, 1, 0});
  renderer.SelectColorSpace(true, "DeviceRGB");
  EXPECT_EQ(renderer.State.StrokeColor, (std::vector<double>{0, 0, 0}));

  // While a Type 3 glyph that begins with d1 runs, colour operators do nothing.
  renderer.ColorOperatorsIgnored = true;
  renderer.OnColorOperator(Sarn::Content::Operator_RG(0, 1, 0));
  EXPECT_EQ(renderer.State.StrokeColor, (std::vector<double>{0, 0, 0}));
  renderer.ColorOperatorsIgnored = false;
  renderer.OnColorOperator(Sarn::Content::Operator_RG(0, 1, 0));
  EXPECT_EQ(renderer.State.StrokeColor, (std::vector<double>{0, 1, 0}));
}

TEST_F(RendererColourTest, PatternColoursAreRecorded) {
  RenderDocument patterns(std::filesystem::path(QUARLIN_TEST_DATA_DIR) / "typed" / "patterns" / "ps2pdf-patterns.pdf");
  ASSERT_TRUE(patterns.Opened()) << patterns.Problem();
  Sarn::Content::Operators ops(COS::EncodingSettings{1, 100, 0, 0, 0}, 7);
  Renderer renderer(&ops, RenderOptions{}, patterns.GetCore(), patterns.PageResources(1));
  renderer.SelectColorSpace(false, "Pattern");
  EXPECT_EQ(renderer.FillColorSpaceName, "Pattern");
  renderer.SetColor(false, {}, "R25");  // a tiling pattern
  renderer.SetColor(false, {}, "R22");  // a shading pattern
  EXPECT_TRUE(renderer.State.FillTilingPattern.IsNotNull());
  EXPECT_TRUE(renderer.State.FillShadingPattern.IsNotNull());
  const auto code = [&](const std::string& name) {
    try {
      renderer.SetColor(false, {}, name);
    } catch (const Error& e) {
      return e.GetCode();
    }
    return 0;
  };
  EXPECT_EQ(code(""), ERR_WRONG_PARAM);
  EXPECT_EQ(code("Nowhere"), ERR_PDF_SYNTAX);
  // Selecting the space again forgets both patterns.
  renderer.SelectColorSpace(false, "Pattern");
  EXPECT_TRUE(renderer.State.FillTilingPattern.IsNull());
  EXPECT_TRUE(renderer.State.FillShadingPattern.IsNull());
}

}  // namespace renderer_colour_test
}  // namespace Velmora::Testing
