/*
 * Presents one page of the text library as a conversion page. Construction takes over its number
 * and size, and the text page is kept for drawing. Render checks the request, works out the pixel
 * size and allocates the picture before the text page draws into it; a refused request leaves the
 * three size results untouched.
 */
#include "engine/input/textpage.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/base/error.h"
#include "engine/document/textdocument.h"
#include "engine/limits.h"
#include "textlib/page.h"
#include "textlib/pixarray.h"

namespace Velmora::Tolk::Text {

namespace {

constexpr const char* kTextpageConstructor = "Velmora::Tolk::Text::Page::Page";

// Runs while the base class is built, before the constructor moves the pointer into its member, so
// the null check here also covers the size reads in the constructor's body. A number below 1
// becomes 0.
std::uint32_t PageNumberOf(const std::shared_ptr<Fenn::Page>& textPage) {
  if (!textPage) throw Error(kTextpageConstructor, ERR_WRONG_PARAM, __LINE__);
  return textPage->GetNumber() > 0 ? static_cast<std::uint32_t>(textPage->GetNumber()) : 0;
}

// A text page's size truncated to whole points; sizes the 32 bits cannot hold (or NaN) are
// refused rather than converted.
std::uint32_t WholePoints(double size) {
  const double whole = std::trunc(size);
  // Written as a negated range test because NaN fails both comparisons. A size of 612.9 gives 612.
  if (!(whole >= 0 && whole <= 4294967295.0)) throw Error(kTextpageConstructor, ERR_WRONG_PARAM, __LINE__);
  return static_cast<std::uint32_t>(whole);
}

}  // namespace

Page::Page(Document* document_, std::shared_ptr<Fenn::Page> textPage_)
    : Velmora::Tolk::Page(document_, PageNumberOf(textPage_)), textPage(std::move(textPage_)) {
  width = WholePoints(textPage->GetWidth());
  height = WholePoints(textPage->GetHeight());
  pageType = 1;
}

Page::~Page() = default;

std::uint32_t Page::DetectRotation(ProgressMonitor*) {
  rotationDetermined = true;
  return 0;
}

std::unique_ptr<std::uint8_t[]> Page::Render(double x0, double y0, double x1, double y1,
                                             std::uint16_t rotation_, std::uint16_t resolution, bool colour,
                                             std::uint32_t& pixelWidth, std::uint32_t& pixelHeight,
                                             std::uint32_t& bytesPerRow) {
  static constexpr const char* kFunction = "Velmora::Tolk::Text::Page::Render";
  // Equal edges pass and give an empty picture; reversed or NaN edges do not.
  if (!(x1 >= x0) || !(y1 >= y0)) throw Error(kFunction, ERR_WRONG_PARAM, __LINE__);
  // Whole turns drop out first, so 450 counts as 90.
  const std::int32_t turn = rotation_ % 360;
  if (turn % 90 != 0) throw Error(kFunction, ERR_WRONG_PARAM, __LINE__);
  const double scale = resolution / 72.0;
  // Part pixels round up: 100.3 points at 144 dpi are 200.6 pixels and take 201.
  const double w = std::ceil(scale * (x1 - x0)), h = std::ceil(scale * (y1 - y0));
  const std::int64_t bytesPerPixel = colour ? 3 : 1;
  // The picture is refused before anything is allocated when it exceeds the pixel limit.
  if (!(w * h <= double(Limits::kMaxPixels)) || w > 2147483647.0 / bytesPerPixel || h > 2147483647.0)
    throw Error(kFunction, ERR_WRONG_PARAM, __LINE__);
  std::int64_t width = static_cast<std::int64_t>(w), heightPx = static_cast<std::int64_t>(h);
  // A quarter turn swaps the sides, so the stride must be worked out after this.
  if (turn == 90 || turn == 270) std::swap(width, heightPx);
  const std::int64_t stride = width * bytesPerPixel;
  auto buffer = std::make_unique<std::uint8_t[]>(
      static_cast<std::size_t>(std::max<std::int64_t>(stride * heightPx, 1)));
  pixelWidth = static_cast<std::uint32_t>(width);
  pixelHeight = static_cast<std::uint32_t>(heightPx);
  bytesPerRow = static_cast<std::uint32_t>(stride);
  // A picture at most one pixel wide or high is filled white without drawing; with a zero side the
  // fill writes nothing.
  if (width <= 1 || heightPx <= 1) {
    std::fill_n(buffer.get(), stride * heightPx, std::uint8_t(255));
    return buffer;
  }
  const Fenn::PixArray pixels(buffer.get(), static_cast<std::int32_t>(width),
                              static_cast<std::int32_t>(heightPx),
                              colour ? Fenn::PixArray::kRgb : Fenn::PixArray::kGray,
                              colour ? std::vector<double>{1.0, 1.0, 1.0} : std::vector<double>{1.0}, nullptr,
                              nullptr, -static_cast<std::int32_t>(stride));
  const double curveScale = 2.0;
  // The text page takes both x edges before both y edges, unlike this method's own parameters.
  textPage->Render(pixels, x0, x1, y0, y1, x0, x1, y0, y1, turn, 2, nullptr, 1000, &curveScale);
  return buffer;
}

}  // namespace Velmora::Tolk::Text
