#include "Kax/Options/optionsbackend.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "Kax/Options/optionsfrontend.h"
#include "Kax/Options/xmlsettings.h"
#include "Kax/error.h"
#include "Kax/filesystem.h"
#include "Kax/limits.h"
#include "Kax/messageslogger.h"

namespace Velmora::Kax {

namespace {

// The user's documents folder, or the home folder when there is none.
QString BackendDocumentsFolder() {
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  return !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

// Says in the log that the file's value of `key` is not one the program offers, so that the
// standard value is used (and written back in its place).
void BackendRefuse(const char* key, const QVariant& read) {
  LogLine(BeginLogLine(__FILE__, __LINE__, "Velmora::Kax::OptionsBackend::Load"))
      << "The settings file holds" << SettingsValueToString(read) << "for" << key
      << "which is not a value the program offers: the standard value is taken";
}

// A number of the file: taken when it lies within `low` to `high`, else `fallback` (also when
// the key is absent, which is not logged).
int BackendIntIn(const QVariant& read, const char* key, int low, int high, int fallback) {
  if (!read.isValid()) return fallback;
  bool converted = false;
  const int number = read.toInt(&converted);
  if (converted && number >= low && number <= high) return number;
  BackendRefuse(key, read);
  return fallback;
}

// A choice of the file: taken when it is one of `choices`, else `fallback`.
int BackendIntOf(const QVariant& read, const char* key, std::initializer_list<int> choices, int fallback) {
  if (!read.isValid()) return fallback;
  bool converted = false;
  const int number = read.toInt(&converted);
  if (converted && std::find(choices.begin(), choices.end(), number) != choices.end()) return number;
  BackendRefuse(key, read);
  return fallback;
}

// The zoom new views start with: a zoom factor the zoom box offers, or one of the requests a
// view takes (0 for 100 %, 14 actual size, 15 fit page, 16 fit width); else none, so that a
// view keeps its own.
QVariant BackendZoom(const QVariant& read) {
  if (!read.isValid()) return {};
  if (read.typeId() == QMetaType::Double) {
    const double zoom = read.toDouble();
    if (std::isfinite(zoom) && zoom >= Limits::kMinViewZoom && zoom <= Limits::kMaxViewZoom) return read;
  } else if (read.typeId() == QMetaType::Int) {
    const int request = read.toInt();
    if (request == 0 || request == 14 || request == 15 || request == 16) return read;
  }
  BackendRefuse("MainDocView/Zoom", read);
  return {};
}

// A switch of the drawing settings: 0 (also when absent) and 1 are taken, anything else keeps
// the value held and is logged.
void BackendTakeSwitch(const QVariant& read, const char* key, int& field) {
  const int number = read.toInt();
  if (number == 0 || number == 1)
    field = number;
  else
    BackendRefuse(key, read);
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
  // Every number is checked against what the program's own controls offer: a value outside
  // them (a damaged or hand-edited file) takes the standard one, which the next save writes.
  // The sizes are those of a widget (-1 for none stored).
  const auto intIn = [&get](const char* key, int low, int high, int fallback) {
    return BackendIntIn(get(key), key, low, high, fallback);
  };
  const auto intOf = [&get](const char* key, std::initializer_list<int> choices, int fallback) {
    return BackendIntOf(get(key), key, choices, fallback);
  };
  v.mainWindowWidth = intIn("MainWindow/Width", -1, QWIDGETSIZE_MAX, 0);
  v.mainWindowHeight = intIn("MainWindow/Height", -1, QWIDGETSIZE_MAX, 0);
  v.menuBarHeight = intIn("MenuBar/Height", 0, QWIDGETSIZE_MAX, 0);
  v.footerVisible = get("FooterToolbar/Visible", true).toBool();
  v.mainToolbarVisible = get("MainToolbar/Visible", true).toBool();
  v.excelPreviewVisible = get("Conversion/MSExcelPreview/Visible").toBool();
  // Excel and PowerPoint: 0 through automation, 1 the 2007 package.
  v.powerPointFormatSaved = v.powerPointFormat = intOf("Conversion/MSPowerPointFormat", {0, 1}, 1);
  v.excelFormatSaved = v.excelFormat = intOf("Conversion/MSExcelFormat", {0, 1}, 1);
  v.wordFormatSaved = v.wordFormat = intOf("Conversion/MSWordFormat", {0, 1, 2}, 2);
  v.openAfterConversionSaved = v.openAfterConversion =
      get("Conversion/OpenFileAfterConversion", true).toBool();
  v.commonUnit = intIn("Conversion/OptionsCommonUnit", 0, 3, 0);
  // 0 is the document's own layout, 1 to 4 the entries of View > View Mode.
  v.viewMode = intIn("MainDocView/ViewMode", 0, 4, 0);
  v.zoom = BackendZoom(get("MainDocView/Zoom"));
  // 0 unset, 1 to 3 the entries of the menu.
  v.selectionForcing = intIn("MainDocView/SelectionForcing", 0, 3, 0);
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
  else
    BackendRefuse("AutoCAD/Format", format);
  BackendTakeSwitch(get("AutoCAD/ColorPalette"), "AutoCAD/ColorPalette", v.autoCADColorPalette);
  BackendTakeSwitch(get("AutoCAD/Units"), "AutoCAD/Units", v.autoCADUnits);
  BackendTakeSwitch(get("AutoCAD/PolylineWidth"), "AutoCAD/PolylineWidth", v.autoCADPolylineWidth);
  const auto number = [&get](const char* key, bool (*valid)(double), double fallback) {
    const QVariant read = get(key);
    if (!read.isValid()) return fallback;
    if (valid(read.toDouble())) return read.toDouble();
    BackendRefuse(key, read);
    return fallback;
  };
  v.autoCADX = number("AutoCAD/X", &IsValidAutoCADOffset, 0.0);
  v.autoCADY = number("AutoCAD/Y", &IsValidAutoCADOffset, 0.0);
  int merge = v.autoCADMerge ? 1 : 0;
  BackendTakeSwitch(get("AutoCAD/Merge"), "AutoCAD/Merge", merge);
  v.autoCADMerge = merge == 1;
  v.autoCADScale = number("AutoCAD/Scale", &IsValidAutoCADScale, 1.0);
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
