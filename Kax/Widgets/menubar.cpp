#include "Kax/Widgets/menubar.h"

#include <QActionGroup>
#include <QDir>
#include <QMenu>
#include <initializer_list>

#include "Kax/actionmanager.h"
#include "Kax/recentfiles.h"

namespace Velmora::Kax {

namespace {

struct MenuEntry {
  int id;  // 0 for a separator
  const char* text;
  bool checkable;
};

Action* MenuAction(int id) { return ActionManager::Instance()->GetAction(id); }

void MenuAdd(QMenu* menu, std::initializer_list<MenuEntry> entries) {
  for (const MenuEntry& entry : entries) {
    if (entry.id == 0) {
      menu->addSeparator();
      continue;
    }
    Action* action = MenuAction(entry.id);
    action->setText(MenuBar::tr(entry.text));
    action->setCheckable(entry.checkable);
    menu->addAction(action);
  }
}

}  // namespace

MenuBar::MenuBar(ModeManager*, QWidget* parent) : QMenuBar(parent), mapper_(new MenuBarSignalMapper(this)) {
  setObjectName(QStringLiteral("m_mainMenuBar"));

  QMenu* file = addMenu(tr("&File"));
  MenuAdd(file, {{1, "&Open...", false},
                 {4, "&Close", false},
                 {0, "", false},
                 {5, "&Print...", false},
                 {6, "Page Set&up...", false},
                 {0, "", false}});
  recentMenu_ = file->addMenu(tr("Recent &Files"));
  recentMenu_->setObjectName(QStringLiteral("MenuBar_m_recentFilesMenu"));
  connect(recentMenu_, &QMenu::aboutToShow, this, &MenuBar::RebuildRecentFiles);
  MenuAdd(file, {{0, "", false}, {11, "&Quit", false}});

  QMenu* edit = addMenu(tr("&Edit"));
  MenuAdd(edit, {{80, "&Copy", false}, {14, "Take &Snapshot", false}, {0, "", false}, {67, "To Edit", true}});

  QMenu* view = addMenu(tr("&View"));
  MenuAdd(view, {{24, "&First Page", false},
                 {25, "&Previous Page", false},
                 {26, "&Next Page", false},
                 {27, "&Last Page", false},
                 {28, "&Go To Page...", false},
                 {0, "", false},
                 {33, "Zoom &In", false},
                 {34, "Zoom &Out", false},
                 {35, "Zoom &To...", false},
                 {0, "", false}});
  QMenu* rotate = view->addMenu(tr("&Rotate View"));
  MenuAdd(rotate, {{39, "Clock&wise", false}});
  MenuAdd(view, {{0, "", false}, {45, "&Main Toolbar", true}, {48, "&Footerbar", true}});

  QMenu* convert = addMenu(tr("&Convert"));
  MenuAdd(convert, {{71, "Convert to Word - Standard", false},
                    {72, "Convert to Word - Text", false},
                    {73, "Convert to Word - Frames", false},
                    {76, "Convert to OpenO&ffice Writer...", false},
                    {0, "", false}});
  QMenu* ocr = convert->addMenu(tr("Image-Based Conversion (&OCR)"));
  MenuAdd(ocr, {{21, "De&fault", true},
                {22, "&Perform Image-Based Conversion (OCR)", true},
                {23, "&No Image-Based Conversion (OCR)", true}});
  auto* ocrGroup = new QActionGroup(this);
  for (int id : {21, 22, 23}) {
    ocrGroup->addAction(MenuAction(id));
    connect(MenuAction(id), &QAction::triggered, mapper_,
            [this, id] { emit mapper_->Mapped(static_cast<SelectionForcing>(id - 20)); });
  }

  QMenu* tools = addMenu(tr("&Tools"));
  MenuAdd(tools, {{41, "&Options...", false}});

  QMenu* help = addMenu(tr("&Help"));
  MenuAdd(help, {{57, "&Help Topics...", false},
                 {62, "&Quick Start Tips...", false},
                 {63, "&Show Tip Balloons", true},
                 {0, "", false},
                 {59, "&Tell a Friend...", false},
                 {0, "", false},
                 {64, "&About...", false}});

  MenuAction(1)->setShortcut(QKeySequence::Open);
  MenuAction(4)->setShortcut(QKeySequence::Close);
  MenuAction(5)->setShortcut(QKeySequence::Print);
  MenuAction(11)->setShortcut(QKeySequence::Quit);
  MenuAction(24)->setShortcut(Qt::Key_Home);
  MenuAction(27)->setShortcut(Qt::Key_End);
  MenuAction(28)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
  MenuAction(33)->setShortcut(QKeySequence::ZoomIn);
  MenuAction(34)->setShortcut(QKeySequence::ZoomOut);
  MenuAction(57)->setShortcut(QKeySequence::HelpContents);
  MenuAction(69)->setText(tr("Rotate Page"));
  // Fit Page and Fit Width are shown by the tool bars; they toggle like the menu's own.
  for (int id : {37, 38}) MenuAction(id)->setCheckable(true);
  RebuildRecentFiles();
}

void MenuBar::RebuildRecentFiles() {
  recentMenu_->clear();
  const QStringList paths = RecentFiles::Instance().GetList();
  for (int i = 0; i < paths.size(); ++i) {
    const QString path = paths.at(i);
    QAction* entry =
        recentMenu_->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(QDir::toNativeSeparators(path)));
    connect(entry, &QAction::triggered, mapper_, [this, path] { emit mapper_->mapped(path); });
  }
  recentMenu_->setEnabled(!paths.isEmpty());
}

}  // namespace Velmora::Kax
