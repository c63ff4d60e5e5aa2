/*
 * Keeps the one shared set of engine options behind a mutex and moves option sets between memory
 * and files. The file functions work on an object the caller passes; LoadAtStartUp and
 * SaveAsDefault join them to the shared set through Set and GetCopy, and neither holds the mutex
 * during file access. Exceptions caught in these functions end in TolkOptionsReportCaught, which
 * logs them and hands the handler an Error.
 */
#include "Kax/Options/tolkoptions.h"

#include <Poco/Exception.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <exception>
#include <mutex>
#include <string>
#include <vector>

#include "Kax/conversions.h"
#include "Kax/error.h"
#include "Kax/errorhandler.h"
#include "Kax/errortexts.h"
#include "Kax/filesystem.h"
#include "Kax/messageslogger.h"
#include "engine/base/error.h"
#include "engine/base/xml.h"
#include "engine/document/document.h"

namespace Velmora::Kax {

namespace {

std::mutex& TolkOptionsMutex() {
  static std::mutex mutex;
  return mutex;
}

// Logs and reports the exception being handled: the engine's and the application's errors as
// themselves, the XML parser's as a file that is no options file, anything else as ERR_UNKNOWN
// with `unknownText` in the log.
void TolkOptionsReportCaught(ErrorHandler& handler, const char* function, int line, const QString& path,
                             const char* unknownText) {
  // Rethrows the exception in flight to sort it by type. This function may be called only from a
  // catch block: with no exception being handled, a bare throw ends the program.
  try {
    throw;
  } catch (const Tolk::Error& error) {
    LogLine(BeginLogLine(__FILE__, line, function)) << TolkErrorToText(error, true);
    handler.ReportError(ErrorFromTolk(error));
  } catch (const Error& error) {
    LogLine(BeginLogLine(__FILE__, line, function)) << ErrorToText(error, true);
    handler.ReportError(error);
  } catch (const Poco::Exception& error) {
    LogLine(BeginLogLine(__FILE__, line, function))
        << "Unreadable options file:" << path << QString::fromStdString(error.displayText());
    handler.ReportError(Error(ERR_WRONG_FORMAT, function, line, 0, path.toStdString()));
  } catch (...) {
    LogLine(BeginLogLine(__FILE__, line, function)) << unknownText;
    handler.ReportError(Error(ERR_UNKNOWN, function, line));
  }
}

// An existing file the program may not replace: no write bit in its mode (which holds for root
// too, whom access() never refuses) or refused by access().
bool TolkOptionsWriteProtected(const QString& path) {
  const QByteArray native = QFile::encodeName(path);
  struct stat status {};
  // A file that does not exist yet ends here and counts as not protected, so a new file can be
  // made.
  if (::stat(native.constData(), &status) != 0) return false;
  // 0444 & 0222 is 0, so a file of that mode is protected even for root; 0644 & 0222 is 0200, and
  // then access() decides.
  return (status.st_mode & 0222) == 0 || ::access(native.constData(), W_OK) != 0;
}

}  // namespace

Tolk::Options& TolkOptions::Instance() {
  // Takes no lock, because GetCopy and Set call this while holding the non-recursive mutex and
  // would deadlock.
  static Tolk::Options options;
  return options;
}

Tolk::Options TolkOptions::GetCopy() {
  std::lock_guard lock(TolkOptionsMutex());
  return Instance();
}

void TolkOptions::Set(const Tolk::Options& options) {
  std::lock_guard lock(TolkOptionsMutex());
  Instance() = options;
}

bool TolkOptions::LoadFromFile(Tolk::Options& options, const QString& path, ErrorHandler& handler) {
  static constexpr const char* kFunction = "Velmora::Kax::TolkOptions::LoadFromFile";
  handler.ClearError();
  // Tested up front so that a missing file gets its own code, apart from the reading and parsing
  // errors below.
  if (!QFileInfo::exists(path)) {
    handler.ReportError(Error(ERR_FILE_OPEN, kFunction, __LINE__));
    return false;
  }
  try {
    Tolk::XML::Doc document(path.toStdU16String(), Tolk::XML::Doc::FromFile{});
    const Tolk::XML::Node root = Tolk::Document::GetTemplateRootNode(document);
    // Loaded apart, so that a file refused part-way changes nothing.
    Tolk::Options loaded;
    // Thrown rather than returned, so that the catch below logs and reports it like the other
    // failures.
    if (!loaded.Load(root)) throw Error(ERR_WRONG_FORMAT, kFunction, __LINE__, 0, path.toStdString());
    loaded.SetOCRMode(1);
    options = loaded;
    return true;
  } catch (...) {
    TolkOptionsReportCaught(handler, kFunction, __LINE__, path, "Some unknown exception is caught");
  }
  return false;
}

bool TolkOptions::SaveToFile(const Tolk::Options& options, const QString& path, ErrorHandler& handler) {
  static constexpr const char* kFunction = "Velmora::Kax::TolkOptions::SaveToFile";
  handler.ClearError();
  if (TolkOptionsWriteProtected(path)) {
    handler.ReportError(Error(ERR_FILE_ACCESS_DENIED, kFunction, __LINE__));
    return false;
  }
  try {
    // The whole text is built in memory before the target is touched, so an engine error here
    // leaves the disk unchanged.
    Tolk::XML::Doc document;
    Tolk::XML::Node root;
    Tolk::Document::CreateTemplateDoc(document, root);
    options.Save(root, false);
    const std::string text = document.SaveToString();
    // Written beside the target and renamed over it: a failed write leaves the old file whole.
    QSaveFile file(path);
    // The order matters: a failed open skips the write, and a short write, say 100 of 250 bytes,
    // skips the commit. Without a commit QSaveFile discards its temporary file and the target
    // stays.
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()) ||
        !file.commit())
      throw Error(ERR_FILE_SAVE, kFunction, __LINE__, 0,
                  (path + QStringLiteral(": ") + file.errorString()).toStdString());
    return true;
  } catch (...) {
    TolkOptionsReportCaught(handler, kFunction, __LINE__, path, "Some unknown exception is caught");
  }
  return false;
}

bool TolkOptions::LoadStandard(Tolk::Options& options, ErrorHandler& handler) {
  static constexpr const char* kFunction = "Velmora::Kax::TolkOptions::LoadStandard";
  handler.ClearError();
  QString path;
  // A failed search for the data root is caught here, apart from the loading; path is still empty
  // in that report.
  try {
    path = GetDataDirPath(true) + QLatin1String(kCurrentFileName);
  } catch (...) {
    TolkOptionsReportCaught(handler, kFunction, __LINE__, path, "Some unknown exception is caught");
    return false;
  }
  // Tested here although LoadFromFile tests too, so that a missing standard set gives
  // ERR_MISSING_RESOURCE and not ERR_FILE_OPEN.
  if (QFileInfo::exists(path)) return LoadFromFile(options, path, handler);
  handler.ReportError(Error(ERR_MISSING_RESOURCE, kFunction, __LINE__));
  return false;
}

bool TolkOptions::LoadAtStartUp(ErrorHandler& handler) {
  handler.ClearError();
  const QString folder = GetUserDataDirPath(true);
  QString path;
  // The order is the preference: with both files present the loop stops at kCurrentFileName and
  // the older one is not looked at.
  for (const char* name : {kCurrentFileName, kOlderFileName}) {
    if (QFileInfo::exists(folder + QLatin1String(name))) {
      path = folder + QLatin1String(name);
      break;
    }
  }
  Tolk::Options loaded;
  const bool done = path.isEmpty() ? LoadStandard(loaded, handler) : LoadFromFile(loaded, path, handler);
  // A failed load left the defaults in `loaded`.
  Set(loaded);
  return done;
}

bool TolkOptions::SaveAsDefault(ErrorHandler& handler) {
  handler.ClearError();
  // Works on a copy, so the mutex is free again while the file is written. The name is appended
  // directly, so the folder path must end in a separator.
  return SaveToFile(GetCopy(), GetUserDataDirPath(true) + QLatin1String(kCurrentFileName), handler);
}

bool TolkOptions::Load(const QString& name, const QString& value, Tolk::Options& options,
                       ErrorHandler& handler) {
  static constexpr const char* kFunction = "Velmora::Kax::TolkOptions::Load";
  handler.ClearError();
  try {
    // A refusal has to arrive as an exception; a normal return counts as success.
    options.Load(name.toStdU16String(), value.toStdU16String());
    return true;
  } catch (...) {
    TolkOptionsReportCaught(handler, kFunction, __LINE__, QString(), "Some unknown exception is caught");
  }
  return false;
}

bool TolkOptions::Save(const Tolk::Options& options, QStringList& names, QStringList& values,
                       QList<bool>& editable, QList<bool>& isDefault, ErrorHandler& handler) {
  static constexpr const char* kFunction = "Velmora::Kax::TolkOptions::Save";
  handler.ClearError();
  names.clear();
  values.clear();
  editable.clear();
  isDefault.clear();
  try {
    // Filled apart from the caller's lists, so those stay empty if SaveToList throws.
    std::vector<std::u16string> listNames;
    std::vector<std::u16string> listValues;
    std::vector<bool> listEditable;
    std::vector<bool> listDefault;
    options.SaveToList(listNames, listValues, listEditable, listDefault, true);
    // The four lists are parallel: index i describes the same option in each, and the length of
    // listNames is taken for all.
    for (std::size_t i = 0; i < listNames.size(); ++i) {
      names.append(QString::fromStdU16String(listNames[i]));
      values.append(QString::fromStdU16String(listValues[i]));
      editable.append(listEditable[i]);
      isDefault.append(listDefault[i]);
    }
    return true;
  } catch (...) {
    TolkOptionsReportCaught(handler, kFunction, __LINE__, QString(), "Some exception is caught");
  }
  return false;
}

}  // namespace Velmora::Kax
