/*
 * Supplies a missing CMap by finding it in an installed tree and copying it into the per-user data
 * folder under the same relative path. Both library entry points convert their text and meet in
 * Supply, which checks the name, looks for an existing copy, searches, and then copies. One mutex
 * is held for the whole of that, guarding the folder setting and the set of reported names and
 * keeping two threads from copying the same file. Logging happens under this mutex, so the logger
 * must not call back into the handler.
 */
#include "Kax/missingresourcehandler.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QSaveFile>
#include <filesystem>
#include <system_error>

#include "Kax/filesystem.h"
#include "Kax/messageslogger.h"

namespace Velmora::Kax {

namespace {

constexpr const char* kGetMissingResource = "Velmora::Kax::MissingResourceHandler::GetMissingResource";
const QString kCMapPrefix = QStringLiteral("CMaps/");

// The first regular file called `name` anywhere below `tree`, or an empty path.
std::filesystem::path FindInTree(const QString& tree, const QString& name) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path root(tree.toStdString());
  // An empty folder setting or one that is not a directory means nothing is found, not an error.
  if (tree.isEmpty() || !fs::is_directory(root, ec)) return {};
  const std::string wanted = name.toStdString();
  // The error_code forms keep the walk from throwing on file system errors; a failed step ends the
  // search with an empty path. Directory order is unspecified, so names should be unique within
  // the tree.
  for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
       !ec && it != end; it.increment(ec)) {
    if (it->path().filename() == wanted && it->is_regular_file(ec)) return it->path();
  }
  return {};
}

// Copies `source` to a new file beside `target`, renamed into place only when complete.
bool CopyWhole(const std::filesystem::path& source, const QString& target) {
  QFile in(QString::fromStdString(source.string()));
  if (!in.open(QIODevice::ReadOnly)) return false;
  QSaveFile out(target);
  if (!out.open(QIODevice::WriteOnly)) return false;
  char buffer[8192];
  for (;;) {
    const qint64 got = in.read(buffer, sizeof buffer);
    if (got < 0) {
      // After cancelWriting, commit discards the temporary file and returns false, so read and
      // write failures can share the single exit below.
      out.cancelWriting();
      break;
    }
    if (got == 0) break;
    if (out.write(buffer, got) != got) {
      out.cancelWriting();
      break;
    }
  }
  return out.commit();
}

}  // namespace

MissingResourceHandler::MissingResourceHandler(QObject* parent)
    : QObject(parent), cmapTree_(QStringLiteral("/usr/share/poppler/cMap")) {}

// The handler belongs to the thread that makes the first call, and queued ResourceMissing signals
// are delivered in that thread.
MissingResourceHandler& MissingResourceHandler::Instance() {
  static MissingResourceHandler handler;
  return handler;
}

void MissingResourceHandler::SetPackageCMapFolder(const QString& folder) {
  std::lock_guard lock(mutex_);
  cmapTree_ = folder;
}

QString MissingResourceHandler::GetPackageCMapFolder() const {
  std::lock_guard lock(const_cast<std::mutex&>(mutex_));
  return cmapTree_;
}

// The slash is not among the allowed characters, so a name cannot reach into a subfolder:
// "CMaps/Identity-H" passes, "CMaps/a/b" fails at the second slash, and "CMaps/../x" fails at its
// leading dot. Since only ASCII passes, 127 characters are also 127 bytes.
bool MissingResourceHandler::IsCMapRequest(const QString& relativePath) {
  if (!relativePath.startsWith(kCMapPrefix)) return false;
  const QString name = relativePath.mid(kCMapPrefix.size());
  if (name.isEmpty() || name.size() > 127) return false;
  if (name.front() == u'.' || name.front() == u'+' || name.front() == u'-') return false;
  for (const QChar c : name) {
    const char16_t u = c.unicode();
    const bool ok = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') ||
                    u == u'.' || u == u'_' || u == u'+' || u == u'-';
    if (!ok) return false;
  }
  return true;
}

bool MissingResourceHandler::GetMissingResource(const Mosk::String& relativePath) {
  // The library's text is UTF-8; bytes that are not come out as replacement characters, which
  // the name rule refuses.
  return Supply(QString::fromUtf8(relativePath.data(), static_cast<qsizetype>(relativePath.size())));
}

bool MissingResourceHandler::GetMissingResource(const std::u16string& relativePath) {
  return Supply(QString::fromStdU16String(relativePath));
}

bool MissingResourceHandler::Supply(const QString& relativePath) {
  std::lock_guard lock(mutex_);
  try {
    if (!IsCMapRequest(relativePath)) {
      // Line breaks in the refused text become spaces so that the entry stays on one log line.
      LogLine(BeginLogLine(__FILE__, __LINE__, kGetMissingResource))
          << "Missing resource refused:" << QString(relativePath).replace(u'\n', u' ');
      return false;
    }
    const QString target = GetUserDataDirPath(true) + relativePath;
    // Another thread may have supplied it while this one waited.
    if (QFileInfo(target).isFile()) return true;
    // The prefix is cut off because the search compares bare file names, at any depth of the tree.
    const std::filesystem::path source = FindInTree(cmapTree_, relativePath.mid(kCMapPrefix.size()));
    if (source.empty()) {
      ReportMissing(relativePath);
      return false;
    }
    // The folder has to exist first, since QSaveFile creates its temporary file beside the target
    // and makes no directories.
    if (!QDir().mkpath(QFileInfo(target).absolutePath()) || !CopyWhole(source, target)) {
      LogLine(BeginLogLine(__FILE__, __LINE__, kGetMissingResource))
          << "Missing resource" << relativePath << "could not be copied to" << target;
      return false;
    }
    return true;
  } catch (...) {
    // Exceptions stop here and count as "not supplied", so none passes into the library that
    // asked.
    LogLine(BeginLogLine(__FILE__, __LINE__, kGetMissingResource)) << "Some unknown exception is caught";
    return false;
  }
}

// Runs with the mutex held by Supply, which protects reported_. Two requests for the same absent
// name give two log lines but one signal. Queuing also means that a slot calling
// GetPackageCMapFolder does not try to lock the mutex while it is still held here.
void MissingResourceHandler::ReportMissing(const QString& relativePath) {
  const QString message =
      QStringLiteral("Missing resource %1: install the Debian package poppler-data").arg(relativePath);
  LogLine(BeginLogLine(__FILE__, __LINE__, kGetMissingResource)) << message;
  if (reported_.contains(relativePath)) return;
  reported_.insert(relativePath);
  // Delivered later by the event loop, never while the asking library holds its locks.
  QMetaObject::invokeMethod(this, [this, message] { emit ResourceMissing(message); }, Qt::QueuedConnection);
}

}  // namespace Velmora::Kax
