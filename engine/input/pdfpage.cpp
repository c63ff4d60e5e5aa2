#include "engine/input/pdfpage.h"

#include <cmath>

#include "engine/base/error.h"
#include "engine/document/pdfdocument.h"
#include "engine/input/pdfresource.h"
#include "engine/limits.h"
#include "pdf/typed/dictionarypage.h"
#include "pdf/typed/document.h"
#include "pdf/typed/integer.h"
#include "pdf/typed/rectangle.h"
#include "pdf/typed/resources/dictionaryresource.h"

namespace Velmora::Tolk::PDF {

namespace {

constexpr const char* kConstructor = "Velmora::Tolk::PDF::Page::Page";

// The four numbers of a box that can size a page: all finite, with width and height. Anything
// else counts as no box, and the next one in line is taken.
bool UsableBox(const Page::RectanglePtr& rect, std::array<double, 4>& out) {
  if (rect.IsNull()) return false;
  const std::array<double, 4> values{rect->LLx.ToDouble(), rect->LLy.ToDouble(), rect->URx.ToDouble(),
                                     rect->URy.ToDouble()};
  for (const double v : values) {
    if (!std::isfinite(v)) return false;
  }
  if (values[0] == values[2] || values[1] == values[3]) return false;
  out = values;
  return true;
}

// Page units, truncated toward zero and clamped to the page-unit limit.
std::int64_t PageUnits(double value) {
  const double limit = static_cast<double>(Limits::kMaxPageUnits);
  if (value >= limit) return Limits::kMaxPageUnits;
  if (value <= -limit) return -Limits::kMaxPageUnits;
  return static_cast<std::int64_t>(std::trunc(value));
}

}  // namespace

Page::Page(Document* document_, Mosk::DAL::CorePtr core_, Mosk::DAL::PagePtr pageDictionary_,
           Mosk::DAL::ResourcePtr inheritedResources, RectanglePtr inheritedMediaBox,
           RectanglePtr inheritedCropBox, IntegerPtr inheritedRotate, std::uint32_t pageNumber_)
    : Velmora::Tolk::Page(document_, pageNumber_),
      pdfDocument(document_),
      core(std::move(core_)),
      pageDictionary(std::move(pageDictionary_)) {
  if (!core || pageDictionary.IsNull()) throw Error(kConstructor, ERR_WRONG_PARAM, __LINE__);
  const Mosk::Sarn::Dictionary_Page& page = *pageDictionary;
  annots = page.Annots;

  resources = page.Resources.IsNotNull() ? page.Resources : inheritedResources;
  // Blank pages of some producers carry no resources at all; other readers show them, so the
  // page gets an empty dictionary of its own, made in memory and never written to the file.
  if (resources.IsNull()) resources = Mosk::DAL::ResourcePtr(new Mosk::Sarn::Dictionary_Resource());

  if (!UsableBox(page.CropBox.IsNotNull() ? page.CropBox : inheritedCropBox, box) &&
      !UsableBox(page.MediaBox.IsNotNull() ? page.MediaBox : inheritedMediaBox, box)) {
    box = {0, 0, 612, 792};
  }

  const IntegerPtr rotate = page.Rotate.IsNotNull() ? page.Rotate : inheritedRotate;
  if (rotate.IsNotNull()) {
    // One 64-bit modulo, whatever the magnitude; angles off the right angles count as 0.
    const std::int64_t angle = ((rotate->Value % 360) + 360) % 360;
    if (angle % 90 == 0) rotation = static_cast<std::uint32_t>(angle);
  }
  originalRotation = rotation;

  // UserUnit exists from PDF 1.6 on; a factor that is not a positive finite number reads as 1.
  if (core->GetDocument().GetFormat().version >= 6) {
    const double unit = page.UserUnit;
    if (std::isfinite(unit) && unit > 0) userUnit = unit;
  }

  width = static_cast<std::uint32_t>(PageUnits(std::fabs(box[2] - box[0]) * userUnit));
  height = static_cast<std::uint32_t>(PageUnits(std::fabs(box[3] - box[1]) * userUnit));
  originX = static_cast<std::int32_t>(PageUnits(std::fmin(box[0], box[2]) * userUnit));
  originY = static_cast<std::int32_t>(PageUnits(std::fmin(box[1], box[3]) * userUnit));
}

Page::~Page() = default;

std::uint32_t Page::DetectRotation(ProgressMonitor*) {
  throw Error("Velmora::Tolk::PDF::Page::DetectRotation", ERR_NOT_IMPLEMENTED, __LINE__);
}

std::unique_ptr<std::uint8_t[]> Page::Render(double, double, double, double, std::uint16_t, std::uint16_t,
                                             bool, std::uint32_t&, std::uint32_t&, std::uint32_t&) {
  throw Error("Velmora::Tolk::PDF::Page::Render", ERR_NOT_IMPLEMENTED, __LINE__);
}

const std::shared_ptr<Resource>& Page::GetResourceTable() {
  if (!resourceTable) resourceTable = std::make_shared<Resource>(pdfDocument, resources);
  return resourceTable;
}

}  // namespace Velmora::Tolk::PDF
