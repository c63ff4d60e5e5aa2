#pragma once
// Runs the conversions the user asks for from the main window's conversion actions. Until the
// conversion dialogs exist, a conversion action tells the user that it is not available.
#include <QObject>

namespace Velmora::Kax {

class MainDocView;
class MainTabWidget;
class ModeManager;

class ConversionController : public QObject {
  Q_OBJECT

 public:
  ConversionController(MainTabWidget* tabWidget, ModeManager* modeManager, QObject* parent = nullptr);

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
