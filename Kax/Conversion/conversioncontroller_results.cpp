// The end of a conversion: the worker's result signal returns the document to the conversion
// mode, tells the user, puts clipboard text on the clipboard or opens the converted file, and
// deletes the request.
#include <sys/statvfs.h>
#include <unistd.h>

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <cerrno>
#include <cstring>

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
#include "Kax/errortexts.h"
#include "Kax/filesystem.h"

namespace Velmora::Kax {

namespace {

bool IsFileWriteCode(std::int32_t code) {
  switch (code) {
    case ERR_FILE_SAVE:
    case ERR_FILE_CREATE:
    case ERR_FILE_IO:
    case ERR_FILE_READ_ONLY:
    case ERR_FILE_ACCESS_DENIED:
    case ERR_DIR_CREATE:
      return true;
    default:
      return false;
  }
}

// Why the folder refuses new files now, when the error record kept no reason: no space left,
// a read-only drive or no permission; 0 when nothing is seen in the way.
int ProbeOutputFolder(const QString& folder) {
  const QByteArray native = QFile::encodeName(folder);
  struct statvfs space {};
  if (::statvfs(native.constData(), &space) == 0) {
    if (space.f_flag & ST_RDONLY) return EROFS;
    if (space.f_bavail == 0) return ENOSPC;
  }
  if (::access(native.constData(), W_OK) != 0) return errno;
  return 0;
}

}  // namespace

QString ConversionController::OutputFailureText(const QString& outputPath, const Error& error) {
  bool aboutFiles = false;
  int reason = 0;
  for (std::uint8_t i = 0; i < error.GetCount(); ++i) {
    if (!IsFileWriteCode(error.GetCode(i))) continue;
    aboutFiles = true;
    if (reason == 0 && error.GetSecondaryCode(i) > 0) reason = static_cast<int>(error.GetSecondaryCode(i));
  }
  if (!aboutFiles || outputPath.isEmpty()) return {};
  const QFileInfo target(outputPath);
  const QString folder = QDir::toNativeSeparators(target.absolutePath());
  if (reason == 0) reason = ProbeOutputFolder(target.absolutePath());

  QString why;
  QString todo = tr("Choose another folder and convert again.");
  switch (reason) {
    case ENOSPC:
    case EDQUOT:
      why = tr("there is no space left on the drive");
      todo = tr("Free some space on the drive, or choose another drive, and convert again.");
      break;
    case EFBIG:
      why = tr("the file would be larger than the drive or the system allows");
      todo = tr("Choose another drive and convert again, or convert fewer pages.");
      break;
    case EROFS:
      why = tr("the folder is on a drive that can only be read");
      break;
    case EACCES:
      why = tr("you do not have permission to write in the folder");
      break;
    case EPERM:
      why = tr("the folder is locked against changes");
      break;
    case ENOENT:
    case ENOTDIR:
      why = tr("the folder does not exist");
      break;
    case ENAMETOOLONG:
      why = tr("the name is too long");
      break;
    case 0:
      why = tr("the file could not be written");
      break;
    default:
      why = tr("the system reports \"%1\"").arg(QString::fromLocal8Bit(std::strerror(reason)));
      break;
  }
  return tr("The conversion could not write \"%1\" in the folder \"%2\": %3.")
             .arg(target.fileName(), folder, why) +
         QLatin1Char(' ') + todo + QLatin1Char(' ') +
         tr("A file of that name that was there before is as it was. \"Copy to clipboard\" copies the "
            "details of the error.");
}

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
  QWidget* parent = tabWidget_->FindDocView(running.document);
  // A failure to write the output is told in words about the user's file, not the hidden one the
  // conversion wrote first; the record stays behind "Copy to clipboard".
  const QString told = OutputFailureText(options->outputPath, options->error);
  if (!told.isEmpty())
    KaxErrorMessageDialog::ShowError(told, ErrorToText(options->error, false), parent);
  else
    KaxErrorMessageDialog::ShowError(options->error, parent);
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
