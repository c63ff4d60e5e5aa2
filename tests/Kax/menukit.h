#pragma once
// Answers the context menus that the code under test runs with exec(): while a MenuAnswerer
// lives, a timer hands every popup menu that comes up to its action, as a user would answer it;
// the default action closes the menu without a choice.
//
//   MenuAnswerer answer([](QMenu* menu) { MenuKitChoose(menu, {"Align, Distribute or Center", "Align Left"});
//   }); main->ShowFormFieldContextMenu(point); EXPECT_EQ(answer.Count(), 1);
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <functional>
#include <utility>

namespace Velmora::Kax::Testing {

// The entry of `menu` whose text without its "&" is `text`, a submenu by its title; null if none.
inline QAction* MenuKitEntry(QMenu* menu, const QString& text) {
  for (QAction* action : menu->actions())
    if (QString(action->text()).remove('&') == text) return action;
  return nullptr;
}

// Follows `path` through the submenus of `menu` and chooses the last entry; false, with a test
// failure, when an entry is missing.
inline bool MenuKitChoose(QMenu* menu, const QStringList& path) {
  QMenu* at = menu;
  QAction* entry = nullptr;
  for (const QString& text : path) {
    entry = at ? MenuKitEntry(at, text) : nullptr;
    if (!entry) {
      ADD_FAILURE() << "no menu entry " << text.toStdString();
      menu->close();
      return false;
    }
    at = entry->menu();
  }
  // An entry of the menu itself is taken with the keyboard, so that exec() returns it; one of a
  // submenu is triggered once the menu is closed.
  if (path.size() == 1) {
    menu->setActiveAction(entry);
    QTest::keyClick(menu, Qt::Key_Return);
    return true;
  }
  menu->close();
  entry->trigger();
  return true;
}

class MenuAnswerer {
 public:
  using Action = std::function<void(QMenu*)>;

  explicit MenuAnswerer(Action action = [](QMenu* menu) { menu->close(); }) : action_(std::move(action)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      QPointer<QMenu> menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (!menu || !menu->isVisible() || running_) return;
      running_ = true;
      ++count_;
      action_(menu);
      // A menu the action left open would hold the test in its exec().
      if (menu && menu->isVisible()) menu->close();
      running_ = false;
    });
    timer_.start(10);
  }
  MenuAnswerer(const MenuAnswerer&) = delete;
  MenuAnswerer& operator=(const MenuAnswerer&) = delete;

  // How many menus came up and were answered.
  int Count() const { return count_; }

 private:
  Action action_;
  QTimer timer_;
  int count_ = 0;
  bool running_ = false;
};

}  // namespace Velmora::Kax::Testing
