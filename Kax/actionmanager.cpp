#include "Kax/actionmanager.h"

namespace Velmora::Kax {

Action::Action(QObject* parent) : QAction(parent) {}

ActionManager::ActionManager() = default;

ActionManager* ActionManager::Instance() {
  static ActionManager* instance = new ActionManager;
  return instance;
}

Action* ActionManager::GetAction(int id) {
  Action*& action = actions_[id];
  if (!action) {
    action = new Action(this);
    action->setCheckable(true);
  }
  return action;
}

void ActionManager::DeleteAllActions() {
  qDeleteAll(actions_);
  actions_.clear();
}

}  // namespace Velmora::Kax
