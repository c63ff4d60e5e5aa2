/*
 * Builds a fixed-height strip of image buttons over one grid: group titles in row 0, buttons in
 * row 1 and captions in row 2, with dividers in the columns between the groups. A button is bound
 * to an action fetched from the shared registry by number, so a click and the enabled state go
 * through that action and not through code here. The slots at the end switch registry actions too,
 * and reach whatever else shows them. The registry must therefore be filled before the strip is
 * constructed. A plain row of widgets without margins or spacing comes first, as a base for other
 * bars.
 */
#include "Kax/Widgets/maintoolbar.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <initializer_list>

#include "Kax/Widgets/actionmanager.h"
#include "Kax/Widgets/label.h"
#include "Kax/Widgets/pixmapbutton.h"
#include "Kax/filesystem.h"

namespace Velmora::Kax {

namespace {

// The callers here use the result without a check, so an id passed in must already be registered.
Action* ToolBarAction(int id) { return ActionManager::Instance()->GetAction(id); }

QString ToolBarImage(const char* name) {
  return GetResDirPath(false) + QStringLiteral("/Images/MainToolBar/") + QLatin1String(name);
}

// Goes through the registry's actions and not through the buttons, so ids without a button in this
// bar, such as 2, 3, 12 and 13, work as well.
void EnableToolBarActions(std::initializer_list<int> ids, bool enabled) {
  for (int id : ids) ToolBarAction(id)->SetEnabled(enabled);
}

}  // namespace

HorizontalToolBar::HorizontalToolBar(QWidget* parent) : QWidget(parent), layout_(new QHBoxLayout) {
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(0);
  setLayout(layout_);
}

// The layout is installed on this widget, so adding a widget also makes the bar its parent and
// owner.
void HorizontalToolBar::AddWidget(QWidget* widget, int stretch, Qt::Alignment alignment) {
  layout_->addWidget(widget, stretch, alignment);
}
void HorizontalToolBar::AddSpacing(int size) { layout_->addSpacing(size); }
void HorizontalToolBar::AddStretch(int stretch) { layout_->addStretch(stretch); }
void HorizontalToolBar::SetSpacing(int spacing) { layout_->setSpacing(spacing); }

MainToolBar::MainToolBar(ModeManager* manager, QWidget* parent)
    : QWidget(parent), ModeObjectItem(manager), outerLayout_(nullptr), grid_(nullptr) {
  // MainWindow::GetBubbleHintPosition derives its offsets from this height, so changing it moves
  // the hints: two thirds of 76 is 50 and a quarter is 19.
  setFixedHeight(76);
  setObjectName(QStringLiteral("MainToolBar"));
  setContextMenuPolicy(Qt::PreventContextMenu);
  leftImage_.load(ToolBarImage("background_left.png"));
  backgroundImage_.load(ToolBarImage("main-tool-bar-bg.png"));

  outerLayout_ = new QHBoxLayout(this);
  outerLayout_->setContentsMargins(12, 0, 0, 0);
  outerLayout_->setSpacing(0);
  grid_ = new QGridLayout;
  grid_->setContentsMargins(0, 0, 0, 0);
  grid_->setSpacing(0);
  grid_->setHorizontalSpacing(5);
  outerLayout_->addLayout(grid_, 0);
  outerLayout_->addStretch();

  titles_[0] = new QLabel(tr("Select"), this);
  titles_[0]->setObjectName(QStringLiteral("SelectTitle"));
  titles_[1] = new QLabel(tr("Convert to File Type"), this);
  titles_[1]->setObjectName(QStringLiteral("ConvertTitle"));

  struct Entry {
    const char* caption;
    const char* objectName;
    int action;
    const char* image;
    int column;
  };
  // The order must match the Button enum, because captions_ and buttons_ are filled by the index
  // here and read by the enum's values. The columns skipped, 1, 4, 7 and 9, are left for the
  // dividers. QT_TR_NOOP only marks a caption for translation; tr() looks it up when the label is
  // made.
  const Entry entries[7] = {
      {QT_TR_NOOP("Open"), "OpenLabel", 1, "open.png", 0},
      {QT_TR_NOOP("All"), "AllLabel", 16, "all.png", 2},
      {QT_TR_NOOP("Area"), "AreaLabel", 65, "area.png", 3},
      {QT_TR_NOOP("Word"), "WordLabel", 71, "word.png", 5},
      {QT_TR_NOOP("OpenOffice"), "OpenOfficeLabel", 76, "open_office.png", 6},
      {QT_TR_NOOP("Tell a Friend"), "TellAFriendLabel", 59, "tell_a_friend.png", 8},
      {QT_TR_NOOP("Search"), "SearchLabel", 68, "search.png", 10},
  };
  for (int i = 0; i < 7; ++i) {
    captions_[i] = new Label(tr(entries[i].caption), manager, this);
    captions_[i]->setObjectName(QLatin1String(entries[i].objectName));
  }
  for (int i = 0; i < 7; ++i)
    buttons_[i] =
        new ActionPixmapButton(ToolBarAction(entries[i].action), ToolBarImage(entries[i].image), this);

  // Puts a divider into a column across all three rows. A fixedWidth of 0 leaves the width to the
  // image and the layout.
  const auto divider = [this](int column, int fixedWidth) {
    auto* label = new QLabel(this);
    label->setAlignment(Qt::AlignCenter);
    label->setPixmap(QPixmap(ToolBarImage("main-toolbar-divider.png")));
    if (fixedWidth > 0) label->setFixedWidth(fixedWidth);
    grid_->addWidget(label, 0, column, 3, 1, Qt::AlignCenter);
  };
  // Each title spans two columns so that it is centred over its pair of buttons: columns 2 and 3
  // for selecting, 5 and 6 for converting.
  grid_->addWidget(titles_[0], 0, 2, 1, 2, Qt::AlignCenter);
  grid_->addWidget(titles_[1], 0, 5, 1, 2, Qt::AlignCenter);
  for (int i = 0; i < 7; ++i) {
    grid_->addWidget(buttons_[i], 1, entries[i].column, Qt::AlignCenter);
    grid_->addWidget(captions_[i], 2, entries[i].column, Qt::AlignCenter);
  }
  divider(1, 10);
  divider(4, 1);
  divider(7, 0);
  divider(9, 0);
  grid_->setColumnMinimumWidth(2, 40);
  grid_->setColumnMinimumWidth(3, 56);
  grid_->setColumnMinimumWidth(5, 57);

  // The captions take their buttons' rules; "Open" and "Tell a Friend" have none.
  const ModeRuleTable area = ToolBarAction(65)->GetRuleTable();
  captions_[AllButton]->SetRules(area);
  captions_[AreaButton]->SetRules(area);
  captions_[WordButton]->SetRules(ToolBarAction(71)->GetRuleTable());
  captions_[OpenOfficeButton]->SetRules(ToolBarAction(76)->GetRuleTable());
  captions_[SearchButton]->SetRules(ToolBarAction(68)->GetRuleTable());

  for (QWidget* widget : std::initializer_list<QWidget*>{titles_[0], titles_[1]})
    widget->setFocusPolicy(Qt::NoFocus);
  for (int i = 0; i < 7; ++i) {
    captions_[i]->setFocusPolicy(Qt::NoFocus);
    buttons_[i]->setFocusPolicy(Qt::NoFocus);
  }
}

// The buttons are direct children of the bar, so their geometry is already in its coordinates, but
// it means something only once the layout has run. With Word at x 200 and 57 wide and OpenOffice
// at x 262, the gap is 5 and the answer 200 + 57 + 2 = 259, the half being rounded down.
int MainToolBar::GetConversionButtonsMiddleX() const {
  const QRect word = buttons_[WordButton]->geometry();
  const QRect writer = buttons_[OpenOfficeButton]->geometry();
  const int gap = writer.x() - word.x() - word.width();
  return word.x() + word.width() + gap / 2;
}

void MainToolBar::SetSaveActionsEnabled(bool enabled) { EnableToolBarActions({2, 3}, enabled); }
void MainToolBar::SetUndoActionEnabled(bool enabled) { EnableToolBarActions({12}, enabled); }
void MainToolBar::SetRedoActionEnabled(bool enabled) { EnableToolBarActions({13}, enabled); }
// The Disabled slots invert their argument, so a signal whose true means that there is nothing to
// save, undo or redo can be connected without a lambda.
void MainToolBar::SetSaveActionsDisabled(bool disabled) { EnableToolBarActions({2, 3}, !disabled); }
void MainToolBar::SetUndoActionDisabled(bool disabled) { EnableToolBarActions({12}, !disabled); }
void MainToolBar::SetRedoActionDisabled(bool disabled) { EnableToolBarActions({13}, !disabled); }

void MainToolBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The left image goes first, as the tiles start at x 2 and are painted over the rest of it. In a
  // bar 1000 wide they cover columns 2 to 998, which leaves the last column to the widget's own
  // background.
  painter.drawPixmap(0, 0, leftImage_);
  if (!backgroundImage_.isNull())
    painter.drawTiledPixmap(QRectF(2.0, 0, width() - 3, height()), backgroundImage_, QPointF(0, 0));
}

}  // namespace Velmora::Kax
