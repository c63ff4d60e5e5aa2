#include "Kax/Wrappers/pdfpage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "Kax/AcroForms/acroformsrenderjobinfo.h"
#include "Kax/Token_Editing/pdfpagecontenteditor.h"
#include "Kax/Wrappers/abortevents.h"
#include "Kax/Wrappers/basicconversiondocument.h"
#include "Kax/Wrappers/lockableguard.h"
#include "Kax/Wrappers/pdfdocument.h"
#include "Kax/error.h"
#include "Kax/geometry.h"
#include "Kax/messageslogger.h"
#include "pdf/dal/page.h"
#include "pdf/edit/contenteditor.h"
#include "pdf/error.h"
#include "pdf/limits.h"
#include "pdf/render/pixarray.h"
#include "pdf/render/renderoptions.h"

namespace Velmora::Kax {

namespace {

QRectF PdfPageSceneRect(const Mosk::DAL::Rect& rect) {
  return PdfRectToSceneRect(PdfRect{rect.x1, rect.y1, rect.x2, rect.y2});
}

}  // namespace

PdfPage::PdfPage(BasicConversionDocument* document, std::shared_ptr<Mosk::DAL::Page> page, quint32 pageNumber)
    : BasicConversionPage(document, document), page_(std::move(page)), document_(document) {
  pageNumber_ = pageNumber;
  rotation_ = page_->GetRotation();
  userUnit_ = page_->GetUserUnit();
  cropBox_ = PdfPageSceneRect(page_->GetCropBox());
  mediaBox_ = PdfPageSceneRect(page_->GetMediaBox());
  static const int imageVectorType = qRegisterMetaType<ImageVector>("ImageVector");
  (void)imageVectorType;
  // The first pages can be edited without waiting for their content to be read.
  if (pageNumber <= 10) CreateContentEditor();
}

void PdfPage::CreateContentEditor() {
  contentEditor_ = new PDFPageContentEditor(page_->GetContentEditor(), this, this);
}

PDFPageContentEditor* PdfPage::GetContentEditor() {
  constexpr const char* kName = "Velmora::Kax::PdfPage::GetContentEditor";
  if (contentEditor_) return contentEditor_;
  try {
    LockableGuard guard(document_);
    CreateContentEditor();
  } catch (const Mosk::Error& error) {
    LogLine(BeginLogLine(__FILE__, __LINE__, kName)) << error;
  } catch (...) {
    LogLine(BeginLogLine(__FILE__, __LINE__, kName)) << "Some unknown exception is caught";
  }
  return contentEditor_;
}

void PdfPage::UpdatePageArea(QList<QRectF> areas) {
  // The document's views hear it first, then whoever watches this page.
  if (auto* document = qobject_cast<PdfDocument*>(m_document)) emit document->PageContentChanged(GetPageNumber(), areas);
  emit PageContentChanged(GetPageNumber(), areas);
}

PdfPage::~PdfPage() = default;

bool PdfPage::operator==(const IPage& other) const {
  const auto* pdf = dynamic_cast<const PdfPage*>(&other);
  if (!pdf) {
    LogLine(BeginLogLine(__FILE__, __LINE__, "Velmora::Kax::PdfPage::operator ==")) << "Bad cast exception raised";
    return false;
  }
  return *page_ == *pdf->page_;
}

bool PdfPage::operator!=(const IPage& other) const {
  const auto* pdf = dynamic_cast<const PdfPage*>(&other);
  if (!pdf) {
    LogLine(BeginLogLine(__FILE__, __LINE__, "Velmora::Kax::PdfPage::operator !=")) << "Bad cast exception raised";
    return true;
  }
  return *page_ != *pdf->page_;
}

void PdfPage::SetRotation(int degrees, Error* err) {
  constexpr const char* kName = "Velmora::Kax::PdfPage::SetRotation";
  if (err) err->Clear();
  const int reduced = ((degrees % 360) + 360) % 360;
  if (reduced == rotation_) return;
  try {
    page_->SetRotation(static_cast<std::uint16_t>(reduced));
    rotation_ = reduced;
  } catch (...) {
    ReportCaught(__FILE__, __LINE__, kName, err);
    return;
  }
  // The views turn their page items.
  if (auto* pdf = qobject_cast<PdfDocument*>(document_))
    emit pdf->PagesRotated({pageNumber_}, quint16(reduced));
}

bool PdfPage::RefreshRotation() {
  int now = rotation_;
  try {
    now = page_->GetRotation();
  } catch (...) {
    ReportCaught(__FILE__, __LINE__, "Velmora::Kax::PdfPage::RefreshRotation", nullptr);
  }
  if (now == rotation_) return false;
  rotation_ = now;
  return true;
}

void PdfPage::ReportCaught(const char* sourceFile, int line, const char* function, Error* err) {
  try {
    throw;
  } catch (const Mosk::Error& error) {
    LogLine(BeginLogLine(sourceFile, line, function)) << error;
    if (err) *err = Error(error);
  } catch (...) {
    LogLine(BeginLogLine(sourceFile, line, function)) << "Some unknown exception is caught";
    if (err) *err = Error(1, function, line, 0, std::string());
  }
}

void PdfPage::RotateBy(int degrees, Error* err) {
  // The sum brought into 0..359 first; SetRotation refuses what is not a multiple of 90.
  const long long sum = static_cast<long long>(rotation_) + degrees;
  SetRotation(static_cast<int>(((sum % 360) + 360) % 360), err);
}

void PdfPage::Render(QImage* image, std::shared_ptr<IAbortEvent> abortEvent, const QList<QRectF>& regions,
                     bool forPrinting) {
  constexpr const char* kName = "Velmora::Kax::PdfPage::Render";
  try {
    if (regions.isEmpty()) {
      RenderArea(image, abortEvent, QRectF(), forPrinting);
    } else {
      for (const QRectF& region : regions) RenderArea(image, abortEvent, region, forPrinting);
    }
  } catch (const Mosk::Error& error) {
    LogLine(BeginLogLine(__FILE__, __LINE__, kName)) << error;
    // An abort, or an image too large for the memory there is, says nothing against the
    // page: a later draw (smaller, or not cut short) may work.
    if (error.GetCode() != Mosk::ERR_ABORTED && error.GetCode() != Mosk::ERR_NOT_ENOUGH_MEMORY)
      renderable_ = false;
    throw;
  } catch (...) {
    LogLine(BeginLogLine(__FILE__, __LINE__, kName)) << "Some unknown exception is caught, rethrow";
    renderable_ = false;
    throw Error(1, kName, __LINE__, 0, std::string());
  }
}

void PdfPage::RenderArea(QImage* image, const std::shared_ptr<IAbortEvent>& abortEvent, const QRectF& area,
                         bool forPrinting) {
  constexpr const char* kName = "Velmora::Kax::PdfPage::RenderArea";
  if (!image || image->isNull()) return;
  if (image->format() != QImage::Format_RGB888) {
    *image = image->convertToFormat(QImage::Format_RGB888);
    if (image->isNull())
      throw Mosk::Error(Mosk::ERR_NOT_ENOUGH_MEMORY, kName, __LINE__, 0, "RGB copy of the image");
  }
  const std::shared_ptr<Mosk::DAL::ContentEditor> editor = page_->GetContentEditor();
  const Mosk::DAL::Rect crop = page_->GetCropBox();
  const double pageArea[4] = {crop.x1, crop.x2, crop.y1, crop.y2};
  double drawArea[4] = {crop.x1, crop.x2, crop.y1, crop.y2};
  if (area.width() != 0 || area.height() != 0) {
    const PdfRect pdf = SceneRectToPdfRect(area);
    drawArea[0] = pdf.left, drawArea[1] = pdf.right, drawArea[2] = pdf.bottom, drawArea[3] = pdf.top;
  }
  Mosk::DAL::Rendering::RenderOptions options;
  options.CallerFlag = forPrinting;
  Mosk::EventPtr cancel;
  if (auto* pdfEvent = dynamic_cast<PdfAbortEvent*>(abortEvent.get())) cancel = pdfEvent->GetEvent();
  const auto pixelsOf = [](QImage& target) {
    return Mosk::DAL::Rendering::PixArray(target.bits(), target.width(), target.height(),
                                          Mosk::DAL::Rendering::kFormatRgb, 3, {}, nullptr, nullptr,
                                          -static_cast<std::int32_t>(target.bytesPerLine()));
  };
  const bool whole = drawArea[0] == pageArea[0] && drawArea[1] == pageArea[1] && drawArea[2] == pageArea[2] &&
                     drawArea[3] == pageArea[3];
  // Annotations of kinds the view has no item for are drawn into the screen's page as their
  // stored appearances show them; a printout adds its own annotations afterwards.
  const auto addForeign = [&](QImage& target, const double(&area)[4]) {
    if (forPrinting) return;
    page_->RenderForeignAnnotations(pixelsOf(target), area, options, [](const Mosk::Error& error) {
      LogLine(BeginLogLine(__FILE__, __LINE__, "Velmora::Kax::PdfPage::RenderArea")) << error;
    });
  };
  if (whole) {
    editor->Render(pixelsOf(*image), pageArea, drawArea, 0, 2, cancel, 10, options);
    addForeign(*image, pageArea);
    return;
  }
  // What the renderer leaves outside an area is not the page: an area is drawn into a white
  // image of its own, the size of its pixel box in the whole image (rounded outwards, as the
  // renderer clips), and only that box is copied over, so that the rest of the image keeps
  // what it showed. The box's own page area is the crop box cut to those pixels, at the
  // whole image's scale, so that every pixel falls where it would in the whole image.
  const double sx = image->width() / (crop.x2 - crop.x1), sy = image->height() / (crop.y2 - crop.y1);
  const auto pixel = [](double value, bool up) {
    const double rounded = up ? std::ceil(value) : std::floor(value);
    return std::isfinite(rounded) ? std::clamp(rounded, -1e9, 1e9) : 0.0;
  };
  const int left = std::max(0, int(pixel(sx * (drawArea[0] - crop.x1), false)));
  const int right = std::min(image->width(), int(pixel(sx * (drawArea[1] - crop.x1), true)));
  const int bottom = std::max(0, int(pixel(sy * (drawArea[2] - crop.y1), false)));
  const int top = std::min(image->height(), int(pixel(sy * (drawArea[3] - crop.y1), true)));
  if (right <= left || top <= bottom) return;
  const std::uint64_t areaPixels = std::uint64_t(right - left) * std::uint64_t(top - bottom);
  if (areaPixels > Mosk::Limits::kMaxPixels)
    throw Mosk::Error(Mosk::ERR_NOT_ENOUGH_MEMORY, kName, __LINE__, 0,
                      "area image of " + std::to_string(areaPixels) + " pixels");
  QImage part(right - left, top - bottom, QImage::Format_RGB888);
  if (part.isNull())
    throw Mosk::Error(Mosk::ERR_NOT_ENOUGH_MEMORY, kName, __LINE__, 0,
                      "area image of " + std::to_string(areaPixels) + " pixels");
  part.fill(Qt::white);
  const double partArea[4] = {crop.x1 + left / sx, crop.x1 + right / sx, crop.y1 + bottom / sy,
                              crop.y1 + top / sy};
  const double partDraw[4] = {std::max(drawArea[0], partArea[0]), std::min(drawArea[1], partArea[1]),
                              std::max(drawArea[2], partArea[2]), std::min(drawArea[3], partArea[3])};
  if (!(partDraw[1] > partDraw[0]) || !(partDraw[3] > partDraw[2])) return;
  editor->Render(pixelsOf(part), partArea, partDraw, 0, 2, cancel, 10, options);
  addForeign(part, partArea);
  // Rows of the image count from its top, the box's bottom and top from its bottom edge.
  const int firstRow = image->height() - top;
  for (int row = 0; row < part.height(); ++row)
    std::memcpy(image->scanLine(firstRow + row) + 3 * std::size_t(left), part.constScanLine(row),
                3 * std::size_t(right - left));
}

}  // namespace Velmora::Kax
