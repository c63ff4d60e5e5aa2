/*
 * Gives the whole process one settings object whose values can be read and changed from several
 * threads. Init creates it, Instance hands it out, and Destroy syncs and deletes it. The value
 * getters copy a value out and the setters copy one in under mutex_, while Load and WriteSettings
 * hold the same mutex for the whole file operation. The mutex is not recursive, so code that holds
 * it must not call those methods. Setters change memory only; stored values reach the file through
 * WriteSettings.
 */
#include "Kax/Options/optionsfrontend.h"

#include <QDir>

#include "Kax/error.h"
#include "Kax/errortexts.h"

namespace Velmora::Kax {

namespace {

// The pointer has no lock of its own: Init has to finish before other threads call Instance, and
// Destroy has to wait until they have stopped using the reference.
OptionsFrontend* optionsInstance = nullptr;

// Get and Set in the header reach only members of StoredOptions; this reads the fields the
// frontend holds itself. It returns by value because the copy is made before the guard unlocks,
// while a reference would be read after it.
template <typename T>
T OptionsGet(std::mutex& mutex, const T& field) {
  std::lock_guard lock(mutex);
  return field;
}

}  // namespace

// The backend is a QObject child of the frontend, so deleting the frontend deletes it too.
OptionsFrontend::OptionsFrontend() : backend_(new OptionsBackend(this)) {}

void OptionsFrontend::Init() {
  // A second instance would hold its own values and write the same file, so a repeated call throws
  // and leaves the first in place.
  if (optionsInstance) throw Error(ERR_INCONSISTENCY, "Velmora::Kax::OptionsFrontend::Init", __LINE__);
  optionsInstance = new OptionsFrontend();
}

OptionsFrontend& OptionsFrontend::Instance() {
  if (!optionsInstance) throw Error(ERR_NOT_INITIALIZED, "Velmora::Kax::OptionsFrontend::Instance", __LINE__);
  return *optionsInstance;
}

bool OptionsFrontend::Exists() { return optionsInstance != nullptr; }

void OptionsFrontend::Destroy() {
  if (!optionsInstance) return;
  {
    // The guard has its own block because the mutex is a member of the object deleted next: it
    // must be unlocked before delete destroys it.
    std::lock_guard lock(optionsInstance->mutex_);
    optionsInstance->backend_->Sync();
  }
  delete optionsInstance;
  optionsInstance = nullptr;
}

void OptionsFrontend::Load(bool userFile) {
  // Held for the whole read, so a getter on another thread waits until the load is complete.
  std::lock_guard lock(mutex_);
  backend_->Load(userFile);
}

bool OptionsFrontend::WriteSettings(bool commit) {
  std::lock_guard lock(mutex_);
  return backend_->Save(commit);
}

QString OptionsFrontend::GetUserSettingsPath() const { return backend_->GetUserSettingsPath(); }
QString OptionsFrontend::GetShippedSettingsPath() const { return backend_->GetShippedSettingsPath(); }

QByteArray OptionsFrontend::GetMainWindowGeometry() const { return Get(&StoredOptions::geometry); }
QByteArray OptionsFrontend::GetMainWindowState() const { return Get(&StoredOptions::state); }
bool OptionsFrontend::GetFooterToolbarVisible() const { return Get(&StoredOptions::footerVisible); }
bool OptionsFrontend::GetMainToolbarVisible() const { return Get(&StoredOptions::mainToolbarVisible); }
bool OptionsFrontend::GetBalloonsVisible() const { return Get(&StoredOptions::balloonsVisible); }
int OptionsFrontend::GetMainDocViewViewMode() const { return Get(&StoredOptions::viewMode); }
QVariant OptionsFrontend::GetMainDocViewZoom() const { return Get(&StoredOptions::zoom); }
int OptionsFrontend::GetConversionMSWordFormat() const { return Get(&StoredOptions::wordFormat); }
int OptionsFrontend::GetConversionMSPowerPointFormat() const { return Get(&StoredOptions::powerPointFormat); }
int OptionsFrontend::GetConversionMSExcelFormat() const { return Get(&StoredOptions::excelFormat); }
bool OptionsFrontend::GetConversionOpenFileAfterConversion() const {
  return Get(&StoredOptions::openAfterConversion);
}
int OptionsFrontend::GetConversionOptionsCommonUnit() const { return Get(&StoredOptions::commonUnit); }
QStringList OptionsFrontend::GetRecentFileList() const { return Get(&StoredOptions::recentFiles); }
QString OptionsFrontend::GetLastFileOpenedDir() const {
  // Get returns a copy, so the test below needs no lock. The home folder is not stored: the field
  // itself stays empty.
  const QString folder = Get(&StoredOptions::lastFileOpenedDir);
  return folder.isEmpty() ? QDir::homePath() : folder;
}
int OptionsFrontend::GetAutoCADFormat() const { return Get(&StoredOptions::autoCADFormat); }
int OptionsFrontend::GetAutoCADColorPalette() const { return Get(&StoredOptions::autoCADColorPalette); }
int OptionsFrontend::GetAutoCADUnits() const { return Get(&StoredOptions::autoCADUnits); }
int OptionsFrontend::GetAutoCADPolylineWidth() const { return Get(&StoredOptions::autoCADPolylineWidth); }
double OptionsFrontend::GetAutoCADX() const { return Get(&StoredOptions::autoCADX); }
double OptionsFrontend::GetAutoCADY() const { return Get(&StoredOptions::autoCADY); }
bool OptionsFrontend::GetAutoCADMerge() const { return Get(&StoredOptions::autoCADMerge); }
double OptionsFrontend::GetAutoCADScale() const { return Get(&StoredOptions::autoCADScale); }

QPageSize OptionsFrontend::GetPrintPaperSize() const { return OptionsGet(mutex_, paperSize_); }
QPageLayout::Orientation OptionsFrontend::GetPrintPageOrientation() const {
  return OptionsGet(mutex_, orientation_);
}
QString OptionsFrontend::GetSearchText() const { return OptionsGet(mutex_, searchText_); }
bool OptionsFrontend::GetSearchWholeWords() const { return OptionsGet(mutex_, wholeWords_); }
bool OptionsFrontend::GetSearchCaseSensitive() const { return OptionsGet(mutex_, caseSensitive_); }

void OptionsFrontend::SetMainWindowGeometry(const QByteArray& geometry) {
  Set(&StoredOptions::geometry, geometry);
}
void OptionsFrontend::SetMainWindowState(const QByteArray& state) { Set(&StoredOptions::state, state); }

void OptionsFrontend::SetMainWindowSize(const QSize& size) {
  // Both sides change under one lock; two calls of Set would let a save run in between and write a
  // new width with an old height.
  std::lock_guard lock(mutex_);
  backend_->values.mainWindowWidth = size.width();
  backend_->values.mainWindowHeight = size.height();
}

void OptionsFrontend::SetFooterToolbarVisible(bool visible) {
  {
    // Test and change share one lock, so when two threads set the same new value only one of them
    // emits.
    std::lock_guard lock(mutex_);
    if (backend_->values.footerVisible == visible) return;
    backend_->values.footerVisible = visible;
  }
  // Emitted after the lock is released: a directly connected slot may call a getter, which would
  // deadlock on a held mutex.
  emit FooterToolbarVisibleChanged(visible);
}

void OptionsFrontend::SetMainToolbarVisible(bool visible) {
  Set(&StoredOptions::mainToolbarVisible, visible);
}
void OptionsFrontend::SetMainDocViewViewMode(int mode) { Set(&StoredOptions::viewMode, mode); }
void OptionsFrontend::SetMainDocViewZoom(const QVariant& zoom) { Set(&StoredOptions::zoom, zoom); }
void OptionsFrontend::SetMainDocViewSelectionForcing(int forcing) {
  Set(&StoredOptions::selectionForcing, forcing);
}
void OptionsFrontend::SetRecentFileList(const QStringList& paths) { Set(&StoredOptions::recentFiles, paths); }
void OptionsFrontend::SetBalloonsVisible(bool visible) { Set(&StoredOptions::balloonsVisible, visible); }
// The conversion format setters change the current value only. With 2 saved, setting 1 makes the
// getter return 1; WriteSettings(false) still writes 2, while WriteSettings(true) first makes 1
// the saved value and writes that.
void OptionsFrontend::SetConversionMSWordFormat(int format) { Set(&StoredOptions::wordFormat, format); }
void OptionsFrontend::SetConversionMSPowerPointFormat(int format) {
  Set(&StoredOptions::powerPointFormat, format);
}
void OptionsFrontend::SetConversionMSExcelFormat(int format) { Set(&StoredOptions::excelFormat, format); }
void OptionsFrontend::SetConversionOpenFileAfterConversion(bool open) {
  Set(&StoredOptions::openAfterConversion, open);
}
void OptionsFrontend::SetConversionOptionsCommonUnit(int unit) { Set(&StoredOptions::commonUnit, unit); }
void OptionsFrontend::SetConversionMSExcelPreviewVisible(bool visible) {
  Set(&StoredOptions::excelPreviewVisible, visible);
}
void OptionsFrontend::SetLastFileOpenedDir(const QString& folder) {
  Set(&StoredOptions::lastFileOpenedDir, folder);
}
void OptionsFrontend::SetMenuBarHeight(int height) { Set(&StoredOptions::menuBarHeight, height); }

void OptionsFrontend::SetAutoCADFormat(int format) {
  // Another number, such as 2, is dropped without a signal and the old format stays.
  if (format == 0 || format == 1) Set(&StoredOptions::autoCADFormat, format);
}
void OptionsFrontend::SetAutoCADColorPalette(int palette) {
  Set(&StoredOptions::autoCADColorPalette, palette);
}
void OptionsFrontend::SetAutoCADUnits(int units) { Set(&StoredOptions::autoCADUnits, units); }
void OptionsFrontend::SetAutoCADPolylineWidth(int width) { Set(&StoredOptions::autoCADPolylineWidth, width); }
void OptionsFrontend::SetAutoCADX(double x) {
  // 100000000 is still stored; 100000001 is dropped and the earlier offset stays.
  if (IsValidAutoCADOffset(x)) Set(&StoredOptions::autoCADX, x);
}
void OptionsFrontend::SetAutoCADY(double y) {
  if (IsValidAutoCADOffset(y)) Set(&StoredOptions::autoCADY, y);
}
void OptionsFrontend::SetAutoCADMerge(bool merge) { Set(&StoredOptions::autoCADMerge, merge); }
void OptionsFrontend::SetAutoCADScale(double scale) {
  // Zero lies below the smallest scale, 0.00001, so it is dropped and the earlier scale stays.
  if (IsValidAutoCADScale(scale)) Set(&StoredOptions::autoCADScale, scale);
}

void OptionsFrontend::SetPrintPaperSize(const QPageSize& size) {
  std::lock_guard lock(mutex_);
  paperSize_ = size;
}

void OptionsFrontend::SetPrintPageOrientation(QPageLayout::Orientation orientation) {
  std::lock_guard lock(mutex_);
  orientation_ = orientation;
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
