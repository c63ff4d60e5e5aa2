#pragma once
// The program's Qt application object. It registers the values that travel in queued signals,
// names the application and its maker, registers the "xml" settings format, measures the
// screen resolution once, and applies the style sheet and the interface fonts.
#include <QApplication>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <string>

// The render job and the PDF and text library records are declared to Qt there.
#include "Kax/renderer.h"
#include "engine/base/error.h"

namespace Velmora::Kax {

class Application : public QApplication {
  Q_OBJECT

 public:
  Application(int& argc, char** argv);
  ~Application() override;

  // The running application object, or null when the Qt application is of another class.
  static Application* Instance();

  // Applies the style sheet in the file and remembers the path; a file that cannot be opened
  // is logged ("Could not find: <path>") and changes nothing.
  void LoadStyle(const QString& path);
  // Adds each font file to the application's fonts; a refused one is logged and skipped.
  void LoadFonts(const QStringList& paths);

  QSettings::Format GetSettingsFormat() const { return settingsFormat_; }
  int GetLogicalDpiX() const { return logicalDpiX_; }
  int GetLogicalDpiY() const { return logicalDpiY_; }
  int GetPhysicalDpiX() const { return physicalDpiX_; }
  int GetPhysicalDpiY() const { return physicalDpiY_; }
  QString GetStyleSheetPath() const { return styleSheetPath_; }

  // The program was asked to end without waiting for its user (a second terminate request, or
  // one with no window to answer on): questions about unsaved changes are not asked, their
  // answer is Cancel, and nothing is saved.
  static bool IsEnding() { return ending_; }
  static void SetEnding(bool ending) { ending_ = ending; }

 public slots:
  // Applies the last style sheet that opened again.
  void ReloadQss();

 private:
  void RegisterSettingsFormat();
  void ProbeDpi();

  int logicalDpiX_ = 96;
  int logicalDpiY_ = 96;
  int physicalDpiX_ = 96;
  int physicalDpiY_ = 96;
  QSettings::Format settingsFormat_ = QSettings::InvalidFormat;
  QString styleSheetPath_;
  static inline bool ending_ = false;
};

// The style sheet's bytes with every "%PATH%" replaced by `folder`; the text put in is not
// searched again.
std::string FillStyleSheetPath(const std::string& sheet, const std::string& folder);

// Registers the render job and the three library error records (under their full names and
// the aliases "RenderJob", "TolkError", "MoskError" and "FennError") for queued signals.
void RegisterApplicationMetaTypes();

}  // namespace Velmora::Kax

Q_DECLARE_METATYPE(Velmora::Tolk::Error)
