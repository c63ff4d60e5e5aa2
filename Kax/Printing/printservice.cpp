/*
 * Paints the renderer's images on the printer, one sheet per call of Print, and answers each with
 * Printed to ask for the next. One painter stays open from the first page to the end of the job;
 * completion, failure and cancel each close it.
 */
#include "Kax/Printing/printservice.h"

#include <QPrinter>
#include <cstdlib>

namespace Velmora::Kax {

PrintService::PrintService(QPrinter* printer, quint32 first, quint32 last)
    : printer_(printer), first_(first), last_(last) {}

void PrintService::Print(quint32 pageNumber, const QImage* image, bool more) {
  // A page drawn before the cancel can still arrive afterwards; it is dropped.
  if (cancelled_) return;
  emit Printing(QStringLiteral("Printing page %1 on %3...")
                    .arg(pageNumber, 0, 10, QLatin1Char(' '))
                    .arg(printer_->printerName(), 0, QLatin1Char(' ')));
  // Progress counts from the job's first page: page 5 of a job starting at 3 is 3.
  emit Printing(static_cast<int>(pageNumber - first_ + 1));
  // Opening the painter already provides the first sheet, so newPage is called from the second
  // page on.
  if (firstPagePending_) {
    firstPagePending_ = false;
    if (!painter_.begin(printer_)) {
      Fail(tr("The job could not be started."));
      return;
    }
  } else if (!printer_->newPage()) {
    Fail(tr("Page %1 could not be sent.").arg(pageNumber));
    return;
  }
  if (image) {
    // Centred on the paper; the painter's origin is the corner of the printable area.
    const int resolution = printer_->resolution();
    const QRect paper = printer_->pageLayout().fullRectPixels(resolution);
    const QRect paint = printer_->pageLayout().paintRectPixels(resolution);
    // Paper 1000 wide and an image 800 wide give x = 100; with the printable area starting at 40
    // the image is drawn at 60.
    const int x = std::abs(paper.width() - image->width()) / 2;
    const int y = std::abs(paper.height() - image->height()) / 2;
    painter_.drawImage(QPoint(x - paint.left(), y - paint.top()), *image);
  }
  if (more) {
    emit Printed(true);
  } else if (painter_.end() && printer_->printerState() != QPrinter::Error) {
    emit Finished();
  } else {
    Fail(tr("The job could not be completed."));
  }
}

QString PrintService::PrinterLabel(const QPrinter& printer) {
  if (printer.outputFormat() == QPrinter::PdfFormat) return tr("the file \"%1\"").arg(printer.outputFileName());
  if (printer.printerName().isEmpty()) return tr("no printer");
  return tr("the printer \"%1\"").arg(printer.printerName());
}

void PrintService::Fail(const QString& why) {
  cancelled_ = true;
  // The painter may never have opened or may already be closed, depending on which step failed.
  if (painter_.isActive()) painter_.end();
  const QString message = tr("Printing on %1 failed. %2").arg(PrinterLabel(*printer_), why);
  emit Printing(message);
  emit Failed(message);
  // The renderer stops as on a cancel, and the threads end.
  emit Printed(false);
}

void PrintService::OnCancel() {
  // Set before anything is emitted, so that Print ignores any page still on its way.
  cancelled_ = true;
  // The pages already drawn stay in the job.
  if (painter_.isActive()) painter_.end();
  emit Printed(false);
  emit Printing(QStringLiteral("Cancelling..."));
}

}  // namespace Velmora::Kax
