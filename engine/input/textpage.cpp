#include "engine/input/textpage.h"

#include <cmath>

#include "engine/base/error.h"
#include "engine/document/textdocument.h"
#include "textlib/page.h"

namespace Velmora::Tolk::Text {

namespace {

constexpr const char* kConstructor = "Velmora::Tolk::Text::Page::Page";

std::uint32_t PageNumberOf(const std::shared_ptr<Fenn::Page>& textPage) {
  if (!textPage) throw Error(kConstructor, ERR_WRONG_PARAM, __LINE__);
  return textPage->GetNumber() > 0 ? static_cast<std::uint32_t>(textPage->GetNumber()) : 0;
}

// A text page's size truncated to whole points; sizes the 32 bits cannot hold (or NaN) are
// refused rather than converted.
std::uint32_t WholePoints(double size) {
  const double whole = std::trunc(size);
  if (!(whole >= 0 && whole <= 4294967295.0)) throw Error(kConstructor, ERR_WRONG_PARAM, __LINE__);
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

std::unique_ptr<std::uint8_t[]> Page::Render(double, double, double, double, std::uint16_t, std::uint16_t,
                                             bool, std::uint32_t&, std::uint32_t&, std::uint32_t&) {
  throw Error("Velmora::Tolk::Text::Page::Render", ERR_NOT_IMPLEMENTED, __LINE__);
}

}  // namespace Velmora::Tolk::Text
