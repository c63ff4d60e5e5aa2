/*
 * Checks that the content editor finds the text, image and vector operators of a page, hands out
 * tokens for them by index, and draws the page with its edits. The tests feed short content
 * strings to a page and look at the counts, at the operator behind each token and at the error for
 * a bad index. Tokens refer to positions in an operator list that the editors of a page share, so
 * an edit or an undo made in one place shows in the others. The last test compares the editor's
 * own drawing with that of a separate tool run on the saved file.
 */
#include "pdf/edit/contenteditor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "pdf/dal/page.h"
#include "pdf/edit/imagetoken.h"
#include "pdf/edit/texttoken.h"
#include "pdf/edit/vectortoken.h"
#include "pdf/error.h"
#include "pdf/render/pixarray.h"
#include "pdf/typed/dictionarypage.h"
#include "pdf/typed/rectangle.h"
#include "tests/pdf/edit/painttokentestutil.h"
#include "tests/pdf/edit/tokentestutil.h"
#include "tests/pdf/render/rendertestkit.h"

namespace Velmora::Mosk::DAL {
namespace {

using QuarlinTest::CodeOf;
namespace Ops = Sarn::Content;

// The keys are the object numbers that kResources refers to, so both must change together. The
// image is one 8-bit gray pixel, hence its single data byte. The form paints a path of its own,
// which would show up in the vector count if the editor looked inside forms.
const std::map<std::uint64_t, std::string> kObjects{
    {10, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
    {11, Testing::StreamObject("\x80",
                               "/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray "
                               "/BitsPerComponent 8")},
    {12, Testing::StreamObject("0 0 m 1 1 l S", "/Type /XObject /Subtype /Form /BBox [0 0 10 10]")},
};
constexpr const char* kResources = "/Font << /F1 10 0 R >> /XObject << /Im1 11 0 R /Fm1 12 0 R >>";

class ContentEditorTest : public Testing::PaintTokenTest {};

// Counts and the tokens' operators, one content per row; every index at or past the count
// and every negative one is out of range.
TEST_F(ContentEditorTest, CountsAndHandsOutTokens) {
  // imageOps needs exactly `images` entries, because the loop below indexes it without a bounds
  // check.
  struct Case {
    const char* name;
    const char* content;
    const char* resources;
    std::int32_t texts, images, vectors;
    std::vector<std::int32_t> imageOps;  // the operator of each image token
  };
  // Only operators that show or paint count. The text row has Tj, ' and TJ, which makes 3, while
  // Tf and Td add nothing. The last row has nine different painting operators plus a second n
  // after the clip, which makes 10; m and W are not counted. In the inline images the space after
  // \x80 also ends the escape, since the E of EI would otherwise be read as another hex digit.
  const Case cases[] = {
      {"text operators", "BT /F1 12 Tf 10 10 Td (a) Tj (b) ' [(c) 20 (d)] TJ ET", kResources, 3, 0, 0, {}},
      {"a form is no image",
       "q 10 0 0 10 0 0 cm /Fm1 Do /Im1 Do Q BI /W 1 /H 1 /CS /G /BPC 8 ID \x80 EI",
       kResources,
       0,
       2,
       0,
       {Ops::kOperator_Do, Ops::kOperator_BI_ID_EI}},
      {"no resources: only inline images",
       "/Im1 Do BI /W 1 /H 1 /CS /G /BPC 8 ID \x80 EI",
       "",
       0,
       1,
       0,
       {Ops::kOperator_BI_ID_EI}},
      {"every painting operator", "0 0 m S s f f* B B* b b* n 0 0 m W n", "", 0, 0, 10, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenPage(c.content, c.resources, kObjects);
    EXPECT_EQ(editor_->GetNumTextTokens(), c.texts);
    EXPECT_EQ(editor_->GetNumImageTokens(), c.images);
    EXPECT_EQ(editor_->GetNumVectorTokens(), c.vectors);
    for (std::int32_t i = 0; i < c.texts; ++i) {
      // The position dereferences to an entry of the operator list, which is itself a pointer,
      // hence the two steps.
      EXPECT_TRUE((*editor_->GetTextToken(i)->GetPosition())->IsTextShowing());
    }
    for (std::int32_t i = 0; i < c.images; ++i) {
      // Tokens come in content order, so the Do of the second row is index 0 and its inline image
      // index 1.
      EXPECT_EQ((*editor_->GetImageToken(i)->GetPosition())->GetId(),
                c.imageOps[static_cast<std::size_t>(i)]);
    }
    for (std::int32_t i = 0; i < c.vectors; ++i) {
      EXPECT_TRUE((*editor_->GetVectorToken(i)->GetPosition())->IsPathPainting());
    }
    // The count itself is the first bad index; in a row without text operators that is already
    // index 0.
    EXPECT_EQ(CodeOf([&] { editor_->GetTextToken(c.texts); }), ERR_OUT_OF_RANGE);
    EXPECT_EQ(CodeOf([&] { editor_->GetTextToken(-1); }), ERR_OUT_OF_RANGE);
    EXPECT_EQ(CodeOf([&] { editor_->GetImageToken(c.images); }), ERR_OUT_OF_RANGE);
    EXPECT_EQ(CodeOf([&] { editor_->GetImageToken(-1); }), ERR_OUT_OF_RANGE);
    EXPECT_EQ(CodeOf([&] { editor_->GetVectorToken(c.vectors); }), ERR_OUT_OF_RANGE);
    EXPECT_EQ(CodeOf([&] { editor_->GetVectorToken(-1); }), ERR_OUT_OF_RANGE);
  }
}

TEST_F(ContentEditorTest, UndoneInsertionLeavesTheCount) {
  OpenPage("0 0 10 10 re f", kResources, kObjects);
  auto& list = TheContent().GetOperators().operators;
  // Must precede the insertions, as this is the state that Undo returns to.
  TheContent().TakeSnapshot();
  // list.end() is evaluated anew for each call, so S lands behind m. The m alone adds no vector
  // token; S raises the count from 1 to 2.
  TheContent().InsertOperator(list.end(), Testing::MakeOperator("0 0 m"));
  TheContent().InsertOperator(list.end(), Testing::MakeOperator("S"));
  EXPECT_EQ(editor_->GetNumVectorTokens(), 2);
  auto inserted = editor_->GetVectorToken(1);
  TheContent().Undo(false);
  EXPECT_EQ(editor_->GetNumVectorTokens(), 1);
  EXPECT_EQ(CodeOf([&] { editor_->GetVectorToken(1); }), ERR_OUT_OF_RANGE);
  // A token held across the undo turns null once its operator is gone, so callers can test it
  // instead of following a stale position.
  EXPECT_TRUE(inserted->IsNull());
}

TEST_F(ContentEditorTest, EditorsOfAPageShareItsContent) {
  OpenPage("0 0 10 10 re f", kResources, kObjects);
  // A second handle on the page that the fixture's editor_ already works on; the content must be
  // the same object even across handles.
  Page page(core_, Testing::PagesOf(*core_).at(0));
  auto first = page.GetContentEditor();
  auto second = page.GetContentEditor();
  EXPECT_EQ(first->GetContent(), second->GetContent());
  EXPECT_EQ(first->GetContent(), editor_->GetContent());
  first->GetVectorToken(0)->Translate(5, 0);
  Rect rect;
  second->GetVectorToken(0)->GetBoundingRectangle(rect);
  // The rectangle started at x = 0 and was moved by 5 through the first editor; the second one
  // sees it without being reopened.
  EXPECT_DOUBLE_EQ(rect.x1, 5);
  // Two fetches of one index: two tokens on one operator.
  auto a = second->GetVectorToken(0);
  auto b = second->GetVectorToken(0);
  EXPECT_NE(a, b);
  EXPECT_EQ(a->GetPosition(), b->GetPosition());
}

// What the editor draws of an edited page is what the render tool draws of the page saved.
class ContentEditorRenderTest : public Testing::TokenTest {};

TEST_F(ContentEditorRenderTest, RenderShowsEditsAsSaved) {
#ifndef QUARLIN_PDFRENDER
  GTEST_SKIP() << "the render tool is not built";
#else
  Open("calc-chart.pdf");
  const PagePtr page = PageOf(*core_, 1);
  Page handle(core_, page);
  auto editor = handle.GetContentEditor();
  // Recolour a bar, move another shape, and outline a third in red.
  editor->GetVectorToken(editor->GetNumVectorTokens() / 2)->SetFillColor(30, 3, {1, 0, 0});
  editor->GetVectorToken(3)->Translate(20, -10);
  editor->GetVectorToken(editor->GetNumVectorTokens() - 1)->SetStrokeColor(40, 6, {0, 1, 0, 0});

  const auto& box = page->MediaBox;
  // The order is left, right, bottom, top, not the corner order of a PDF rectangle.
  const double area[4] = {box->LLx.ToDouble(), box->URx.ToDouble(), box->LLy.ToDouble(), box->URy.ToDouble()};
  const int width = static_cast<int>(std::ceil(area[1] - area[0]));
  // Rounding up keeps a partly covered last row. With a box from 0 to 841.89 the height is 842,
  // and pageArea below then reaches down to -0.11 while its top edge stays put.
  const int height = static_cast<int>(std::ceil(area[3] - area[2]));
  // Four bytes per pixel, all zero, which is no ink in CMYK and so a white page. The cast makes
  // the product a size_t calculation instead of an int one. The pixel array draws into this
  // vector's memory, so it must not be resized before the comparison.
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4, 0);
  Rendering::PixArray pixArray(pixels.data(), width, height, Rendering::kFormatCmyk, 6, {}, nullptr, nullptr,
                               0);
  // The page area the render tool uses: widened right and down to whole pixels at 72 dpi.
  const double pageArea[4] = {area[0], area[0] + width, area[3] - height, area[3]};
  editor->Render(pixArray, pageArea, area, 0, 2, nullptr, 10, Rendering::RenderOptions{});

  // The tool reads doc.pdf from disk, so the edits have to be written before it runs.
  core_->Save();
  const std::string root = Path("saved").string();
  // At 72 dpi one pixel is one point, which matches the raster above; -cmyk gives the same four
  // channels.
  const std::string output = Velmora::Testing::RunCommand(std::string(QUARLIN_PDFRENDER) + " -r 72 -cmyk " +
                                                          Velmora::Testing::ShellQuote(Path("doc.pdf")) +
                                                          " " + Velmora::Testing::ShellQuote(root));
  const Velmora::Testing::Raster saved = Velmora::Testing::ReadNetpbm(root + "-1.pam");
  // These checks stop the test, so a tool failure or a different size is reported as such and not
  // as differing pixels.
  ASSERT_FALSE(saved.Empty()) << output;
  ASSERT_EQ(saved.Width, width);
  ASSERT_EQ(saved.Height, height);
  ASSERT_EQ(saved.Channels, 4);
  // Byte for byte, without tolerance. Comparing to a bool keeps the pixel data out of the failure
  // message.
  EXPECT_TRUE(saved.Pixels == pixels);
#endif
}

}  // namespace
}  // namespace Velmora::Mosk::DAL
