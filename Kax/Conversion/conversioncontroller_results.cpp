// The end of a conversion: the worker's result signal returns the document to the conversion
// mode, tells the user, puts clipboard text on the clipboard or opens the converted file, and
// deletes the request.
#include <QClipboard>
#include <QGuiApplication>
#include <QMessageBox>

#include "Kax/Conversion/conversioncontroller.h"
#include "Kax/Conversion/conversioncontrollerkit.h"
#include "Kax/Conversion/conversionoptions.h"
#include "Kax/Conversion/documentconverter.h"
#include "Kax/Options/optionsfrontend.h"
#include "Kax/Views/maindocview.h"
#include "Kax/Widgets/kaxerrormessagedialog.h"
#include "Kax/Widgets/kaxmessagebox.h"
#include "Kax/Widgets/maintabwidget.h"
#include "Kax/Wrappers/basicconversiondocument.h"
#include "Kax/filesystem.h"

namespace Velmora::Kax {

bool ConversionController::HasTabOf(BasicConversionDocument* document) const {
  for (int i = 0; document && tabWidget_ && i < tabWidget_->count(); ++i)
    if (MainDocView* view = tabWidget_->GetDocView(i); view && view->GetDocument() == document) return true;
  return false;
}

bool ConversionController::TakeRunning(ConversionOptions* options, Running* running) {
  const auto it = running_.find(options);
  if (it == running_.end()) {
    // Not a request this controller started, or one already handled: not this slot's to delete.
    KAX_CONVERSION_LOG("TakeRunning") << "Result of an unknown request ignored";
    return false;
  }
  *running = *it;
  running_.erase(it);
  if (running->worker && running->document && HasTabOf(running->document)) return true;
  // The document was closed while its conversion ran: nobody waits for this result.
  if (running->worker) ReleaseWorker(running->worker);
  delete options;
  return false;
}

void ConversionController::ReleaseWorker(AsyncDocumentConverter* worker) {
  worker->wait();
  disconnect(worker, &AsyncDocumentConverter::ConversionFinished, this, &ConversionController::OnConversionFinished);
  disconnect(worker, &AsyncDocumentConverter::ConversionError, this, &ConversionController::OnConversionError);
  disconnect(worker, &AsyncDocumentConverter::ConversionCancelled, this,
             &ConversionController::OnConversionCancelled);
}

void ConversionController::BackToConversionMode(BasicConversionDocument* document) {
  const bool custom = document->IsInCustomSpreadsheetMode();
  document->SetDocumentInteractionMode(DocumentModeConversion,
                                       custom ? DocumentSubModeCustomSpreadsheet : DocumentSubModeConversion);
}

QString ConversionController::FileToOpen(const ConversionOptions& options, const QStringList& outputFiles) {
  if (outputFiles.isEmpty()) return options.outputPath;
  // The gallery page comes last when it was made; otherwise the first file is the path itself or
  // the first page's file.
  if (outputFiles.last().endsWith(QStringLiteral(".htm")) && outputFiles.size() > 1) return outputFiles.last();
  return outputFiles.first();
}

void ConversionController::OnConversionFinished(ConversionOptions* options) {
  Running running;
  if (!TakeRunning(options, &running)) return;
  KAX_CONVERSION_LOG("OnConversionFinished") << "Conversion finished!";
  BackToConversionMode(running.document);
  if (options->targetFormat == ConversionOptions::TextToClipboard)
    QGuiApplication::clipboard()->setText(options->outputPath, QClipboard::Clipboard);
  else if (OptionsFrontend::Instance().GetConversionOpenFileAfterConversion())
    OpenFileExternally(FileToOpen(*options, running.outputFiles));
  ReleaseWorker(running.worker);
  delete options;
}

void ConversionController::OnConversionError(ConversionOptions* options) {
  Running running;
  if (!TakeRunning(options, &running)) return;
  KAX_CONVERSION_LOG("OnConversionError") << "Error during conversion: " << options->error;
  BackToConversionMode(running.document);
  ReleaseWorker(running.worker);
  KaxErrorMessageDialog::ShowError(options->error, tabWidget_->FindDocView(running.document));
  delete options;
}

void ConversionController::OnConversionCancelled(ConversionOptions* options) {
  Running running;
  if (!TakeRunning(options, &running)) return;
  KAX_CONVERSION_LOG("OnConversionCancelled") << "Conversion cancelled!";
  BackToConversionMode(running.document);
  ReleaseWorker(running.worker);
  KaxMessageBox box(QMessageBox::Information, KaxMessageBox::InformationTitle(),
                    tr("Conversion cancelled for document: ") + running.documentPath, QMessageBox::Ok, tabWidget_,
                    Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
  box.setDefaultButton(QMessageBox::Ok);
  box.exec();
  delete options;
}

}  // namespace Velmora::Kax
