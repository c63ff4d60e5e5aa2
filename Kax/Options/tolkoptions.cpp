#include "Kax/Options/tolkoptions.h"

#include <QFileInfo>
#include <exception>
#include <string>

#include "Kax/conversions.h"
#include "Kax/error.h"
#include "Kax/errorhandler.h"
#include "Kax/errortexts.h"
#include "Kax/filesystem.h"
#include "Kax/messageslogger.h"
#include "engine/base/error.h"
#include "engine/base/filesystem.h"
#include "engine/base/xml.h"

namespace Velmora::Kax {

Tolk::Options& TolkOptions::Instance() {
  static Tolk::Options options;
  return options;
}

bool TolkOptions::LoadAtStartUp(ErrorHandler& handler) {
  static constexpr const char* kFunction = "Velmora::Kax::TolkOptions::LoadAtStartUp";
  Tolk::Options& options = Instance();
  options.SetDefaults();
  QString path;
  try {
    const QString folder = GetUserDataDirPath(true);
    for (const char* name : {kCurrentFileName, kOlderFileName}) {
      if (QFileInfo::exists(folder + QLatin1String(name))) {
        path = folder + QLatin1String(name);
        break;
      }
    }
    if (path.isEmpty()) return true;
    std::string bytes;
    Tolk::FileGetContent(path.toStdU16String(), bytes);
    Tolk::XML::Doc document;
    document.Load(bytes);
    Tolk::Options loaded;
    if (!loaded.Load(document.GetRootNode()))
      throw Error(ERR_WRONG_FORMAT, kFunction, __LINE__, 0, path.toStdString());
    options = loaded;
    return true;
  } catch (const Tolk::Error& error) {
    LogLine(BeginLogLine(__FILE__, __LINE__, kFunction)) << TolkErrorToText(error, true);
    handler.ReportError(ErrorFromTolk(error));
  } catch (const Error& error) {
    LogLine(BeginLogLine(__FILE__, __LINE__, kFunction)) << ErrorToText(error, true);
    handler.ReportError(error);
  } catch (const std::exception& error) {
    // The XML parser's own exceptions: the file is no options file.
    LogLine(BeginLogLine(__FILE__, __LINE__, kFunction))
        << "Unreadable options file: " << path << error.what();
    handler.ReportError(Error(ERR_WRONG_FORMAT, kFunction, __LINE__, 0, path.toStdString()));
  } catch (...) {
    LogLine(BeginLogLine(__FILE__, __LINE__, kFunction)) << "Unknown exception raised";
    handler.ReportError(Error(ERR_UNKNOWN, kFunction, __LINE__));
  }
  options.SetDefaults();
  return false;
}

}  // namespace Velmora::Kax
