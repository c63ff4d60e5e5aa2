/*
 * Sets up the Qt application object and serves its style sheet and fonts. The constructor
 * registers the signal value types first, then sets the names, the settings format and the
 * resolution values. LoadStyle keeps the path of the last sheet that opened, which ReloadQss reads
 * again. FillStyleSheetPath is a separate text helper that works on strings alone.
 */
#include "Kax/application.h"

#include <QFile>
#include <QFontDatabase>
#include <QImage>
#include <QMetaType>
#include <QPainter>

#include "Kax/Options/xmlsettings.h"
#include "Kax/messageslogger.h"
#include "Kax/renderer.h"
#include "Kax/version.h"

namespace Velmora::Kax {

namespace {

template <typename T>
void ApplicationRegisterType(const char* fullName, const char* alias) {
  // Queued connections look argument types up by name, so both the qualified and the short
  // spelling need an entry.
  qRegisterMetaType<T>(fullName);
  qRegisterMetaType<T>(alias);
}

}  // namespace

// Copies the text between placeholders and puts the folder in place of each. For
// "url(%PATH%/a.png)" and "/x", the match at 4 copies "url(" and "/x", the search resumes at 10,
// and the rest gives "url(/x/a.png)". A sheet without a placeholder comes back unchanged.
std::string FillStyleSheetPath(const std::string& sheet, const std::string& folder) {
  static constexpr std::string_view kPlaceholder = "%PATH%";
  std::string filled;
  filled.reserve(sheet.size());
  std::size_t from = 0;
  for (std::size_t at = sheet.find(kPlaceholder); at != std::string::npos;
       at = sheet.find(kPlaceholder, from)) {
    filled.append(sheet, from, at - from).append(folder);
    from = at + kPlaceholder.size();
  }
  filled.append(sheet, from, std::string::npos);
  return filled;
}

void RegisterApplicationMetaTypes() {
  ApplicationRegisterType<RenderJob>("Velmora::Kax::RenderJob", "RenderJob");
  ApplicationRegisterType<Tolk::Error>("Velmora::Tolk::Error", "TolkError");
  ApplicationRegisterType<Mosk::Error>("Velmora::Mosk::Error", "MoskError");
  ApplicationRegisterType<Fenn::Error>("Velmora::Fenn::Error", "FennError");
}

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
  RegisterApplicationMetaTypes();
  setApplicationName(QString::fromLatin1(kApplicationName));
  setOrganizationName(QString::fromLatin1(kOrganizationName));
  RegisterSettingsFormat();
  ProbeDpi();
}

Application::~Application() = default;

Application* Application::Instance() { return qobject_cast<Application*>(QCoreApplication::instance()); }

void Application::RegisterSettingsFormat() { settingsFormat_ = XmlSettingsFormat(); }

// The values are those Qt reports for a one-pixel image with a painter active on it; no window is
// needed.
void Application::ProbeDpi() {
  QImage pixel(1, 1, QImage::Format_ARGB32);
  QPainter painter(&pixel);
  const QPaintDevice* device = painter.device();
  logicalDpiX_ = device->logicalDpiX();
  logicalDpiY_ = device->logicalDpiY();
  physicalDpiX_ = device->physicalDpiX();
  physicalDpiY_ = device->physicalDpiY();
}

void Application::LoadStyle(const QString& path) {
  QFile file(path);
  if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
    LogLine(BeginLogLine(__FILE__, __LINE__, "Velmora::Kax::Application::LoadStyle"))
        << QStringLiteral("Could not find: %1").arg(path);
    return;
  }
  // Stored only after the file opened, so a failed load keeps the earlier path for ReloadQss.
  styleSheetPath_ = path;
  setStyleSheet(QString::fromLocal8Bit(file.readAll()));
}

void Application::LoadFonts(const QStringList& paths) {
  for (const QString& path : paths) {
    // Qt answers a negative id for a font it cannot load; the loop goes on with the next path.
    if (QFontDatabase::addApplicationFont(path) < 0)
      LogLine(BeginLogLine(__FILE__, __LINE__, "Velmora::Kax::Application::LoadFonts"))
          << "Error adding font: " << path;
  }
}

// Before any sheet has opened the path is empty, so this only logs.
void Application::ReloadQss() { LoadStyle(styleSheetPath_); }

}  // namespace Velmora::Kax
