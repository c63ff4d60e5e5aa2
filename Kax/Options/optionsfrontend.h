#pragma once
// The process-wide application settings: made by Init at start-up, loaded from the per-user
// settings file "Qelt.Options.xml" (or the shipped one in the data root), written back to the
// per-user file by WriteSettings, and written once more and deleted by Destroy. The values and
// the files live in the OptionsBackend it owns. Besides the stored settings it holds what lives
// only for the run: the print paper size and orientation, the search text and flags.
#include <QByteArray>
#include <QObject>
#include <QPageLayout>
#include <QPageSize>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <mutex>

#include "Kax/Options/optionsbackend.h"

namespace Velmora::Kax {

class OptionsFrontend : public QObject {
  Q_OBJECT

 public:
  static constexpr const char* kSettingsFileName = "Qelt.Options.xml";

  // Makes the instance; ERR_INCONSISTENCY when it exists already.
  static void Init();
  // The instance; ERR_NOT_INITIALIZED before Init and after Destroy.
  static OptionsFrontend& Instance();
  static bool Exists();
  // Writes pending changes of the per-user file (a failure leaves one log line) and deletes
  // the instance.
  static void Destroy();

  // Reads every stored setting: from the per-user file when `userFile` is set and that file
  // exists, otherwise from the shipped one. A missing, unreadable or damaged file gives the
  // defaults for what it lacks.
  void Load(bool userFile);
  // Writes every stored setting to the per-user file, which then holds exactly these. With
  // `commit` the run's current conversion choices become the saved ones first. False, with a
  // log line naming the file, when the file could not be written.
  bool WriteSettings(bool commit);

  QString GetUserSettingsPath() const;
  QString GetShippedSettingsPath() const;

  QByteArray GetMainWindowGeometry() const;
  void SetMainWindowGeometry(const QByteArray& geometry);
  QByteArray GetMainWindowState() const;
  void SetMainWindowState(const QByteArray& state);
  bool GetFooterToolbarVisible() const;
  bool GetMainToolbarVisible() const;
  bool GetBalloonsVisible() const;
  int GetMainDocViewViewMode() const;
  QVariant GetMainDocViewZoom() const;
  // 0 Word through automation, 1 RTF, 2 Word 2007.
  int GetConversionMSWordFormat() const;
  // 0 through automation, any other value the 2007 package.
  int GetConversionMSPowerPointFormat() const;
  int GetConversionMSExcelFormat() const;
  bool GetConversionOpenFileAfterConversion() const;
  // 0 inches, 1 centimetres, 2 millimetres, 3 points.
  int GetConversionOptionsCommonUnit() const;
  QStringList GetRecentFileList() const;

  QPageSize GetPrintPaperSize() const;
  void SetPrintPaperSize(const QPageSize& size);
  QPageLayout::Orientation GetPrintPageOrientation() const;
  void SetPrintPageOrientation(QPageLayout::Orientation orientation);

  QString GetSearchText() const;
  bool GetSearchWholeWords() const;
  bool GetSearchCaseSensitive() const;
  // The folder of the last file chosen in a file dialog; the home folder while none is.
  QString GetLastFileOpenedDir() const;

  // The drawing-conversion settings: format 0 DWG, 1 DXF; palette, units and line width 0 or 1.
  int GetAutoCADFormat() const;
  int GetAutoCADColorPalette() const;
  int GetAutoCADUnits() const;
  int GetAutoCADPolylineWidth() const;
  double GetAutoCADX() const;
  double GetAutoCADY() const;
  bool GetAutoCADMerge() const;
  double GetAutoCADScale() const;

 public slots:
  void SetMainWindowSize(const QSize& size);
  // Emits FooterToolbarVisibleChanged when the value changes; an equal value does nothing.
  void SetFooterToolbarVisible(bool visible);
  void SetMainToolbarVisible(bool visible);
  void SetMainDocViewViewMode(int mode);
  void SetMainDocViewZoom(const QVariant& zoom);
  void SetMainDocViewSelectionForcing(int forcing);
  void SetRecentFileList(const QStringList& paths);
  void SetBalloonsVisible(bool visible);
  void SetConversionMSWordFormat(int format);
  void SetConversionMSPowerPointFormat(int format);
  void SetConversionMSExcelFormat(int format);
  void SetConversionOpenFileAfterConversion(bool open);
  void SetConversionOptionsCommonUnit(int unit);
  void SetConversionMSExcelPreviewVisible(bool visible);
  void SetLastFileOpenedDir(const QString& folder);
  void SetSearchText(const QString& text);
  void SetSearchWholeWords(bool on);
  void SetSearchCaseSensitive(bool on);
  // The format takes 0 and 1 only, the offsets IsValidAutoCADOffset's range and the scale
  // IsValidAutoCADScale's; other values are ignored.
  void SetAutoCADFormat(int format);
  void SetAutoCADColorPalette(int palette);
  void SetAutoCADUnits(int units);
  void SetAutoCADPolylineWidth(int width);
  void SetAutoCADX(double x);
  void SetAutoCADY(double y);
  void SetAutoCADMerge(bool merge);
  void SetAutoCADScale(double scale);
  void SetMenuBarHeight(int height);

 signals:
  void FooterToolbarVisibleChanged(bool visible);

 private:
  OptionsFrontend();

  template <typename T>
  T Get(T StoredOptions::*field) const {
    std::lock_guard lock(mutex_);
    return backend_->values.*field;
  }
  template <typename T, typename V>
  void Set(T StoredOptions::*field, const V& value) {
    std::lock_guard lock(mutex_);
    backend_->values.*field = value;
  }

  mutable std::mutex mutex_;
  OptionsBackend* backend_;
  QPageSize paperSize_{QPageSize::Letter};
  QPageLayout::Orientation orientation_ = QPageLayout::Portrait;
  QString searchText_;
  bool wholeWords_ = false;
  bool caseSensitive_ = true;
};

}  // namespace Velmora::Kax
