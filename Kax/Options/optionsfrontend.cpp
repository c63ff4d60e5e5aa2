#include "Kax/Options/optionsfrontend.h"

#include <QDir>
#include <QFileInfo>

#include "Kax/Options/xmlsettings.h"
#include "Kax/error.h"
#include "Kax/errortexts.h"
#include "Kax/filesystem.h"

namespace Velmora::Kax {

namespace {

OptionsFrontend* optionsInstance = nullptr;

template <typename T>
T OptionsGet(std::mutex& mutex, const T& field) {
  std::lock_guard lock(mutex);
  return field;
}

}  // namespace

void OptionsFrontend::Init() {
  if (optionsInstance) throw Error(ERR_INCONSISTENCY, "Velmora::Kax::OptionsFrontend::Init", __LINE__);
  optionsInstance = new OptionsFrontend();
}

OptionsFrontend& OptionsFrontend::Instance() {
  if (!optionsInstance) throw Error(ERR_NOT_INITIALIZED, "Velmora::Kax::OptionsFrontend::Instance", __LINE__);
  return *optionsInstance;
}

bool OptionsFrontend::Exists() { return optionsInstance != nullptr; }

void OptionsFrontend::Destroy() {
  delete optionsInstance;
  optionsInstance = nullptr;
}

QString OptionsFrontend::GetUserSettingsPath() const {
  return GetUserDataDirPath(true) + QLatin1String(kSettingsFileName);
}

QString OptionsFrontend::GetShippedSettingsPath() const {
  return GetDataDirPath(true) + QLatin1String(kSettingsFileName);
}

void OptionsFrontend::Load(bool userFile) {
  QString path = GetUserSettingsPath();
  if (!userFile || !QFileInfo::exists(path)) path = GetShippedSettingsPath();
  XmlSettings file(path);
  std::lock_guard lock(mutex_);
  geometry_ = QByteArray::fromHex(file.GetValue(QStringLiteral("MainWindow/Geometry")).toString().toLatin1());
  state_ = QByteArray::fromHex(file.GetValue(QStringLiteral("MainWindow/State")).toString().toLatin1());
  footerVisible_ = file.GetValue(QStringLiteral("FooterToolbar/Visible"), true).toBool();
  mainToolbarVisible_ = file.GetValue(QStringLiteral("MainToolbar/Visible"), true).toBool();
  wordFormatSaved_ = wordFormat_ = file.GetValue(QStringLiteral("Conversion/MSWordFormat")).toInt();
  balloonsVisible_ = file.GetValue(QStringLiteral("Balloons/Visible"), true).toBool();
  QSettings& settings = file.Settings();
  const int count = settings.beginReadArray(QStringLiteral("RecentFiles"));
  for (int i = 0; i < count; ++i) {
    settings.setArrayIndex(i);
    recentFiles_.append(file.GetValue(QStringLiteral("FilePath")).toString());
  }
  settings.endArray();
}

void OptionsFrontend::WriteSettings(bool commit) {
  XmlSettings file(GetUserSettingsPath());
  std::lock_guard lock(mutex_);
  file.Settings().clear();
  if (commit) wordFormatSaved_ = wordFormat_;
  file.SetValue(QStringLiteral("MainWindow/Geometry"), QString::fromLatin1(geometry_.toHex()));
  file.SetValue(QStringLiteral("MainWindow/State"), QString::fromLatin1(state_.toHex()));
  file.SetValue(QStringLiteral("FooterToolbar/Visible"), footerVisible_);
  file.SetValue(QStringLiteral("MainToolbar/Visible"), mainToolbarVisible_);
  file.SetValue(QStringLiteral("Conversion/MSWordFormat"), wordFormatSaved_);
  file.SetValue(QStringLiteral("Balloons/Visible"), balloonsVisible_);
  QSettings& settings = file.Settings();
  settings.beginWriteArray(QStringLiteral("RecentFiles"));
  for (int i = 0; i < recentFiles_.size(); ++i) {
    settings.setArrayIndex(i);
    file.SetValue(QStringLiteral("FilePath"), recentFiles_.at(i));
  }
  settings.endArray();
  settings.sync();
}

QByteArray OptionsFrontend::GetMainWindowGeometry() const { return OptionsGet(mutex_, geometry_); }
QByteArray OptionsFrontend::GetMainWindowState() const { return OptionsGet(mutex_, state_); }
bool OptionsFrontend::GetFooterToolbarVisible() const { return OptionsGet(mutex_, footerVisible_); }
bool OptionsFrontend::GetMainToolbarVisible() const { return OptionsGet(mutex_, mainToolbarVisible_); }
bool OptionsFrontend::GetBalloonsVisible() const { return OptionsGet(mutex_, balloonsVisible_); }
int OptionsFrontend::GetConversionMSWordFormat() const { return OptionsGet(mutex_, wordFormat_); }
QStringList OptionsFrontend::GetRecentFileList() const { return OptionsGet(mutex_, recentFiles_); }
QPageSize OptionsFrontend::GetPrintPaperSize() const { return OptionsGet(mutex_, paperSize_); }
QPageLayout::Orientation OptionsFrontend::GetPrintPageOrientation() const {
  return OptionsGet(mutex_, orientation_);
}
QString OptionsFrontend::GetSearchText() const { return OptionsGet(mutex_, searchText_); }
bool OptionsFrontend::GetSearchWholeWords() const { return OptionsGet(mutex_, wholeWords_); }
bool OptionsFrontend::GetSearchCaseSensitive() const { return OptionsGet(mutex_, caseSensitive_); }
QString OptionsFrontend::GetLastFileOpenedDir() const {
  const QString folder = OptionsGet(mutex_, lastFileOpenedDir_);
  return folder.isEmpty() ? QDir::homePath() : folder;
}

void OptionsFrontend::SetMainWindowGeometry(const QByteArray& geometry) {
  std::lock_guard lock(mutex_);
  geometry_ = geometry;
}

void OptionsFrontend::SetMainWindowState(const QByteArray& state) {
  std::lock_guard lock(mutex_);
  state_ = state;
}

void OptionsFrontend::SetFooterToolbarVisible(bool visible) {
  {
    std::lock_guard lock(mutex_);
    footerVisible_ = visible;
  }
  emit FooterToolbarVisibleChanged(visible);
}

void OptionsFrontend::SetMainToolbarVisible(bool visible) {
  std::lock_guard lock(mutex_);
  mainToolbarVisible_ = visible;
}

void OptionsFrontend::SetBalloonsVisible(bool visible) {
  std::lock_guard lock(mutex_);
  balloonsVisible_ = visible;
}

void OptionsFrontend::SetConversionMSWordFormat(int format) {
  std::lock_guard lock(mutex_);
  wordFormat_ = format;
}

void OptionsFrontend::SetRecentFileList(const QStringList& paths) {
  std::lock_guard lock(mutex_);
  recentFiles_ = paths;
}

void OptionsFrontend::SetPrintPaperSize(const QPageSize& size) {
  std::lock_guard lock(mutex_);
  paperSize_ = size;
}

void OptionsFrontend::SetPrintPageOrientation(QPageLayout::Orientation orientation) {
  std::lock_guard lock(mutex_);
  orientation_ = orientation;
}

void OptionsFrontend::SetLastFileOpenedDir(const QString& folder) {
  std::lock_guard lock(mutex_);
  lastFileOpenedDir_ = folder;
}

void OptionsFrontend::SetSearchText(const QString& text) {
  std::lock_guard lock(mutex_);
  searchText_ = text;
}

void OptionsFrontend::SetSearchWholeWords(bool on) {
  std::lock_guard lock(mutex_);
  wholeWords_ = on;
}

void OptionsFrontend::SetSearchCaseSensitive(bool on) {
  std::lock_guard lock(mutex_);
  caseSensitive_ = on;
}

}  // namespace Velmora::Kax
