/*
 * Builds the top-level window in one pass, then turns what the user does into signals, swaps and
 * stored settings. The constructor creates the bars and tabs and lays saved geometry, state and
 * visibility over them; settings are optional, so their use depends on the options object
 * existing. Picked and dropped files both leave through OpenFilesRequest, and nothing here opens
 * them. SwapDocument keeps the current view in step with the bars, and closing empties the tabs
 * before the state is saved and the controller is released.
 */
#include "Kax/mainwindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QMimeData>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

#include "Kax/Dialogs/bubblehintdialog.h"
#include "Kax/Options/optionsfrontend.h"
#include "Kax/Widgets/bubblehintcontroller.h"
#include "Kax/Widgets/footertoolbar.h"
#include "Kax/Widgets/kaxmessagebox.h"
#include "Kax/Widgets/menubar.h"
#include "Kax/actionmanager.h"
#include "Kax/errortexts.h"
#include "Kax/maincontroller.h"
#include "Kax/maintabwidget.h"
#include "Kax/recentfiles.h"

namespace Velmora::Kax {

namespace {

// The result is used directly by the callers, so the action manager must already know these ids
// when the window is constructed.
Action* WindowAction(int id) { return ActionManager::Instance()->GetAction(id); }

}  // namespace

MainWindow::MainWindow(ModeManager* modeManager, MainController* controller, QWidget* parent)
    : QMainWindow(parent),
      ModeObjectItem(modeManager),
      controller_(controller),
      menuBar_(new MenuBar(modeManager, this)),
      tabWidget_(nullptr),
      toolsToolBar_(new QToolBar(tr("Tools"), this)),
      footer_(nullptr),
      bubbleController_(nullptr) {
  setObjectName(QStringLiteral("MainWindow"));
  setWindowTitle(QCoreApplication::applicationName());
  setMinimumSize(920, 600);
  resize(1000, 800);
  // Read once so that the whole constructor takes the same branch. Without settings the window
  // stays 1000 by 800, with both bars shown and balloons off.
  const bool haveSettings = OptionsFrontend::Exists();
  if (haveSettings) {
    restoreGeometry(OptionsFrontend::Instance().GetMainWindowGeometry());
  }
  setAcceptDrops(true);
  setMenuBar(menuBar_);

  auto* central = new QWidget(this);
  auto* layout = new QHBoxLayout(central);
  layout->setSpacing(0);
  layout->setContentsMargins(0, 0, 0, 0);
  setCentralWidget(central);
  toolsToolBar_->setObjectName(QStringLiteral("Tool Bar Top"));
  toolsToolBar_->setMovable(false);
  toolsToolBar_->layout()->setContentsMargins(0, 0, 0, 0);
  // The 0 is not an action but marks where the separator goes. GetBubbleHintPosition later looks
  // for the buttons of 71 and 76 on this bar.
  for (int id : {1, 5, 0, 71, 76}) {
    if (id == 0)
      toolsToolBar_->addSeparator();
    else
      toolsToolBar_->addAction(WindowAction(id));
  }
  addToolBar(Qt::TopToolBarArea, toolsToolBar_);
  tabWidget_ = new MainTabWidget(modeManager, central);
  layout->addWidget(tabWidget_, 1);

  footer_ = new FooterToolBar(central);
  auto* status = new QStatusBar(this);
  status->setSizeGripEnabled(false);
  status->addWidget(footer_, 1);
  setStatusBar(status);
  // Qt matches tool bars in the saved state by object name, so this follows naming and adding the
  // bar. It precedes the visibility calls below, whose stored flags therefore win over the state.
  // The version 0 must equal the one CleanUp passes to saveState, or Qt refuses the state.
  if (haveSettings) restoreState(OptionsFrontend::Instance().GetMainWindowState(), 0);

  const bool toolbarVisible = haveSettings ? OptionsFrontend::Instance().GetMainToolbarVisible() : true;
  WindowAction(45)->setChecked(toolbarVisible);
  toolsToolBar_->setVisible(toolbarVisible);
  const bool footerVisible = haveSettings ? OptionsFrontend::Instance().GetFooterToolbarVisible() : true;
  WindowAction(48)->setChecked(footerVisible);
  status->setVisible(footerVisible);

  connect(WindowAction(11), &QAction::triggered, this, &QWidget::close);
  if (haveSettings)
    connect(&OptionsFrontend::Instance(), &OptionsFrontend::FooterToolbarVisibleChanged, status,
            &QWidget::setVisible);
  setAttribute(Qt::WA_AlwaysShowToolTips);

  bubbleController_ = new BubbleHintController(this);
  const bool balloons = haveSettings ? OptionsFrontend::Instance().GetBalloonsVisible() : false;
  bubbleController_->SetBubblesEnabled(balloons);
  WindowAction(63)->setChecked(balloons);
  // The first two steps' bubbles, and the third step's (shown when something is selected).
  const int shapes[3][3] = {{8, 25, 30}, {8, 21, 25}, {8, 21, 25}};
  for (int step = 0; step < 3; ++step) {
    bubbles_[step] = new BubbleHintDialog(shapes[step][0], shapes[step][1], shapes[step][2], step, this);
    bubbles_[step]->hide();
    bubbleController_->AddBubble(bubbles_[step]);
  }
}

// The QPointer is null if the controller was destroyed first, so the call is made only on a living
// one.
MainWindow::~MainWindow() {
  if (controller_) controller_->ForgetMainWindow();
}

BubbleHintDialog* MainWindow::GetBubble(int step) const {
  return step >= 0 && step < 3 ? bubbles_[step] : nullptr;
}

QPoint MainWindow::GetBubbleHintPosition(int step) const {
  const int menuHeight = menuBar_->height();
  // A hidden bar counts as height 0; isVisible is also false while the window itself is not shown.
  const int toolHeight = toolsToolBar_->isVisible() ? toolsToolBar_->height() : 0;
  switch (step) {
    case 0:
      // With a menu bar 24 pixels high and a tool bar of 30, y is 24 + 2 * 30 / 3 = 44; with the
      // action unchecked it is 24.
      return QPoint(0, WindowAction(45)->isChecked() ? menuHeight + 2 * toolHeight / 3 : menuHeight);
    case 1: {
      QWidget* page = tabWidget_->currentWidget();
      QPoint centre = page ? QPoint(page->width() / 2, page->height() / 2)
                           : QPoint(tabWidget_->width() / 2, tabWidget_->height() / 2);
      if (page)
        centre = page->mapTo(this, centre);
      else
        centre = tabWidget_->mapTo(this, centre);
      // The centre was mapped from the page, or from the tab widget when there is no page, so the
      // 50 pixel shift down is in window coordinates.
      return centre + QPoint(0, 50);
    }
    case 2: {
      QWidget* word = toolsToolBar_->widgetForAction(WindowAction(71));
      QWidget* writer = toolsToolBar_->widgetForAction(WindowAction(76));
      // Qt gives null for an action that has no widget on the bar; the bubble then falls back to
      // the left edge.
      if (!word || !writer) return QPoint(0, menuHeight + toolHeight / 4);
      // Button centres at x 100 and 140 give 120 in tool bar coordinates, which the next line maps
      // to the window.
      const int middle = (word->geometry().center().x() + writer->geometry().center().x()) / 2;
      return QPoint(toolsToolBar_->mapTo(this, QPoint(middle, 0)).x(), menuHeight + toolHeight / 4);
    }
    default:
      return QPoint(0, 0);
  }
}

// The footer is used unconditionally, so no document switch may arrive before the constructor has
// created it.
void MainWindow::SwapDocument(MainDocView* previous, MainDocView* current) {
  if (previous) menuBar_->SwapDocument(previous, current);
  currentView_ = current;
  footer_->SwapDocument(previous, current);
}

void MainWindow::ShowFileOpenDialog() {
  QStringList paths;
  if (fileOpenStep_) {
    paths = fileOpenStep_(this);
  } else {
    paths =
        QFileDialog::getOpenFileNames(this, QCoreApplication::translate("QObject", "Open"), QString(),
                                      QStringLiteral("All supported types (*.pdf *.txt);; All Files (*.*)"));
  }
  // A cancelled dialog yields an empty list, and then no signal is sent.
  if (!paths.isEmpty()) emit OpenFilesRequest(paths);
}

void MainWindow::ShowErrorMessageBox(Velmora::Kax::Error error) {
  KaxMessageBox::ShowError(this, ErrorToText(error, false));
}

void MainWindow::SetMainToolbarVisible(bool visible) {
  toolsToolBar_->setVisible(visible);
  if (OptionsFrontend::Exists()) OptionsFrontend::Instance().SetMainToolbarVisible(visible);
}

void MainWindow::ShowFirstStepBubble() {
  if (bubblesEnabled_ && tabWidget_->count() == 0) bubbleController_->ShowBubble(0);
}

void MainWindow::CleanUp() {
  if (!OptionsFrontend::Exists()) return;
  OptionsFrontend::Instance().SetMainWindowGeometry(saveGeometry());
  OptionsFrontend::Instance().SetMainWindowState(saveState(0));
  RecentFiles::Instance().Save();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // Each tab is closed as the user closes it, with its questions; a tab the user keeps (or
  // whose save failed) keeps the window open, and no further tab is asked about.
  for (int n = tabWidget_->count(); n > 0; --n) {
    // The current tab is closed rather than a fixed one, and index -1 ends the loop early when no
    // tab is left.
    const int index = tabWidget_->currentIndex();
    if (index < 0) break;
    if (!tabWidget_->CloseTab(index)) {
      event->ignore();
      return;
    }
  }
  CleanUp();
  if (controller_) {
    controller_->DisconnectAll();
    // Set only once every tab has agreed to close, so a refused close leaves the window alive. Qt
    // looks at the attribute after this handler returns, which is why setting it here still takes
    // effect.
    setAttribute(Qt::WA_DeleteOnClose);
  }
  event->accept();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  // Any drag is accepted here; the choice of what is usable is left to dropEvent, which keeps
  // local files and sends nothing if there are none.
  event->acceptProposedAction();
  QMainWindow::dragEnterEvent(event);
}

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
