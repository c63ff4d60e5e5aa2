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

  void SetPrintDialogStep(PrintDialogStep step) { dialogStep_ = std::move(step); }
  QPrinter* GetPrinter() const { return printer_.get(); }
  QThread* GetServiceThread() const { return serviceThread_; }
  QThread* GetRendererThread() const { return rendererThread_; }
  PrintService* GetService() const { return service_; }
  PrintRenderer* GetRenderer() const { return renderer_; }
  // The progress panel of the running job, or null.
  ProgressDialog* GetProgressDialog() const;

 public slots:
  void OnPrintRendererThreadFinished();
  void OnPrintServiceThreadFinished();

 signals:
  // A job's objects are made and connected; its threads start right after.
  void PrintJobStarting(Velmora::Kax::PrintService* service, Velmora::Kax::PrintRenderer* renderer);
  // Both threads of the job have ended.
  void PrintJobFinished();

 private:
  static bool ShowPrintDialog(QPrinter* printer, BasicDocView* view, quint32* first, quint32* last);
  void EmitWhenBothEnded();

  std::unique_ptr<QPrinter> printer_;
  PrintDialogStep dialogStep_;
  PrintService* service_ = nullptr;
  PrintRenderer* renderer_ = nullptr;
  QThread* serviceThread_ = nullptr;
  QThread* rendererThread_ = nullptr;
  QPointer<ProgressDialog> dialog_;
};

}  // namespace Velmora::Kax
