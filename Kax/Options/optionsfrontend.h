#pragma once
// The process-wide application settings: made by Init at start-up, loaded from the per-user
// settings file "Qelt.Options.xml" (or the shipped one beside the program), written back to the
// per-user file by WriteSettings, and deleted by Destroy. Besides the stored settings it holds
// what lives only for the run: the print paper size and orientation, the search text and flags.
#include <QByteArray>
#include <QObject>
#include <QPageLayout>
#include <QPageSize>
#include <QString>
#include <QStringList>
#include <mutex>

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
  static void Destroy();

  // Reads every stored setting: from the per-user file when `userFile` is set and that file
  // exists, otherwise from the shipped one. A missing or unreadable file gives the defaults.
  void Load(bool userFile);
  // Writes every stored setting to the per-user file, which then holds exactly these. With
  // `commit` the run's current Word format becomes the saved one first.
  void WriteSettings(bool commit);

  QString GetUserSettingsPath() const;
  QString GetShippedSettingsPath() const;

  QByteArray GetMainWindowGeometry() const;
  void SetMainWindowGeometry(const QByteArray& geometry);
  QByteArray GetMainWindowState() const;
  void SetMainWindowState(const QByteArray& state);
  bool GetFooterToolbarVisible() const;
  bool GetMainToolbarVisible() const;
  bool GetBalloonsVisible() const;
  // 0 Word through automation, 1 RTF, 2 Word 2007.
  int GetConversionMSWordFormat() const;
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

 public slots:
  void SetFooterToolbarVisible(bool visible);
  void SetMainToolbarVisible(bool visible);
  void SetBalloonsVisible(bool visible);
  void SetConversionMSWordFormat(int format);
  void SetRecentFileList(const QStringList& paths);
  void SetSearchText(const QString& text);
  void SetSearchWholeWords(bool on);
  void SetSearchCaseSensitive(bool on);
  void SetLastFileOpenedDir(const QString& folder);

 signals:
  void FooterToolbarVisibleChanged(bool visible);

 private:
  OptionsFrontend() = default;

  mutable std::mutex mutex_;
  QByteArray geometry_;
  QByteArray state_;
  bool footerVisible_ = true;
  bool mainToolbarVisible_ = true;
  bool balloonsVisible_ = true;
  int wordFormatSaved_ = 0;
  int wordFormat_ = 0;
  QStringList recentFiles_;
  QPageSize paperSize_{QPageSize::A4};
  QPageLayout::Orientation orientation_ = QPageLayout::Portrait;
  QString searchText_;
  bool wholeWords_ = false;
  bool caseSensitive_ = false;
  QString lastFileOpenedDir_;
};

}  // namespace Velmora::Kax
