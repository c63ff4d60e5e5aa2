#include "Kax/attachmentexport.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QThread>
#include <atomic>
#include <filesystem>
#include <memory>
#include <system_error>

#include "Kax/Conversion/progressdialog.h"
#include "Kax/Widgets/kaxinfomessagedialog.h"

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
  QObject::connect(dialog.get(), &ProgressDialog::CancelClicked, dialog.get(),
                   [&cancelled] { cancelled = true; });

  auto succeeded = std::make_shared<std::atomic<bool>>(false);
  QThread* worker = QThread::create([write, path, succeeded] { *succeeded = write(path); });
  QEventLoop loop;
  QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
  dialog->show();
  worker->start();
  // The write is always waited for: the worker holds the document and the path.
  loop.exec();
  worker->wait();
  delete worker;
  if (progress) *progress = nullptr;
  dialog.reset();

  std::error_code ec;
  const bool written = std::filesystem::is_regular_file(AttachmentExportFsPath(path), ec);
  if (cancelled || !*succeeded || !written) {
    std::filesystem::remove(AttachmentExportFsPath(path), ec);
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
    QTemporaryFile reserve(info.absolutePath() + QStringLiteral("/.") + info.fileName() +
                           QStringLiteral(".XXXXXX"));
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
  std::filesystem::rename(AttachmentExportFsPath(part), AttachmentExportFsPath(target), ec);
  if (ec) {
    std::filesystem::remove(AttachmentExportFsPath(part), ec);
    ShowAttachmentExportFailure(parent, target);
    return false;
  }
  return true;
}

}  // namespace Velmora::Kax
