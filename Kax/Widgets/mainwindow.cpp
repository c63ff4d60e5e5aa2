/*
 * Assembles the main window around the tab widget and routes what concerns the current document.
 * The constructor creates the bars, docks and hint bubbles, then restores the stored layout; a
 * switch of tabs arrives in SwapDocument, which hands the new view to the menu, footer and panels
 * and moves the undo and spreadsheet connections over to it. Files picked or dropped leave as
 * OpenFilesRequest, and template paths as signals that reach the current view's editor. Settings
 * are optional throughout: without them defaults apply and nothing is stored. Closing first
 * empties the tabs and then saves the layout.
 */
#include "Kax/Widgets/mainwindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMimeData>
#include <QTableView>
#include <QToolBar>

#include "Kax/CustomExcelConversion/cecconverters.h"
#include "Kax/CustomExcelConversion/cecdoccontroller.h"
#include "Kax/CustomExcelConversion/cecpanel.h"
#include "Kax/CustomExcelConversion/excelitemdelegate.h"
#include "Kax/Dialogs/bubblehintdialog.h"
#include "Kax/Options/filechoosers.h"
#include "Kax/Options/optionsfrontend.h"
#include "Kax/PreviewPanel/previewpanelwidget.h"
#include "Kax/Views/maindocview.h"
#include "Kax/Widgets/actionmanager.h"
#include "Kax/Widgets/bubblehintcontroller.h"
#include "Kax/Widgets/dockwidget.h"
#include "Kax/Widgets/footertoolbar.h"
#include "Kax/Widgets/kaxerrormessagedialog.h"
#include "Kax/Widgets/kaxmessagebox.h"
#include "Kax/Widgets/maintabwidget.h"
#include "Kax/Widgets/maintoolbar.h"
#include "Kax/Widgets/menubar.h"
#include "Kax/Widgets/statusbar.h"
#include "Kax/Wrappers/basicconversiondocument.h"
#include "Kax/Wrappers/pdfdocument.h"
#include "Kax/errortexts.h"
#include "Kax/maincontroller.h"
#include "Kax/recentfiles.h"
#include "Kax/undostack.h"

namespace Velmora::Kax {

namespace {

Action* WindowAction(int id) { return ActionManager::Instance()->GetAction(id); }

// Without settings the answer is empty, and the file dialogs then start in the working directory.
QString WindowLastFolder() {
  return OptionsFrontend::Exists() ? OptionsFrontend::Instance().GetLastFileOpenedDir() : QString();
}

// Stores the folder and not the file: for /home/a/t.tolkt it keeps /home/a.
void WindowRememberFolder(const QString& path) {
  if (OptionsFrontend::Exists())
    OptionsFrontend::Instance().SetLastFileOpenedDir(QFileInfo(path).absolutePath());
}

}  // namespace

MainWindow::MainWindow(ModeManager* modeManager, MainController* controller, QWidget* parent)
    : QMainWindow(parent), ModeObjectItem(modeManager), controller_(controller) {
  setObjectName(QStringLiteral("MainWindow"));
  setWindowTitle(QCoreApplication::applicationName());
  setMinimumSize(920, 600);
  // This is the size of a first start. restoreGeometry below replaces it when there is a stored
  // geometry, and leaves it alone when the stored bytes are empty or invalid.
  resize(1000, 800);
  const bool haveSettings = OptionsFrontend::Exists();
  if (haveSettings) restoreGeometry(OptionsFrontend::Instance().GetMainWindowGeometry());
  setAcceptDrops(true);

  menuBar_ = new MenuBar(modeManager, this);
  menuBar_->setObjectName(QStringLiteral("m_mainMenuBar"));
  setMenuBar(menuBar_);

  central_ = new QWidget(this);
  auto* layout = new QHBoxLayout(central_);
  layout->setSpacing(0);
  layout->setContentsMargins(0, 0, 0, 0);
  setCentralWidget(central_);
  mainToolBar_ = new MainToolBar(modeManager, this);
  toolsToolBar_ = addToolBar(tr("Tools"));
  // saveState and restoreState recognise tool bars and docks by object name, so renaming this one,
  // or the dock below, loses its stored placement.
  toolsToolBar_->setObjectName(QStringLiteral("Tool Bar Top"));
  toolsToolBar_->layout()->setContentsMargins(0, 0, 0, 0);
  toolsToolBar_->setMovable(false);
  toolsToolBar_->addWidget(mainToolBar_);
  tabWidget_ = new MainTabWidget(modeManager, this);
  layout->addWidget(tabWidget_, 1);

  footer_ = new FooterToolBar(central_);
  statusBar_ = new StatusBar(this);
  statusBar_->AddWidget(footer_);
  setStatusBar(statusBar_);

  previewTableDock_ = new DockWidget(modeManager, this);
  previewTableDock_->setObjectName(QStringLiteral("ExcelPreviewTableDock"));
  // An empty title widget takes the place of the title bar. Qt does not delete the widget it
  // replaces, so the old one is fetched beforehand and released here.
  QWidget* oldTitle = previewTableDock_->titleBarWidget();
  previewTableDock_->setTitleBarWidget(new QWidget(previewTableDock_));
  if (oldTitle) oldTitle->deleteLater();
  previewTableDock_->setFeatures(QDockWidget::NoDockWidgetFeatures);
  previewTableDock_->setFeatures(QDockWidget::DockWidgetMovable);
  previewTableDock_->setAllowedAreas(Qt::BottomDockWidgetArea);
  addDockWidget(Qt::BottomDockWidgetArea, previewTableDock_);
  previewTableDock_->hide();
  previewTable_ = new QTableView;
  previewTable_->setWordWrap(true);
  // A view does not take ownership of its delegate, so the window is made its parent.
  previewTable_->setItemDelegate(new ExcelItemDelegate(this));
  previewTableDock_->setWidget(previewTable_);

  // The preview dock has just been hidden, so the panel is told here that it is not visible.
  cecPanel_ = new CECPanel(modeManager, this, IsCustomExcelPreviewDockVisible());
  connect(cecPanel_, &CECPanel::LoadTemplateRequested, this, &MainWindow::LoadCustomExcelTemplate);
  connect(cecPanel_, &CECPanel::SaveTemplateRequested, this, &MainWindow::SaveCustomExcelTemplate);
  cecPanel_->setFeatures(QDockWidget::NoDockWidgetFeatures);
  cecPanel_->setAllowedAreas(Qt::RightDockWidgetArea);
  addDockWidget(Qt::RightDockWidgetArea, cecPanel_);
  cecPanel_->hide();

  // The tool bar and dock state is restored once they all exist.
  if (haveSettings) restoreState(OptionsFrontend::Instance().GetMainWindowState(), 0);

  // The two visibility options are applied after restoreState, which may itself show or hide the
  // tool bar; the option wins, and the checkable action is set to agree with it.
  const bool toolbarVisible = haveSettings ? OptionsFrontend::Instance().GetMainToolbarVisible() : true;
  WindowAction(45)->setChecked(toolbarVisible);
  toolsToolBar_->setVisible(toolbarVisible);
  const bool footerVisible = haveSettings ? OptionsFrontend::Instance().GetFooterToolbarVisible() : true;
  WindowAction(48)->setChecked(footerVisible);
  statusBar_->setVisible(footerVisible);

  // The right dock area gets the bottom corner, so the spreadsheet panel keeps the full height and
  // the preview table ends beside it.
  setCorner(Qt::BottomRightCorner, Qt::RightDockWidgetArea);
  setCorner(Qt::BottomLeftCorner, Qt::LeftDockWidgetArea);

  // No mode rule touches the social-network actions; with no pages to open they stay off.
  for (int id : {60, 61}) WindowAction(id)->setEnabled(false);
  connect(WindowAction(61), &QAction::triggered, this, &MainWindow::OpenFacebook);
  connect(WindowAction(60), &QAction::triggered, this, &MainWindow::OpenTwitter);
  // Leads to closeEvent, so leaving through this action asks about the tabs just as the window's
  // close button does.
  connect(WindowAction(11), &QAction::triggered, this, &QWidget::close);
  connect(WindowAction(105), &QAction::triggered, this, &MainWindow::HideCustomExcelPreviewDock);
  connect(WindowAction(106), &QAction::triggered, this, &MainWindow::ShowCustomExcelPreviewDock);
  if (haveSettings)
    connect(&OptionsFrontend::Instance(), &OptionsFrontend::FooterToolbarVisibleChanged, statusBar_,
            &QWidget::setVisible);
  connect(previewTableDock_, &DockWidget::InteractionModeChanged, this,
          &MainWindow::ChildInteractionModeUpdate);
  setAttribute(Qt::WA_AlwaysShowToolTips);

  bubbleController_ = new BubbleHintController(this);
  const bool balloons = haveSettings ? OptionsFrontend::Instance().GetBalloonsVisible() : false;
  bubbleController_->SetBubblesEnabled(balloons);
  WindowAction(63)->setChecked(balloons);
  // Only the first two bubbles are made here; the third is left to EnsureThirdBubble, which
  // ShowPreviewPanel calls.
  bubbles_[0] = new BubbleHintDialog(8, 25, 30, 0, this);
  bubbles_[1] = new BubbleHintDialog(8, 21, 25, 1, this);
  for (int step : {0, 1}) {
    bubbles_[step]->hide();
    bubbleController_->AddBubble(bubbles_[step]);
  }
}

// The controller can outlive the window and must not keep a pointer to it; there may also be no
// controller at all.
MainWindow::~MainWindow() {
  if (controller_) controller_->ForgetMainWindow();
}

// Null for a step outside 0 to 2, and for step 2 as long as EnsureThirdBubble has not run.
BubbleHintDialog* MainWindow::GetBubble(int step) const {
  return step >= 0 && step < 3 ? bubbles_[step] : nullptr;
}

// May be called repeatedly: the bubble is created and registered with the controller once.
void MainWindow::EnsureThirdBubble() {
  if (bubbles_[2]) return;
  bubbles_[2] = new BubbleHintDialog(8, 21, 25, 2, this);
  bubbles_[2]->hide();
  bubbleController_->AddBubble(bubbles_[2]);
}

// Gives the point for a step's hint. Step 0 lies two thirds down the tool bar: with a menu 24 high
// and a bar 76 high, y is 24 + 50 = 74, or 24 when the bar's action is unchecked. Step 1 lies 50
// below the middle of the current page. Step 2 lies between the two conversion buttons, a quarter
// down the bar.
QPoint MainWindow::GetBubbleHintPosition(int step) const {
  const int menuHeight = menuBar_->height();
  const int toolHeight = mainToolBar_->height();
  switch (step) {
    case 0:
      return QPoint(0, WindowAction(45)->isChecked() ? menuHeight + 2 * toolHeight / 3 : menuHeight);
    case 1: {
      QPoint centre;
      if (QWidget* page = tabWidget_->currentWidget())
        centre = page->mapToParent(QPoint(page->width() / 2, page->height() / 2));
      centre = tabWidget_->mapToParent(centre);
      // With a preview panel, x is worked out anew from the last known sizes while y is kept: a
      // panel 200 wide and tabs 800 wide give 200 + 400 - 5 = 595.
      if (previewPanel_)
        centre.setX(previewPanel_->GetLastSize().width() + tabWidget_->GetLastSize().width() / 2 - 5);
      return centre + QPoint(0, 50);
    }
    case 2:
      return QPoint(mainToolBar_->GetConversionButtonsMiddleX(), menuHeight + toolHeight / 4);
    default:
      return QPoint(0, 0);
  }
}

// isVisible is also false while the window itself is hidden, not just when the dock was closed.
bool MainWindow::IsCustomExcelPreviewDockVisible() const {
  return previewTableDock_ && previewTableDock_->isVisible();
}

// Reacts to two sub-modes of the conversion mode; any other mode or sub-mode leaves the panel as
// it is.
void MainWindow::OnModeChanged(DocumentInteractionMode mode, DocumentInteractionSubMode subMode) {
  if (!cecPanel_ || mode != DocumentModeConversion) return;
  if (subMode == DocumentSubModeConversion)
    cecPanel_->SetVisible(false);
  else if (subMode == DocumentSubModeCustomSpreadsheet)
    cecPanel_->SetVisible(true);
}

// Either view may be null: previous when no document was shown before, current when none follows.
// The preview panel is created on the first document and before the swap is passed on, so that it
// receives this very document; once there, it stays when the last document goes.
void MainWindow::SwapDocument(MainDocView* previous, MainDocView* current) {
  if (previous) menuBar_->SwapDocument(previous, current);
  currentView_ = current;
  if (current && !previewPanel_) ShowPreviewPanel(true);
  footer_->SwapDocument(previous, current);
  if (previewPanel_) previewPanel_->SwapDocument(previous, current);
  if (cecPanel_) cecPanel_->SwapDocument(previous, current);
  ConnectEditActions(current);
  ConnectSpreadsheetEditor(current);
}

// Drops the connections of the view before and makes those of the new one. Without the first step,
// going from tab A to B and back to A would leave A's editor connected twice and B's still
// listening, and one template request would reach them all. Disconnecting by handle does no harm
// when the old document is already gone.
void MainWindow::ConnectSpreadsheetEditor(MainDocView* view) {
  for (const QMetaObject::Connection& connection : std::as_const(spreadsheetConnections_))
    disconnect(connection);
  spreadsheetConnections_.clear();
  BasicConversionDocument* document = view ? view->GetDocument() : nullptr;
  CECDocController* controller = view ? view->GetCECDocController() : nullptr;
  if (!document || !controller) return;
  // The preview table follows the current document's preview model; the template dialogs'
  // choices go to the current view's editor.
  spreadsheetConnections_ << connect(document, &BasicConversionDocument::TablePreviewChanged, this,
                                     &MainWindow::CustomExcelPreviewModelChanged)
                          << connect(this, &MainWindow::LoadCECTemplateRequest, controller,
                                     &CECDocController::LoadCustomExcelTemplate)
                          << connect(this, &MainWindow::SaveCECTemplateRequest, controller,
                                     &CECDocController::SaveCustomExcelTemplate);
}

// Same scheme as ConnectSpreadsheetEditor: the old handles are cut first, or one Undo would also
// step back in documents shown earlier. A document that is not a PdfDocument gives null in the
// cast and so gets no connections.
void MainWindow::ConnectEditActions(MainDocView* view) {
  for (const QMetaObject::Connection& connection : std::as_const(editConnections_)) disconnect(connection);
  editConnections_.clear();
  auto* document = view ? qobject_cast<PdfDocument*>(view->GetReadOnlyDocument()) : nullptr;
  UndoStack* stack = document ? document->GetUndoStack() : nullptr;
  if (!stack) return;
  // The stack is also the context object of the two lambdas, so the connections end with it and
  // the captured pointer is not used after its deletion.
  editConnections_ << connect(WindowAction(12), &QAction::triggered, stack, [stack] { stack->Undo(); })
                   << connect(WindowAction(13), &QAction::triggered, stack, [stack] { stack->Redo(); })
                   << connect(stack, &UndoStack::CanUndoChanged, mainToolBar_,
                              &MainToolBar::SetUndoActionEnabled)
                   << connect(stack, &UndoStack::CanRedoChanged, mainToolBar_,
                              &MainToolBar::SetRedoActionEnabled)
                   << connect(view, &MainDocView::UpdateEditButtonsStateSignal, mainToolBar_,
                              [this](bool canUndo, bool canRedo, bool) {
                                mainToolBar_->SetUndoActionEnabled(canUndo);
                                mainToolBar_->SetRedoActionEnabled(canRedo);
                              });
  // The connections above carry later changes only, so the present state of the new stack is
  // fetched once by hand.
  mainToolBar_->SetUndoActionEnabled(stack->CanUndo());
  mainToolBar_->SetRedoActionEnabled(stack->CanRedo());
}

// Showing a panel that exists, or hiding one that does not, changes nothing about it. Hiding
// deletes the panel rather than concealing it, and the pointer is cleared at once because
// deleteLater acts only on return to the event loop and the other methods take a non-null pointer
// as a live panel.
void MainWindow::ShowPreviewPanel(bool show) {
  if (!previewPanel_ && show) {
    previewPanel_ = new PreviewPanelWidget(GetModeManager(), this);
    previewPanel_->setAllowedAreas(Qt::LeftDockWidgetArea);
    addDockWidget(Qt::LeftDockWidgetArea, previewPanel_);
  } else if (previewPanel_ && !show) {
    previewPanel_->deleteLater();
    previewPanel_ = nullptr;
  }
  EnsureThirdBubble();
}

void MainWindow::ShowCustomExcelPanel(bool show) { cecPanel_->SetVisible(show); }

void MainWindow::ShowCustomExcelPreviewTableDock(bool show) { previewTableDock_->SetVisible(show); }

// These two slots take no argument on purpose of the connection: triggered carries a checked flag,
// which a direct connection to ShowCustomExcelPreviewTableDock would pass on as `show`.
void MainWindow::ShowCustomExcelPreviewDock() { ShowCustomExcelPreviewTableDock(true); }

void MainWindow::HideCustomExcelPreviewDock() { ShowCustomExcelPreviewTableDock(false); }

// Takes a report only from the document of the current view, and only while the dock is visible; a
// hidden table keeps the model it has.
void MainWindow::CustomExcelPreviewModelChanged(IReadOnlyDoc* document) {
  if (!currentView_ || !document || currentView_->GetReadOnlyDocument() != document) return;
  if (!IsCustomExcelPreviewDockVisible()) return;
  BasicConversionDocument* conversionDocument = currentView_->GetDocument();
  if (!conversionDocument) return;
  // A view ignores setModel when it is given the model it already has. Detaching first makes it
  // read the model afresh even when the document returns the same object.
  previewTable_->setModel(nullptr);
  previewTable_->reset();
  previewTable_->setModel(conversionDocument->GetExcelPreviewModel());
  // Columns come before rows: the table wraps words, so the height a row needs depends on the
  // final column widths.
  previewTable_->resizeColumnsToContents();
  previewTable_->resizeRowsToContents();
}

void MainWindow::ShowFileOpenDialog() {
  // A step set in fileOpenStep_ takes the place of the dialog. Either way an empty list means that
  // nothing was chosen, and no request goes out.
  const QStringList paths =
      fileOpenStep_
          ? fileOpenStep_(this)
          : GetOpenFileNames(this, QStringLiteral("All supported types (*.pdf *.txt);; All Files (*.*)"),
                             nullptr, QCoreApplication::translate("QObject", "Open"), QString());
  if (!paths.isEmpty()) emit OpenFilesRequest(paths);
}

void MainWindow::LoadCustomExcelTemplate() {
  const QString path =
      QFileDialog::getOpenFileName(this, tr("Choose a file ..."), WindowLastFolder(),
                                   QStringLiteral("All supported files (*.tolkt *.tkax);;Template files "
                                                  "(*.tolkt);;Tessaly 7.0 Template files (*.tkax)"));
  // A typed name may belong to no file or to a folder; it is dropped before it can change the
  // remembered folder.
  if (path.isEmpty() || !QFileInfo(path).isFile()) return;
  WindowRememberFolder(path);
  // Reaches the editor that ConnectSpreadsheetEditor connected last; with no such editor the
  // request has no effect.
  emit LoadCECTemplateRequest(path);
}

void MainWindow::SaveCustomExcelTemplate() {
  const QString path = QFileDialog::getSaveFileName(this, tr("Choose a file name"), WindowLastFolder(),
                                                    QStringLiteral("Template files (*.tolkt)"));
  if (path.isEmpty()) return;
  // The folder is remembered as soon as a name is chosen, whether or not the template is then
  // written.
  WindowRememberFolder(path);
  emit SaveCECTemplateRequest(path);
}

void MainWindow::ShowErrorMessageBox(Velmora::Kax::Error error) {
  KaxErrorMessageDialog::ShowError(error, this);
}

void MainWindow::ShowFormFieldProblem(QString message) { KaxMessageBox::ShowError(this, message); }

// The choice is stored at once and not in CleanUp, and the constructor applies it over the
// restored window state.
void MainWindow::SetMainToolbarVisible(bool visible) {
  toolsToolBar_->setVisible(visible);
  if (OptionsFrontend::Exists()) OptionsFrontend::Instance().SetMainToolbarVisible(visible);
}

// The hint belongs to an empty window, so a single tab, even the placeholder of a file being
// opened, suppresses it.
void MainWindow::ShowFirstStepBubble() {
  if (bubblesEnabled_ && tabWidget_->count() == 0) bubbleController_->ShowBubble(0);
}

// Called by closeEvent once the tabs are gone, while the bars and docks still exist to be
// recorded.
void MainWindow::CleanUp() {
  if (!OptionsFrontend::Exists()) return;
  OptionsFrontend::Instance().SetMainWindowGeometry(saveGeometry());
  // The version 0 must equal the one given to restoreState in the constructor; with a different
  // number the stored state is rejected.
  OptionsFrontend::Instance().SetMainWindowState(saveState(0));
  RecentFiles::Instance().Save();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // Every tab there was is asked for once, each time the then current one: a tab the user
  // keeps is asked for again, and the window stays open.
  bool refused = false;
  // The count is taken once, so a tab that is kept cannot make the loop endless. With three tabs
  // where the second is refused, it is asked for in rounds two and three. Agreeing the second time
  // closes it, but `refused` stays set and the window remains open.
  for (int n = tabWidget_->count(); n > 0; --n) {
    const int index = tabWidget_->currentIndex();
    if (index >= 0 && !tabWidget_->CloseTab(index)) refused = true;
  }
  if (refused) {
    event->ignore();
    return;
  }
  CleanUp();
  // The controller's connections are cut before the window is marked for deletion. Without a
  // controller the window is merely hidden by closing, and its deletion is left to its owner.
  if (controller_) {
    controller_->DisconnectAll();
    setAttribute(Qt::WA_DeleteOnClose);
  }
  event->accept();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  // Any drag is accepted here; what was dropped is examined in dropEvent.
  event->acceptProposedAction();
  QMainWindow::dragEnterEvent(event);
}

// Collects the local files into one request: two files and a web link dropped together give a
// single signal with two paths. A drop without local files, such as plain text, sends none.
void MainWindow::dropEvent(QDropEvent* event) {
  const QMimeData* data = event->mimeData();
  QStringList paths;
  if (data->hasUrls()) {
    for (const QUrl& url : data->urls())
      if (url.isLocalFile()) paths.append(url.toLocalFile());
  }
  if (!paths.isEmpty()) emit OpenFilesRequest(paths);
  QMainWindow::dropEvent(event);
}

}  // namespace Velmora::Kax
