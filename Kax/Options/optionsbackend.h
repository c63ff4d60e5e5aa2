#pragma once
// What the settings store keeps and where: the values of the settings file's key table and the
// two files "Qelt.Options.xml", the shipped one in the data root (only read) and the per-user
// one in the per-user data folder (the only one written). OptionsFrontend owns one and guards
// it with its mutex; the backend itself takes no locks.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace Velmora::Kax {

class XmlSettings;

// True when -100000000 <= value <= 100000000 (a drawing's insertion point).
bool IsValidAutoCADOffset(double value);
// True when 0.00001 <= value <= 1000000 (a drawing's scale).
bool IsValidAutoCADScale(double value);

// The stored settings. The Word, Excel and PowerPoint formats and the open-after-conversion
// flag keep two values: the current one, which the getters return and the setters change, and
// the saved one, which a save writes.
struct StoredOptions {
  QByteArray geometry;
  QByteArray state;
  int mainWindowWidth = -1;
  int mainWindowHeight = -1;
  int menuBarHeight = 0;
  bool footerVisible = true;
  bool mainToolbarVisible = true;
  bool excelPreviewVisible = false;
  // Word: 0 through automation, 1 RTF, 2 the Word 2007 package. Excel and PowerPoint: 0
  // through automation, any other value the 2007 package.
  int wordFormatSaved = 2;
  int wordFormat = 2;
  int powerPointFormatSaved = 1;
  int powerPointFormat = 1;
  int excelFormatSaved = 1;
  int excelFormat = 1;
  bool openAfterConversionSaved = true;
  bool openAfterConversion = true;
  int commonUnit = 0;  // 0 inches, 1 centimetres, 2 millimetres, 3 points
  bool balloonsVisible = true;
  int selectionForcing = 0;
  int viewMode = 0;
  QVariant zoom;
  int autoCADFormat = 1;  // 0 DWG, 1 DXF
  int autoCADColorPalette = 0;
  int autoCADUnits = 0;
  int autoCADPolylineWidth = 0;
  double autoCADX = 0.0;
  double autoCADY = 0.0;
  bool autoCADMerge = false;
  double autoCADScale = 1.0;
  QString lastFileOpenedDir;
  QStringList recentFiles;
};

class OptionsBackend : public QObject {
  Q_OBJECT

 public:
  // Finds both files (a data root that cannot be found leaves no shipped file) and opens them,
  // which reads them.
  explicit OptionsBackend(QObject* parent = nullptr);

  // Reads every key of the table from the per-user file when `userFile` is set and that file
  // exists, from the shipped file otherwise. A key the file lacks takes its default; values
  // outside their sets or ranges are treated as the key table says. The recent files read are
  // added behind those held.
  void Load(bool userFile);
  // Replaces the per-user file's keys by the table's, written from the held values (with
  // `commit` the current conversion choices become the saved ones first), then writes the file.
  // False, with one log line naming the file, when it could not be written.
  bool Save(bool commit);
  // Writes pending changes of the per-user file; false, with one log line, when that fails.
  bool Sync();

  QString GetUserSettingsPath() const { return userPath_; }
  QString GetShippedSettingsPath() const { return shippedPath_; }

  StoredOptions values;

 private:
  QString userPath_;
  QString shippedPath_;
  XmlSettings* shipped_ = nullptr;
  XmlSettings* user_ = nullptr;
};

}  // namespace Velmora::Kax
