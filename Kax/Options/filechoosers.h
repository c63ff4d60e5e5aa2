#pragma once
// The application's file choosers: Qt's file dialogs started in the last folder a file was
// chosen in (OptionsFrontend::GetLastFileOpenedDir) unless a start folder is given, and
// remembering the folder of what the user chose.
#include <QString>
#include <QStringList>

class QWidget;

namespace Velmora::Kax {

// The save-file dialog on `defaultName` inside the start folder; `noOverwriteQuestion` leaves
// out the question before an existing file is chosen. A null string when cancelled.
QString ChooseSaveFile(QWidget* parent, const QString& defaultName, const QString& filter,
                       QString* selectedFilter, const QString& caption, const QString& startFolder,
                       bool noOverwriteQuestion);

// An existing folder; a null string when cancelled.
QString ChooseFolder(QWidget* parent, const QString& caption, const QString& startFolder);

// One existing file; its folder is remembered. A null string when cancelled.
QString ChooseOpenFile(QWidget* parent, const QString& filter, const QString& caption, const QString& startFolder);

// Several existing files; the first one's folder is remembered. Empty when cancelled.
QStringList GetOpenFileNames(QWidget* parent, const QString& filter, QString* selectedFilter,
                             const QString& caption, const QString& startFolder);

}  // namespace Velmora::Kax
