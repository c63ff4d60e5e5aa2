/*
 * Checks Page through fixture documents: how a page is looked up, how rotation changes its size,
 * when it asks for OCR, and what it hands to the renderer. Three of the tests walk a table of
 * cases, with a trace naming the row that failed. FixturePage keeps the arguments of its render
 * calls in renders, so a test can tell a request that went through from one that was refused
 * before anything was drawn.
 */
#include "engine/document/page.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/limits.h"
#include "tests/engine/base/codeof.h"
#include "tests/engine/document/documentkit.h"

namespace Velmora::Tolk::Testing {
namespace {

// Pages count from 1, so GetPage(2) is the second size in the list. A bad number asked of the
// document is ERR_OUT_OF_RANGE, while building a page with number 0 or without a document is
// ERR_WRONG_PARAM.
TEST(PageTest, PageNumbersAndConstruction) {
  FixtureDocument document({{612, 792}, {595, 842}});
  EXPECT_EQ(document.GetPage(2)->width, 595u);
  ExpectCode([&] { document.GetPage(0); }, ERR_OUT_OF_RANGE, "page 0");
  ExpectCode([&] { document.GetPage(3); }, ERR_OUT_OF_RANGE, "one beyond the last");
  ExpectCode([&] { FixturePage(nullptr, 1, {}); }, ERR_WRONG_PARAM, "no document");
  ExpectCode([&] { FixturePage(&document, 0, {}); }, ERR_WRONG_PARAM, "page number 0");
}

TEST(PageTest, RotationAndRotatedSize) {
  struct Case {
    std::uint32_t start, angle;
    std::int32_t code;
    std::uint32_t rotation;
    // Expected once a turn really changes the rotation: 450 counts as 90 and sets it, while 0 and
    // 360 leave both the rotation and this flag alone.
    bool determined;
  } const cases[] = {
      {0, 0, 0, 0, false},     {90, 360, 0, 90, false}, {0, 450, 0, 90, true},
      {270, 180, 0, 90, true}, {90, 90, 0, 180, true},  {0, 45, ERR_WRONG_PARAM, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("start " + std::to_string(c.start) + ", angle " + std::to_string(c.angle));
    FixtureDocument document({{612, 792, c.start}});
    Page& page = *document.GetPage(1);
    try {
      page.RotatePageClockwise(c.angle);
      EXPECT_EQ(c.code, 0);
    } catch (const Error& e) {
      // An error on a row with code 0 fails here. The size checks after the try block run in this
      // case too, so a refused 45 must leave the page unturned.
      EXPECT_EQ(e.GetCode(), c.code);
      EXPECT_EQ(e.GetSecondaryCode(), c.angle);
    }
    EXPECT_EQ(page.GetPageRotation(), c.rotation);
    EXPECT_EQ(page.rotationDetermined, c.determined);
    const bool turned = c.rotation % 180 != 0;
    EXPECT_EQ(page.GetWidth(true), turned ? 792u : 612u);
    EXPECT_EQ(page.GetHeight(true), turned ? 612u : 792u);
    EXPECT_EQ(page.GetWidth(false), 612u);
    EXPECT_EQ(page.GetHeight(false), 792u);
  }
}

// Mode 2 gives OCR and mode 3 refuses it whatever the other settings say. Mode 1 needs three
// things together: image pages are not converted, the document may need OCR, and the page type is
// 2.
TEST(PageTest, OCRDecision) {
  struct Case {
    std::int32_t ocrMode;
    bool convertImagePages, mayNeedOCR;
    std::int32_t pageType;
    bool ocr;
  } const cases[] = {
      {2, false, false, 1, true}, {3, false, true, 2, false}, {1, false, false, 2, false},
      {1, true, true, 2, false},  {1, false, true, 2, true},  {1, false, true, 1, false},
      {1, false, true, 3, false}, {2, true, true, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.ocrMode) + " convert " + std::to_string(c.convertImagePages) +
                 " may " + std::to_string(c.mayNeedOCR) + " type " + std::to_string(c.pageType));
    Options options;
    options.SetOCRMode(c.ocrMode);
    options.SetConvertImagePages(c.convertImagePages);
    FixtureDocument document({{612, 792, 0, c.pageType}}, options);
    document.SetMayNeedOCR(c.mayNeedOCR);
    EXPECT_EQ(document.GetPage(1)->IsOCRPage(), c.ocr);
  }
}

TEST(PageTest, RenderForImgConversion) {
  struct Case {
    const char* what;
    PageSpec page;
    // A size of 0 means not given, and so does resolution 0. From a size the resolution is pixels
    // * 72 / points, rounded down: 1700 * 72 / 612 = 200, but at 90 degrees the other side counts
    // and 1700 * 72 / 792 gives 154. One pixel falls to 0 and is refused.
    std::uint16_t rotation, resolution;
    std::uint32_t width, height;
    std::int32_t code;
    std::uint16_t renderedRotation, renderedResolution;
  } const cases[] = {
      {"width at 0", {612, 792}, 0, 0, 1700, 0, 0, 0, 200},
      {"width at 90 uses the height", {612, 792}, 90, 0, 1700, 0, 0, 90, 154},
      {"height at 270 uses the width", {612, 792}, 270, 0, 0, 850, 0, 270, 100},
      {"resolution given", {612, 792}, 180, 300, 0, 0, 0, 180, 300},
      {"450 renders at 90", {612, 792}, 450, 0, 1700, 0, 0, 90, 154},
      {"360 is refused", {612, 792}, 360, 0, 1700, 0, ERR_WRONG_PARAM, 0, 0},
      {"720 is refused", {612, 792}, 720, 72, 0, 0, ERR_WRONG_PARAM, 0, 0},
      {"45 is refused", {612, 792}, 45, 72, 0, 0, ERR_WRONG_PARAM, 0, 0},
      {"both sizes", {612, 792}, 0, 0, 1700, 2200, ERR_WRONG_PARAM, 0, 0},
      {"nothing given", {612, 792}, 0, 0, 0, 0, ERR_WRONG_PARAM, 0, 0},
      {"resolution and a size", {612, 792}, 0, 72, 1700, 0, ERR_WRONG_PARAM, 0, 0},
      {"a page without width", {0, 792}, 0, 0, 1700, 0, ERR_WRONG_PARAM, 0, 0},
      {"a page without width at a resolution", {0, 792}, 0, 72, 0, 0, ERR_WRONG_PARAM, 0, 0},
      {"one pixel computes resolution 0", {612, 792}, 0, 0, 1, 0, ERR_WRONG_PARAM, 0, 0},
      {"a resolution beyond 16 bits", {72, 72}, 0, 0, 100000, 0, ERR_WRONG_PARAM, 0, 0},
      {"65535 dots per inch on a one-point page", {1, 1}, 0, 65535, 0, 0, 0, 0, 65535},
      {"more pixels than the cap", {612, 792}, 0, 65535, 0, 0, ERR_WRONG_PARAM, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FixtureDocument document({c.page});
    FixturePage& page = document.Fixture(1);
    // These go in as the request and come back as the result, so each row needs fresh copies.
    std::uint32_t width = c.width, height = c.height, stride = 0;
    try {
      page.RenderForImgConversion(c.rotation, c.resolution, true, width, height, stride);
      EXPECT_EQ(c.code, 0);
      ASSERT_EQ(page.renders.size(), 1u);
      const auto& call = page.renders[0];
      EXPECT_EQ(call.rotation, c.renderedRotation);
      EXPECT_EQ(call.resolution, c.renderedResolution);
      EXPECT_EQ(call.x0, 0);
      EXPECT_EQ(call.y0, 0);
      EXPECT_EQ(call.x1, c.page.width);
      EXPECT_EQ(call.y1, c.page.height);
      EXPECT_TRUE(call.colour);
      // What Render reports comes back.
      const bool turned = call.rotation % 180 != 0;
      const std::uint32_t across = turned ? c.page.height : c.page.width;
      // The width returned is the one drawn, not the one asked for: 792 points at 154 dpi are 1694
      // pixels, although the request was 1700.
      EXPECT_EQ(width, static_cast<std::uint32_t>(std::ceil(across * call.resolution / 72.0)));
      EXPECT_EQ(stride, width * 3);
    } catch (const Error& e) {
      EXPECT_EQ(e.GetCode(), c.code) << e.ToString();
      EXPECT_TRUE(page.renders.empty());
    }
  }
}

TEST(PageTest, RenderAreaRefusesMorePixelsThanTheCap) {
  FixtureDocument document({{612, 792}});
  FixturePage& page = document.Fixture(1);
  std::uint32_t width = 0, height = 0, stride = 0;
  // The area is 100 by 50 points, which is 200 by 100 pixels at 144 dpi. The turn by 90 swaps them
  // to 100 by 200.
  page.RenderArea(10, 20, 110, 70, 90, 144, false, width, height, stride);
  ASSERT_EQ(page.renders.size(), 1u);
  EXPECT_EQ(page.renders[0].x1, 110);
  EXPECT_EQ(page.renders[0].rotation, 90);
  EXPECT_EQ(width, 100u);
  EXPECT_EQ(height, 200u);

  // 2^14 points at 1152 dpi are 2^18 pixels a side: 2^36 pixels, terabytes of RGB.
  try {
    page.RenderArea(0, 0, 16384, 16384, 0, 1152, true, width, height, stride);
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.GetCode(), ERR_WRONG_PARAM);
    EXPECT_NE(e.ToString().find("kMaxPixels"), std::string::npos) << e.ToString();
  }
  EXPECT_EQ(CodeOf([&] { page.RenderArea(0, 0, std::nan(""), 10, 0, 72, true, width, height, stride); }),
            ERR_WRONG_PARAM);
  // Still the one call from the start of the test: neither the oversized area nor the NaN corner
  // got as far as rendering.
  EXPECT_EQ(page.renders.size(), 1u);
  EXPECT_EQ(Limits::kMaxPixels, std::uint64_t{1} << 28);
}

}  // namespace
}  // namespace Velmora::Tolk::Testing
