#pragma once
// The program's window: the menu bar, the main tool bar in its fixed strip, the tabs of the
// open documents, the footer tool bar in the status bar, the preview panel on the left, the
// custom spreadsheet panel on the right and the spreadsheet preview table at the bottom, and
// the three guided-step hint bubbles. Closing the window closes every tab, stores the
// window's geometry, its tool bar and dock state and the recent files, and lets the main
// controller let go of its connections.
#include <QList>
#include <QMainWindow>
#include <QMetaObject>
#include <QPointer>
#include <QStringList>
#include <functional>

#include "Kax/ModeManager/modeobjectitem.h"
#include "Kax/Widgets/documentswap.h"
#include "Kax/error.h"

class QTableView;
class QToolBar;

namespace Velmora::Kax {

class BubbleHintController;
class BubbleHintDialog;
class CECPanel;
class DockWidget;
class FooterToolBar;
class IReadOnlyDoc;
class MainController;
class MainDocView;
class MainTabWidget;
class MainToolBar;
class MenuBar;
class ModeManager;
class PreviewPanelWidget;
class StatusBar;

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
  MainToolBar* GetMainToolBar() const { return mainToolBar_; }
  QToolBar* GetToolsToolBar() const { return toolsToolBar_; }
  StatusBar* GetStatusBar() const { return statusBar_; }
  PreviewPanelWidget* GetPreviewPanel() const { return previewPanel_; }
  CECPanel* GetCustomExcelPanel() const { return cecPanel_; }
  DockWidget* GetPreviewTableDock() const { return previewTableDock_; }
  QTableView* GetPreviewTable() const { return previewTable_; }
  BubbleHintController* GetBubbleHintController() const { return bubbleController_; }
  BubbleHintDialog* GetBubble(int step) const;
  MainDocView* GetCurrentView() const { return currentView_; }

  bool GetBubblesEnabledFlag() const { return bubblesEnabled_; }
  void SetBubblesEnabledFlag(bool enabled) { bubblesEnabled_ = enabled; }
  // Where the bubble of a step is placed, in window coordinates.
  QPoint GetBubbleHintPosition(int step) const;
  bool IsCustomExcelPreviewDockVisible() const;

  void OnModeChanged(DocumentInteractionMode mode, DocumentInteractionSubMode subMode) override;
  void SwapDocument(MainDocView* previous, MainDocView* current) override;

  // The file-open step: shows the dialog and returns the chosen paths. Tests replace it.
  using FileOpenStep = std::function<QStringList(QWidget* parent)>;
  void SetFileOpenStep(FileOpenStep step) { fileOpenStep_ = std::move(step); }

 public slots:
  // Lets the user pick PDF and text files, then asks for them to be opened.
  void ShowFileOpenDialog();
  void LoadCustomExcelTemplate();
  void SaveCustomExcelTemplate();
  void ShowErrorMessageBox(Velmora::Kax::Error error);
  // A message in plain words about the form fields of a document, over the window.
  void ShowFormFieldProblem(QString message);
  // Creates the preview panel (true) or removes it (false).
  void ShowPreviewPanel(bool show);
  void ShowCustomExcelPanel(bool show);
  void ShowCustomExcelPreviewTableDock(bool show);
  void ShowCustomExcelPreviewDock();
  void HideCustomExcelPreviewDock();
  // Shows the spreadsheet preview of the current view's document while its dock is shown.
  void CustomExcelPreviewModelChanged(Velmora::Kax::IReadOnlyDoc* document);
  void SetMainToolbarVisible(bool visible);
  // Shows the first step's bubble when no document is open.
  void ShowFirstStepBubble();
  // Stores the geometry, the tool bar and dock state and the recent files.
  void CleanUp();
  // The program has no social-network pages: these open nothing.
  void OpenTwitter() {}
  void OpenFacebook() {}
  void ChildInteractionModeUpdate(Velmora::Kax::DocumentInteractionMode,
                                  Velmora::Kax::DocumentInteractionSubMode) {}

 signals:
  void OpenFilesRequest(QStringList paths);
  void LoadCECTemplateRequest(QString path);
  void SaveCECTemplateRequest(QString path);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  // Makes the third step's bubble, once.
  void EnsureThirdBubble();
  // Ties Undo and Redo to the undo stack of the view's document and their enabling to it.
  void ConnectEditActions(MainDocView* view);
  void ConnectSpreadsheetEditor(MainDocView* view);

  bool bubblesEnabled_ = false;
  MainDocView* currentView_ = nullptr;
  QPointer<MainController> controller_;
  MenuBar* menuBar_ = nullptr;
  QWidget* central_ = nullptr;
  MainTabWidget* tabWidget_ = nullptr;
  MainToolBar* mainToolBar_ = nullptr;
  FooterToolBar* footer_ = nullptr;
  StatusBar* statusBar_ = nullptr;
  QToolBar* toolsToolBar_ = nullptr;
  PreviewPanelWidget* previewPanel_ = nullptr;
  QTableView* previewTable_ = nullptr;
  DockWidget* previewTableDock_ = nullptr;
  CECPanel* cecPanel_ = nullptr;
  BubbleHintController* bubbleController_ = nullptr;
  BubbleHintDialog* bubbles_[3] = {nullptr, nullptr, nullptr};
  FileOpenStep fileOpenStep_;
  QList<QMetaObject::Connection> editConnections_;
  QList<QMetaObject::Connection> spreadsheetConnections_;
};

}  // namespace Velmora::Kax
