/*
 * Connects the application's actions, addressed by number through ActionManager, to handlers that
 * change one global mode and pass work to the sub-controllers, the tabs and the dispatcher.
 * SetGlobalMode writes the mode to the mode manager, and the handlers copy it into a document, so
 * that a tab switch can later read it back and restore it. File requests run through
 * OnOpenFilesRequested to the dispatcher; the tab widget then reports back to OnDocumentOpen and
 * OnMainTabWidgetTabChanged, which keep currentView_ up to date. Several handlers run dialogs,
 * during which the window or the current view may go, so mainWindow_ and currentView_ are tested
 * again afterwards. Construction and destruction follow a fixed order, because the parts hold
 * pointers to one another.
 */
#include "Kax/maincontroller.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>
#include <memory>

#include "Kax/Conversion/conversioncontroller.h"
#include "Kax/Conversion/conversionoptions.h"
#include "Kax/CustomExcelConversion/cecdoccontroller.h"
#include "Kax/Dialogs/documentpermission.h"
#include "Kax/Dialogs/smalldialogs.h"
#include "Kax/ModeManager/modemanager.h"
#include "Kax/Options/optionscontroller.h"
#include "Kax/Options/optionsfrontend.h"
#include "Kax/Options/tolkoptions.h"
#include "Kax/Printing/printcontroller.h"
#include "Kax/Views/maindocview.h"
#include "Kax/Widgets/actionmanager.h"
#include "Kax/Widgets/bubblehintcontroller.h"
#include "Kax/Widgets/footertoolbar.h"
#include "Kax/Widgets/kaxmessagebox.h"
#include "Kax/Widgets/maintabwidget.h"
#include "Kax/Widgets/mainwindow.h"
#include "Kax/Wrappers/basicconversiondocument.h"
#include "Kax/Wrappers/pdfdocument.h"
#include "Kax/errortexts.h"
#include "Kax/filesystem.h"
#include "Kax/maindocumentdispatcher.h"
#include "Kax/messageslogger.h"
#include "Kax/missingresourcehandler.h"
#include "Kax/smalldialogscontroller.h"
#include "engine/base/error.h"

namespace Velmora::Kax {

// This has to be a macro: __FILE__ and __LINE__ are expanded where it is used, so the log names
// the failing handler's own line and not a shared helper's.
#define KAX_CONTROLLER_LOG(function) LogLine(BeginLogLine(__FILE__, __LINE__, function))

namespace {

// Callers use the result without a null test, so an id passed here must already be known to the
// ActionManager.
Action* ControllerAction(int id) { return ActionManager::Instance()->GetAction(id); }

}  // namespace

// The translated subject is percent-encoded so that spaces or an ampersand in it cannot end or
// split the mailto query: "Have a look at X" becomes "Have%20a%20look%20at%20X". The encoded bytes
// are plain ASCII, which makes fromLatin1 lossless.
QString MainController::TellAFriendAddress() {
  return QStringLiteral("mailto:?subject=") +
         QString::fromLatin1(
             QUrl::toPercentEncoding(tr("Have a look at %1").arg(QCoreApplication::applicationName())));
}

// The order of creation matters: the mode manager goes into the ActionManager before the window is
// built, and the conversion controller needs the window's tab widget. The sub-controllers are
// deleted by hand in the destructor.
MainController::MainController() {
  optionsController_ = new OptionsController(this);
  smallDialogsController_ = new SmallDialogsController(this);
  currentView_ = nullptr;
  modeManager_ = new ModeManager(this);
  ActionManager::Instance()->SetModeManager(modeManager_);
  mainWindow_ = new MainWindow(modeManager_, this);
  MainTabWidget* tabs = mainWindow_->GetMainTabWidget();
  conversionController_ = new ConversionController(tabs, modeManager_, this);
  dispatcher_ = new MainDocumentDispatcher(modeManager_, this);
  printController_ = new PrintController(this);
  mainWindow_->show();
  smallDialogsController_->SetMainWindow(mainWindow_);
  // The starting mode is set before the connections below exist, so none of this class's slots run
  // for it; the calls at the end of the constructor set up what those slots would have done.
  SetGlobalMode(DocumentModeNoDocument, DocumentSubModeNoDocument);
  CreateShortcuts();

  MenuBarSignalMapper* mapper = mainWindow_->GetMenuBar()->GetSignalMapper();
  ZoomComboBox* zoom = mainWindow_->GetFooterToolBar()->GetZoomComboBox();
  connect(ControllerAction(1), &QAction::triggered, mainWindow_, &MainWindow::ShowFileOpenDialog);
  connect(ControllerAction(2), &QAction::triggered, tabs, &MainTabWidget::SaveCurrentDoc);
  connect(ControllerAction(3), &QAction::triggered, tabs, &MainTabWidget::SaveCurrentDocAs);
  // A mode change decides whether these actions are enabled; the slot runs after that and can only
  // switch them off again for the current document.
  for (int id : {2, 3})
    connect(ControllerAction(id), &Action::InteractionModeChanged, this,
            &MainController::UpdateActionAfterModeChange);
  connect(ControllerAction(4), &QAction::triggered, tabs, &MainTabWidget::CloseCurrentTab);
  connect(ControllerAction(5), &QAction::triggered, this, &MainController::OnPrintAction);
  connect(ControllerAction(6), &QAction::triggered, this, &MainController::OnPageSetupAction);
  for (int id : {12, 13})
    connect(ControllerAction(id), &Action::InteractionModeChanged, this,
            &MainController::UpdateActionAfterModeChange);
  // The mapper has two signals whose names differ only in the case of the first letter: Mapped
  // with a SelectionForcing carries the OCR choice, while mapped, connected further down, carries
  // the path of a file to open.
  connect(mapper, qOverload<SelectionForcing>(&MenuBarSignalMapper::Mapped), this,
          &MainController::OnOCROptionChanged);
  if (OptionsFrontend::Exists())
    connect(ControllerAction(48), &QAction::toggled, &OptionsFrontend::Instance(),
            &OptionsFrontend::SetFooterToolbarVisible);
  connect(ControllerAction(45), &QAction::toggled, mainWindow_, &MainWindow::SetMainToolbarVisible);
  connect(ControllerAction(33), &QAction::triggered, zoom, &ZoomComboBox::ZoomIn);
  connect(ControllerAction(34), &QAction::triggered, zoom, &ZoomComboBox::ZoomOut);
  connect(ControllerAction(64), &QAction::triggered, smallDialogsController_,
          &SmallDialogsController::ShowAboutDialog);
  connect(ControllerAction(62), &QAction::triggered, smallDialogsController_,
          &SmallDialogsController::ShowQuickStartTipsDialog);
  connect(ControllerAction(28), &QAction::triggered, this, &MainController::GoToPageDialogSlot);
  connect(ControllerAction(35), &QAction::triggered, this, &MainController::ZoomToDialogSlot);
  connect(ControllerAction(63), &QAction::toggled, this, &MainController::ShowBallonsSlot);
  connect(ControllerAction(59), &QAction::triggered, this, &MainController::TellAFriendSlot);
  connect(ControllerAction(57), &QAction::triggered, this, &MainController::HelpOnlineSlot);
  connect(ControllerAction(41), &QAction::triggered, optionsController_,
          &OptionsController::ShowOptionsDialog);
  for (int id : {24, 25, 27, 26})
    connect(ControllerAction(id), &Action::InteractionModeChanged, this,
            &MainController::UpdateActionAfterModeChange);
  // The controller listens to its own signal, which OnEditActionToggled and OnPrintAction emit.
  // SetGlobalMode does not emit it, so a new caller that needs the rotate button rebound has to
  // emit it too.
  connect(this, &MainController::DocumentInteractionModeChanged, this,
          &MainController::UpdateRotateButtonActions);
  connect(ControllerAction(14), &QAction::triggered, this, &MainController::OnTakeSnapshotActionTriggered);
  connect(ControllerAction(67), &QAction::toggled, this, &MainController::OnEditActionToggled);
  ControllerAction(191)->setCheckable(true);
  connect(ControllerAction(191), &QAction::toggled, this, &MainController::OnEditFormFieldsToggled);
  ControllerAction(190)->setCheckable(true);
  connect(ControllerAction(190), &QAction::toggled, this, &MainController::OnEditAnnotationsToggled);
  connect(conversionController_, &ConversionController::ActivateBusyMode, this,
          &MainController::ActivateBusyMode);
  // The signal hands over a raw options pointer that the receiver must own. The unique_ptr frees
  // it when the view has no custom Excel controller; otherwise release() passes the ownership on.
  connect(conversionController_, &ConversionController::CustomExcelConversionRequested, this,
          [](MainDocView* view, ConversionOptions* options) {
            std::unique_ptr<ConversionOptions> owned(options);
            if (CECDocController* cec = view->GetCECDocController())
              cec->ActivateCustomExcelConversion(owned.release());
          });
  connect(optionsController_, &OptionsController::OptionsChanged, this, &MainController::OnOptionsChanged);
  connect(mapper, &MenuBarSignalMapper::mapped, this, &MainController::OnOpenFileRequested);
  connect(tabs, &MainTabWidget::DocumentClosed, this, &MainController::OnMainTabWidgetDocumentClosed);
  connect(tabs, &QTabWidget::currentChanged, this, &MainController::OnMainTabWidgetTabChanged);
  connect(tabs, &MainTabWidget::DocumentPasswordCancelled, this, &MainController::OnDocOpenPasswordCancelled);
  connect(tabs, &MainTabWidget::DocumentPasswordChanged, this, &MainController::OnDocOpenPasswordChanged);
  connect(tabs, &MainTabWidget::DocumentOpenCancelled, this, &MainController::OnDocumentOpenCancelled);
  connect(tabs, &MainTabWidget::DocumentOpened, this, &MainController::OnDocumentOpen);
  connect(mainWindow_, &MainWindow::OpenFilesRequest, this, &MainController::OnOpenFilesRequested);
  // A resource the libraries miss is told once per resource and run.
  connect(&MissingResourceHandler::Instance(), &MissingResourceHandler::ResourceMissing, mainWindow_,
          [this](QString message) { KaxMessageBox::ShowInformation(mainWindow_, message); });

  // Nothing has been signalled yet, so the rotate button and the OCR checks are brought in line by
  // direct calls. No view is current here, so OnOptionsChanged leaves the conversion actions
  // alone.
  UpdateRotateButtonActions(modeManager_->GetMode());
  OnOptionsChanged();
  mainWindow_->ShowFirstStepBubble();
}

MainController::~MainController() {
  if (OptionsFrontend::Exists()) OptionsFrontend::Instance().WriteSettings(false);
  // Openings still running end before the window they report to goes.
  delete dispatcher_;
  dispatcher_ = nullptr;
  // The window was given the mode manager and this controller, so it goes before them. If it was
  // destroyed earlier, ForgetMainWindow has already cleared the pointer and the delete does
  // nothing.
  delete mainWindow_;
  delete printController_;
  delete conversionController_;
  // The ActionManager is a singleton that outlives this object, so it must drop its pointer before
  // the mode manager is deleted.
  ActionManager::Instance()->SetModeManager(nullptr);
  delete modeManager_;
  delete smallDialogsController_;
  delete optionsController_;
}

// The sub-controllers stay alive here and only their outgoing connections are cut; the destructor
// still deletes them. The dispatcher does go, and its null pointer is what makes the opening and
// password slots return early from now on, since disconnect() cuts this object's own signals and
// not those that other objects send to it.
void MainController::DisconnectAll() {
  delete dispatcher_;
  dispatcher_ = nullptr;
  ActionManager::Instance()->DeleteAllActions();
  conversionController_->disconnect();
  printController_->disconnect();
  modeManager_->disconnect();
  optionsController_->disconnect();
  disconnect();
}

// The two toggles are derived from the mode and hold no state of their own. PDF editing with the
// form-field sub-mode checks 191 and unchecks 190; page content editing or conversion unchecks
// both. The document is not touched, so callers that start a change must also write the mode into
// it.
void MainController::SetGlobalMode(DocumentInteractionMode mode, DocumentInteractionSubMode subMode) {
  modeManager_->SetMode(mode, subMode);
  // The form-editing toggle shows whether the form-field sub-mode is on.
  Action* forms = ControllerAction(191);
  // Without the blocker, setChecked would emit toggled and run OnEditFormFieldsToggled as if the
  // user had clicked, while the mode change is still under way.
  const QSignalBlocker blocker(forms);
  forms->setChecked(mode == DocumentModePdfEditing && subMode == DocumentSubModeFormFields);
  // So does the annotation-editing toggle for its own sub-mode.
  Action* annotations = ControllerAction(190);
  const QSignalBlocker annotationsBlocker(annotations);
  annotations->setChecked(mode == DocumentModePdfEditing && subMode == DocumentSubModeAnnotations);
}

// Reads the mode back from the mode manager, so it has to be called after SetGlobalMode; before
// it, the document would get the old mode.
void MainController::CopyModeToCurrentDocument() {
  if (currentView_ && currentView_->GetDocument())
    currentView_->GetDocument()->SetDocumentInteractionMode(modeManager_->GetMode(),
                                                            modeManager_->GetSubMode());
}

// An empty std::function tests false, so the desktop service is used unless an opener was set.
// RunDialog picks between its runner and exec() in the same way.
bool MainController::OpenUrl(const QUrl& url) {
  return urlOpener_ ? urlOpener_(url) : QDesktopServices::openUrl(url);
}

int MainController::RunDialog(QDialog* dialog) {
  return dialogRunner_ ? dialogRunner_(dialog) : dialog->exec();
}

void MainController::OnOpenFileRequested(QString path) { OnOpenFilesRequested(QStringList{path}); }

// Files that already have a tab are dropped from the request by an exact comparison of path
// strings: with a.pdf open, a request for a.pdf and b.pdf opens only b.pdf. If nothing is left the
// dispatcher is not called. A path given twice in the request itself is not filtered here.
void MainController::OnOpenFilesRequested(QStringList paths) {
  if (!mainWindow_ || !dispatcher_) return;
  MainTabWidget* tabs = mainWindow_->GetMainTabWidget();
  for (int i = 0; i < tabs->count(); ++i) {
    if (MainDocView* view = tabs->GetDocView(i))
      paths.removeAll(view->GetReadOnlyDocument()->GetFilePathName());
  }
  if (paths.isEmpty()) return;
  dispatcher_->CreateFactories(paths);
  // The tab widget must be listening to the factories before OpenFiles starts, or it could miss
  // what they report about the first files.
  for (DocumentFactory* factory : dispatcher_->GetFactories()) dispatcher_->AddListener(factory, tabs);
  dispatcher_->OpenFiles(paths);
  // The first step is done once a file has a tab, whether it came from the menu, a drop or
  // the command line; its bubble would otherwise stay over the opening and its messages.
  if (mainWindow_ && tabs->count() > 0) {
    BubbleHintController* bubbles = mainWindow_->GetBubbleHintController();
    // Only the first-step bubble, number 0, is taken away; another hint that is showing stays.
    if (bubbles->GetCurrentBubble() == 0) bubbles->HideBubble();
  }
}

// This slot and the two after it answer the tab widget by path. A reply that arrives after
// DisconnectAll finds no dispatcher and is dropped.
void MainController::OnDocOpenPasswordChanged(QString path, QString password) {
  if (dispatcher_) dispatcher_->RetryOpenWithPassword(path, password);
}

void MainController::OnDocOpenPasswordCancelled(QString path) {
  if (dispatcher_) dispatcher_->CancelOpenOfDocumentWithPassword(path);
}

void MainController::OnDocumentOpenCancelled(QString path) {
  if (dispatcher_) dispatcher_->CancelDocumentOpen(path);
}

// A newly opened document starts in conversion mode, whatever mode the previous tab was in, and
// the mode is stored in the document so that later tab switches restore it.
void MainController::OnDocumentOpen(MainDocView* view) {
  mainWindow_->GetBubbleHintController()->HideBubble();
  SetGlobalMode(DocumentModeConversion, DocumentSubModeConversion);
  if (view && view->GetDocument())
    view->GetDocument()->SetDocumentInteractionMode(modeManager_->GetMode(), modeManager_->GetSubMode());
  // UniqueConnection keeps a second call for the same view from doubling the message boxes. It
  // works because the slot is a member function; Qt cannot compare lambdas this way.
  connect(view, &MainDocView::ErrorOccured, mainWindow_, &MainWindow::ShowErrorMessageBox,
          Qt::UniqueConnection);
  if (view) {
    connect(view, &MainDocView::FormFieldProblem, mainWindow_, &MainWindow::ShowFormFieldProblem,
            Qt::UniqueConnection);
    // The problems found while the view was made are told from the event loop: a message box
    // runs a loop of its own, in which the window may close, and it must not close under the
    // rest of the opening that is telling them.
    QTimer::singleShot(0, view, &MainDocView::FlushFormFieldProblems);
  }
  // If the view's tab is in front but currentView_ has not caught up, the full tab switch runs. If
  // the view was already current, only the conversion actions need a refresh for its document. A
  // view in a background tab needs neither.
  if (view && mainWindow_->GetMainTabWidget()->GetCurrentDocView() == view && currentView_ != view)
    OnMainTabWidgetTabChanged();
  else if (view && view == currentView_)
    UpdateConversionActions(view);
}

// The old view is disconnected before the pointer moves, so that its later changes cannot reach
// the global mode. The new document's stored mode then becomes the global one: leaving a tab in
// form-field editing for one in conversion unchecks 191, and going back checks it again.
void MainController::OnMainTabWidgetTabChanged() {
  if (!mainWindow_) return;
  MainDocView* previous = currentView_;
  if (currentView_) {
    disconnect(currentView_, &MainDocView::DocumentInteractionModeChanged, this,
               &MainController::OnDocumentInteractionModeChanged);
    disconnect(currentView_, &MainDocView::ConversionSelectionChanged, this,
               &MainController::OnDocumentSelectionChanged);
  }
  currentView_ = mainWindow_->GetMainTabWidget()->GetCurrentDocView();
  if (currentView_) {
    currentView_->setFocus(Qt::OtherFocusReason);
    if (BasicConversionDocument* document = currentView_->GetDocument())
      SetGlobalMode(document->GetDocumentInteractionMode(), document->GetDocumentInteractionSubMode());
    connect(currentView_, &MainDocView::DocumentInteractionModeChanged, this,
            &MainController::OnDocumentInteractionModeChanged);
    connect(currentView_, &MainDocView::ConversionSelectionChanged, this,
            &MainController::OnDocumentSelectionChanged);
  }
  // Either pointer may be null: previous after the current document was closed, currentView_ when
  // no tab is left.
  mainWindow_->SwapDocument(previous, currentView_);
  mainWindow_->GetMenuBar()->GetSignalMapper()->SwapDocument(previous, currentView_);
  ActionManager::Instance()->SwapDocument(previous, currentView_);
  // These refreshes follow the swap so that the selection and document rules are applied last,
  // over whatever the swap did to the actions.
  if (currentView_) UpdateConversionActions(currentView_);
  if (currentView_) UpdateSaveActions();
}

// Undoes the connections made in OnDocumentOpen and forgets the view, so that the next tab change
// neither disconnects from it nor passes it on as the previous document.
void MainController::OnMainTabWidgetDocumentClosed(MainDocView* view) {
  if (!mainWindow_) return;
  disconnect(view, &MainDocView::ErrorOccured, mainWindow_, &MainWindow::ShowErrorMessageBox);
  disconnect(view, &MainDocView::FormFieldProblem, mainWindow_, &MainWindow::ShowFormFieldProblem);
  if (view == currentView_) currentView_ = nullptr;
  // QTabWidget reports index -1 when it has no tabs, so this resets the window after the last
  // document only.
  if (mainWindow_->GetMainTabWidget()->currentIndex() == -1) {
    FooterToolBar* footer = mainWindow_->GetFooterToolBar();
    footer->GetPageNoLineEdit()->clear();
    footer->GetPageCountLabel()->setText(QString());
    mainWindow_->ShowPreviewPanel(false);
    mainWindow_->ShowCustomExcelPanel(false);
    SetGlobalMode(DocumentModeNoDocument, DocumentSubModeNoDocument);
  }
}

void MainController::OnDocumentInteractionModeChanged(MainDocView* view, DocumentInteractionMode mode,
                                                      DocumentInteractionSubMode subMode) {
  // A view in the background must not change the global mode; its own document keeps its mode
  // until its tab comes to the front.
  if (view == currentView_) SetGlobalMode(mode, subMode);
}

// Only two moves are made: conversion to page content editing, and any kind of PDF editing back to
// conversion. A toggle in another mode, such as busy, changes nothing. The signal comes last, when
// both the manager and the document hold the new mode.
void MainController::OnEditActionToggled(bool checked) {
  const DocumentInteractionMode mode = modeManager_->GetMode();
  if (checked && mode == DocumentModeConversion) {
    if (currentView_ && !AskDocumentPermission(currentView_->GetDocument(), 4,
                                               tr("This document does not allow editing."), mainWindow_)) {
      // This emits toggled again and re-enters the slot with false. The mode is still conversion,
      // so neither branch matches and the recursion ends there.
      ControllerAction(67)->setChecked(false);
      return;
    }
    SetGlobalMode(DocumentModePdfEditing, DocumentSubModePageContent);
    CopyModeToCurrentDocument();
    emit DocumentInteractionModeChanged(DocumentModePdfEditing);
  } else if (!checked && mode == DocumentModePdfEditing) {
    SetGlobalMode(DocumentModeConversion, DocumentSubModeConversion);
    CopyModeToCurrentDocument();
    emit DocumentInteractionModeChanged(DocumentModeConversion);
  }
}

// `allowed` is called only for a real entry into the sub-mode, because it may ask the user for a
// password. A refused click in page content editing falls through with `on` false, so the check
// springs back; so does a click made outside PDF editing.
void MainController::ToggleEditingSubMode(bool checked, int actionId, DocumentInteractionSubMode subMode,
                                          const std::function<bool()>& allowed) {
  const bool editing = modeManager_->GetMode() == DocumentModePdfEditing;
  const bool on = editing && modeManager_->GetSubMode() == subMode;
  if (checked && editing && !on) {
    if (allowed()) {
      SetGlobalMode(DocumentModePdfEditing, subMode);
      CopyModeToCurrentDocument();
      return;
    }
  } else if (!checked && on) {
    SetGlobalMode(DocumentModePdfEditing, DocumentSubModePageContent);
    CopyModeToCurrentDocument();
    return;
  }
  // The reset is silent, since a toggled signal here would call this method again through the
  // action's slot.
  const QSignalBlocker blocker(ControllerAction(actionId));
  ControllerAction(actionId)->setChecked(on);
}

void MainController::OnEditFormFieldsToggled(bool checked) {
  // The permissions are asked in turn and the first refusal ends the check, so the second question
  // is not put to the user after that.
  ToggleEditingSubMode(checked, 191, DocumentSubModeFormFields, [this] {
    BasicConversionDocument* document = currentView_ ? currentView_->GetDocument() : nullptr;
    const QString refusal = tr("This document does not allow editing its form fields.");
    // Form editing needs both the form-filling and the modifying permission.
    return AskDocumentPermission(document, 6, refusal, mainWindow_) &&
           AskDocumentPermission(document, 4, refusal, mainWindow_);
  });
}

void MainController::OnEditAnnotationsToggled(bool checked) {
  // The cast gives null for a text document and also when there is no document, so the toggle is
  // then refused without any question or message.
  ToggleEditingSubMode(checked, 190, DocumentSubModeAnnotations, [this] {
    BasicConversionDocument* document = currentView_ ? currentView_->GetDocument() : nullptr;
    // A text document has no annotations; annotating is the document's permission 6, which the
    // owner password may lift.
    return qobject_cast<PdfDocument*>(document) &&
           AskDocumentPermission(document, 6, tr("This document does not allow editing its annotations."),
                                 mainWindow_);
  });
}

// The mode goes into the document of the given view, which need not be the current one, so
// CopyModeToCurrentDocument would not do here.
void MainController::ActivateBusyMode(MainDocView* view) {
  SetGlobalMode(DocumentModeBusy, DocumentSubModeBusy);
  if (view && view->GetDocument())
    view->GetDocument()->SetDocumentInteractionMode(modeManager_->GetMode(), modeManager_->GetSubMode());
}

// Only the document's mode is set. The global mode can follow through the view's
// DocumentInteractionModeChanged signal, which OnDocumentInteractionModeChanged receives.
void MainController::OnTakeSnapshotActionTriggered() {
  if (currentView_ && currentView_->GetDocument())
    currentView_->GetDocument()->SetDocumentInteractionMode(DocumentModeConversion, DocumentSubModeSnapshot);
}

// Printing starts from conversion mode only and holds the application busy until PrintView
// returns. The sub-mode is saved as well, so printing begun in snapshot sub-mode ends in snapshot
// sub-mode again.
void MainController::OnPrintAction() {
  if (!currentView_ || modeManager_->GetMode() != DocumentModeConversion) return;
  const DocumentInteractionMode mode = modeManager_->GetMode();
  const DocumentInteractionSubMode subMode = modeManager_->GetSubMode();
  SetGlobalMode(DocumentModeBusy, DocumentSubModePrinting);
  emit DocumentInteractionModeChanged(DocumentModeBusy);
  if (BasicConversionDocument* document = currentView_->GetDocument())
    document->SetDocumentInteractionMode(DocumentModeBusy, DocumentSubModePrinting);
  printController_->PrintView(currentView_);
  SetGlobalMode(mode, subMode);
  emit DocumentInteractionModeChanged(mode);
  // The view is tested again because closing its tab while PrintView runs would have cleared
  // currentView_.
  if (currentView_)
    if (BasicConversionDocument* document = currentView_->GetDocument())
      document->SetDocumentInteractionMode(mode, subMode);
}

void MainController::OnPageSetupAction() { printController_->PageSetup(currentView_); }

// One footer button serves two actions: 69 in PDF editing and 39 in every other mode, busy
// included.
void MainController::UpdateRotateButtonActions(DocumentInteractionMode mode) {
  if (!mainWindow_) return;
  mainWindow_->GetFooterToolBar()->BindRotateButton(
      ControllerAction(mode == DocumentModePdfEditing ? 69 : 39));
}

// The action to adjust is taken from sender(), so a plain call does nothing useful; the two mode
// arguments are ignored. The slot only disables, leaving enabling to the mode rule. In a document
// of five pages, 24 and 25 go off on page 1 and 27 and 26 on page 5; in a document of one page all
// four are off.
void MainController::UpdateActionAfterModeChange(DocumentInteractionMode, DocumentInteractionSubMode) {
  if (!mainWindow_) return;
  MainDocView* view = mainWindow_->GetMainTabWidget()->GetCurrentDocView();
  auto* action = qobject_cast<Action*>(sender());
  if (!view || !action) return;
  ActionManager* actions = ActionManager::Instance();
  if (view->GetCurrentPageNo() == 1 && (action == actions->GetAction(24) || action == actions->GetAction(25)))
    action->SetEnabled(false);
  if (view->GetCurrentPageNo() == view->GetPageCount() &&
      (action == actions->GetAction(27) || action == actions->GetAction(26)))
    action->SetEnabled(false);
  // A text document is never written back: Save and Save As have nothing to do for it.
  if (view->GetReadOnlyDocument()->GetDocumentType() == 1 &&
      (action == actions->GetAction(2) || action == actions->GetAction(3)))
    action->SetEnabled(false);
}

// Going through the action matters, because the slot finds its target with sender(); calling the
// slot from here would not give it the Save action.
void MainController::UpdateSaveActions() {
  // Two tabs in the same mode change no mode: the rule is applied again for the new tab, and
  // the mode-change slot above takes Save and Save As away from a text document.
  for (int id : {2, 3}) ControllerAction(id)->OnModeChanged(modeManager_->GetMode(), modeManager_->GetSubMode());
}

// The actions depend on a conversion selection, and 72 also on the Word format: with a selection
// and format 2, the other four are enabled and 72 is not. Without an options frontend the format
// counts as 0, which allows 72. With no document the actions keep their state.
void MainController::UpdateConversionActions(MainDocView* view) {
  BasicConversionDocument* document = view ? view->GetDocument() : nullptr;
  if (!document) return;
  const bool selected = document->HasConversionSelection();
  for (int id : {71, 73, 76, 80}) ControllerAction(id)->SetEnabled(selected);
  const int wordFormat =
      OptionsFrontend::Exists() ? OptionsFrontend::Instance().GetConversionMSWordFormat() : 0;
  ControllerAction(72)->SetEnabled(selected && wordFormat != 2);
  ControllerAction(72)->setToolTip(ActionManager::WordTextToolTip(wordFormat));
}

void MainController::OnDocumentSelectionChanged(MainDocView* view) {
  if (view != currentView_) return;
  // Action 45 shows or hides the main toolbar, so this hint appears only while the toolbar is
  // switched on.
  if (ControllerAction(45)->isChecked()) mainWindow_->GetBubbleHintController()->ShowBubble(2);
  UpdateConversionActions(view);
}

void MainController::OnOptionsChanged() {
  // The slot is called from Qt signals, and an exception must not travel through Qt's signal and
  // event code, so failures end here in the log.
  try {
    const int mode = TolkOptions::Instance().GetOCRMode();
    // Modes 1 to 3 map to actions 21 to 23, so mode 2 checks action 22. A value outside that range
    // clears all three.
    if (mode >= 1 && mode <= 3)
      ControllerAction(20 + mode)->setChecked(true);
    else
      for (int id : {21, 22, 23}) ControllerAction(id)->setChecked(false);
    if (currentView_) UpdateConversionActions(currentView_);
  } catch (const Tolk::Error& error) {
    KAX_CONTROLLER_LOG("Velmora::Kax::MainController::OnOptionsChanged") << TolkErrorToText(error, true);
  } catch (...) {
    KAX_CONTROLLER_LOG("Velmora::Kax::MainController::OnOptionsChanged")
        << ErrorToText(Error(ERR_UNKNOWN, "Velmora::Kax::MainController::OnOptionsChanged", __LINE__), true);
  }
}

void MainController::OnOCROptionChanged(SelectionForcing forcing) {
  try {
    // Other values are ignored, so the stored options keep a mode that OnOptionsChanged can show.
    if (forcing >= 1 && forcing <= 3) {
      // The change is made on a copy and installed in one step; if setting the mode throws, the
      // options in use stay as they were.
      Tolk::Options options = TolkOptions::GetCopy();
      options.SetOCRMode(forcing);
      TolkOptions::Set(options);
    }
  } catch (const Tolk::Error& error) {
    KAX_CONTROLLER_LOG("Velmora::Kax::MainController::OnOCROptionChanged") << TolkErrorToText(error, true);
  } catch (...) {
    KAX_CONTROLLER_LOG("Velmora::Kax::MainController::OnOCROptionChanged") << "Unknown exception raised";
    KAX_CONTROLLER_LOG("Velmora::Kax::MainController::OnOCROptionChanged") << ErrorToText(
        Error(ERR_UNKNOWN, "Velmora::Kax::MainController::OnOCROptionChanged", __LINE__), true);
  }
}

void MainController::GoToPageDialogSlot() {
  if (!currentView_) return;
  GoToPageDialog dialog(mainWindow_);
  dialog.SetCurrentPageNo(currentView_->GetCurrentPageNo());
  dialog.SetPageCount(currentView_->GetPageCount());
  // The modal dialog runs an event loop in which the tab may close, so the view is tested again.
  // The range is checked against the view's page count at that point: with 10 pages, 0 and 11 are
  // ignored.
  if (RunDialog(&dialog) == QDialog::Accepted && currentView_) {
    const quint32 page = dialog.GetPageNo();
    if (page >= 1 && page <= currentView_->GetPageCount()) currentView_->GoToPage(page, false);
  }
}

void MainController::ZoomToDialogSlot() {
  if (!mainWindow_) return;
  QLineEdit* line = mainWindow_->GetFooterToolBar()->GetZoomComboBox()->lineEdit();
  ZoomToDialog dialog(mainWindow_);
  dialog.SetZoomText(line->text());
  // The value 1 is QDialog::Accepted. The line edit belongs to the window, so it must not be
  // touched if the window went while the dialog was open.
  if (RunDialog(&dialog) != 1 || !mainWindow_) return;
  line->setText(dialog.GetZoomText());
  // Setting the text alone does not count as the user confirming it, so an Enter key press is sent
  // to apply the zoom as if it had been typed. sendEvent delivers at once and takes no ownership,
  // which is why the event can live on the stack.
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Enter, Qt::NoModifier, QString(), false, 1);
  QCoreApplication::sendEvent(line, &enter);
}

void MainController::HelpOnlineSlot() {
  try {
    // The relative path is appended directly, so the data directory path has to end with a
    // separator.
    const QString help = GetDataDirPath(true) + QStringLiteral("Help/wyqpro/help_frame.htm");
    if (QFileInfo::exists(help)) {
      OpenUrl(QUrl::fromLocalFile(help));
      return;
    }
    KaxMessageBox::ShowInformation(mainWindow_, tr("The help file %1 is not installed.").arg(help));
  } catch (const Error& error) {
    KAX_CONTROLLER_LOG("Velmora::Kax::MainController::HelpOnlineSlot") << ErrorToText(error, true);
  }
}

void MainController::TellAFriendSlot() { OpenUrl(QUrl(TellAFriendAddress())); }

// The order counts: the old bubble is hidden, then the switch is set, and only then is the
// first-step bubble asked for, so that ShowBubble meets the new setting. It is asked for only
// while no document is open.
void MainController::ShowBallonsSlot(bool checked) {
  if (!mainWindow_) return;
  if (OptionsFrontend::Exists()) OptionsFrontend::Instance().SetBalloonsVisible(checked);
  BubbleHintController* bubbles = mainWindow_->GetBubbleHintController();
  bubbles->HideBubble();
  bubbles->SetBubblesEnabled(checked);
  if (mainWindow_->GetMainTabWidget()->count() == 0) bubbles->ShowBubble(0);
}

// A shortcut works only once its action belongs to a widget, so both are added to the main window;
// the window context then lets Escape and Delete act wherever the focus is inside it.
void MainController::CreateShortcuts() {
  ControllerAction(133)->setShortcut(Qt::Key_Escape);
  ControllerAction(131)->setShortcut(Qt::Key_Delete);
  for (int id : {133, 131}) {
    ControllerAction(id)->setCheckable(false);
    ControllerAction(id)->setShortcutContext(Qt::WindowShortcut);
    mainWindow_->addAction(ControllerAction(id));
  }
}

// The filter watches and consumes nothing: the base class returns false, so the event that hides a
// bubble still reaches its target.
bool MainController::eventFilter(QObject* watched, QEvent* event) {
  if (mainWindow_ && mainWindow_->GetBubblesEnabledFlag() &&
      mainWindow_->GetBubbleHintController()->IsBubbleShown()) {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::KeyPress:
      case QEvent::Wheel:
      // A key that matches a shortcut may never arrive as a KeyPress, but ShortcutOverride is sent
      // first, so shortcuts hide the bubble too.
      case QEvent::ShortcutOverride:
      case QEvent::NonClientAreaMouseButtonPress:
        mainWindow_->GetBubbleHintController()->HideBubble();
        break;
      case QEvent::Resize:
        // Child widgets resize during ordinary layout, so only a resize of the main window itself
        // counts.
        if (qobject_cast<MainWindow*>(watched)) mainWindow_->GetBubbleHintController()->HideBubble();
        break;
      default:
        break;
    }
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace Velmora::Kax
