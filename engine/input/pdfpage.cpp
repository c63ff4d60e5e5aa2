#include "engine/input/pdfpage.h"

#include <cmath>

#include "engine/base/error.h"
#include "engine/document/pdfdocument.h"
#include "engine/input/pdfannotations.h"
#include "engine/input/pdfdraw.h"
#include "engine/input/pdfresource.h"
#include "engine/layout/tokenizer.h"
#include "engine/limits.h"
#include "pdf/render/pixarray.h"
#include "pdf/render/renderer.h"
#include "pdf/render/renderoptions.h"
#include "pdf/typed/autolockptr.h"
#include "pdf/typed/dictionarypage.h"
#include "pdf/typed/document.h"
#include "pdf/typed/integer.h"
#include "pdf/typed/rectangle.h"
#include "pdf/typed/resources/dictionaryresource.h"

namespace Velmora::Tolk::PDF {

namespace {

constexpr const char* kPdfpageConstructor = "Velmora::Tolk::PDF::Page::Page";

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
  if (!core || pageDictionary.IsNull()) throw Error(kPdfpageConstructor, ERR_WRONG_PARAM, __LINE__);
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

Page::~Page() {
  content.reset();
  try {
    core->TrimContentCache();
  } catch (...) {
    // Trimming only gives memory back; a destructor has no one to tell.
  }
  resourceTable.reset();
}

void Page::PictureArea(const double (&area)[4], std::uint64_t pixelWidth, std::uint64_t pixelHeight,
                       double pixelsPerUnit, std::uint32_t rotation_, double (&pageArea)[4]) {
  // The picture's sides in PDF units: whole pixels, so at least the area's own sides.
  const double wide = static_cast<double>(pixelWidth) / pixelsPerUnit;
  const double high = static_cast<double>(pixelHeight) / pixelsPerUnit;
  pageArea[0] = area[0];
  pageArea[1] = area[0] + wide;
  pageArea[2] = area[3] - high;
  pageArea[3] = area[3];
  // Upright the right and bottom sides grow; at 90 the top and bottom swap roles, at 180 and
  // 270 the left side grows instead.
  if (rotation_ == 180 || rotation_ == 270) {
    pageArea[0] = area[1] - wide;
    pageArea[1] = area[1];
  }
  if (rotation_ == 90 || rotation_ == 180) {
    pageArea[2] = area[2];
    pageArea[3] = area[2] + high;
  }
}

std::uint32_t Page::DetectRotation(ProgressMonitor* progress) {
  if (rotationDetermined) return 0;
  const std::uint32_t before = rotation;
  const double shownWidth = GetWidth(true);
  const double shownHeight = GetHeight(true);
  Velmora::Tolk::Document::Selection saved =
      pdfDocument->ExchangeSelection({{pageNumber, {SelectionRect{0, shownHeight, 0, shownWidth}}}});
  try {
    ResetAnalysis(false, true);
    pdfDocument->GetPDFDrawer()->DrawThePage(pageNumber, 0, false, false, true,
                                             pdfDocument->GetOptions().GetFormConversionMethod1(), progress);
    // A page that goes through OCR may be turned by the engine's orientation as well; the
    // recognised tokens go with the analyser.
    if (IsOCRPage() && tokenizer) tokenizer->BuildPageStructure(false, false);
    ResetAnalysis(false, true);
  } catch (...) {
    pdfDocument->ExchangeSelection(std::move(saved));
    throw;
  }
  pdfDocument->ExchangeSelection(std::move(saved));
  const std::uint32_t change = (rotation + 360 - before) % 360;
  if (change != 0) {
    pdfDocument->UpdateSelectionAfterPageRotation(pageNumber, shownWidth, shownHeight,
                                                  static_cast<std::int32_t>(change));
  }
  return change;
}

std::int32_t Page::GetPageType() {
  if (pageType != 0) return pageType;
  ResetAnalysis(false, true);
  pdfDocument->GetPDFDrawer()->DrawThePage(pageNumber, 0, false, false, false, 1, nullptr);
  ResetAnalysis(false, true);
  return pageType;
}

void Page::CreateTokenizer() {
  PagePlacement placement;
  placement.width = static_cast<double>(GetWidth(false));
  placement.height = static_cast<double>(GetHeight(false));
  placement.userUnit = userUnit;
  placement.originX = static_cast<double>(originX);
  placement.originY = static_cast<double>(originY);
  placement.rotation = GetPageRotation();
  annotations = std::make_shared<Annotations>(pdfDocument, annots, placement);
  // Token creation reads the links from the page.
  linkAreas.clear();
  for (const auto& link : annotations->hyperlinks)
    linkAreas.push_back(LinkArea{link->left, link->right, link->top, link->bottom, link->address});
  Velmora::Tolk::Page::CreateTokenizer();
  if (!content) content = core->GetContent(pageDictionary);
}

void Page::ResetAnalysis(bool dropContent, bool dropAnalyser) {
  if (dropContent) clipOutlines.clear();
  content.reset();
  core->TrimContentCache();
  Velmora::Tolk::Page::ResetAnalysis(dropContent, dropAnalyser);
}

std::unique_ptr<std::uint8_t[]> Page::Render(double x0, double y0, double x1, double y1, std::uint16_t rotation_,
                                             std::uint16_t resolution, bool colour, std::uint32_t& pixelWidth,
                                             std::uint32_t& pixelHeight, std::uint32_t& bytesPerRow) {
  static constexpr const char* kFunction = "Velmora::Tolk::PDF::Page::Render";
  using namespace Mosk::DAL::Rendering;
  // NaN fails these tests too.
  if (!(x1 >= x0) || !(y1 >= y0)) throw Error(kFunction, ERR_WRONG_PARAM, __LINE__);
  const std::uint32_t turn = rotation_ % 360u;
  if (turn % 90 != 0) throw Error(kFunction, ERR_WRONG_PARAM, __LINE__, rotation_);
  const bool turned = turn == 90 || turn == 270;

  // The area in PDF units, from the box's lower-left corner.
  const double bx = std::fmin(box[0], box[2]);
  const double by = std::fmin(box[1], box[3]);
  const double area[4] = {bx + x0 / userUnit, bx + x1 / userUnit, by + y0 / userUnit, by + y1 / userUnit};

  const double scale = resolution / 72.0;
  // Multiplied before dividing, so that whole sides stay whole (792 points at 150 dpi are 1650
  // pixels, not 1650.0000000000002).
  const double wide = std::ceil((x1 - x0) * resolution / 72.0);
  const double high = std::ceil((y1 - y0) * resolution / 72.0);
  const double limit = static_cast<double>(Limits::kMaxPixels);
  if (!(wide >= 1 && high >= 1)) throw Error(kFunction, ERR_WRONG_PARAM, __LINE__, 0, "area without pixels");
  if (!(wide <= limit && high <= limit) || static_cast<std::uint64_t>(wide) * static_cast<std::uint64_t>(high) >
                                               Limits::kMaxPixels) {
    throw Error(kFunction, ERR_WRONG_PARAM, __LINE__, 0, "picture above Limits::kMaxPixels");
  }
  const auto drawnWidth = static_cast<std::uint64_t>(wide);
  const auto drawnHeight = static_cast<std::uint64_t>(high);
  const std::uint64_t outWidth = turned ? drawnHeight : drawnWidth;
  const std::uint64_t outHeight = turned ? drawnWidth : drawnHeight;
  const std::uint64_t pixelBytes = colour ? 3 : 1;
  const std::uint64_t stride = outWidth * pixelBytes;
  if (stride > 0x7fffffffu) throw Error(kFunction, ERR_WRONG_PARAM, __LINE__, 0, "row above 2^31 bytes");

  RenderOptions options;
  options.ImagePreReduction = false;
  const bool held = content != nullptr;
  std::shared_ptr<Mosk::DAL::Content> operators = held ? content : core->GetContent(pageDictionary);
  std::unique_ptr<std::uint8_t[]> buffer = std::make_unique<std::uint8_t[]>(stride * outHeight);
  {
    Renderer renderer(&operators->GetOperators(), options, core, resources);
    PixArray pixels(buffer.get(), static_cast<std::int32_t>(outWidth), static_cast<std::int32_t>(outHeight),
                    colour ? kFormatRgb : kFormatGray, colour ? 3 : 1, {1.0, 1.0, 1.0}, nullptr, nullptr,
                    -static_cast<std::int32_t>(stride));
    double pageArea[4];
    PictureArea(area, drawnWidth, drawnHeight, scale * userUnit, turn, pageArea);
    renderer.RenderWithMonitor(pixels, pageArea, area, static_cast<std::int32_t>(turn), 2, nullptr, 1000);
  }
  operators.reset();
  if (!held) core->TrimContentCache();
  pixelWidth = static_cast<std::uint32_t>(outWidth);
  pixelHeight = static_cast<std::uint32_t>(outHeight);
  bytesPerRow = static_cast<std::uint32_t>(stride);
  return buffer;
}

const std::shared_ptr<Resource>& Page::GetResourceTable() {
  if (!resourceTable && resources.IsNotNull()) {
    Mosk::Sarn::Memory::AutoLockPtr pin(resources);
    resourceTable = std::make_shared<Resource>(pdfDocument, resources);
  }
  return resourceTable;
}

}  // namespace Velmora::Tolk::PDF
