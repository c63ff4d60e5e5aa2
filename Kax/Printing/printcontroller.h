#pragma once
// Page set-up and printing of a document view. A print job runs on two threads in lock step:
// the renderer draws a page, the service prints it and asks for the next one. The controller
// keeps one printer and the two threads for its whole life and reuses them for every job.
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

class QPrinter;
class QThread;

namespace Velmora::Kax {

class BasicDocView;
class PrintRenderer;
class PrintService;
class ProgressDialog;

class PrintController : public QObject {
  Q_OBJECT

 public:
  // Shows the print dialog for `printer` on `view` and, when it is accepted, sets the page
  // range to print. The standard step is Qt's print dialog.
  using PrintDialogStep = std::function<bool(QPrinter* printer, BasicDocView* view, quint32* first, quint32* last)>;

  explicit PrintController(QObject* parent = nullptr);
  ~PrintController() override;

  void PageSetup(BasicDocView* view);
  // Starts a job and returns at once.
  void PrintView(BasicDocView* view);

  // Replaces the standard step, and with it the check for a printer of the system that comes
  // before Qt's print dialog.
  void SetPrintDialogStep(PrintDialogStep step) {
    dialogStep_ = std::move(step);
    standardStep_ = false;
  }
  // Whether the system has a printer set up.
  static bool AnyPrinterSetUp();
  QPrinter* GetPrinter() const { return printer_.get(); }
  QThread* GetServiceThread() const { return serviceThread_; }
  QThread* GetRendererThread() const { return rendererThread_; }
  PrintService* GetService() const { return service_; }
  PrintRenderer* GetRenderer() const { return renderer_; }
  // The progress panel of the running job, or null.
  ProgressDialog* GetProgressDialog() const;
  // Why a job on the printer as the dialog left it would print nothing (no printer, a printer
  // that is not available, PDF output without a file); empty when it can start.
  static QString PrinterProblem(const QPrinter& printer);
  // What is said when no printer is set up.
  static QString NoPrinterText();

 public slots:
  void OnPrintRendererThreadFinished();
  void OnPrintServiceThreadFinished();

 signals:
  // A job's objects are made and connected; its threads start right after.
  void PrintJobStarting(Velmora::Kax::PrintService* service, Velmora::Kax::PrintRenderer* renderer);
  // Both threads of the job have ended.
  void PrintJobFinished();
  // The job could not start (no printer, or the printer is not available) or the printer
  // refused it; the message, which a box shows right after, names the printer and the reason.
  // A job that started still ends with PrintJobFinished.
  void PrintJobFailed(QString message);

 private:
  static bool ShowPrintDialog(QPrinter* printer, BasicDocView* view, quint32* first, quint32* last);
  void EmitWhenBothEnded();
  void ReportFailure(BasicDocView* view, const QString& message);

  std::unique_ptr<QPrinter> printer_;
  PrintDialogStep dialogStep_;
  bool standardStep_ = true;
  PrintService* service_ = nullptr;
  PrintRenderer* renderer_ = nullptr;
  QThread* serviceThread_ = nullptr;
  QThread* rendererThread_ = nullptr;
  QPointer<ProgressDialog> dialog_;
};

}  // namespace Velmora::Kax
