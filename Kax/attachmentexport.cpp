/*
 * Copies embedded files out of a document, either to a file the user picks or to a temporary copy
 * opened by another program. OfferAttachment asks which, and both ways end in WriteAttachmentCopy,
 * which runs the writer on a worker thread while a local event loop keeps the dialog alive.
 * Because events are handled during that loop and the question, the document may disappear
 * meanwhile, so it is watched through a QPointer. Cancelled and failed are kept apart throughout:
 * only a failure shows a message.
 */
#include "Kax/attachmentexport.h"

#include <QCoreApplication>
#include <QDir>
#include <QPushButton>
#include <QEventLoop>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QThread>
#include <atomic>
#include <filesystem>
#include <memory>
#include <system_error>

#include "Kax/Conversion/progressdialog.h"
#include "Kax/Options/filechoosers.h"
#include "Kax/Widgets/kaxinfomessagedialog.h"
#include "Kax/Widgets/kaxquestionmessagedialog.h"
#include "Kax/Wrappers/pdfdocument.h"
#include "Kax/error.h"
#include "Kax/filesystem.h"

namespace Velmora::Kax {

namespace {

std::filesystem::path AttachmentExportFsPath(const QString& path) {
  return std::filesystem::path(path.toStdU16String());
}

void ShowAttachmentExportFailure(QWidget* parent, const QString& target) {
  KaxInfoMessageDialog::ShowInfo(
      QCoreApplication::translate("AttachmentsWidget", "The attachment could not be saved to \"%1\".")
          .arg(target),
      parent);
}

}  // namespace

AttachmentCopyResult WriteAttachmentCopy(QWidget* parent, const QString& path,
                                         const std::function<bool(const QString& path)>& write,
                                         QPointer<ProgressDialog>* progress) {
  auto dialog = std::make_unique<ProgressDialog>(0, parent, Qt::Dialog);
  dialog->setWindowModality(Qt::ApplicationModal);
  dialog->Initialize(0, 0, 0, QCoreApplication::translate("AttachmentsWidget", "Exporting attachment"));
  if (progress) *progress = dialog.get();
  std::atomic<bool> cancelled{false};
  // The handler refers to a local variable, so the dialog has to be destroyed before this function
  // returns; the reset below does that.
  QObject::connect(dialog.get(), &ProgressDialog::CancelClicked, dialog.get(),
                   [&cancelled] { cancelled = true; });

  auto succeeded = std::make_shared<std::atomic<bool>>(false);
  QThread* worker = QThread::create([write, path, succeeded] { *succeeded = write(path); });
  QEventLoop loop;
  // Connected before the start, since a quick worker could otherwise finish unnoticed and leave
  // the loop running forever.
  QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
  dialog->show();
  worker->start();
  // The write is always waited for: the worker holds the document and the path.
  loop.exec();
  // The finished signal comes slightly before the thread has really ended, and deleting a running
  // QThread is fatal.
  worker->wait();
  delete worker;
  if (progress) *progress = nullptr;
  dialog.reset();

  std::error_code ec;
  // A writer that reports success but leaves no regular file counts as failed.
  const bool written = std::filesystem::is_regular_file(AttachmentExportFsPath(path), ec);
  if (cancelled || !*succeeded || !written) {
    std::filesystem::remove(AttachmentExportFsPath(path), ec);
    // Cancel wins over the writer's result: a complete copy is still removed if the user cancelled
    // before the worker ended.
    return cancelled ? AttachmentCopyResult::Cancelled : AttachmentCopyResult::Failed;
  }
  return AttachmentCopyResult::Written;
}

bool ExportAttachmentTo(QWidget* parent, const QString& target,
                        const std::function<bool(const QString& path)>& write,
                        QPointer<ProgressDialog>* progress) {
  const QFileInfo info(target);
  QString part;
  {
    // Reserves a unique hidden name in the target's own folder, which keeps the later rename
    // within one directory. A target "a.pdf" gets a name such as ".a.pdf.k3Rt9Q".
    QTemporaryFile reserve(info.absolutePath() + QStringLiteral("/.") + info.fileName() +
                           QStringLiteral(".XXXXXX"));
    // The empty file must outlive this object to hold the name until the writer fills it.
    reserve.setAutoRemove(false);
    if (!reserve.open()) {
      ShowAttachmentExportFailure(parent, target);
      return false;
    }
    part = reserve.fileName();
  }
  const AttachmentCopyResult copied = WriteAttachmentCopy(parent, part, write, progress);
  if (copied == AttachmentCopyResult::Failed) ShowAttachmentExportFailure(parent, target);
  if (copied != AttachmentCopyResult::Written) return false;
  std::error_code ec;
  // The rename replaces an existing target in one step; until here that file has not been touched.
  std::filesystem::rename(AttachmentExportFsPath(part), AttachmentExportFsPath(target), ec);
  if (ec) {
    std::filesystem::remove(AttachmentExportFsPath(part), ec);
    ShowAttachmentExportFailure(parent, target);
    return false;
  }
  return true;
}

// Backslashes become slashes first, so both separators are cut by the same step.
// "..\docs\re..port.pdf" becomes "re..port.pdf" and then "report.pdf". A name of three dots
// shrinks to a single dot, which is why that case also falls back to "attachment".
QString SafeAttachmentFileName(const QString& name) {
  QString base = name;
  base.replace(QLatin1Char('\\'), QLatin1Char('/'));
  base = base.section(QLatin1Char('/'), -1);
  QString clean;
  for (const QChar c : std::as_const(base))
    if (c.unicode() >= 0x20 && c.unicode() != 0x7f) clean.append(c);
  clean.replace(QStringLiteral(".."), QString());
  clean = clean.trimmed();
  if (clean.isEmpty() || clean == QStringLiteral(".")) clean = QStringLiteral("attachment");
  return clean;
}

void OpenAttachmentCopy(QWidget* parent, const QString& name, PdfDocument* document, const AttachmentWriter& write,
                        QPointer<ProgressDialog>* progress) {
  const QPointer<PdfDocument> owner = document;
  const auto failed = [&](const char* text) {
    KaxInfoMessageDialog::ShowInfo(QCoreApplication::translate("AttachmentsWidget", text).arg(name), parent);
  };
  QString folder;
  try {
    folder = GetTempFilePath(QStringLiteral("att"), QString());
  } catch (const Error&) {
    folder.clear();
  }
  // Creating the folder fails if it already exists, so the copy never lands in one made earlier;
  // only the owner gets access.
  if (folder.isEmpty() ||
      !QDir().mkdir(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)) {
    failed("The attachment \"%1\" could not be copied for opening.");
    return;
  }
  const QString path = folder + QLatin1Char('/') + SafeAttachmentFileName(name);
  const AttachmentCopyResult copied = WriteAttachmentCopy(parent, path, write, progress);
  if (copied != AttachmentCopyResult::Written) {
    // This removes only an empty folder, which works because WriteAttachmentCopy has already
    // deleted its partial file.
    QDir().rmdir(folder);
    if (copied == AttachmentCopyResult::Failed) failed("The attachment \"%1\" could not be copied for opening.");
    return;
  }
  // The copy goes when the document closes.
  if (owner) owner->AddExportedFile(path);
  // A refusal to open leaves the copy in place; it is already on the document's list if that still
  // exists.
  if (!OpenFileExternally(path)) failed("The attachment \"%1\" cannot be opened from here.");
}

bool SaveAttachmentAs(QWidget* parent, const QString& name, const AttachmentWriter& write,
                      QPointer<ProgressDialog>* progress) {
  const QString target =
      ChooseSaveFile(parent, SafeAttachmentFileName(name), QCoreApplication::translate("AttachmentsWidget", "*"),
                     nullptr, QCoreApplication::translate("AttachmentsWidget", "Save Attachment"), QString(), false);
  // An empty path means no file was chosen, which ends quietly without a message.
  if (target.isEmpty()) return false;
  return ExportAttachmentTo(parent, target, write, progress);
}

void OfferAttachment(QWidget* parent, const QString& name, PdfDocument* document, const AttachmentWriter& write,
                     QPointer<ProgressDialog>* progress) {
  const QPointer<PdfDocument> owner = document;
  // Made on the heap, as KaxQuestionMessageDialog::Ask makes it: a parent that goes while the
  // question is open takes it along.
  const QPointer<KaxQuestionMessageDialog> question = new KaxQuestionMessageDialog(
      QCoreApplication::translate("AttachmentsWidget", "Open the attachment \"%1\" or save it to a file?").arg(name),
      KaxQuestionMessageDialog::ButtonsYesNoCancel, parent);
  question->GetYesButton()->setText(QCoreApplication::translate("AttachmentsWidget", "Open"));
  question->GetNoButton()->setText(QCoreApplication::translate("AttachmentsWidget", "Save ..."));
  // Escape and the title bar answer No as well: only the button saves.
  bool save = false;
  QObject::connect(question->GetNoButton(), &QPushButton::clicked, question, [&save] { save = true; });
  const int answer = question->exec();
  // The question is null here when its parent was destroyed while it was open; the parent pointer
  // must not be used after that.
  if (!question) return;
  delete question.data();
  // The document may have closed while the question was open, and then neither choice is carried
  // out.
  if (answer == KaxQuestionMessageDialog::AnswerYes && owner)
    OpenAttachmentCopy(parent, name, owner, write, progress);
  else if (answer == KaxQuestionMessageDialog::AnswerNo && save && owner)
    SaveAttachmentAs(parent, name, write, progress);
}

}  // namespace Velmora::Kax
