#pragma once
// The program's window: the tabs of the open documents, and a File menu to open and close them
// and to quit. Closing the window closes every tab.
#include <QMainWindow>
#include <QStringList>

namespace Velmora::Kax {

class MainTabWidget;
class ModeManager;

class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  explicit MainWindow(ModeManager* modeManager, QWidget* parent = nullptr);

  MainTabWidget* GetMainTabWidget() const { return tabWidget_; }

 public slots:
  // Lets the user pick PDF and text files, then asks for them to be opened.
  void ShowFileOpenDialog();

 signals:
  void OpenFilesRequest(QStringList paths);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  MainTabWidget* tabWidget_;
};

}  // namespace Velmora::Kax
