#include "Kax/Options/optionsbackend.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <algorithm>

#include "Kax/Options/optionsfrontend.h"
#include "Kax/Options/xmlsettings.h"
#include "Kax/error.h"
#include "Kax/filesystem.h"
#include "Kax/messageslogger.h"

namespace Velmora::Kax {

namespace {

// The user's documents folder, or the home folder when there is none.
QString BackendDocumentsFolder() {
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  return !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

// A switch of the drawing settings: 0 (also when absent) and 1 are taken, anything else keeps
// the value held.
void BackendTakeSwitch(const QVariant& read, int& field) {
  const int number = read.toInt();
  if (number == 0 || number == 1) field = number;
}

}  // namespace

bool IsValidAutoCADOffset(double value) { return value >= -100000000.0 && value <= 100000000.0; }

bool IsValidAutoCADScale(double value) { return value >= 0.00001 && value <= 1000000.0; }

OptionsBackend::OptionsBackend(QObject* parent) : QObject(parent) {
  try {
    shippedPath_ = GetDataDirPath(true) + QLatin1String(OptionsFrontend::kSettingsFileName);
  } catch (const Error& error) {
    LogLine(BeginLogLine(__FILE__, __LINE__, "Velmora::Kax::OptionsBackend::OptionsBackend")) << error;
  }
  userPath_ = GetUserDataDirPath(true) + QLatin1String(OptionsFrontend::kSettingsFileName);
  if (!shippedPath_.isEmpty()) shipped_ = new XmlSettings(shippedPath_, this);
  user_ = new XmlSettings(userPath_, this);
}

void OptionsBackend::Load(bool userFile) {
  XmlSettings* source = userFile && QFileInfo::exists(userPath_) ? user_ : shipped_;
  const auto get = [source](const char* key, const QVariant& fallback = QVariant()) {
    return source ? source->GetValue(QLatin1String(key), fallback) : fallback;
  };
  StoredOptions& v = values;
  v.geometry = QByteArray::fromHex(get("MainWindow/Geometry").toString().toLatin1());
  v.state = QByteArray::fromHex(get("MainWindow/State").toString().toLatin1());
  v.mainWindowWidth = get("MainWindow/Width").toInt();
  v.mainWindowHeight = get("MainWindow/Height").toInt();
  v.menuBarHeight = get("MenuBar/Height").toInt();
  v.footerVisible = get("FooterToolbar/Visible", true).toBool();
  v.mainToolbarVisible = get("MainToolbar/Visible", true).toBool();
  v.excelPreviewVisible = get("Conversion/MSExcelPreview/Visible").toBool();
  v.powerPointFormatSaved = v.powerPointFormat = get("Conversion/MSPowerPointFormat", 1).toInt();
  v.excelFormatSaved = v.excelFormat = get("Conversion/MSExcelFormat", 1).toInt();
  v.wordFormatSaved = v.wordFormat = get("Conversion/MSWordFormat", 2).toInt();
  v.openAfterConversionSaved = v.openAfterConversion =
      get("Conversion/OpenFileAfterConversion", true).toBool();
  v.commonUnit = get("Conversion/OptionsCommonUnit").toInt();
  v.viewMode = get("MainDocView/ViewMode").toInt();
  v.zoom = get("MainDocView/Zoom");
  v.selectionForcing = get("MainDocView/SelectionForcing").toInt();
  const QString folder = get("FileOpenDialog/LastFileOpenedDir").toString();
  v.lastFileOpenedDir =
      userFile && !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : BackendDocumentsFolder();
  v.balloonsVisible = get("Balloons/Visible", true).toBool();

  if (source) {
    QSettings& settings = source->Settings();
    // A damaged or hostile size key reads no more entries than the file holds.
    settings.beginGroup(QStringLiteral("RecentFiles"));
    const int held = static_cast<int>(settings.childGroups().size());
    settings.endGroup();
    const int count = std::min(settings.beginReadArray(QStringLiteral("RecentFiles")), held);
    for (int i = 0; i < count; ++i) {
      settings.setArrayIndex(i);
      v.recentFiles.append(source->GetValue(QStringLiteral("FilePath")).toString());
    }
    settings.endArray();
  }

  const QVariant format = get("AutoCAD/Format");
  if (!format.isValid())
    v.autoCADFormat = 1;
  else if (format.toInt() == 0 || format.toInt() == 1)
    v.autoCADFormat = format.toInt();
  BackendTakeSwitch(get("AutoCAD/ColorPalette"), v.autoCADColorPalette);
  BackendTakeSwitch(get("AutoCAD/Units"), v.autoCADUnits);
  BackendTakeSwitch(get("AutoCAD/PolylineWidth"), v.autoCADPolylineWidth);
  const QVariant x = get("AutoCAD/X");
  v.autoCADX = x.isValid() && IsValidAutoCADOffset(x.toDouble()) ? x.toDouble() : 0.0;
  const QVariant y = get("AutoCAD/Y");
  v.autoCADY = y.isValid() && IsValidAutoCADOffset(y.toDouble()) ? y.toDouble() : 0.0;
  int merge = v.autoCADMerge ? 1 : 0;
  BackendTakeSwitch(get("AutoCAD/Merge"), merge);
  v.autoCADMerge = merge == 1;
  const QVariant scale = get("AutoCAD/Scale");
  v.autoCADScale = scale.isValid() && IsValidAutoCADScale(scale.toDouble()) ? scale.toDouble() : 1.0;
}

bool OptionsBackend::Save(bool commit) {
  StoredOptions& v = values;
  if (commit) {
    v.wordFormatSaved = v.wordFormat;
    v.powerPointFormatSaved = v.powerPointFormat;
    v.excelFormatSaved = v.excelFormat;
    v.openAfterConversionSaved = v.openAfterConversion;
  }
  // A fresh settings object: Qt keeps the first error an object meets, and this save's status
  // must be its own.
  delete user_;
  user_ = new XmlSettings(userPath_, this);
  QSettings& settings = user_->Settings();
  settings.clear();
  const auto set = [this](const char* key, const QVariant& value) {
    user_->SetValue(QLatin1String(key), value);
  };
  set("MainWindow/Geometry", QString::fromLatin1(v.geometry.toHex()));
  set("MainWindow/State", QString::fromLatin1(v.state.toHex()));
  set("MainWindow/Width", v.mainWindowWidth);
  set("MainWindow/Height", v.mainWindowHeight);
  set("MenuBar/Height", v.menuBarHeight);
  set("FooterToolbar/Visible", v.footerVisible);
  set("MainToolbar/Visible", v.mainToolbarVisible);
  set("Conversion/MSExcelPreview/Visible", v.excelPreviewVisible);
  set("Conversion/MSPowerPointFormat", v.powerPointFormatSaved);
  set("Conversion/MSExcelFormat", v.excelFormatSaved);
  set("Conversion/MSWordFormat", v.wordFormatSaved);
  set("Conversion/OpenFileAfterConversion", v.openAfterConversionSaved ? 1 : 0);
  set("Conversion/OptionsCommonUnit", v.commonUnit);
  set("MainDocView/ViewMode", v.viewMode);
  set("MainDocView/Zoom", v.zoom);
  set("MainDocView/SelectionForcing", v.selectionForcing);
  set("FileOpenDialog/LastFileOpenedDir", v.lastFileOpenedDir);
  set("Balloons/Visible", v.balloonsVisible);
  settings.beginWriteArray(QStringLiteral("RecentFiles"));
  for (int i = 0; i < v.recentFiles.size(); ++i) {
    settings.setArrayIndex(i);
    user_->SetValue(QStringLiteral("FilePath"), v.recentFiles.at(i));
  }
  settings.endArray();
  set("AutoCAD/Format", v.autoCADFormat);
  set("AutoCAD/ColorPalette", v.autoCADColorPalette);
  set("AutoCAD/Units", v.autoCADUnits);
  set("AutoCAD/PolylineWidth", v.autoCADPolylineWidth);
  set("AutoCAD/X", v.autoCADX);
  set("AutoCAD/Y", v.autoCADY);
  set("AutoCAD/Merge", v.autoCADMerge ? 1 : 0);
  set("AutoCAD/Scale", v.autoCADScale);
  return Sync();
}

bool OptionsBackend::Sync() {
  QSettings& settings = user_->Settings();
  settings.sync();
  const QSettings::Status status = settings.status();
  if (status == QSettings::NoError) return true;
  LogLine(BeginLogLine(__FILE__, __LINE__, "Velmora::Kax::OptionsBackend::Sync"))
      << "The settings file could not be written:" << userPath_
      << (status == QSettings::AccessError ? "access error" : "format error");
  return false;
}

}  // namespace Velmora::Kax
