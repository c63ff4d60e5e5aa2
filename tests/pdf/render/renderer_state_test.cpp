// The graphics-state operators: w J j M d ri i, cm, and gs with the entries of a
// graphics-state parameter dictionary.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "pdf/content/operator_graphics.h"
#include "pdf/typed/array.h"
#include "pdf/typed/boolean.h"
#include "pdf/typed/integer.h"
#include "pdf/typed/name.h"
#include "pdf/typed/number.h"
#include "pdf/typed/resources/dictionarygraphicsstateparameter.h"
#include "pdf/typed/resources/dictionaryresource.h"
#include "tests/pdf/errorof.h"
#include "tests/pdf/render/renderertestutil.h"

namespace Velmora::Mosk::DAL::Rendering {
namespace {

using QuarlinTest::CodeOf;
using QuarlinTest::ErrorOf;
using Sarn::SwapablePtr;
using Testing::Canvas;
using Testing::Parse;
using GS = Sarn::Dictionary_GraphicsStateParameter;

class RendererStateTest : public Testing::RendererTest {
 protected:
  void SetUp() override {
    Testing::RendererTest::SetUp();
    resources = SwapablePtr<Sarn::Dictionary_Resource>(new Sarn::Dictionary_Resource());
  }

  // Typed objects go before the library stops.
  void TearDown() override {
    renderer.reset();
    resources = {};
    Testing::RendererTest::TearDown();
  }

  // A new parameter dictionary under `name`.
  GS& Add(const char* name) {
    SwapablePtr<GS> gs(new GS());
    resources->ExtGState.insert_or_assign(String(name), gs);
    return *gs;
  }

  Error Run(const std::string& content) {
    operators_ = Parse(content);
    renderer = std::make_unique<Renderer>(operators_.get(), RenderOptions{}, core, resources);
    const double area[4] = {0, 100, 0, 100};
    return ErrorOf([&] { renderer->Render(canvas_.pix, area, area, 0, 0, nullptr, 0); });
  }

  // `content` followed by a black fill of the square at the origin: the page renders, the
  // one failing operator of `content` is left out, the fill after it is still drawn.
  // Returns the error of the operator left out.
  Error Skipped(const std::string& content) {
    const Error e = Run(content + " 0 g 0 0 10 10 re f");
    EXPECT_TRUE(e.IsEmpty()) << content << ": " << e.ToString();
    EXPECT_EQ(renderer->SkippedObjects, 1u) << content;
    EXPECT_EQ(canvas_.At(5, 5), (std::vector<std::uint8_t>{0, 0, 0})) << content;
    return renderer->FirstSkippedError();
  }

  // The pixel (x, y) of the last rendering, rows counted from the bottom.
  std::vector<std::uint8_t> At(int x, int y) { return canvas_.At(x, y); }

  SwapablePtr<Sarn::Dictionary_Resource> resources;
  std::unique_ptr<Renderer> renderer;

 private:
  Canvas canvas_{100, 100, kFormatRgb};
  std::unique_ptr<Sarn::Content::Operators> operators_;
};

template <class T, class V>
SwapablePtr<T> Make(V value) {
  return SwapablePtr<T>(new T(value));
}

TEST_F(RendererStateTest, LineOperators) {
  ASSERT_TRUE(Run("3 w 2 J 1 j 4 M [2 1] 0.5 d /Perceptual ri 300 i").IsEmpty());
  const GraphicsState& s = renderer->State;
  EXPECT_EQ(s.LineWidth, 3);
  EXPECT_EQ(s.LineCap, 2);
  EXPECT_EQ(s.LineJoin, 1);
  EXPECT_EQ(s.MiterLimit, 4);
  EXPECT_EQ(s.DashArray, (std::vector<double>{2, 1}));
  EXPECT_EQ(s.DashPhase, 0.5);
  EXPECT_EQ(s.RenderingIntent, kIntentPerceptual);
  EXPECT_EQ(s.Flatness, 300 & 0xFF);

  // While a path is open or a clip pending, they change nothing.
  renderer->PathOpen = true;
  renderer->OnLineOperator(Sarn::Content::Operator_w(9.0));
  renderer->Operator_cm(Matrix(2, 0, 0, 2, 0, 0));
  renderer->PathOpen = false;
  renderer->ClipPending = true;
  renderer->OnLineOperator(Sarn::Content::Operator_w(9.0));
  renderer->Operator_q();
  EXPECT_EQ(renderer->State.LineWidth, 3);
  EXPECT_TRUE(renderer->State.CTM.IsIdentity());
  EXPECT_TRUE(renderer->StateStack.empty());
}

TEST_F(RendererStateTest, ConcatenateMatrix) {
  // The translation of the second matrix is scaled by the first.
  ASSERT_TRUE(Run("2 0 0 2 0 0 cm 1 0 0 1 10 0 cm").IsEmpty());
  EXPECT_EQ(renderer->State.CTM, Matrix(2, 0, 0, 2, 20, 0));
  // A product that would overflow leaves the matrix as it was; a zero matrix is taken.
  ASSERT_TRUE(Run("").IsEmpty());
  renderer->Operator_cm(Matrix(1e300, 0, 0, 1e300, 0, 0));
  renderer->Operator_cm(Matrix(1e300, 0, 0, 1e300, 0, 0));
  EXPECT_EQ(renderer->State.CTM, Matrix(1e300, 0, 0, 1e300, 0, 0));
  renderer->Operator_cm(Matrix(std::nan(""), 0, 0, 1, 0, 0));
  EXPECT_EQ(renderer->State.CTM, Matrix(1e300, 0, 0, 1e300, 0, 0));
  ASSERT_TRUE(Run("0 0 0 0 0 0 cm 1 0 0 1 5 5 cm").IsEmpty());
  EXPECT_EQ(renderer->State.CTM, Matrix(0, 0, 0, 0, 0, 0));
}

TEST_F(RendererStateTest, ExtGStateEntries) {
  GS& lines = Add("Lines");
  lines.LW = Make<Sarn::Number>(std::int64_t{3});
  lines.LC = Make<Sarn::Integer>(std::int64_t{1});
  lines.LJ = Make<Sarn::Integer>(std::int64_t{2});
  lines.ML = Make<Sarn::Number>(2.5);
  lines.RI = Make<Sarn::Name>(std::string_view("Saturation"));
  lines.OPM = Make<Sarn::Integer>(std::int64_t{1});
  auto* dash = new GS::DashPattern();
  auto* dashArray = new Sarn::Array<SwapablePtr<Sarn::Number>>();
  dashArray->push_back(Make<Sarn::Number>(std::int64_t{3}));
  dashArray->push_back(Make<Sarn::Number>(1.5));
  dash->emplace_back(SwapablePtr<Sarn::Array<SwapablePtr<Sarn::Number>>>(dashArray), Make<Sarn::Number>(2.0));
  lines.D = SwapablePtr<GS::DashPattern>(dash);
  ASSERT_TRUE(Run("/Lines gs").IsEmpty());
  const GraphicsState& s = renderer->State;
  EXPECT_EQ(s.LineWidth, 3);
  EXPECT_EQ(s.LineCap, 1);
  EXPECT_EQ(s.LineJoin, 2);
  EXPECT_EQ(s.MiterLimit, 2.5);
  EXPECT_EQ(s.RenderingIntent, kIntentSaturation);
  EXPECT_TRUE(s.OverprintMode);
  EXPECT_EQ(s.DashArray, (std::vector<double>{3, 1.5}));
  EXPECT_EQ(s.DashPhase, 2);

  // OP sets both sides, op then overrides the filling side.
  GS& both = Add("Both");
  both.OP = Make<Sarn::Boolean>(true);
  GS& strokeOnly = Add("StrokeOnly");
  strokeOnly.OP = Make<Sarn::Boolean>(true);
  strokeOnly.op = Make<Sarn::Boolean>(false);
  ASSERT_TRUE(Run("/Both gs").IsEmpty());
  EXPECT_TRUE(renderer->State.StrokeOverprint);
  EXPECT_TRUE(renderer->State.FillOverprint);
  ASSERT_TRUE(Run("/StrokeOnly gs").IsEmpty());
  EXPECT_TRUE(renderer->State.StrokeOverprint);
  EXPECT_FALSE(renderer->State.FillOverprint);

  // BG2 /Default returns to the device's black generation.
  GS& defaults = Add("Defaults");
  defaults.BG2Name = Make<Sarn::Name>(std::string_view("Default"));
  defaults.UCR2Name = Make<Sarn::Name>(std::string_view("Default"));
  ASSERT_TRUE(Run("/Defaults gs").IsEmpty());
  EXPECT_TRUE(renderer->State.BlackGenerationDefault);
  EXPECT_TRUE(renderer->State.BlackGeneration.IsNull());
  EXPECT_TRUE(renderer->State.UndercolorRemovalDefault);
}

// CA and ca: saved and restored with q and Q, clamped to 0..1, and a value that is not a
// number left out and counted; a black fill at ca 0.25 over white gives 191 exactly.
TEST_F(RendererStateTest, ConstantAlpha) {
  GS& quarter = Add("Quarter");
  quarter.ca = Make<Sarn::Number>(0.25);
  quarter.CA = Make<Sarn::Number>(0.5);
  GS& wild = Add("Wild");
  wild.CA = Make<Sarn::Number>(1e30);
  wild.ca = Make<Sarn::Number>(-0.5);
  GS& nan = Add("NaN");
  nan.ca = Make<Sarn::Number>(std::nan(""));
  ASSERT_TRUE(Run("q /Quarter gs 0 g 0 0 10 10 re f Q").IsEmpty());
  EXPECT_EQ(At(5, 5), (std::vector<std::uint8_t>{191, 191, 191}));
  EXPECT_EQ(renderer->State.FillAlpha, 1.0);
  EXPECT_EQ(renderer->TransparencyUsed, Renderer::kUsedConstantAlpha);
  ASSERT_TRUE(Run("/Quarter gs").IsEmpty());
  EXPECT_EQ(renderer->State.FillAlpha, 0.25);
  EXPECT_EQ(renderer->State.StrokeAlpha, 0.5);
  EXPECT_EQ(renderer->TransparencyUsed, 0u);  // nothing painted with it
  ASSERT_TRUE(Run("/Wild gs 0 g 0 0 10 10 re f").IsEmpty());
  EXPECT_EQ(renderer->State.StrokeAlpha, 1.0);
  EXPECT_EQ(renderer->State.FillAlpha, 0.0);
  EXPECT_EQ(renderer->SkippedObjects, 0u);
  EXPECT_EQ(At(5, 5), (std::vector<std::uint8_t>{255, 255, 255}));
  ASSERT_TRUE(Run("/Quarter gs /NaN gs").IsEmpty());
  EXPECT_EQ(renderer->State.FillAlpha, 0.25);
  EXPECT_EQ(renderer->SkippedObjects, 1u);
}

TEST_F(RendererStateTest, ExtGStateErrors) {
  const char* gsFunction = "Velmora::Mosk::DAL::Rendering::Renderer::Operator_gs";
  // A failing gs is left out of the page, but the entries applied before its error stay.
  GS& badCap = Add("BadCap");
  badCap.LW = Make<Sarn::Number>(std::int64_t{4});
  badCap.LC = Make<Sarn::Integer>(std::int64_t{3});
  const Error e = Skipped("/BadCap gs");
  EXPECT_EQ(e.GetCode(), 20);
  EXPECT_STREQ(e.GetFunction(), gsFunction);
  EXPECT_EQ(renderer->State.LineWidth, 4);

  Add("BadJoin").LJ = Make<Sarn::Integer>(std::int64_t{-1});
  Add("BadIntent").RI = Make<Sarn::Name>(std::string_view("Vivid"));
  Add("BadMode").OPM = Make<Sarn::Integer>(std::int64_t{2});
  Add("BadBG2").BG2Name = Make<Sarn::Name>(std::string_view("Identity"));
  Add("BadUCR2").UCR2Name = Make<Sarn::Name>(std::string_view("None"));
  Add("EmptyDash").D = SwapablePtr<GS::DashPattern>(new GS::DashPattern());
  Add("EmptyFont").Font = SwapablePtr<GS::FontAndSize>(new GS::FontAndSize());
  for (const char* name : {"BadJoin", "BadIntent", "BadMode", "BadBG2", "BadUCR2", "EmptyDash", "EmptyFont"}) {
    EXPECT_EQ(Skipped(std::string("/") + name + " gs").GetCode(), 20) << name;
  }
  const Error missing = Skipped("/Nowhere gs");
  EXPECT_EQ(missing.GetCode(), 19);
  EXPECT_STREQ(missing.GetFunction(), gsFunction);
  // Names are compared exactly.
  EXPECT_EQ(Skipped("/badcap gs").GetCode(), 19);
  resources = {};
  EXPECT_EQ(Skipped("/BadCap gs").GetCode(), 19);
  // gs while a path is open does nothing, not even fail.
  ASSERT_TRUE(Run("").IsEmpty());
  renderer->PathOpen = true;
  EXPECT_EQ(CodeOf([&] { renderer->Operator_gs("Nowhere"); }), 0);
}

}  // namespace
}  // namespace Velmora::Mosk::DAL::Rendering
