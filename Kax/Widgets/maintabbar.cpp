/*
 * Keeps three things in step for each tab: the name in the tab data, the label that displays it
 * and the index under which its close button is mapped. Inserting, removing or moving a tab shifts
 * the indexes of its neighbours, so each of these remaps the buttons concerned. A click then
 * travels from the button through the signal mapper to tabCloseRequested, which a middle click
 * emits directly. The bar closes nothing itself.
 */
#include "Kax/Widgets/maintabbar.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalMapper>
#include <QVariant>
#include <algorithm>

#include "Kax/Widgets/pixmapbutton.h"
#include "Kax/filesystem.h"
#include "Kax/messageslogger.h"

namespace Velmora::Kax {

namespace {

const char* const kMainTabBarMark = " *";

}  // namespace

// The tabs are light (the style sheet's #f8f8f8 for the current one, #dcdcdc for the others):
// their titles are dark enough to read on them.
QString MainTabBar::CurrentLabelStyle() {
  return QStringLiteral(
      "QLabel{ margin-left: 15px;}QLabel{ color: rgb(26, 26, 26);}QLabel{ font-size: 11px;}");
}

QString MainTabBar::OtherLabelStyle() {
  return QStringLiteral(
      "QLabel{ margin-left: 15px;}QLabel{ color: rgb(64, 64, 64);}QLabel{ font-size: 11px;}");
}

MainTabBar::MainTabBar(QWidget* parent) : QTabBar(parent), closeMapper_(new QSignalMapper(this)) {
  setDrawBase(false);
  // The close button is the bar's own right-hand tab button, not the style's.
  setTabsClosable(false);
  setDocumentMode(true);
  setExpanding(true);
  setMovable(true);
  QFont small = font();
  small.setPixelSize(11);
  setFont(small);
  connect(closeMapper_, &QSignalMapper::mappedInt, this, &MainTabBar::OnButtonClicked);
  connect(this, &QTabBar::tabMoved, this, &MainTabBar::OnTabMoved);
}

QString MainTabBar::GetTabName(int index) const { return tabData(index).toString(); }

QLabel* MainTabBar::GetTabLabel(int index) const {
  // Null for an index without a tab as well as for a tab without a label; callers test for it.
  return qobject_cast<QLabel*>(tabButton(index, QTabBar::LeftSide));
}

QWidget* MainTabBar::GetCloseButton(int index) const { return tabButton(index, QTabBar::RightSide); }

void MainTabBar::SetTabClean(int index, bool clean) {
  if (QLabel* label = GetTabLabel(index))
    label->setText(clean ? GetTabName(index) : GetTabName(index) + QLatin1String(kMainTabBarMark));
}

void MainTabBar::SetTabFileName(int index, const QString& name) {
  if (index < 0 || index >= count()) return;
  setTabData(index, name);
  QLabel* label = GetTabLabel(index);
  if (!label) return;
  FitLabel(label, name);
  // The tab takes the label's new size at its next layout, which a change of its text starts.
  setTabText(index, QString());
}

void MainTabBar::FitLabel(QLabel* label, const QString& name) {
  // Sized with the mark, so that the mark fits when it comes.
  label->setText(name + QLatin1String(kMainTabBarMark));
  // The style sheet's font and margin count in the size hint only once the style has been applied.
  label->ensurePolished();
  label->setFixedSize(label->sizeHint());
  label->setText(name);
}

void MainTabBar::StyleLabels(int current) {
  for (int i = 0; i < count(); ++i) {
    if (QLabel* label = GetTabLabel(i))
      label->setStyleSheet(i == current ? CurrentLabelStyle() : OtherLabelStyle());
  }
}

void MainTabBar::MapCloseButtons(int first, int last) {
  // Setting a mapping again replaces the button's former index, so ranges may overlap; the bounds
  // are clipped to the existing tabs.
  for (int i = std::max(first, 0); i <= last && i < count(); ++i) {
    if (QWidget* button = GetCloseButton(i)) closeMapper_->setMapping(button, i);
  }
}

void MainTabBar::tabInserted(int index) {
  LogLine(BeginLogLine(__FILE__, __LINE__, "Velmora::Kax::MainTabBar::tabInserted"));
  // The tabs right of the new one have moved up by one. Inserting at 1 into a bar of three remaps
  // 2 and 3.
  MapCloseButtons(index + 1, count() - 1);
  const QString name = tabText(index);
  // The text given to addTab or insertTab moves into the tab data; left in place, it would be
  // drawn beside the label.
  setTabText(index, QString());
  setTabData(index, name);

  auto* label = new QLabel(name + QLatin1String(kMainTabBarMark));
  label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
  auto* closeButton =
      new PixmapButton(GetResDirPath(false) + QStringLiteral("/Images/MainTabWidget/button.png"), nullptr);
  closeMapper_->setMapping(closeButton, index);
  connect(closeButton, &QAbstractButton::clicked, closeMapper_, qOverload<>(&QSignalMapper::map));

  // Styled before FitLabel measures it. Every new label starts as the current one, so the owner
  // calls StyleLabels once the current tab is settled.
  label->setStyleSheet(CurrentLabelStyle());
  setTabButton(index, QTabBar::LeftSide, label);
  setTabButton(index, QTabBar::RightSide, closeButton);
  FitLabel(label, name);
  QTabBar::tabInserted(index);
}

void MainTabBar::tabRemoved(int index) {
  // The tab is already out of the count here, and its right-hand neighbour now stands at `index`.
  MapCloseButtons(index, count() - 1);
  QTabBar::tabRemoved(index);
}

void MainTabBar::OnButtonClicked(int index) { emit tabCloseRequested(index); }

// Moving a tab from 3 to 1 also shifts those at 1 and 2, so the whole range is mapped again.
void MainTabBar::OnTabMoved(int from, int to) { MapCloseButtons(std::min(from, to), std::max(from, to)); }

void MainTabBar::mouseReleaseEvent(QMouseEvent* event) {
  QTabBar::mouseReleaseEvent(event);
  if (event->button() != Qt::MiddleButton) return;
  const int index = tabAt(event->position().toPoint());
  if (index >= 0) emit tabCloseRequested(index);
}

void MainTabBar::paintEvent(QPaintEvent* event) {
  {
    QPainter painter(this);
    // This painter must end before the base class opens its own on the same widget, hence the
    // inner block.
    painter.fillRect(rect(), QColor(223, 223, 223));
  }
  QTabBar::paintEvent(event);
}

}  // namespace Velmora::Kax
