#pragma once
// Shows the about dialog and the quick-start tips modally, each time a fresh one.
#include <QObject>
#include <QPointer>

namespace Velmora::Kax {

class HelpAboutDialog;
class MainWindow;
class QuickStartTipsDialog;

class SmallDialogsController : public QObject {
  Q_OBJECT

 public:
  explicit SmallDialogsController(QObject* parent = nullptr);

  // The dialog shown at the moment, or null.
  HelpAboutDialog* GetAboutDialog() const { return aboutDialog_; }
  QuickStartTipsDialog* GetTipsDialog() const { return tipsDialog_; }

 public slots:
  void ShowAboutDialog();
  void ShowQuickStartTipsDialog();
  void SetMainWindow(MainWindow* window);

 private:
  QPointer<MainWindow> mainWindow_;
  HelpAboutDialog* aboutDialog_ = nullptr;
  QuickStartTipsDialog* tipsDialog_ = nullptr;
};

}  // namespace Velmora::Kax
