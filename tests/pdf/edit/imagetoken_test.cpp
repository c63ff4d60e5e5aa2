/*
 * Checks the geometry an image token reports, first against numbers that follow from the matrices
 * of small fixture pages, then against pixels of rendered files. The pixel tests render the
 * untouched fixture once in SetUp, edit an image through its token, save, render the result and
 * compare the two. They find out from the differing pixels where the image really went and hold
 * that against the token's bounding rectangle. Page rectangles have y going up and pixel boxes
 * have y going down, so the fixture's helpers flip y by the page top before comparing.
 */
#include "pdf/edit/imagetoken.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <string>

#include "pdf/content/operator_graphics.h"
#include "pdf/error.h"
#include "pdf/typed/dictionarypage.h"
#include "pdf/typed/rectangle.h"
#include "pdf/typed/stream.h"
#include "tests/pdf/edit/tokentestutil.h"

namespace Velmora::Mosk::DAL {
namespace {

using Testing::ExpectRect;

namespace Ops = Sarn::Content;
using Velmora::Testing::ExitsWith;
using Velmora::Testing::HaveTool;
using Velmora::Testing::ReadFile;
using Velmora::Testing::ShellQuote;

// Opens no document itself: a test, or the SetUp of a derived fixture, has to call Open before it
// makes a token.
class ImageTokenTest : public Testing::TokenTest {
 public:
  // `nth` counts the Do operators from 0, so 1 means the second image drawn.
  std::shared_ptr<ImageToken> Image(const std::shared_ptr<Content>& content, int nth = 0) {
    return std::make_shared<ImageToken>(core_, content, Find(*content, Ops::kOperator_Do, nth));
  }
};

TEST_F(ImageTokenTest, GeometryOfPlacedImages) {
  Open("cases.pdf");
  auto image = Image(ContentOf(1));  // cm 200 0 0 100 50 60
  // An image fills the unit square of its own space, so this matrix puts it at x 50 to 50 + 200
  // and y 60 to 60 + 100. Points on the edges count as inside, here two opposite corners.
  EXPECT_TRUE(image->IsInside(50, 60));
  EXPECT_TRUE(image->IsInside(250, 160));
  EXPECT_TRUE(image->IsInside(150, 100));
  EXPECT_FALSE(image->IsInside(251, 100));
  EXPECT_FALSE(image->IsInside(100, 59.9));
  Rect rect;
  image->GetBoundingRectangle(rect);
  ExpectRect(rect, 50, 60, 250, 160);
  Matrix m;
  image->GetBoundingArea(rect, m);
  // With no turn, the area is the unit square itself and the whole placement is in the matrix.
  ExpectRect(rect, 0, 0, 1, 1);
  EXPECT_EQ(m, Matrix(200, 0, 0, 100, 50, 60));
  EXPECT_DOUBLE_EQ(image->GetTranslateX(), 50);
  EXPECT_DOUBLE_EQ(image->GetScaleY(), 100);

  image->Translate(10, 0);
  image->GetBoundingRectangle(rect);
  ExpectRect(rect, 60, 60, 260, 160);

  // Turned by 90 degrees: the matrix stays whole in the matrix part but for the move.
  auto turned = Image(ContentOf(7));  // cm 0 100 -200 0 300 50
  turned->GetBoundingRectangle(rect);
  // The unit square's corners (0,0), (1,0), (0,1) and (1,1) land on (300,50), (300,150), (100,50)
  // and (100,150).
  ExpectRect(rect, 100, 50, 300, 150);
  EXPECT_TRUE(turned->IsInside(100, 150));
  EXPECT_FALSE(turned->IsInside(99, 100));
  turned->GetBoundingArea(rect, m);
  // The rectangle is relative to the returned matrix, a plain move by (300, 50): -200 + 300 gives
  // the left edge 100, and 0 + 50 the bottom edge 50.
  ExpectRect(rect, -200, 0, 0, 100);
  EXPECT_EQ(m, Matrix(1, 0, 0, 1, 300, 50));

  // A singular matrix: a degenerate rectangle, and no inside.
  auto flat = Image(ContentOf(5));  // cm 0 0 0 0 50 60
  flat->GetBoundingRectangle(rect);
  ExpectRect(rect, 50, 60, 50, 60);
  // The point test is expected to throw here even for (50, 60), the one point the image collapses
  // to; returning either answer fails the test.
  try {
    flat->IsInside(50, 60);
    ADD_FAILURE();
  } catch (const Error& error) {
    EXPECT_EQ(error.GetCode(), ERR_WRONG_PARAM);
  }
}

// The pages of the LibreOffice export: three images in q, cm, Do, Q under a clip.
class WriterImagesTest : public ImageTokenTest {
 public:
  void SetUp() override {
    ImageTokenTest::SetUp();
    if (!HaveTool("pdftoppm") || !HaveTool("qpdf")) GTEST_SKIP() << "needs pdftoppm and qpdf";
    original_ = Testing::Render(Testing::TokenFixture("writer-images.pdf"));
    ASSERT_GT(original_.width, 0);
    Open("writer-images.pdf");
    const auto box = PageOf(*core_, 1)->MediaBox;
    ASSERT_TRUE(box.IsNotNull());
    pageTop_ = box->URy.ToDouble();
  }

  // A page rectangle as pixels of a 72 dpi render, widened by `slack` pixels.
  Testing::PixelBox ToPixels(const Rect& r, int slack) const {
    // The upper edge y2 becomes the smaller pixel row. Rounding outwards keeps partly covered
    // pixels in the box: with a page top of 800, y from 200.2 to 250.7 and slack 1 give rows 548
    // to 601.
    return {static_cast<int>(std::floor(r.x1)) - slack, static_cast<int>(std::floor(pageTop_ - r.y2)) - slack,
            static_cast<int>(std::ceil(r.x2)) + slack, static_cast<int>(std::ceil(pageTop_ - r.y1)) + slack};
  }

  static Rect Union(const Rect& a, const Rect& b) {
    return {std::min(a.x1, b.x1), std::min(a.y1, b.y1), std::max(a.x2, b.x2), std::max(a.y2, b.y2)};
  }

  // Edges may coincide: a box lies within itself.
  static bool Within(const Testing::PixelBox& inner, const Testing::PixelBox& outer) {
    return inner.x1 >= outer.x1 && inner.y1 >= outer.y1 && inner.x2 <= outer.x2 && inner.y2 <= outer.y2;
  }

  // The box of the changed pixels matches the page rectangle to one pixel.
  void ExpectSameBox(const Testing::PixelBox& pixels, const Rect& r) const {
    // Rounds to the nearest pixel instead of outwards, so the tolerance of one pixel below works
    // in both directions on each side.
    const Testing::PixelBox expected{static_cast<int>(std::lround(r.x1)), static_cast<int>(std::lround(pageTop_ - r.y2)),
                                     static_cast<int>(std::lround(r.x2)), static_cast<int>(std::lround(pageTop_ - r.y1))};
    EXPECT_LE(std::abs(pixels.x1 - expected.x1), 1) << pixels.x1 << " " << expected.x1;
    EXPECT_LE(std::abs(pixels.y1 - expected.y1), 1) << pixels.y1 << " " << expected.y1;
    EXPECT_LE(std::abs(pixels.x2 - expected.x2), 1) << pixels.x2 << " " << expected.x2;
    EXPECT_LE(std::abs(pixels.y2 - expected.y2), 1) << pixels.y2 << " " << expected.y2;
  }

  bool Check(const std::filesystem::path& pdf) {
    // Just exit code 0 passes, so a file for which qpdf reports warnings fails as well.
    return ExitsWith("qpdf --check " + ShellQuote(pdf) + " >/dev/null", {0});
  }

  Testing::Pixels original_;
  double pageTop_ = 0;
};

TEST_F(WriterImagesTest, MovedImageChangesOnlyItsOldAndNewPlaces) {
  auto content = ContentOf(1);
  auto image = Image(content, 1);
  Rect before;
  image->GetBoundingRectangle(before);
  core_->TakeSnapshot();
  image->Translate(10, 0);
  Rect after;
  image->GetBoundingRectangle(after);
  ExpectRect(after, before.x1 + 10, before.y1, before.x2 + 10, before.y2);
  core_->Save();
  const std::filesystem::path saved = Path("doc.pdf");
  const std::string bytes = ReadFile(saved);
  const std::string untouched = ReadFile(Testing::TokenFixture("writer-images.pdf"));
  // An incremental save appends to the file, so the old bytes must be an exact prefix of the new
  // ones.
  EXPECT_EQ(bytes.compare(0, untouched.size(), untouched), 0) << "the save is not incremental";
  EXPECT_TRUE(Check(saved));

  const Testing::Pixels edited = Testing::Render(saved);
  // The pixel loop below uses one pair of coordinates for both renders, which needs equal sizes.
  ASSERT_EQ(edited.width, original_.width);
  ASSERT_EQ(edited.height, original_.height);
  const Testing::PixelBox changed = Testing::ChangedPixels(original_, edited);
  ASSERT_FALSE(changed.Empty());
  // The move clears pixels at the old place and paints them at the new one, so the changes span
  // both rectangles.
  ExpectSameBox(changed, Union(before, after));
  // Inside the box, only the two places changed: every changed pixel lies in one of them.
  const Testing::PixelBox oldPlace = ToPixels(before, 1);
  const Testing::PixelBox newPlace = ToPixels(after, 1);
  int outside = 0;
  for (int y = 0; y < edited.height; ++y) {
    for (int x = 0; x < edited.width; ++x) {
      if (original_.Same(edited, x, y)) continue;
      // The right and bottom bounds are exclusive, in keeping with the rounding up in ToPixels.
      const auto in = [x, y](const Testing::PixelBox& b) { return x >= b.x1 && x < b.x2 && y >= b.y1 && y < b.y2; };
      if (!in(oldPlace) && !in(newPlace)) ++outside;
    }
  }
  EXPECT_EQ(outside, 0);
}

TEST_F(WriterImagesTest, UndoneMoveSavesTheUntouchedContent) {
  const auto data = [](Core& core) {
    const auto page = PageOf(core, 1);
    EXPECT_TRUE(page->Contents_Stream.IsNotNull());
    const String& bytes = page->Contents_Stream->Data;
    return std::string(bytes.data(), bytes.size());
  };
  // A copy of the stream's bytes, which stays valid after the core is released.
  const std::string untouched = data(*core_);
  {
    // The block ends the token, which was given a shared pointer to the core, before the core is
    // released and the file reopened.
    auto image = Image(ContentOf(1), 1);
    core_->TakeSnapshot();
    image->Translate(10, 0);
    core_->Undo(false);
  }
  core_->Save();
  core_.reset();
  EXPECT_TRUE(Check(Path("doc.pdf")));
  Core saved(std::make_shared<IO::File>(Path("doc.pdf").string(), false, true), nullptr, DocumentOptions{});
  EXPECT_EQ(data(saved), untouched);
  EXPECT_TRUE(Testing::ChangedPixels(original_, Testing::Render(Path("doc.pdf"))).Empty());
}

// Turned, scaled and skewed in turn: the image's pixels fill its bounding rectangle, and
// nothing else on the page moves.
TEST_F(WriterImagesTest, TransformedImageFillsItsBoundingRectangle) {
  // The page without the image, to find the image's own pixels in each render.
  {
    auto core = OpenCore("writer-images.pdf", "without.pdf");
    auto content = ContentOf(*core, 1);
    // Replacing the Do stops the image from being painted while the operators around it stay as
    // they are.
    content->ReplaceOperator(Find(*content, Ops::kOperator_Do, 1), new Ops::Operator_Null());
    core->Save();
  }
  const Testing::Pixels without = Testing::Render(Path("without.pdf"));
  ASSERT_EQ(without.width, original_.width);

  auto image = Image(ContentOf(1), 1);
  Rect start;
  image->GetBoundingRectangle(start);
  // The pivot is fixed at the centre of the starting rectangle; the later skew uses it too,
  // although the image has been scaled towards a corner by then.
  const double cx = (start.x1 + start.x2) / 2;
  const double cy = (start.y1 + start.y2) / 2;
  const struct {
    const char* name;
    std::function<void(Token&)> edit;
  } edits[] = {
      {"rotate", [&](Token& t) { t.Rotate(cx, cy, std::numbers::pi / 2); }},
      {"scale", [&](Token& t) {
         // The rectangle is read when the edit runs, because the turn before it has changed the
         // box. Halving about its lower left corner takes a box of 100 to 300 by 50 to 150 to 100
         // to 200 by 50 to 100.
         Rect r;
         static_cast<ImageToken&>(t).GetBoundingRectangle(r);
         t.Scale(r.x1, r.y1, 0.5, 0.5);
       }},
      {"skew", [&](Token& t) { t.SkewX(cx, cy, 0.2); }},
  };
  // The edits add up: nothing is undone between them, so each save shows the image with the
  // earlier edits as well.
  for (const auto& edit : edits) {
    SCOPED_TRACE(edit.name);
    core_->TakeSnapshot();
    edit.edit(*image);
    core_->Save();
    EXPECT_TRUE(Check(Path("doc.pdf")));
    const Testing::Pixels edited = Testing::Render(Path("doc.pdf"));
    ASSERT_EQ(edited.width, original_.width);
    Rect now;
    image->GetBoundingRectangle(now);
    // Against the page without the image, the differing pixels are the image's own; against the
    // original page they also include the place it left, hence the union with `start` below.
    ExpectSameBox(Testing::ChangedPixels(without, edited), now);
    EXPECT_TRUE(Within(Testing::ChangedPixels(original_, edited), ToPixels(Union(start, now), 1)));
  }
}

}  // namespace
}  // namespace Velmora::Mosk::DAL
