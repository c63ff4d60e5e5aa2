#pragma once
// The folders the application works with, unique temporary names, folder tests and creation,
// and opening a file in the program the desktop associates with it. "/" is the separator.
// Failures throw Velmora::Kax::Error with one entry.
#include <QString>
#include <QUrl>
#include <functional>
#include <string>

namespace Velmora::Kax {

// Makes the temporary folder: the user's private temporary root, then "Velmora Inc", "Qelt"
// and "7.0", each level made or checked to be a real folder of this user with mode 0700.
// ERR_INCONSISTENCY when already made, ERR_UNKNOWN without a private root, ERR_FILE_IO when a
// level is a link, another user's, or cannot be made.
void InitFileSystem();
// Removes every entry of the temporary folder whose name begins with this process's prefix
// (letter case aside; links as links, folders with their contents) and forgets the folder.
// Never throws.
void UnInitFileSystem();

// A path in the temporary folder where nothing exists yet: "kax", the process id in eight
// lower-case hex digits, "_", `kind`, a counter in eight hex digits and, when `extension` is
// not empty, "." and `extension`. Nothing is created, so callers create the file exclusively.
// ERR_NOT_INITIALIZED before InitFileSystem, ERR_WRONG_PARAM for "/" or "\" in the kind or
// the extension, ERR_NOT_ENOUGH_RESOURCES when every number is taken.
QString GetTempFilePath(const QString& kind, const QString& extension);

// The program's data root, which holds the data folders (CMaps, ICCs, Fonts, HTML, UI…):
// $QUARLIN_DATA_DIR when set; else the installed data folder when it holds data folders; else
// the repository's data/ folder. ERR_NOT_INITIALIZED when the program folder is needed and
// there is no application object.
QString GetDataDirPath(bool trailingSlash);
// The data root followed by "/UI".
QString GetResDirPath(bool trailingSlash);
// The per-user data folder ($XDG_DATA_HOME or ~/.local/share, then "Velmora Inc/Qelt/7.0"),
// every missing level made. Never fails: the path is returned even when it cannot be made.
QString GetUserDataDirPath(bool trailingSeparator);

// Makes the folder and every missing folder above it; an existing folder is fine.
// ERR_WRONG_PARAM for an empty path, ERR_FILE_IO when something else is there or the system
// refuses.
void CreateDir(const std::u16string& path);
// Whether anything (file, folder, link, even a dangling one) is at the path. ERR_WRONG_PARAM
// for an empty path, ERR_FILE_IO when the system cannot tell.
bool FileDirExists(const std::u16string& path);
// The folder ending in "/"; ERR_WRONG_PARAM for an empty folder.
std::u16string AppendTrailingDelimIfMissing(const std::u16string& folder);

// Opens a regular file in the program the desktop associates with it. An executable file or
// a desktop entry (".desktop") is refused: false, and one log line says why.
bool OpenFileExternally(const QString& path);

// What hands a file over to the desktop: QDesktopServices::openUrl, and xdg-open started with
// the path as its one argument when that fails. Replaceable (tests record the hand-over);
// returns the opener it replaces. An empty function restores the default.
using ExternalOpener = std::function<bool(const QUrl& url, const QString& path)>;
ExternalOpener SetExternalOpener(ExternalOpener opener);

}  // namespace Velmora::Kax
