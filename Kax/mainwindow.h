#pragma once
// The program's window: the menu bar, the tools tool bar, the tabs of the open documents, the
// footer tool bar with the page number and the zoom, and the three guided-step hint bubbles.
// Closing the window closes every tab, stores the window's geometry and the recent files, and
// lets the main controller let go of its connections.
#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <functional>

#include "Kax/ModeManager/modeobjectitem.h"
#include "Kax/documentswap.h"
#include "Kax/error.h"

class QToolBar;

namespace Velmora::Kax {

class BubbleHintController;
class BubbleHintDialog;
class FooterToolBar;
class MainController;
class MainDocView;
class MainTabWidget;
class MenuBar;
class ModeManager;

class MainWindow : public QMainWindow, public ModeObjectItem, public DocumentSwap {
  Q_OBJECT

 public:
  // Without a controller the window is an ordinary widget its owner deletes; with one it
  // deletes itself when it closes.
  explicit MainWindow(ModeManager* modeManager, MainController* controller = nullptr,
                      QWidget* parent = nullptr);
  ~MainWindow() override;

  MainTabWidget* GetMainTabWidget() const { return tabWidget_; }
  MenuBar* GetMenuBar() const { return menuBar_; }
  FooterToolBar* GetFooterToolBar() const { return footer_; }
  QToolBar* GetToolsToolBar() const { return toolsToolBar_; }
  BubbleHintController* GetBubbleHintController() const { return bubbleController_; }
  BubbleHintDialog* GetBubble(int step) const;
  MainDocView* GetCurrentView() const { return currentView_; }

  bool GetBubblesEnabledFlag() const { return bubblesEnabled_; }
  void SetBubblesEnabledFlag(bool enabled) { bubblesEnabled_ = enabled; }
  // Where the bubble of a step is placed, in window coordinates.
  QPoint GetBubbleHintPosition(int step) const;

  void SwapDocument(MainDocView* previous, MainDocView* current) override;

  // The file-open step: shows the dialog and returns the chosen paths. Tests replace it.
  using FileOpenStep = std::function<QStringList(QWidget* parent)>;
  void SetFileOpenStep(FileOpenStep step) { fileOpenStep_ = std::move(step); }

 public slots:
  // Lets the user pick PDF and text files, then asks for them to be opened.
  void ShowFileOpenDialog();
  void ShowErrorMessageBox(Velmora::Kax::Error error);
  void SetMainToolbarVisible(bool visible);
  // Shows the first step's bubble when no document is open.
  void ShowFirstStepBubble();
  // Stores the geometry, the tool bar state and the recent files.
  void CleanUp();

 signals:
  void OpenFilesRequest(QStringList paths);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  bool bubblesEnabled_ = false;
  MainDocView* currentView_ = nullptr;
  QPointer<MainController> controller_;
  MenuBar* menuBar_;
  MainTabWidget* tabWidget_;
  QToolBar* toolsToolBar_;
  FooterToolBar* footer_;
  BubbleHintController* bubbleController_;
  BubbleHintDialog* bubbles_[3] = {nullptr, nullptr, nullptr};
  FileOpenStep fileOpenStep_;
};

}  // namespace Velmora::Kax
