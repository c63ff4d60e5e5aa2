#pragma once
// The top-level controller: it makes the sub-controllers, the mode manager and the main
// window, wires the actions and widgets to their handlers, opens the files the user asks for
// into tabs, follows the current tab, keeps the application's mode and the current document's
// in step, and handles printing, the go-to-page and zoom dialogs, the OCR choice, help and the
// hint bubbles. It is the application's event filter: user activity hides a shown bubble.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

#include "Kax/ModeManager/documentinteraction.h"
#include "Kax/Widgets/menubar.h"
#include "Kax/error.h"

class QDialog;
class QUrl;

namespace Velmora::Kax {

class ConversionController;
class MainDocView;
class MainDocumentDispatcher;
class MainWindow;
class ModeManager;
class OptionsController;
class PrintController;
class SmallDialogsController;

class MainController : public QObject {
  Q_OBJECT

 public:
  // The addresses "Tell a Friend" and the missing local help open.
  static QString TellAFriendAddress();

  MainController();
  ~MainController() override;

  MainWindow* GetMainWindow() const { return mainWindow_; }
  ModeManager* GetModeManager() const { return modeManager_; }
  MainDocumentDispatcher* GetDispatcher() const { return dispatcher_; }
  PrintController* GetPrintController() const { return printController_; }
  SmallDialogsController* GetSmallDialogsController() const { return smallDialogsController_; }
  ConversionController* GetConversionController() const { return conversionController_; }
  MainDocView* GetCurrentView() const { return currentView_; }

  // Called by the main window when it closes: openings still running end, every action goes
  // and the sub-controllers' connections are cut.
  void DisconnectAll();
  // Called by the main window's destructor: nothing here reaches it afterwards.
  void ForgetMainWindow() { mainWindow_ = nullptr; }

  // What hands an address to the desktop (QDesktopServices::openUrl). Tests record it.
  using UrlOpener = std::function<bool(const QUrl& url)>;
  void SetUrlOpener(UrlOpener opener) { urlOpener_ = std::move(opener); }
  // What runs a modal dialog (QDialog::exec). Tests answer it.
  using DialogRunner = std::function<int(QDialog* dialog)>;
  void SetDialogRunner(DialogRunner runner) { dialogRunner_ = std::move(runner); }

  bool eventFilter(QObject* watched, QEvent* event) override;

 signals:
  void DocumentInteractionModeChanged(Velmora::Kax::DocumentInteractionMode mode);

 public slots:
  void ActivateBusyMode(Velmora::Kax::MainDocView* view);
  void CreateShortcuts();
  void GoToPageDialogSlot();
  void OnDocumentOpen(Velmora::Kax::MainDocView* view);
  void OnDocumentOpenCancelled(QString path);
  void OnDocumentSelectionChanged(Velmora::Kax::MainDocView* view);
  void OnDocumentInteractionModeChanged(Velmora::Kax::MainDocView* view,
                                        Velmora::Kax::DocumentInteractionMode mode,
                                        Velmora::Kax::DocumentInteractionSubMode subMode);
  void OnEditActionToggled(bool checked);
  // Action 191 in PDF editing: checked enters the form-field sub-mode once the document allows
  // it (the owner password may be asked for), unchecked goes back to page content editing.
  void OnEditFormFieldsToggled(bool checked);
  // Action 190 in PDF editing: checked enters the annotation sub-mode of a PDF document once it
  // allows annotating (the owner password may be asked for), unchecked goes back to page
  // content editing.
  void OnEditAnnotationsToggled(bool checked);
  void OnOpenFileRequested(QString path);
  void OnOpenFilesRequested(QStringList paths);
  void OnMainTabWidgetDocumentClosed(Velmora::Kax::MainDocView* view);
  void OnMainTabWidgetTabChanged();
  void OnOCROptionChanged(Velmora::Kax::SelectionForcing forcing);
  void OnOptionsChanged();
  void OnTakeSnapshotActionTriggered();
  void OnDocOpenPasswordChanged(QString path, QString password);
  void OnDocOpenPasswordCancelled(QString path);
  void TellAFriendSlot();
  void HelpOnlineSlot();
  void UpdateActionAfterModeChange(Velmora::Kax::DocumentInteractionMode mode,
                                   Velmora::Kax::DocumentInteractionSubMode subMode);
  void UpdateRotateButtonActions(Velmora::Kax::DocumentInteractionMode mode);
  void OnPrintAction();
  void OnPageSetupAction();
  void ZoomToDialogSlot();
  void ShowBallonsSlot(bool checked);

 private:
  void SetGlobalMode(DocumentInteractionMode mode, DocumentInteractionSubMode subMode);
  // A sub-mode toggle of PDF editing (action `actionId`): checked enters `subMode` when
  // `allowed` answers true, unchecked goes back to page content editing; otherwise the check
  // shows whether the sub-mode is on.
  void ToggleEditingSubMode(bool checked, int actionId, DocumentInteractionSubMode subMode,
                            const std::function<bool()>& allowed);
  // Copies the global mode into the current view's document.
  void CopyModeToCurrentDocument();
  void UpdateConversionActions(MainDocView* view);
  // Save and Save As as the mode allows them, and greyed while a text document is current.
  void UpdateSaveActions();
  bool OpenUrl(const QUrl& url);
  int RunDialog(QDialog* dialog);

  // Cleared by the window's destructor.
  MainWindow* mainWindow_ = nullptr;
  OptionsController* optionsController_ = nullptr;
  ConversionController* conversionController_ = nullptr;
  SmallDialogsController* smallDialogsController_ = nullptr;
  PrintController* printController_ = nullptr;
  MainDocumentDispatcher* dispatcher_ = nullptr;
  MainDocView* currentView_ = nullptr;
  ModeManager* modeManager_ = nullptr;
  UrlOpener urlOpener_;
  DialogRunner dialogRunner_;
};

}  // namespace Velmora::Kax
