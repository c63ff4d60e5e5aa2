/*
 * Runs a print job from the dialog to the clean-up. PrintView checks the printer and the
 * permission, asks for the range, then creates a PrintService and a PrintRenderer, each living on
 * its own thread. Signals between the two pass a page over and ask for the next. When the job
 * ends, the service thread stops first and its end stops the renderer thread; the two finished
 * slots then delete the job's objects. Those pointers also mark a job as running, so they must be
 * null before another can start.
 */
#include "Kax/Printing/printcontroller.h"

#include <QAbstractPrintDialog>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QThread>

#include "Kax/Conversion/progressdialog.h"
#include "Kax/Dialogs/documentpermission.h"
#include "Kax/Options/optionsfrontend.h"
#include "Kax/Printing/printrenderer.h"
#include "Kax/Printing/printservice.h"
#include "Kax/Views/basicdocview.h"
#include "Kax/Views/maindocview.h"
#include "Kax/Views/maindocviewoverlay.h"
#include "Kax/Widgets/kaxmessagebox.h"
#include "Kax/messageslogger.h"

namespace Velmora::Kax {

PrintController::PrintController(QObject* parent)
    : QObject(parent), printer_(std::make_unique<QPrinter>(QPrinter::HighResolution)), dialogStep_(&ShowPrintDialog) {}

PrintController::~PrintController() {
  // A job still running is stopped before its printer goes.
  for (QThread* thread : {serviceThread_, rendererThread_}) {
    // The threads are made by the first job, so both are null if nothing was printed. The wait
    // lasts until the slot now running on the thread returns.
    if (!thread) continue;
    thread->quit();
    thread->wait();
  }
  // While the destructor waits, the controller's queued finished slots cannot run, so what is left
  // of a job is deleted here, after both threads have stopped.
  delete service_;
  delete renderer_;
  delete serviceThread_;
  delete rendererThread_;
}

ProgressDialog* PrintController::GetProgressDialog() const { return dialog_.data(); }

// Works on a printer of its own and stores the result in the options, which PrintView reads at the
// start of each job. Cancelling leaves the options unchanged.
void PrintController::PageSetup(BasicDocView* view) {
  QPrinter printer(QPrinter::HighResolution);
  OptionsFrontend& options = OptionsFrontend::Instance();
  printer.setPageSize(options.GetPrintPaperSize());
  printer.setPageOrientation(options.GetPrintPageOrientation());
  QPageSetupDialog dialog(&printer, view);
  if (dialog.exec() != QDialog::Accepted) return;
  options.SetPrintPageOrientation(printer.pageLayout().orientation());
  options.SetPrintPaperSize(printer.pageLayout().pageSize());
}

bool PrintController::AnyPrinterSetUp() { return !QPrinterInfo::availablePrinterNames().isEmpty(); }

bool PrintController::ShowPrintDialog(QPrinter* printer, BasicDocView* view, quint32* first, quint32* last) {
  QPrintDialog dialog(printer, view);
  dialog.setOptions(QAbstractPrintDialog::PrintPageRange | QAbstractPrintDialog::PrintCurrentPage);
  dialog.setMinMax(1, static_cast<int>(view->GetPageCount()));
  if (dialog.exec() != QDialog::Accepted) return false;
  // Any other choice gives the range 1 to 0, which is empty: the renderer finds its next page past
  // the last one and finishes without drawing.
  switch (dialog.printRange()) {
    case QAbstractPrintDialog::AllPages:
      *first = 1;
      *last = view->GetPageCount();
      break;
    case QAbstractPrintDialog::PageRange:
      *first = static_cast<quint32>(dialog.fromPage());
      *last = static_cast<quint32>(dialog.toPage());
      break;
    case QAbstractPrintDialog::CurrentPage:
      *first = *last = view->GetCurrentPageNo();
      break;
    default:
      *first = 1;
      *last = 0;
      break;
  }
  return true;
}

void PrintController::PrintView(BasicDocView* view) {
  // A job is running until both finished slots have cleared these pointers; a call in the meantime
  // is ignored.
  if (!view || service_ || renderer_) return;
  // Without a printer of the system Qt's print dialog has nothing to offer: the user is told
  // at once, before any question or dialog.
  if (standardStep_ && !AnyPrinterSetUp()) {
    ReportFailure(view, NoPrinterText());
    return;
  }
  if (!AskDocumentPermission(view->GetDocument(), 3, tr("This document does not allow printing."), view)) return;
  OptionsFrontend& options = OptionsFrontend::Instance();
  // The printer is kept between jobs, so the stored paper settings are applied afresh before the
  // dialog, which may then change them.
  printer_->setPageSize(options.GetPrintPaperSize());
  printer_->setPageOrientation(options.GetPrintPageOrientation());
  quint32 first = 1;
  quint32 last = 0;
  // Nothing of the job exists yet, so a cancelled dialog needs no clean-up.
  if (!dialogStep_ || !dialogStep_(printer_.get(), view, &first, &last)) return;
  // Without a printer the dialog offers an empty list and accepts all the same: the job
  // would end at once with nothing printed.
  if (const QString problem = PrinterProblem(*printer_); !problem.isEmpty()) {
    ReportFailure(view, problem);
    return;
  }

  // Read after the dialog, because the paper, orientation and resolution may have changed there.
  const QRect page = printer_->pageLayout().paintRectPixels(printer_->resolution());
  service_ = new PrintService(printer_.get(), first, last);
  renderer_ = new PrintRenderer(view, first, last, page.width(), page.height());

  // Threads are reused, so the last job's connections are dropped; otherwise the finished slots
  // would run twice for the second job.
  for (QThread** thread : {&serviceThread_, &rendererThread_}) {
    if (!*thread) {
      *thread = new QThread();
      (*thread)->setObjectName(thread == &serviceThread_ ? QStringLiteral("PrintService")
                                                         : QStringLiteral("PrintRenderer"));
    } else {
      (*thread)->disconnect();
    }
  }
  // Both objects are made without a parent, which moveToThread requires, and are moved before the
  // threads start so that their slots run there.
  renderer_->moveToThread(rendererThread_);
  service_->moveToThread(serviceThread_);

  auto* dialog = new ProgressDialog(1, view);
  // Pages 3 to 7 give a count of 5; the test keeps a reversed range from wrapping round in
  // unsigned arithmetic.
  dialog->Initialize(0, static_cast<int>(last >= first ? last - first + 1 : 0), 0, QString());
  dialog_ = dialog;
  if (auto* mainView = qobject_cast<MainDocView*>(view))
    mainView->GetOverlay()->ShowDialog(dialog);
  else
    dialog->show();

  // The first Render is queued to the renderer's thread, so it waits for that thread's event loop
  // even if the service thread starts earlier.
  connect(serviceThread_, &QThread::started, renderer_, qOverload<>(&PrintRenderer::Render));
  connect(renderer_, &PrintRenderer::Rendered, service_, &PrintService::Print);
  // Closes the loop: Printed(true) draws the next page, while Printed(false) makes the renderer
  // emit Cancelled, which stops the service thread.
  connect(service_, &PrintService::Printed, renderer_, qOverload<bool>(&PrintRenderer::Render));
  connect(service_, qOverload<int>(&PrintService::Printing), dialog, &ProgressDialog::SetProgress);
  connect(service_, qOverload<QString>(&PrintService::Printing), dialog, &ProgressDialog::SetMessage);
  // A completed job, an empty range and a cancel or failure all end by quitting the service
  // thread.
  connect(service_, &PrintService::Finished, serviceThread_, &QThread::quit);
  connect(renderer_, &PrintRenderer::Finished, serviceThread_, &QThread::quit);
  connect(dialog, &ProgressDialog::CancelClicked, service_, &PrintService::OnCancel);
  // The view may be closed while the job runs; the pointer then becomes null. With `this` as the
  // context, the report runs on the controller's thread and not on the service's.
  QPointer<BasicDocView> shownOn(view);
  connect(service_, &PrintService::Failed, this,
          [this, shownOn](const QString& message) { ReportFailure(shownOn.data(), message); });
  connect(renderer_, &PrintRenderer::Cancelled, serviceThread_, &QThread::quit);
  // The renderer owns the image being printed, so its thread is stopped after the service's has
  // ended.
  connect(serviceThread_, &QThread::finished, rendererThread_, &QThread::quit);
  connect(rendererThread_, &QThread::finished, this, &PrintController::OnPrintRendererThreadFinished);
  connect(serviceThread_, &QThread::finished, this, &PrintController::OnPrintServiceThreadFinished);
  // The panel closes however the job ended, cancel and failure included.
  connect(serviceThread_, &QThread::finished, dialog, &ProgressDialog::accept);

  emit PrintJobStarting(service_, renderer_);
  serviceThread_->start(QThread::InheritPriority);
  rendererThread_->start(QThread::InheritPriority);
}

QString PrintController::NoPrinterText() {
  // The print dialog offers no printing to a file: the one way on is a printer of the system.
  return tr("Nothing was printed: no printer is set up on this computer. Add a printer in the "
            "system's printer settings, then print again.");
}

// PDF output is tested first because it needs a file name and not a printer name.
QString PrintController::PrinterProblem(const QPrinter& printer) {
  if (printer.outputFormat() == QPrinter::PdfFormat) {
    if (!printer.outputFileName().isEmpty()) return {};
    // Qt falls back to PDF output when it finds no printer: without a file that prints nowhere.
    return NoPrinterText();
  }
  if (printer.printerName().isEmpty()) return NoPrinterText();
  if (!printer.isValid()) return tr("Nothing was printed: the printer \"%1\" is not available.").arg(printer.printerName());
  return {};
}

// `view` may be null here when it was closed during the job.
void PrintController::ReportFailure(BasicDocView* view, const QString& message) {
  LogLine(BeginLogLine(__FILE__, __LINE__, "Velmora::Kax::PrintController::ReportFailure")) << message;
  emit PrintJobFailed(message);
  KaxMessageBox::ShowError(view, message);
}

void PrintController::OnPrintRendererThreadFinished() {
  LogLine(BeginLogLine(__FILE__, __LINE__, "Velmora::Kax::PrintController::OnPrintRendererThreadFinished"))
      << "Control: PrintRendererThread finished()";
  delete renderer_;
  renderer_ = nullptr;
  EmitWhenBothEnded();
}

void PrintController::OnPrintServiceThreadFinished() {
  LogLine(BeginLogLine(__FILE__, __LINE__, "Velmora::Kax::PrintController::OnPrintServiceThreadFinished"))
      << "Control: PrintServiceThread finished()";
  delete service_;
  service_ = nullptr;
  EmitWhenBothEnded();
}

// Called from both finished slots: the first call finds the other object still there, the second
// emits, so a job is reported as finished once.
void PrintController::EmitWhenBothEnded() {
  if (!service_ && !renderer_) emit PrintJobFinished();
}

}  // namespace Velmora::Kax
