/*
 * Fills the menu bar from tables of numbered actions and carries the user's choice of recent file,
 * OCR mode or view mode on to whoever acts on it. The actions belong to the shared ActionManager,
 * so text, shortcut, icon or check mark set here shows wherever else the same action is used.
 * Triggering one of those entries goes to the signal mapper, which looks up the value stored for
 * the action and emits it with that value's type. SwapDocument ties the view-mode and OCR signals
 * to one view at a time. Recent-file slots keep a real path beside the shown text, and the path
 * has to be stored before it is mapped.
 */
#include "Kax/Widgets/menubar.h"

#include <QActionGroup>
#include <QIcon>
#include <QKeySequence>
#include <QMenu>
#include <initializer_list>

#include "Kax/Conversion/conversionselectioncontroller.h"
#include "Kax/Options/tolkoptions.h"
#include "Kax/Views/maindocview.h"
#include "Kax/Widgets/actionmanager.h"
#include "Kax/errortexts.h"
#include "Kax/filesystem.h"
#include "Kax/messageslogger.h"
#include "Kax/recentfiles.h"
#include "engine/base/error.h"

namespace Velmora::Kax {

namespace {

// One menu entry: its action (0 for a separator), text, shortcut and icon.
struct MenuEntry {
  int id;
  // Null leaves the text the action already has, as for action 67, whose text changes with the
  // mode.
  const char* text = nullptr;
  // Applied even when empty, so an entry without a shortcut removes one the action had before.
  QKeySequence shortcut = {};
  // Path below the resource directory, with a leading slash; null leaves the action's icon alone.
  const char* icon = nullptr;
};

// Callers use the result without a null test, so an id written in the menu tables must be one the
// action manager knows.
Action* MenuAction(int id) { return ActionManager::Instance()->GetAction(id); }

// Appends the entries in table order after what the menu already holds. A menu with submenus or
// recent files in the middle is therefore built by several calls, with the other items added
// between them.
void FillMenu(QMenu* menu, std::initializer_list<MenuEntry> entries) {
  for (const MenuEntry& entry : entries) {
    if (entry.id == 0) {
      menu->addSeparator();
      continue;
    }
    Action* action = MenuAction(entry.id);
    if (entry.text) action->setText(MenuBar::tr(entry.text));
    action->setShortcut(entry.shortcut);
    if (entry.icon) action->setIcon(QIcon(GetResDirPath(false) + QLatin1String(entry.icon)));
    menu->addAction(action);
  }
}

}  // namespace

MenuBarSignalMapper::MenuBarSignalMapper(QObject* parent) : QSignalMapper(parent) {
  // Recent files use the base class's string mapping: map() finds the path for the action,
  // mappedString carries it, and this connection passes it on.
  connect(this, &QSignalMapper::mappedString, this, &MenuBarSignalMapper::mapped);
}

// Typed counterpart of the base class's map(). It relies on sender(), so it has to run as a slot
// of the triggered action; called directly there is no sender and nothing is emitted. The
// contains() tests matter because value() on a missing key would return a default value, and an
// OCR entry would then also emit a view mode.
void MenuBarSignalMapper::Map() {
  QObject* from = sender();
  if (forcings_.contains(from)) emit Mapped(forcings_.value(from));
  if (viewModes_.contains(from)) emit Mapped(viewModes_.value(from));
  if (zooms_.contains(from)) emit Mapped(zooms_.value(from));
}

// Works from the stored connections, so the previous view is not needed and may already be gone.
// With no current view, the menu's choices are left tied to none.
void MenuBarSignalMapper::SwapDocument(MainDocView*, MainDocView* current) {
  // The old ties go first; otherwise one choice in the menu would change the former view as well
  // as the new one.
  for (const QMetaObject::Connection& connection : std::as_const(viewConnections_)) disconnect(connection);
  viewConnections_.clear();
  if (!current) return;
  // The view is the context object of the connection, so Qt drops the lambda, and the raw pointer
  // in it, when the view is destroyed.
  viewConnections_.append(connect(this, qOverload<ViewMode>(&MenuBarSignalMapper::Mapped), current,
                                  [current](ViewMode mode) { current->SetViewMode(mode); }));
  // A view may have no selection controller; its view mode still follows the menu, but an OCR
  // choice is not passed to it.
  if (ConversionSelectionController* selection = current->GetConversionSelectionController())
    viewConnections_.append(connect(this, qOverload<SelectionForcing>(&MenuBarSignalMapper::Mapped),
                                    selection, &ConversionSelectionController::SetSelectionForcing));
}

MenuBar::MenuBar(ModeManager* modeManager, QWidget* parent) : QMenuBar(parent), ModeObjectItem(modeManager) {
  setObjectName(QStringLiteral("m_mainMenuBar"));
  SetupElements();
}

// Runs once, from the constructor. Order matters: submenus are added where they should appear, and
// the mapper is set up last, when the recent paths are known.
void MenuBar::SetupElements() {
  fileMenu_ = new QMenu(tr("&File"), this);
  wordMenu_ = new QMenu(tr("Wor&d"), this);
  editMenu_ = new QMenu(tr("&Edit"), this);
  documentMenu_ = new QMenu(tr("&Document"), this);
  viewMenu_ = new QMenu(tr("&View"), this);
  helpMenu_ = new QMenu(tr("&Help"), this);
  // The Word menu is left out because it goes inside File, further down.
  for (QMenu* menu : {fileMenu_, editMenu_, documentMenu_, viewMenu_, helpMenu_}) addMenu(menu);

  for (int i = 0; i < 4; ++i) {
    recentActions_[i] = MenuAction(7 + i);
    // Gives each slot a starting string, so all four can be mapped below even when fewer recent
    // files exist.
    recentPaths_[i] = recentActions_[i]->text();
  }

  // File. Save and Save As stand after Close, without shortcuts: Ctrl+S is the actual size.
  wordMenu_->setTitle(tr("Convert to &Word..."));
  wordMenu_->setIcon(QIcon(GetResDirPath(false) + QStringLiteral("/Images/Menu/word.png")));
  const QStringList recent = RecentFiles::Instance().GetList();
  // There are four slots, actions 7 to 10: six recent files fill four of them, two fill the first
  // two.
  const int recentCount = int(std::min<qsizetype>(recent.size(), 4));
  for (int i = 0; i < recentCount; ++i) SetRecentEntry(i, recent.at(i));
  FillMenu(fileMenu_, {{1, "&Open...", QKeySequence(Qt::CTRL | Qt::Key_O), "/Images/Menu/open_file.png"},
                       {4, "&Close", QKeySequence(Qt::CTRL | Qt::Key_W)},
                       {2, "&Save"},
                       {3, "Save &As..."},
                       {0}});
  fileMenu_->addMenu(wordMenu_);
  FillMenu(fileMenu_, {{76, "Convert to OpenO&ffice Writer...", QKeySequence(Qt::CTRL | Qt::Key_Z),
                        "/Images/Menu/open_office.png"},
                       {0},
                       {5, "&Print...", QKeySequence(Qt::CTRL | Qt::Key_P)},
                       {6, "Page Set&up..."},
                       {0}});
  // With no recent files nothing is added here, and the separators on either side meet and show as
  // one.
  for (int i = 0; i < recentCount; ++i) fileMenu_->addAction(recentActions_[i]);
  FillMenu(fileMenu_, {{0}, {11, "E&xit", QKeySequence(Qt::CTRL | Qt::Key_Q)}});
  FillMenu(wordMenu_, {{71, "Convert to Word - Standard", QKeySequence(Qt::CTRL | Qt::Key_D),
                        "/Images/Menu/conv-icons-word-standard.png"},
                       {73, "Convert to Word - Frames", {}, "/Images/Menu/conv-icons-word-frames.png"},
                       {72, "Convert to Word - Text", {}, "/Images/Menu/conv-icons-word-text.png"}});
  // The greyed Text entry says why it is greyed.
  wordMenu_->setToolTipsVisible(true);

  // Edit, with undo, redo and the edit toggle (its text comes from the mode rules) at the top.
  ocrMenu_ = new QMenu(tr("&OCR Options"), this);
  ocrGroup_ = new QActionGroup(this);
  ocrGroup_->setExclusive(true);
  // Must come before the setChecked call below, since a check mark shows only on a checkable
  // action.
  for (int id : {21, 22, 23}) MenuAction(id)->setCheckable(true);
  // Set only when empty, so a text already given by the mode rules is not overwritten.
  if (MenuAction(67)->text().isEmpty()) MenuAction(67)->setText(tr("To Edit"));
  FillMenu(editMenu_,
           {{12, "&Undo"},
            {13, "&Redo"},
            {67},
            {191, "Edit &Form Fields"},
            {190, "Edit &Annotations"},
            {0},
            {80, "&Copy", QKeySequence(Qt::CTRL | Qt::Key_C)},
            {14, "Take &Snapshot"},
            {0},
            {15, "Select Page &Range...", QKeySequence(Qt::CTRL | Qt::Key_R)},
            {16, "Select &All Pages", QKeySequence(Qt::CTRL | Qt::Key_A), "/Images/Menu/select_all.png"},
            {17, "Se&lect All On Page", QKeySequence(Qt::CTRL | Qt::Key_B)},
            {0},
            {18, "&Deselect All", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A)},
            {19, "Deselect Las&t", QKeySequence(Qt::ALT | Qt::Key_Delete)},
            {0},
            {68, "Sea&rch Text...", QKeySequence(Qt::CTRL | Qt::Key_F)},
            {20, "Search &Next", QKeySequence(Qt::Key_F3)},
            {0}});
  editMenu_->addMenu(ocrMenu_);
  FillMenu(ocrMenu_, {{21, "De&fault"},
                      {22, "&Perform Image-Based Conversion (OCR)"},
                      {23, "&No Image-Based Conversion (OCR)"}});
  // The exclusive group clears the previous OCR choice when another is checked.
  for (int id : {21, 22, 23}) ocrGroup_->addAction(MenuAction(id));

  // The OCR choice the engine options hold.
  try {
    const int mode = TolkOptions::Instance().GetOCRMode();
    // Modes 1 to 3 match actions 21 to 23, so mode 2 checks action 22, which performs OCR. Any
    // other value leaves all three as they are. setChecked does not emit triggered, so restoring
    // the choice sends nothing through the mapper.
    if (mode >= 1 && mode <= 3) MenuAction(20 + mode)->setChecked(true);
  } catch (const Tolk::Error& error) {
    // The error is only logged: letting it out would abort the constructor, while this way the
    // remaining menus are still built, just without a restored OCR choice.
    LogLine(BeginLogLine(__FILE__, __LINE__, "Velmora::Kax::MenuBar::SetupElements"))
        << TolkErrorToText(error, true);
  } catch (...) {
    LogLine(BeginLogLine(__FILE__, __LINE__, "Velmora::Kax::MenuBar::SetupElements"))
        << "Some unknown exception is caught";
  }

  FillMenu(
      documentMenu_,
      {{24, "&First Page", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_PageUp), "/Images/Menu/first.png"},
       {25, "&Previous Page", QKeySequence(Qt::CTRL | Qt::Key_Left), "/Images/Menu/first.png"},
       {26, "&Next Page", QKeySequence(Qt::CTRL | Qt::Key_Right), "/Images/Menu/next.png"},
       {27, "&Last Page", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_PageDown), "/Images/Menu/last.png"},
       {28, "&Go To Page...", QKeySequence(Qt::CTRL | Qt::Key_N), "/Images/Menu/go_to_page.png"}});

  // Annotations, after Document: the tools that draw new annotations and the select tool, which
  // the mode rules enable in the annotation editing sub-mode only.
  annotationsMenu_ = new QMenu(tr("&Annotations"), this);
  // Inserting needs the View menu to be on the bar already, as its menu action marks the place.
  insertMenu(viewMenu_->menuAction(), annotationsMenu_);
  FillMenu(annotationsMenu_, {{134, "&Note"},
                              {135, "&Text Box"},
                              {136, "&Line"},
                              {137, "&Rectangle"},
                              {138, "&Ellipse"},
                              {139, "&Pencil"},
                              {176, "&Select"}});

  // View, with its View Mode, Zoom and Rotate View submenus.
  viewModeMenu_ = new QMenu(tr("&View Mode"), this);
  zoomMenu_ = new QMenu(tr("&Zoom"), this);
  rotateMenu_ = new QMenu(tr("&Rotate View"), this);
  viewModeGroup_ = new QActionGroup(this);
  viewModeGroup_->setExclusive(true);
  zoomGroup_ = new QActionGroup(this);
  zoomGroup_->setExclusive(true);
  for (int id : {37, 38, 45, 48}) MenuAction(id)->setCheckable(true);
  FillMenu(viewModeMenu_, {{29, "&Single Page View"},
                           {30, "Single Page &Continuous View"},
                           {31, "&Two Page View"},
                           {32, "T&wo Page Continuous View"}});
  for (int id : {29, 30, 31, 32}) viewModeGroup_->addAction(MenuAction(id));
  FillMenu(zoomMenu_,
           {{33, "Zoom &In", QKeySequence(Qt::CTRL | Qt::Key_Plus), "/Images/Menu/zoom_plus.png"},
            {34, "Zoom &Out", QKeySequence(Qt::CTRL | Qt::Key_Minus), "/Images/Menu/zoom_minus.png"},
            {0},
            {35, "Zoom &To...", QKeySequence(Qt::CTRL | Qt::Key_M)},
            {36, "&Actual Size (100%)", QKeySequence(Qt::CTRL | Qt::Key_S), "/Images/Menu/actual_size.png"},
            {37, "Fit &Page", {}, "/Images/Menu/fit_page.png"},
            {38, "Fit &Width", {}, "/Images/Menu/fit_width.png"}});
  for (int id : {36, 38, 37}) zoomGroup_->addAction(MenuAction(id));
  FillMenu(rotateMenu_, {{39, "Clock&wise"}, {40, "&Counterclockwise"}});
  viewMenu_->addMenu(viewModeMenu_);
  viewMenu_->addMenu(zoomMenu_);
  viewMenu_->addSeparator();
  viewMenu_->addMenu(rotateMenu_);
  FillMenu(
      viewMenu_,
      {{0}, {41, "&Options..."}, {0}, {45, "&Main Toolbar"}, {48, "&Footerbar", QKeySequence(Qt::Key_F8)}});

  MenuAction(63)->setCheckable(true);
  FillMenu(helpMenu_, {{57, "&Help Topics...", QKeySequence(Qt::Key_F1)},
                       {59, "&Tell a Friend...", {}, "/Images/Menu/email.png"},
                       {0},
                       {60, "T&witter...", {}, "/Images/FooterToolBar/twitter_normal.png"},
                       {61, "&Facebook...", {}, "/Images/FooterToolBar/facebook_normal.png"},
                       {0},
                       {62, "&Quick Start Tips...", QKeySequence(Qt::Key_F2)},
                       {63, "&Show Tip Balloons", QKeySequence(Qt::Key_F4)},
                       {0},
                       {64, "About Quarlin Vavivavizozo...", QKeySequence(Qt::Key_F10)}});

  mapper_ = new MenuBarSignalMapper(this);
  for (int i = 0; i < 4; ++i) {
    connect(recentActions_[i], &QAction::triggered, mapper_, qOverload<>(&QSignalMapper::map));
    // Maps the stored path rather than the action's text, in which ampersands are doubled.
    mapper_->setMapping(recentActions_[i], recentPaths_[i]);
  }
  const SelectionForcing forcings[] = {SelectionForcingDefault, SelectionForcingPerformOCR,
                                       SelectionForcingNoOCR};
  for (int i = 0; i < 3; ++i) {
    connect(MenuAction(21 + i), &QAction::triggered, mapper_, &MenuBarSignalMapper::Map);
    // The array follows the action order: 21 is the default, 22 performs OCR, 23 does not.
    mapper_->SetMapping(MenuAction(21 + i), forcings[i]);
  }
  const ViewMode modes[] = {ViewModeSinglePage, ViewModeSinglePageContinuous, ViewModeTwoPages,
                            ViewModeTwoPagesContinuous};
  for (int i = 0; i < 4; ++i) {
    connect(MenuAction(29 + i), &QAction::triggered, mapper_, &MenuBarSignalMapper::Map);
    // Actions 29 to 32 pair with the modes in array order, so 31 carries ViewModeTwoPages.
    // OnCurrentTabChanged counts on the same order.
    mapper_->SetMapping(MenuAction(29 + i), modes[i]);
  }
}

// Refreshes the recent entries in place at the end of the File menu, then renews their mappings so
// that a click opens the path now shown.
void MenuBar::RebuildRecentFiles() {
  // The window is closing and its actions are gone: there is no menu left to rebuild.
  for (const QPointer<Action>& action : recentActions_)
    if (action.isNull()) return;
  const QStringList recent = RecentFiles::Instance().GetList();
  const int count = int(std::min<qsizetype>(recent.size(), 4));
  Action* exit = MenuAction(11);
  // Exit is taken out and added again at the end, because the entries below are appended and would
  // otherwise land after it.
  fileMenu_->removeAction(exit);
  for (int i = 0; i < count; ++i) {
    // Removing before appending puts entries already in the menu into the new order: with two
    // shown and three now listed, the result is first, second, third. Removing does not delete the
    // action.
    fileMenu_->removeAction(recentActions_[i]);
    SetRecentEntry(i, recent.at(i));
    fileMenu_->addAction(recentActions_[i]);
  }
  // A separator left by an earlier call stays; Qt shows consecutive separators as one.
  fileMenu_->addSeparator();
  fileMenu_->addAction(exit);
  for (int i = 0; i < count; ++i) mapper_->removeMappings(recentActions_[i]);
  // SetRecentEntry changes only the stored path and the text; without this step the mapper would
  // still emit the old path.
  for (int i = 0; i < 4; ++i) mapper_->setMapping(recentActions_[i], recentPaths_[i]);
}

// Keeps the path unchanged for opening and alters only the copy that is shown: "a&b.pdf" is stored
// as it is and set as "a&&b.pdf". The caller has to renew the mapping afterwards.
void MenuBar::SetRecentEntry(int index, const QString& path) {
  recentPaths_[index] = path;
  // A menu reads "&" as the mark of a keyboard mnemonic: doubled, it shows as itself.
  QString shown = path;
  recentActions_[index]->setText(shown.replace(QLatin1Char('&'), QLatin1String("&&")));
}

// Makes the check mark follow the tab's view mode: 1 to 4 become actions 29 to 32, so 2 checks
// action 30, and other values change nothing. The mapper listens to triggered, which setChecked
// does not emit, so the mode is not sent back to the view.
void MenuBar::OnCurrentTabChanged(int viewMode) {
  const QSignalBlocker quiet(this);
  if (viewMode >= 1 && viewMode <= 4) MenuAction(28 + viewMode)->setChecked(true);
}

}  // namespace Velmora::Kax
