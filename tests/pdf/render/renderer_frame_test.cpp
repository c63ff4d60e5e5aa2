// The rendering frame: Render's checks, the page transform and area rounding, the
// background in the format's white, the operator loop with its switches, the monitor,
// cancellation, the error mapping, the q/Q stack with its depth limit and the nesting guard
// of nested content.
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "pdf/content/operator_graphics.h"
#include "pdf/limits.h"
#include "pdf/typed/resources/dictionaryfont.h"
#include "pdf/typed/resources/dictionaryresource.h"
#include "pdf/typed/resources/streamxobjectform.h"
#include "tests/pdf/errorof.h"
#include "tests/pdf/render/renderertestutil.h"

namespace Velmora::Mosk::DAL::Rendering {
namespace {

using QuarlinTest::CodeOf;
using QuarlinTest::ErrorOf;
using Testing::Canvas;
using Testing::Parse;
using Testing::RecordingMonitor;

class RendererFrameTest : public Testing::RendererTest {
 protected:
  // Typed objects go before the library stops.
  void TearDown() override {
    renderer_.reset();
    operators_.reset();
    resources = {};
    Testing::RendererTest::TearDown();
  }

  // Renders `content` over a 100 × 100 page into a 100 × 100 RGB array.
  Error RenderText(const std::string& content, Renderer** kept = nullptr, RenderOptions options = {}) {
    operators_ = Parse(content);
    renderer_ = std::make_unique<Renderer>(operators_.get(), options, core, resources);
    if (kept) *kept = renderer_.get();
    return ErrorOf([&] { renderer_->Render(canvas_.pix, kArea, kArea, 0, 0, nullptr, 0); });
  }

  static constexpr double kArea[4] = {0, 100, 0, 100};
  Sarn::SwapablePtr<Sarn::Dictionary_Resource> resources;
  Canvas canvas_{100, 100, kFormatRgb};
  std::unique_ptr<Sarn::Content::Operators> operators_;
  std::unique_ptr<Renderer> renderer_;
};

TEST_F(RendererFrameTest, RenderChecks) {
  auto operators = Parse("");
  Renderer renderer(operators.get(), {}, core, {});
  Canvas canvas(10, 10, kFormatRgb);
  const double area[4] = {0, 10, 0, 10};
  const double flat[4] = {0, 10, 5, 5};
  const double reversed[4] = {10, 0, 0, 10};
  const double nan[4] = {0, std::nan(""), 0, 10};
  EXPECT_EQ(CodeOf([&] { renderer.Render(canvas.pix, flat, area, 0, 0, nullptr, 0); }), 8);
  EXPECT_EQ(CodeOf([&] { renderer.Render(canvas.pix, area, reversed, 0, 0, nullptr, 0); }), 8);
  EXPECT_EQ(CodeOf([&] { renderer.Render(canvas.pix, nan, area, 0, 0, nullptr, 0); }), 8);
  const Error e = ErrorOf([&] { renderer.Render(canvas.pix, area, area, 45, 0, nullptr, 0); });
  EXPECT_EQ(e.GetCode(), 8);
  EXPECT_STREQ(e.GetFunction(), "Velmora::Mosk::DAL::Rendering::Renderer::Render");
  // A cancel event needs an interval.
  EXPECT_EQ(CodeOf([&] { renderer.Render(canvas.pix, area, area, 0, 0, std::make_shared<Event>(), 0); }), 8);
  // A pixel array changed after its checks is checked again.
  PixArray grown = canvas.pix;
  grown.Width = 1 << 20;
  grown.Height = 1 << 20;
  const Error big = ErrorOf([&] { renderer.Render(grown, area, area, 0, 0, nullptr, 0); });
  EXPECT_EQ(big.GetCode(), 8);
  EXPECT_NE(big.GetDescription().find("kMaxPixels"), std::string::npos);
  PixArray odd = canvas.pix;
  odd.Format = 50;
  EXPECT_EQ(CodeOf([&] { renderer.Render(odd, area, area, 0, 0, nullptr, 0); }), 2);
  EXPECT_EQ(CodeOf([&] { renderer.Render(canvas.pix, area, area, 0, 0, nullptr, 0); }), 0);
}

// Rotations are normalised into 0..359 and the page transform follows the table of the
// four quarter turns.
TEST_F(RendererFrameTest, Rotations) {
  auto operators = Parse("");
  Renderer renderer(operators.get(), {}, core, {});
  Canvas canvas(50, 100, kFormatGray);
  const double area[4] = {0, 100, 0, 50};  // a landscape page into a portrait array
  auto base = [&](std::int32_t rotation) {
    renderer.Render(canvas.pix, area, area, rotation, 0, nullptr, 0);
    return renderer.BaseMatrix;
  };
  const Matrix turned90 = base(90);
  // 90: the page's left edge at the top, its bottom edge at the left.
  double x = 0, y = 0;
  turned90.Apply(0, 0, x, y);
  EXPECT_DOUBLE_EQ(x, 0);
  EXPECT_DOUBLE_EQ(y, 100);
  turned90.Apply(100, 50, x, y);
  EXPECT_DOUBLE_EQ(x, 50);
  EXPECT_DOUBLE_EQ(y, 0);
  const Matrix turned270 = base(270);
  turned270.Apply(0, 0, x, y);
  EXPECT_DOUBLE_EQ(x, 50);
  EXPECT_DOUBLE_EQ(y, 0);
  const Matrix turned180 = base(180);
  turned180.Apply(0, 0, x, y);
  EXPECT_DOUBLE_EQ(x, 50);
  EXPECT_DOUBLE_EQ(y, 100);

  const struct {
    std::int32_t given, same;
  } cases[] = {{-90, 270}, {450, 90}, {-360, 0}, {720, 0}, {-450, 270}, {-180, 180}, {360 * 1000 + 90, 90}};
  for (const auto& c : cases) {
    EXPECT_EQ(base(c.given), base(c.same)) << c.given;
  }
  EXPECT_EQ(CodeOf([&] { base(45); }), 8);
  EXPECT_EQ(CodeOf([&] { base(-1); }), 8);
  EXPECT_EQ(CodeOf([&] { base(std::numeric_limits<std::int32_t>::min()); }), 8);
}

TEST_F(RendererFrameTest, AreaRounding) {
  auto operators = Parse("");
  Renderer renderer(operators.get(), {}, core, {});
  Canvas canvas(100, 10, kFormatCmyk, {0, 0, 0, 1});
  const double page[4] = {0, 100, 0, 10};
  const double draw[4] = {10.2, 20.7, 0, 10};
  const struct {
    std::int32_t rounding;
    double x1, x2;
  } cases[] = {{0, 10.2, 20.7}, {1, 11, 20}, {2, 10, 21}, {3, 10, 21}};
  for (const auto& c : cases) {
    renderer.Render(canvas.pix, page, draw, 0, c.rounding, nullptr, 0);
    EXPECT_DOUBLE_EQ(renderer.DeviceBox[0], c.x1) << c.rounding;
    EXPECT_DOUBLE_EQ(renderer.DeviceBox[2], c.x2) << c.rounding;
    EXPECT_DOUBLE_EQ(renderer.DeviceBox[1], 0);
    EXPECT_DOUBLE_EQ(renderer.DeviceBox[3], 10);
  }
  // Outside the draw area a CMYK array holds the format's white, 0 0 0 0.
  renderer.Render(canvas.pix, page, draw, 0, 1, nullptr, 0);
  for (int x : {0, 10, 20, 50, 99}) {
    EXPECT_EQ(canvas.At(x, 5), (std::vector<std::uint8_t>{0, 0, 0, 0})) << x;
  }
  // A draw area reaching beyond the page is clipped to it first.
  const double wide[4] = {-50, 500, -3, 30};
  renderer.Render(canvas.pix, page, wide, 0, 0, nullptr, 0);
  EXPECT_DOUBLE_EQ(renderer.DeviceBox[0], 0);
  EXPECT_DOUBLE_EQ(renderer.DeviceBox[2], 100);
  EXPECT_DOUBLE_EQ(renderer.DeviceBox[1], 0);
  EXPECT_DOUBLE_EQ(renderer.DeviceBox[3], 10);
}

// Every byte of every row, padding included, starts as the format's white.
TEST_F(RendererFrameTest, WhiteFill) {
  auto operators = Parse("");
  Renderer renderer(operators.get(), {}, core, {});
  for (const std::int32_t format : {kFormatGray, kFormatRgb, kFormatCmyk}) {
    std::vector<std::uint8_t> bytes(2 * 16, 0x55);
    PixArray pix(bytes.data(), 3, 2, format, format == 20 ? 2 : format == 30 ? 4 : 6, {}, nullptr, nullptr, 16);
    const double area[4] = {0, 3, 0, 2};
    renderer.Render(pix, area, area, 0, 2, nullptr, 0);
    EXPECT_EQ(bytes, std::vector<std::uint8_t>(32, format == kFormatCmyk ? 0 : 255)) << format;
  }
}

TEST_F(RendererFrameTest, CancelEvent) {
  auto operators = Parse("2 w 3 w 4 w 5 w");
  Renderer renderer(operators.get(), {}, core, {});
  Canvas canvas(10, 10, kFormatRgb);
  const double area[4] = {0, 10, 0, 10};
  auto event = std::make_shared<Event>();
  event->Set();
  const Error e = ErrorOf([&] { renderer.Render(canvas.pix, area, area, 0, 0, event, 3); });
  EXPECT_EQ(e.GetCode(), 16);
  EXPECT_STREQ(e.GetFunction(), "Velmora::Mosk::DAL::Rendering::Renderer::IterateThroughOps");
  EXPECT_EQ(renderer.State.LineWidth, 3);  // the first two operators ran
  EXPECT_FALSE(renderer.CancelEvent);
  // The same renderer renders again cleanly.
  event->Reset();
  EXPECT_EQ(CodeOf([&] { renderer.Render(canvas.pix, area, area, 0, 0, event, 3); }), 0);
  EXPECT_EQ(renderer.State.LineWidth, 5);
  // A set event with a wide interval is never looked at.
  event->Set();
  EXPECT_EQ(CodeOf([&] { renderer.Render(canvas.pix, area, area, 0, 0, event, 1000); }), 0);
}

TEST_F(RendererFrameTest, MonitorAndSwitches) {
  const std::string content = "q 1 0 0 1 0 0 cm BT /F1 12 Tf (a) Tj 3 Tr ET 50 50 m 60 60 l S Q BX EX";
  auto* font = new Sarn::Dictionary_Font();
  font->BaseFont = "Helvetica";
  font->EncodingName = "WinAnsiEncoding";
  resources = Sarn::SwapablePtr<Sarn::Dictionary_Resource>(new Sarn::Dictionary_Resource());
  resources->Font.emplace(String("F1"), Sarn::SwapablePtr<Sarn::Dictionary_Font>(font));
  {
    RecordingMonitor monitor;
    auto operators = Parse(content);
    Renderer renderer(operators.get(), {}, core, resources);
    renderer.RenderWithMonitor(canvas_.pix, kArea, kArea, 0, 0, &monitor, 0);
    EXPECT_EQ(monitor.ids, (std::vector<std::int32_t>{10, 12, 60, 74, 90, 75, 61, 30, 31, 40, 11, 170, 171}));
    EXPECT_EQ(renderer.RenderMonitor, nullptr);
    EXPECT_EQ(monitor.abortQuestions, 0);
    EXPECT_NE(canvas_.At(55, 55), (std::vector<std::uint8_t>{255, 255, 255}));  // the line is drawn
  }
  {
    // A vetoed operator keeps its other effects but paints nothing.
    RecordingMonitor monitor;
    monitor.veto = [](const Sarn::Content::Operator& op) { return op.GetId() == 40; };
    auto operators = Parse(content);
    Renderer renderer(operators.get(), {}, core, resources);
    renderer.RenderWithMonitor(canvas_.pix, kArea, kArea, 0, 0, &monitor, 0);
    EXPECT_EQ(canvas_.At(55, 55), (std::vector<std::uint8_t>{255, 255, 255}));
    EXPECT_FALSE(renderer.PathOpen);
  }
  {
    // A vetoed n of W n leaves the clip as it was: the later fill covers the whole page.
    RecordingMonitor monitor;
    monitor.veto = [](const Sarn::Content::Operator& op) { return op.GetId() == 49; };
    auto operators = Parse("0 0 10 10 re W n 0 g 0 0 100 100 re f");
    Renderer renderer(operators.get(), {}, core, resources);
    renderer.RenderWithMonitor(canvas_.pix, kArea, kArea, 0, 0, &monitor, 0);
    EXPECT_FALSE(renderer.State.ClipActive);
    EXPECT_EQ(canvas_.At(50, 50), (std::vector<std::uint8_t>{0, 0, 0}));
  }
  {
    RecordingMonitor monitor;
    RenderOptions options;
    options.DrawText = false;
    options.DrawVectorGraphics = false;
    auto operators = Parse(content);
    Renderer renderer(operators.get(), options, core, resources);
    renderer.RenderWithMonitor(canvas_.pix, kArea, kArea, 0, 0, &monitor, 0);
    EXPECT_EQ(monitor.ids, (std::vector<std::int32_t>{10, 12, 11, 170, 171}));
    EXPECT_EQ(renderer.State.TextRenderingMode, 0);  // a skipped operator has no effect
    EXPECT_EQ(canvas_.At(55, 55), (std::vector<std::uint8_t>{255, 255, 255}));
  }
  {
    // The monitor's abort answer is asked every interval operators.
    RecordingMonitor monitor;
    monitor.aborted = true;
    auto operators = Parse(content);
    Renderer renderer(operators.get(), {}, core, resources);
    const Error e = ErrorOf([&] { renderer.RenderWithMonitor(canvas_.pix, kArea, kArea, 0, 0, &monitor, 2); });
    EXPECT_EQ(e.GetCode(), 16);
    EXPECT_EQ(monitor.ids, (std::vector<std::int32_t>{10}));
    EXPECT_EQ(renderer.RenderMonitor, nullptr);
  }
}

TEST_F(RendererFrameTest, DoNeedsResources) {
  // Without resources a Do is left out with error 19, unseen by the monitor; the page goes on.
  for (const bool images : {true, false}) {
    RenderOptions options;
    options.DrawImages = images;
    RecordingMonitor monitor;
    operators_ = Parse("q /Fm0 Do Q 0 g 0 0 10 10 re f");
    renderer_ = std::make_unique<Renderer>(operators_.get(), options, core, resources);
    EXPECT_EQ(CodeOf([&] { renderer_->RenderWithMonitor(canvas_.pix, kArea, kArea, 0, 0, &monitor, 0); }), 0);
    EXPECT_EQ(renderer_->SkippedObjects, 1u);
    const Error& e = renderer_->FirstSkippedError();
    EXPECT_EQ(e.GetCode(), 19);
    EXPECT_STREQ(e.GetFunction(), "Velmora::Mosk::DAL::Rendering::Renderer::IterateThroughOps");
    EXPECT_EQ(monitor.ids, (std::vector<std::int32_t>{10, 11, 117, 36, 42})) << images;
    EXPECT_EQ(canvas_.At(5, 5), (std::vector<std::uint8_t>{0, 0, 0}));
  }
  // A form's Do is not shown to the monitor; with forms off it is skipped altogether.
  resources = Sarn::SwapablePtr<Sarn::Dictionary_Resource>(new Sarn::Dictionary_Resource());
  resources->XObject.Third.insert_or_assign(String("Fm0"),
                                            Sarn::SwapablePtr<Sarn::Stream_XObject_Form>(new Sarn::Stream_XObject_Form()));
  for (const bool forms : {true, false}) {
    RecordingMonitor monitor;
    RenderOptions options;
    options.DrawForms = forms;
    auto operators = Parse("q /Fm0 Do /Other Do Q");
    Renderer renderer(operators.get(), options, core, resources);
    EXPECT_EQ(CodeOf([&] { renderer.RenderWithMonitor(canvas_.pix, kArea, kArea, 0, 0, &monitor, 0); }), 0);
    EXPECT_EQ(monitor.ids, (std::vector<std::int32_t>{10, 150, 11})) << forms;
  }
}

// An operator whose handler fails is left out, counted, and the operators after it run; the
// first such error is kept until the next Render. Inside a form only the failing operator
// of the form is lost, and the form's state is undone as usual.
TEST_F(RendererFrameTest, FailingOperatorsAreLeftOut) {
  auto* form = new Sarn::Stream_XObject_Form();
  form->Data = String("q 5 w /Nowhere gs 0 g 0 0 10 10 re f Q");
  resources = Sarn::SwapablePtr<Sarn::Dictionary_Resource>(new Sarn::Dictionary_Resource());
  resources->XObject.Third.insert_or_assign(String("Fm0"), Sarn::SwapablePtr<Sarn::Stream_XObject_Form>(form));
  const std::vector<std::uint8_t> black{0, 0, 0}, red{255, 0, 0}, white{255, 255, 255};
  Renderer* renderer = nullptr;
  // A failed cs leaves the fill side without a space, so the sc after it fails too; g gives
  // the side a space again.
  ASSERT_TRUE(RenderText("/CS9 cs 0.5 sc 1 0 0 rg 20 0 10 10 re f /Nowhere gs 3 w 0 g 40 0 10 10 re f", &renderer)
                  .IsEmpty());
  EXPECT_EQ(renderer->SkippedObjects, 3u);
  EXPECT_EQ(renderer->FirstSkippedError().GetCode(), 19);
  EXPECT_STREQ(renderer->FirstSkippedError().GetFunction(), "Velmora::Mosk::DAL::Rendering::Renderer::Operator_cs");
  EXPECT_EQ(canvas_.At(25, 5), red);
  EXPECT_EQ(canvas_.At(45, 5), black);
  EXPECT_EQ(renderer->State.LineWidth, 3);

  ASSERT_TRUE(RenderText("q 2 w /Fm0 Do 1 0 0 rg 20 0 10 10 re f Q", &renderer).IsEmpty());
  EXPECT_EQ(renderer->SkippedObjects, 1u);
  EXPECT_EQ(renderer->FirstSkippedError().GetCode(), 19);
  EXPECT_EQ(canvas_.At(5, 5), black);  // the form's fill after its failed gs
  EXPECT_EQ(canvas_.At(25, 5), red);   // the page's fill after the form
  EXPECT_EQ(renderer->State.LineWidth, 1);
  EXPECT_TRUE(renderer->StateStack.empty());
  EXPECT_EQ(renderer->StackFloor, 0u);
  EXPECT_EQ(renderer->NestingDepth, 0u);

  // Render starts the count and the kept error afresh.
  form->Data = String("0 g 0 0 10 10 re f");
  renderer->Render(canvas_.pix, kArea, kArea, 0, 0, nullptr, 0);
  EXPECT_EQ(renderer->SkippedObjects, 0u);
  EXPECT_TRUE(renderer->FirstSkippedError().IsEmpty());
  EXPECT_EQ(canvas_.At(25, 5), red);
}

// Cancellation and errors of the monitor end the rendering also when they arise inside a
// form, whose operators are run inside the page's Do.
TEST_F(RendererFrameTest, EndingErrorsPassNestedContent) {
  auto* form = new Sarn::Stream_XObject_Form();
  form->Data = String("1 w 2 w 3 w");
  resources = Sarn::SwapablePtr<Sarn::Dictionary_Resource>(new Sarn::Dictionary_Resource());
  resources->XObject.Third.insert_or_assign(String("Fm0"), Sarn::SwapablePtr<Sarn::Stream_XObject_Form>(form));
  const struct {
    const char* what;
    std::function<void(RecordingMonitor&, const Sarn::Content::Operator&)> onOperator;
    std::int32_t code;
  } cases[] = {
      {"aborted", [](RecordingMonitor& m, const Sarn::Content::Operator&) { m.aborted = true; }, 16},
      {"monitor's error",
       [](RecordingMonitor&, const Sarn::Content::Operator&) { throw Error(ERR_PDF_SYNTAX, "monitor", 1); }, 20},
      {"monitor's exception", [](RecordingMonitor&, const Sarn::Content::Operator&) { throw std::runtime_error("x"); },
       1},
  };
  for (const auto& c : cases) {
    RecordingMonitor monitor;
    monitor.onOperator = [&](const Sarn::Content::Operator& op) {
      if (op.GetId() == Sarn::Content::kOperator_w) c.onOperator(monitor, op);
    };
    operators_ = Parse("q /Fm0 Do Q 5 w");
    renderer_ = std::make_unique<Renderer>(operators_.get(), RenderOptions{}, core, resources);
    EXPECT_EQ(CodeOf([&] { renderer_->RenderWithMonitor(canvas_.pix, kArea, kArea, 0, 0, &monitor, 1); }), c.code)
        << c.what;
    EXPECT_EQ(renderer_->SkippedObjects, 0u) << c.what;
    EXPECT_EQ(monitor.events, (std::vector<std::string>{"ENTER_FORM Fm0", "EXIT_FORM Fm0"})) << c.what;
    EXPECT_NE(renderer_->State.LineWidth, 5) << c.what;
  }
}

// Errors that are not the library's own become its error record, after the clean-up.
TEST_F(RendererFrameTest, ErrorMapping) {
  auto operators = Parse("q 2 w q Q");
  Renderer renderer(operators.get(), {}, core, {});
  const struct {
    std::function<void()> thrower;
    std::int32_t code;
  } cases[] = {
      {[] { throw std::runtime_error("foreign"); }, 1},
      {[] { throw std::bad_alloc(); }, 3},
      {[] { throw Error(ERR_PDF_SYNTAX, "somewhere", 1); }, 20},
  };
  for (const auto& c : cases) {
    RecordingMonitor monitor;
    monitor.onOperator = [&](const Sarn::Content::Operator& op) {
      if (op.GetId() == Sarn::Content::kOperator_Q) c.thrower();
    };
    EXPECT_EQ(CodeOf([&] { renderer.RenderWithMonitor(canvas_.pix, kArea, kArea, 0, 0, &monitor, 0); }), c.code);
    EXPECT_TRUE(renderer.StateStack.empty());
    EXPECT_EQ(renderer.RenderMonitor, nullptr);
    EXPECT_TRUE(renderer.AlphaMaskData.empty());
  }
  RecordingMonitor quiet;
  EXPECT_EQ(CodeOf([&] { renderer.RenderWithMonitor(canvas_.pix, kArea, kArea, 0, 0, &quiet, 0); }), 0);
  EXPECT_EQ(renderer.State.LineWidth, 2);
}

// A grid whose step would need more lines than the limit draws none instead of looping.
TEST_F(RendererFrameTest, GridSteps) {
  for (const double step : {10.0, 1e-12, 1e300}) {
    RenderOptions options;
    options.GridStep = step;
    Renderer* renderer = nullptr;
    EXPECT_TRUE(RenderText("", &renderer, options).IsEmpty()) << step;
    EXPECT_EQ(renderer->CurrentPath.total_vertices(), 0u);
    EXPECT_FALSE(renderer->PathOpen);
  }
}

TEST_F(RendererFrameTest, CompatibilitySections) {
  Renderer* renderer = nullptr;
  ASSERT_TRUE(RenderText("EX EX BX", &renderer).IsEmpty());
  EXPECT_EQ(renderer->CompatibilityDepth, 1);
  ASSERT_TRUE(RenderText("BX BX EX unknownop 1 2 3 xyz", &renderer).IsEmpty());
  EXPECT_EQ(renderer->CompatibilityDepth, 1);
}

// The q/Q stack: saves beyond the depth limit are ignored together with their Q.
TEST_F(RendererFrameTest, StateStackDepthLimit) {
  const std::size_t limit = Limits::kMaxGraphicsStateDepth;
  std::string content = "q 2 w ";
  for (std::size_t i = 0; i < limit; ++i) content += "q ";
  content += "3 w ";
  for (std::size_t i = 0; i < limit; ++i) content += "Q ";
  RecordingMonitor monitor;
  std::size_t deepest = 0;
  Renderer* renderer = nullptr;
  monitor.onOperator = [&](const Sarn::Content::Operator&) { deepest = std::max(deepest, renderer->StateStack.size()); };
  operators_ = Parse(content);
  renderer_ = std::make_unique<Renderer>(operators_.get(), RenderOptions{}, core, resources);
  renderer = renderer_.get();
  renderer->RenderWithMonitor(canvas_.pix, kArea, kArea, 0, 0, &monitor, 0);
  EXPECT_EQ(deepest, limit);
  // One q was ignored and so was the first Q; the others popped down to the state of "2 w".
  EXPECT_EQ(renderer->State.LineWidth, 2);
}

// A million nested q's end in a picture, the stack bounded.
TEST_F(RendererFrameTest, HostileNesting) {
  std::string content;
  content.reserve(4'000'000);
  for (int i = 0; i < 1'000'000; ++i) content += "q\n";
  content += "7 w\n";
  for (int i = 0; i < 1'000'000; ++i) content += "Q\n";
  Renderer* renderer = nullptr;
  ASSERT_TRUE(RenderText(content, &renderer).IsEmpty());
  EXPECT_EQ(renderer->State.LineWidth, 1);
  EXPECT_TRUE(renderer->StateStack.empty());
}

// A dash array of a million entries is saved by q without being copied.
TEST_F(RendererFrameTest, HostileDashArray) {
  std::string content = "[";
  content.reserve(2'100'000);
  for (int i = 0; i < 1'000'000; ++i) content += "1 ";
  content += "] 0 d\n";
  for (int i = 0; i < 10'000; ++i) content += "q\n";
  RecordingMonitor monitor;
  Renderer* renderer = nullptr;
  bool shared = true;
  monitor.onOperator = [&](const Sarn::Content::Operator&) {
    if (!renderer->StateStack.empty()) {
      shared = shared && renderer->StateStack.back().DashArray.data() == renderer->State.DashArray.data();
    }
  };
  operators_ = Parse(content);
  renderer_ = std::make_unique<Renderer>(operators_.get(), RenderOptions{}, core, resources);
  renderer = renderer_.get();
  renderer->RenderWithMonitor(canvas_.pix, kArea, kArea, 0, 0, &monitor, 0);
  EXPECT_TRUE(shared);
  EXPECT_EQ(renderer->State.DashArray.size(), 1'000'000u);
}

TEST_F(RendererFrameTest, SaveAndRestore) {
  Renderer* renderer = nullptr;
  // Q without q changes nothing.
  ASSERT_TRUE(RenderText("2 w Q", &renderer).IsEmpty());
  EXPECT_EQ(renderer->State.LineWidth, 2);
  // q and Q inside a text object do nothing; a Q after ET pops what was saved before BT.
  ASSERT_TRUE(RenderText("2 w q 3 w BT q 4 w Q ET", &renderer).IsEmpty());
  EXPECT_EQ(renderer->State.LineWidth, 4);
  EXPECT_EQ(renderer->StateStack.size(), 0u);  // emptied at the end of Render
  ASSERT_TRUE(RenderText("2 w q 3 w BT q 4 w Q ET Q", &renderer).IsEmpty());
  EXPECT_EQ(renderer->State.LineWidth, 2);
  // Saved states share the clip polygons until one changes them.
  ASSERT_TRUE(RenderText("", &renderer).IsEmpty());
  renderer->Operator_q();
  ASSERT_EQ(renderer->StateStack.size(), 1u);
  EXPECT_EQ(renderer->StateStack.back().ClipPath.get(), renderer->State.ClipPath.get());
  EXPECT_EQ(renderer->State.ClipPath->total_vertices(), 5u);  // the array's rectangle, closed
}

TEST_F(RendererFrameTest, NestingGuard) {
  auto operators = Parse("");
  Renderer renderer(operators.get(), {}, core, {});
  int objects[40] = {};
  {
    Renderer::NestedContent outer(renderer, &objects[0]);
    EXPECT_TRUE(outer.Entered());
    Renderer::NestedContent again(renderer, &objects[0]);  // re-entered while in progress
    EXPECT_FALSE(again.Entered());
  }
  std::vector<std::unique_ptr<Renderer::NestedContent>> scopes;
  for (int i = 0; i < Limits::kMaxResourceDepth; ++i) {
    scopes.push_back(std::make_unique<Renderer::NestedContent>(renderer, &objects[i]));
    EXPECT_TRUE(scopes.back()->Entered()) << i;
  }
  Renderer::NestedContent tooDeep(renderer, &objects[39]);
  EXPECT_FALSE(tooDeep.Entered());
  scopes.clear();
  EXPECT_EQ(renderer.NestingDepth, 0u);
  EXPECT_TRUE(renderer.ContentInProgress.empty());

  // Nested content cannot pop states saved before it, and its own saves go with it.
  auto nested = Parse("Q Q 9 w q q");
  renderer.State.LineWidth = 2;
  renderer.Operator_q();
  EXPECT_TRUE(renderer.RunNestedOperators(&objects[1], *nested));
  EXPECT_EQ(renderer.State.LineWidth, 9);
  EXPECT_EQ(renderer.StateStack.size(), 1u);
  EXPECT_EQ(renderer.StackFloor, 0u);
  // Content that re-enters itself is skipped.
  auto recursive = Parse("5 w");
  Renderer::NestedContent running(renderer, &objects[2]);
  EXPECT_FALSE(renderer.RunNestedOperators(&objects[2], *recursive));
  EXPECT_EQ(renderer.State.LineWidth, 9);
}

}  // namespace
}  // namespace Velmora::Mosk::DAL::Rendering
