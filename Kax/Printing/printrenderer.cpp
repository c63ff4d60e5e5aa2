#include "Kax/Printing/printrenderer.h"

#include <QTransform>
#include <cmath>
#include <utility>

#include "Kax/Views/basicdocview.h"
#include "Kax/Wrappers/abortevents.h"
#include "Kax/Wrappers/ipage.h"
#include "Kax/Wrappers/ireadonlydoc.h"
#include "Kax/Wrappers/lockableguard.h"
#include "Kax/Wrappers/pdfpage.h"
#include "Kax/messageslogger.h"
#include "pdf/error.h"

namespace Velmora::Kax {

namespace {
constexpr const char* kPrintRender = "Velmora::Kax::PrintRenderer::Render";
}

PrintRenderer::PrintRenderer(BasicDocView* view, quint32 first, quint32 last, double pageWidth, double pageHeight)
    : view_(view), next_(first), last_(last), pageWidth_(pageWidth), pageHeight_(pageHeight) {}

void PrintRenderer::Render() { Render(true); }

void PrintRenderer::Render(bool more) {
  if (!more) {
    emit Cancelled();
    return;
  }
  if (next_ > last_) {
    emit Finished();
    return;
  }
  IReadOnlyDoc* document = view_ ? view_->GetReadOnlyDocument() : nullptr;
  IPage* page = nullptr;

  double width = pageWidth_;
  double height = pageHeight_;
  int rotation = 0;
  QRectF crop;
  if (document) {
    LockableGuard hold(document);
    page = document->GetPage(next_);
  }
  if (page) {
    LockableGuard hold(document);
    rotation = ((page->GetRotation() % 360) + 360) % 360;
    crop = page->GetCropBox();
  }
  if ((rotation / 90) % 2 == 1) std::swap(width, height);
  // Fit the page's shape into the printable area; a crop box without area is drawn into the
  // area as it is.
  const double w = crop.width();
  const double h = crop.height();
  if (w > 0 && h > 0 && width > 0 && height > 0 && std::abs((height / width) / (h / w) - 1.0) > 0.0001) {
    if (height / width > h / w)
      height = h * (width / w);
    else
      width = w * (height / h);
  }
  // Made white before anything can fail, so that a page that fails to draw prints blank.
  image_ = std::make_unique<QImage>(std::max(1, static_cast<int>(width)), std::max(1, static_cast<int>(height)),
                                    QImage::Format_RGB888);
  image_->fill(Qt::white);
  if (page) {
    try {
      std::shared_ptr<IAbortEvent> abort;
      if (page->GetPageKind() == 0)
        abort = std::make_shared<PdfAbortEvent>();
      else
        abort = std::make_shared<TextAbortEvent>();
      {
        LockableGuard hold(document);
        page->Render(image_.get(), abort, {}, true);
        // Form fields and annotations are not part of a PDF page's content; paper shows them,
        // drawn before the turn so that they turn with the page.
        if (auto* pdf = dynamic_cast<PdfPage*>(page)) pdf->RenderPrintAnnotations(image_.get());
      }
      if (rotation != 0) *image_ = image_->transformed(QTransform().rotate(rotation), Qt::FastTransformation);
    } catch (const Mosk::Error& error) {
      LogLine(BeginLogLine(__FILE__, __LINE__, kPrintRender)) << error;
      image_->fill(Qt::white);
    } catch (...) {
      LogLine(BeginLogLine(__FILE__, __LINE__, kPrintRender)) << "Some non Mosk exception is caught";
      image_->fill(Qt::white);
    }
  }
  const quint32 pageNumber = next_++;
  emit Rendered(pageNumber, image_.get(), pageNumber < last_);
}

}  // namespace Velmora::Kax
