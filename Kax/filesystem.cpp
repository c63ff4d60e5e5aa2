/*
 * Provides the process's temporary names, its data folders and small path operations on top of
 * std::filesystem and Qt. InitFileSystem must run before GetTempFilePath; UnInitFileSystem removes
 * what carries this process's prefix and allows a new start. These three share one folder and
 * counter behind a mutex, while the replaceable opener used by OpenFileExternally has a mutex of
 * its own. Paths given to std::filesystem are converted to UTF-8 first.
 */
#include "Kax/filesystem.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDesktopServices>
#include <QProcess>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <vector>

#include "Kax/datapaths.h"
#include "Kax/error.h"
#include "Kax/errortexts.h"
#include "Kax/messageslogger.h"
#include "platform/folders.h"
#include "platform/random.h"

namespace Velmora::Kax {

namespace fs = std::filesystem;

namespace {

// The process-wide temporary-name state, guarded by `mutex`.
struct TempState {
  std::mutex mutex;
  QString folder;  // ends in "/"; empty while not initialised
  std::uint32_t counter = 0;
};

// Built on first use, which the language makes thread-safe and which avoids depending on the
// start-up order of other static objects.
TempState& Temp() {
  static TempState state;
  return state;
}

// The start of every temporary name of this process: "kax", the process id in eight
// lower-case hex digits, "_".
QString ProcessPrefix() {
  // Process id 4660 is 1234 in hex and gives "kax00001234_". The fixed width and the closing "_"
  // keep this prefix from matching the names of a process with another id.
  return QStringLiteral("kax%1_").arg(static_cast<std::uint32_t>(::getpid()), 8, 16, QLatin1Char('0'));
}

fs::path ToSystem(const std::u16string& path) {
  return fs::path(QString::fromStdU16String(path).toStdString());
}

fs::path ToSystem(const QString& path) { return fs::path(path.toStdString()); }

QString FromSystem(const fs::path& path) { return QString::fromStdString(path.string()); }

QString WithSlash(QString folder, bool trailingSlash) {
  // Only adds a slash: one already there stays even when trailingSlash is false, so GetDataDirPath
  // strips its root first.
  if (trailingSlash && !folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  return folder;
}

// A data root that holds at least one of the data folders.
bool HoldsDataFolders(const fs::path& root) {
  std::error_code ec;
  // One folder is enough. With the error_code form, a folder that cannot be examined counts as
  // absent instead of throwing.
  for (const char* name : {"CMaps", "ICCs", "Fonts", "HTML", "UI"}) {
    if (fs::is_directory(root / name, ec)) return true;
  }
  return false;
}

// Used only while OpenerMutex is held. An empty function stands for OpenWithDesktop.
ExternalOpener& CurrentOpener() {
  static ExternalOpener opener;
  return opener;
}

std::mutex& OpenerMutex() {
  static std::mutex mutex;
  return mutex;
}

bool OpenWithDesktop(const QUrl& url, const QString& path) {
  if (QDesktopServices::openUrl(url)) return true;
  // The path is one argument of its own: nothing in it reaches a shell.
  return QProcess::startDetached(QStringLiteral("xdg-open"), {path});
}

}  // namespace

void InitFileSystem() {
  static constexpr const char* kFunction = "Velmora::Kax::InitFileSystem";
  TempState& state = Temp();
  std::lock_guard lock(state.mutex);
  if (!state.folder.isEmpty()) throw Error(ERR_INCONSISTENCY, kFunction, __LINE__);

  fs::path folder;
  try {
    folder = Platform::PrivateTempRoot();
  } catch (const std::system_error& e) {
    throw Error(ERR_UNKNOWN, kFunction, __LINE__, e.code().value(), e.what());
  }
  // Every level is private to the user, so no other account can plant or read our files.
  for (const char* part : {"Velmora Inc", "Qelt", "7.0"}) {
    folder /= part;
    try {
      Platform::EnsurePrivateFolder(folder);
    } catch (const std::system_error& e) {
      throw Error(ERR_FILE_IO, kFunction, __LINE__, e.code().value(), e.what());
    }
  }
  // Set only once every level is in order. A throw above leaves the folder empty, so the state
  // still counts as uninitialised and the call can be repeated.
  state.folder = WithSlash(FromSystem(folder), true);
  // Scattered starting points, so names of different runs rarely meet.
  state.counter = static_cast<std::uint32_t>(Platform::RandomU64());
}

void UnInitFileSystem() {
  TempState& state = Temp();
  std::lock_guard lock(state.mutex);
  if (state.folder.isEmpty()) return;
  try {
    const QString prefix = ProcessPrefix();
    // Paths are gathered first and removed afterwards, because it is unspecified whether a
    // directory iterator notices changes made during the walk.
    std::vector<fs::path> doomed;
    std::error_code ec;
    for (fs::directory_iterator it(ToSystem(state.folder), ec), end; !ec && it != end; it.increment(ec)) {
      const QString name = QString::fromStdString(it->path().filename().string());
      if (name.startsWith(prefix, Qt::CaseInsensitive)) doomed.push_back(it->path());
    }
    // remove_all takes a link away as a link and a folder with its contents; it never
    // follows a link out of the folder.
    for (const fs::path& path : doomed) fs::remove_all(path, ec);
  } catch (...) {
    // Clean-up is best effort and never reports.
  }
  // Done even after a failed clean-up, so InitFileSystem can run again.
  state.folder.clear();
}

QString GetTempFilePath(const QString& kind, const QString& extension) {
  static constexpr const char* kFunction = "Velmora::Kax::GetTempFilePath";
  TempState& state = Temp();
  std::lock_guard lock(state.mutex);
  if (state.folder.isEmpty()) throw Error(ERR_NOT_INITIALIZED, kFunction, __LINE__);
  auto hasSeparator = [](const QString& s) {
    return s.contains(QLatin1Char('/')) || s.contains(QLatin1Char('\\'));
  };
  // A separator could lead the path out of the temporary folder or into a subfolder that does not
  // exist.
  if (hasSeparator(kind) || hasSeparator(extension)) throw Error(ERR_WRONG_PARAM, kFunction, __LINE__);

  const QString stem = state.folder + ProcessPrefix() + kind;
  const QString suffix = extension.isEmpty() ? QString() : QLatin1Char('.') + extension;
  // Tries every number except the current counter: unsigned arithmetic wraps from ffffffff to 0,
  // and the loop ends on coming back to the start. With a counter of 1f, kind "img" and extension
  // "png", the first name tried ends in "_img00000020.png".
  for (std::uint32_t n = state.counter + 1; n != state.counter; ++n) {
    // arg() applies to the "%1" literal alone, so a percent sign in the kind or the extension
    // stays plain text.
    QString path = stem + QStringLiteral("%1").arg(n, 8, 16, QLatin1Char('0')) + suffix;
    if (!FileDirExists(path.toStdU16String())) {
      // Stored although no file exists yet, so the next call moves on even if the caller has not
      // created this one.
      state.counter = n;
      return path;
    }
  }
  throw Error(ERR_NOT_ENOUGH_RESOURCES, kFunction, __LINE__);
}

QString GetDataDirPath(bool trailingSlash) {
  // An empty variable counts as unset. A set one wins without a look at the disk and needs no
  // application object.
  if (const char* env = std::getenv("QUARLIN_DATA_DIR"); env && *env) {
    QString root = QString::fromLocal8Bit(env);
    while (root.size() > 1 && root.endsWith(QLatin1Char('/'))) root.chop(1);
    return WithSlash(root, trailingSlash);
  }
  if (!QCoreApplication::instance()) {
    throw Error(ERR_NOT_INITIALIZED, "Velmora::Kax::GetDataDirPath", __LINE__);
  }
  // lexically_normal works on the text alone: /opt/app/bin joined with ../share, for example,
  // would become /opt/app/share.
  const fs::path installed =
      (ToSystem(QCoreApplication::applicationDirPath()) / BuildPaths::InstalledDataFromProgram())
          .lexically_normal();
  fs::path root = HoldsDataFolders(installed) ? installed : fs::path(BuildPaths::RepositoryData());
  QString text = FromSystem(root.lexically_normal());
  while (text.size() > 1 && text.endsWith(QLatin1Char('/'))) text.chop(1);
  return WithSlash(text, trailingSlash);
}

QString GetResDirPath(bool trailingSlash) {
  return WithSlash(GetDataDirPath(false) + QStringLiteral("/UI"), trailingSlash);
}

QString GetUserDataDirPath(bool trailingSeparator) {
  const fs::path folder = Platform::ProgramDataFolder();
  std::error_code ec;
  // Every level, so that a new user gets a log, settings and downloaded resources.
  fs::create_directories(folder, ec);
  return WithSlash(FromSystem(folder), trailingSeparator);
}

void CreateDir(const std::u16string& path) {
  static constexpr const char* kFunction = "Velmora::Kax::CreateDir";
  if (path.empty()) throw Error(ERR_WRONG_PARAM, kFunction, __LINE__);
  try {
    const fs::path folder = ToSystem(path);
    std::error_code ec;
    // status follows links, so a link to an existing folder is accepted. When status fails,
    // create_directories is tried and its error is the one reported.
    const fs::file_status status = fs::status(folder, ec);
    if (ec || !fs::exists(status)) {
      fs::create_directories(folder, ec);
      if (ec) throw Error(ERR_FILE_IO, kFunction, __LINE__, ec.value(), folder.string());
      return;
    }
    if (!fs::is_directory(status)) throw Error(ERR_FILE_IO, kFunction, __LINE__, 0, folder.string());
  } catch (const Error&) {
    // Passes the specific errors through unchanged; the catch-all below would turn them into
    // ERR_UNKNOWN.
    throw;
  } catch (...) {
    throw Error(ERR_UNKNOWN, kFunction, __LINE__);
  }
}

bool FileDirExists(const std::u16string& path) {
  static constexpr const char* kFunction = "Velmora::Kax::FileDirExists";
  if (path.empty()) throw Error(ERR_WRONG_PARAM, kFunction, __LINE__);
  try {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(ToSystem(path), ec);
    // not_found is a normal answer, even with ec set. Other failures, such as a parent folder that
    // may not be searched, leave the question undecided and throw.
    if (ec && status.type() != fs::file_type::not_found) {
      throw Error(ERR_FILE_IO, kFunction, __LINE__, ec.value());
    }
    return fs::exists(status);
  } catch (const Error&) {
    throw;
  } catch (...) {
    throw Error(ERR_UNKNOWN, kFunction, __LINE__);
  }
}

std::u16string AppendTrailingDelimIfMissing(const std::u16string& folder) {
  if (folder.empty()) throw Error(ERR_WRONG_PARAM, "Velmora::Kax::AppendTrailingDelimIfMissing", __LINE__);
  // "/tmp" becomes "/tmp/", while "/" stays as it is.
  return folder.back() == u'/' ? folder : folder + u'/';
}

bool OpenFileExternally(const QString& path) {
  static constexpr const char* kFunction = "Velmora::Kax::OpenFileExternally";
  // What the path leads to: a link is judged by its target.
  struct stat st {};
  if (path.isEmpty() || ::stat(path.toUtf8().constData(), &st) != 0 || !S_ISREG(st.st_mode)) {
    LogLine(BeginLogLine(__FILE__, __LINE__, kFunction)) << "not opened, not a regular file:" << path;
    return false;
  }
  if ((st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0) {
    LogLine(BeginLogLine(__FILE__, __LINE__, kFunction)) << "not opened, the file is executable:" << path;
    return false;
  }
  std::error_code ec;
  const QString target = FromSystem(fs::canonical(ToSystem(path), ec));
  // Both the given name and the resolved one are tested, so a link called notes.txt that leads to
  // app.desktop is refused too.
  if (path.endsWith(QStringLiteral(".desktop"), Qt::CaseInsensitive) ||
      target.endsWith(QStringLiteral(".desktop"), Qt::CaseInsensitive)) {
    LogLine(BeginLogLine(__FILE__, __LINE__, kFunction))
        << "not opened, the file is a desktop entry:" << path;
    return false;
  }
  ExternalOpener opener;
  {
    std::lock_guard lock(OpenerMutex());
    // Copied under the lock and called after its release, so an opener may itself call
    // SetExternalOpener and a slow one does not block it.
    opener = CurrentOpener();
  }
  const QUrl url = QUrl::fromLocalFile(path);
  return opener ? opener(url, path) : OpenWithDesktop(url, path);
}

ExternalOpener SetExternalOpener(ExternalOpener opener) {
  std::lock_guard lock(OpenerMutex());
  // A moved-from function has unspecified content, so the new one is assigned before the lock is
  // released.
  ExternalOpener previous = std::move(CurrentOpener());
  CurrentOpener() = std::move(opener);
  return previous;
}

}  // namespace Velmora::Kax
