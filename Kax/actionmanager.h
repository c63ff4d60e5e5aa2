#pragma once
// The process-wide registry of the main window's actions, reached by numeric id.
#include <QAction>
#include <QMap>
#include <QObject>

namespace Velmora::Kax {

class Action : public QAction {
  Q_OBJECT

 public:
  explicit Action(QObject* parent = nullptr);
  void SetEnabled(bool enabled) { setEnabled(enabled); }
};

class ActionManager : public QObject {
  Q_OBJECT

 public:
  // Made on first use; lives until the process ends.
  static ActionManager* Instance();
  // The action of `id`, made (checkable) on first use.
  Action* GetAction(int id);
  void DeleteAllActions();

 private:
  ActionManager();
  QMap<int, Action*> actions_;
};

}  // namespace Velmora::Kax
