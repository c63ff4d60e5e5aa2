#pragma once
// Runs the conversions the user asks for from the main window's conversion actions. Until the
// conversion dialogs exist, a conversion action tells the user that it is not available.
#include <QObject>
#include <QString>

namespace Velmora::Kax {

class MainDocView;
class MainTabWidget;
class ModeManager;

class ConversionController : public QObject {
  Q_OBJECT

 public:
  ConversionController(MainTabWidget* tabWidget, ModeManager* modeManager, QObject* parent = nullptr);

  // The translated display name of a target format code (ConversionOptions::TargetFormat); empty
  // for the clipboard text and for codes outside the table.
  static QString GetFileFormatName(int format);
  // The output file extension of a target format code, without the dot; empty for the
  // clipboard text and for codes outside the table. The Office automation codes ask the engine
  // which extension the installed application writes. When that query fails the package
  // format's extension is answered after a message: "Office missing" once for the rest of the
  // run (later queries no longer ask), any other failure as the error dialog. Never throws.
  static QString GetFileFormatExtension(int format);
  // Forgets that Office was found missing, so that a test can start over.
  static void ClearOfficeMissingForTesting();

 signals:
  // A conversion of the view's document starts: the application is busy until it ends.
  void ActivateBusyMode(Velmora::Kax::MainDocView* view);

 private slots:
  void OnConversionRequested();

 private:
  MainTabWidget* tabWidget_;
  ModeManager* modeManager_;
};

}  // namespace Velmora::Kax
