#include "pdf/render/renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "pdf/content/operators.h"
#include "pdf/dal/core.h"
#include "pdf/dal/startup.h"
#include "pdf/io/file.h"
#include "pdf/io/stringbuffer.h"
#include "pdf/render/textdrawing.h"
#include "pdf/typed/dictionarycatalog.h"
#include "pdf/typed/dictionarypage.h"
#include "pdf/typed/dictionarypagetreenode.h"
#include "pdf/typed/resources/dictionaryresource.h"
#include "pdf/typed/stream.h"
#include "tests/common/scratchfolder.h"

namespace Velmora::Mosk::DAL::Rendering {
namespace {

const std::string kText = std::string(QUARLIN_TEST_DATA_DIR) + "/render/text/";

// Counts the Type 3 glyphs the renderer enters and leaves, and the deepest nesting.
class GlyphMonitor : public Monitor {
 public:
  bool ProcessOperator(const Sarn::Content::Operator&) override { return true; }
  void EnteringXObjectForm(const std::string&) override {}
  void ExitingXObjectForm(const std::string&) override {}
  void EnteringType3Glyph() override {
    ++Entered;
    ++Depth;
    Deepest = std::max(Deepest, Depth);
  }
  void ExitingType3Glyph() override {
    ++Exited;
    --Depth;
  }
  bool IsAborted() override { return false; }

  int Entered = 0;
  int Exited = 0;
  int Depth = 0;
  int Deepest = 0;
};

// One page of a fixture, opened for drawing: its resources and its content (or other
// content over the same resources).
class TextRenderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    scratch_ = new Testing::ScratchFolder();
    const Error e = Initialize({QUARLIN_DATA_DIR}, scratch_->Slash(), nullptr, 1, 3, 6, false);
    ASSERT_TRUE(e.IsEmpty()) << e.ToString();
  }
  static void TearDownTestSuite() {
    UnInitialize();
    delete scratch_;
    scratch_ = nullptr;
  }

  // Opens the first page of `fixture`; `content` replaces the page's own content when given.
  void Open(const std::string& fixture, const std::string& content = std::string(),
            const RenderOptions& options = RenderOptions{}) {
    auto stream = std::make_shared<IO::File>(kText + fixture, false, true);
    core_ = std::make_shared<Core>(stream, nullptr, DocumentOptions{});
    const auto& kids = core_->GetCatalog()->Pages->Kids;
    ASSERT_FALSE(kids.empty());
    page_ = kids.front().second;
    ASSERT_TRUE(page_.IsNotNull());
    String data;
    if (content.empty()) {
      if (page_->Contents_Stream.IsNotNull()) data = page_->Contents_Stream->Data;
    } else {
      data = String(content.data(), content.size());
    }
    COS::EncodingSettings inlineImages;
    inlineImages.imageCompressionMode = 1;
    inlineImages.imageQuality = 100;
    operators_ = std::make_unique<Sarn::Content::Operators>(inlineImages, 7);
    operators_->Load(std::make_shared<IO::ConstStringBuffer>(&data));
    renderer_ = std::make_unique<Renderer>(operators_.get(), options, core_, page_->Resources);
  }

  // Draws the page (612 x 792 points) at `dpi` into RGB pixels, rows bottom first.
  void Draw(double dpi, Monitor* monitor = nullptr) {
    width_ = static_cast<int>(std::ceil(612 * dpi / 72));
    height_ = static_cast<int>(std::ceil(792 * dpi / 72));
    pixels_.assign(static_cast<std::size_t>(width_) * height_ * 3, 0);
    PixArray array(pixels_.data(), width_, height_, kFormatRgb, 3, {}, nullptr, nullptr, 0);
    const double area[4] = {0, 612, 0, 792};
    try {
      if (monitor != nullptr) {
        renderer_->RenderWithMonitor(array, area, area, 0, 2, monitor, 0);
      } else {
        renderer_->Render(array, area, area, 0, 2, nullptr, 0);
      }
    } catch (const Error& error) {
      ADD_FAILURE() << error.ToString();
      throw;
    }
  }

  static Testing::ScratchFolder* scratch_;
  std::shared_ptr<Core> core_;
  Sarn::SwapablePtr<Sarn::Dictionary_Page> page_;
  std::unique_ptr<Sarn::Content::Operators> operators_;
  std::unique_ptr<Renderer> renderer_;
  std::vector<std::uint8_t> pixels_;
  int width_ = 0;
  int height_ = 0;
};

Testing::ScratchFolder* TextRenderTest::scratch_ = nullptr;

// Where the text position ends: textstate.pdf's F1 is Liberation Sans under WinAnsi (A 667,
// space 278 thousandths), F2 the same font as Type 0 Identity-H (code 0x0020 is glyph 32,
// 584 wide); vertical.pdf's V writes vertically (DW2 -1000).
TEST_F(TextRenderTest, TextPositionFollowsTheTextState) {
  struct Case {
    const char* fixture;
    const char* content;
    double e;
    double f;
  };
  const Case cases[] = {
      {"textstate.pdf", "BT /F1 10 Tf (A) Tj ET", 6.67, 0},
      // Outside a text object nothing moves.
      {"textstate.pdf", "/F1 10 Tf (A) Tj (A) ' 1 2 (A) \"", 0, 0},
      {"textstate.pdf", "BT /F1 10 Tf 50 Tz (A) Tj ET", 3.335, 0},
      {"textstate.pdf", "BT /F1 10 Tf 2 Tc (AA) Tj ET", 17.34, 0},
      // Word spacing on code 32 only, and not on a two-byte 0x0020.
      {"textstate.pdf", "BT /F1 10 Tf 10 Tw (A A) Tj ET", 26.12, 0},
      {"textstate.pdf", "BT /F2 10 Tf 10 Tw <0020> Tj ET", 5.84, 0},
      // TJ numbers move against the writing direction, scaled by Tz.
      {"textstate.pdf", "BT /F1 10 Tf [(A) -1000] TJ ET", 16.67, 0},
      {"textstate.pdf", "BT /F1 10 Tf 50 Tz [(A) -1000] TJ ET", 8.335, 0},
      // TJ leaves the line matrix: T* starts from the line start.
      {"textstate.pdf", "BT /F1 10 Tf 12 TL 5 5 Td [(A) 500 (A)] TJ T* ET", 5, -7},
      {"textstate.pdf", "BT /F1 10 Tf 12 TL (A) ' ET", 6.67, -12},
      {"textstate.pdf", "BT /F1 10 Tf 12 TL 3 1 (A A) \" ET", 6.67 * 2 + 2.78 + 3 + 3, -12},
      // Sizes that draw nothing still advance by what is finite.
      {"textstate.pdf", "BT /F1 0 Tf (AAA) Tj ET", 0, 0},
      {"textstate.pdf", "BT /F1 0 Tf 1 Tc (AAA) Tj ET", 3, 0},
      {"textstate.pdf", "BT /F1 10 Tf 0 Tz (AAA) Tj ET", 0, 0},
      {"textstate.pdf", "BT /F1 10 Tf 0 0 0 0 5 5 Tm (AAA) Tj ET", 5, 5},
      // Vertical writing moves down, and Tz does not change it.
      {"vertical.pdf", "BT /V 10 Tf <0001> Tj ET", 0, -10},
      {"vertical.pdf", "BT /V 10 Tf 50 Tz 1 Tc <0001> Tj ET", 0, -9},
  };
  RenderOptions outlines;
  outlines.GlyphBitmaps = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    Open(c.fixture, c.content, outlines);
    Draw(36);
    const Matrix& m = renderer_->TextMatrix;
    EXPECT_NEAR(m.e, c.e, 0.02);
    EXPECT_NEAR(m.f, c.f, 0.02);
    EXPECT_TRUE(m.IsFinite());
  }
}

// Type 3 glyphs are entered and left in pairs, also the ones the nesting guard refuses (a
// glyph that shows its own font, a chain of 100 fonts each showing the next).
TEST_F(TextRenderTest, Type3GlyphsStayBalancedAndBounded) {
  for (const char* fixture : {"type3-features.pdf", "type3-hostile.pdf", "ps-type3.pdf"}) {
    SCOPED_TRACE(fixture);
    Open(fixture);
    GlyphMonitor monitor;
    Draw(72, &monitor);
    EXPECT_GT(monitor.Entered, 0);
    EXPECT_EQ(monitor.Entered, monitor.Exited);
    EXPECT_EQ(monitor.Depth, 0);
    EXPECT_LE(monitor.Deepest, 33);
    // The renderer's state is as before the glyphs.
    EXPECT_EQ(renderer_->StateStack.size(), 0u);
    EXPECT_FALSE(renderer_->InTextObject);
  }
}

// Unbalanced q inside a glyph does not leak: the state after the string equals the state
// before it.
TEST_F(TextRenderTest, Type3GlyphLeavesTheStateAsBefore) {
  Open("type3-features.pdf", "1 0 0 1 7 9 cm BT /T 40 Tf (C) Tj ET");
  Draw(72);
  const Matrix& ctm = renderer_->State.CTM;
  EXPECT_DOUBLE_EQ(ctm.e, 7.0);
  EXPECT_DOUBLE_EQ(ctm.f, 9.0);
  EXPECT_EQ(renderer_->StateStack.size(), 0u);
}

// Strings in a font no helper can be made for are skipped and counted; the page renders.
TEST_F(TextRenderTest, UnusableFontsAreSkippedAndCounted) {
  RenderOptions outlines;
  outlines.GlyphBitmaps = false;
  Open("broken-fontfile2.pdf", std::string(), outlines);
  EXPECT_NO_THROW(Draw(72));
  // The Type 0 font without a descendant: one Tj string and the TJ's two strings.
  EXPECT_GE(TextDrawingOf(*renderer_).SkippedStrings, 3u);
}

}  // namespace
}  // namespace Velmora::Mosk::DAL::Rendering
