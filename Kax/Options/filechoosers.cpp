/*
 * Runs Qt's static file dialogs, which return once the user has answered, and links them through
 * one remembered folder in OptionsFrontend. Each chooser resolves its start folder with
 * StartFolderOr and stores a folder only after a non-empty answer, so cancelling leaves the
 * remembered one as it was.
 */
#include "Kax/Options/filechoosers.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include "Kax/Options/optionsfrontend.h"

namespace Velmora::Kax {

namespace {

QString StartFolderOr(const QString& startFolder) {
  return startFolder.isEmpty() ? OptionsFrontend::Instance().GetLastFileOpenedDir() : startFolder;
}

void RememberFolderOf(const QString& path) {
  // Drops the file name: "/a/b/c.pdf" is remembered as "/a/b".
  OptionsFrontend::Instance().SetLastFileOpenedDir(QFileInfo(path).absolutePath());
}

}  // namespace

QString ChooseSaveFile(QWidget* parent, const QString& defaultName, const QString& filter,
                       QString* selectedFilter, const QString& caption, const QString& startFolder,
                       bool noOverwriteQuestion) {
  // "report.docx" in "/home/docs" starts the dialog on "/home/docs/report.docx"; an absolute
  // default name is used as it is, without the start folder.
  const QString start = QDir(StartFolderOr(startFolder)).filePath(defaultName);
  const QFileDialog::Options options =
      noOverwriteQuestion ? QFileDialog::DontConfirmOverwrite : QFileDialog::Options();
  const QString path = QFileDialog::getSaveFileName(parent, caption, start, filter, selectedFilter, options);
  if (path.isEmpty()) return QString();
  RememberFolderOf(path);
  return path;
}

QString ChooseFolder(QWidget* parent, const QString& caption, const QString& startFolder) {
  const QString folder = QFileDialog::getExistingDirectory(parent, caption, StartFolderOr(startFolder),
                                                           QFileDialog::ShowDirsOnly);
  if (folder.isEmpty()) return QString();
  // The answer is itself the folder to remember; RememberFolderOf would store its parent.
  OptionsFrontend::Instance().SetLastFileOpenedDir(folder);
  return folder;
}

QString ChooseOpenFile(QWidget* parent, const QString& filter, const QString& caption, const QString& startFolder) {
  const QString path = QFileDialog::getOpenFileName(parent, caption, StartFolderOr(startFolder), filter);
  if (path.isEmpty()) return QString();
  RememberFolderOf(path);
  return path;
}

QStringList GetOpenFileNames(QWidget* parent, const QString& filter, QString* selectedFilter,
                             const QString& caption, const QString& startFolder) {
  const QStringList paths =
      QFileDialog::getOpenFileNames(parent, caption, StartFolderOr(startFolder), filter, selectedFilter);
  // The check is needed because first() must not be called on an empty list, which is what a
  // cancelled dialog returns.
  if (!paths.isEmpty()) RememberFolderOf(paths.first());
  return paths;
}

}  // namespace Velmora::Kax
