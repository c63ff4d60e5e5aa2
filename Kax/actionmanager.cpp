#include "Kax/actionmanager.h"

#include "Kax/ModeManager/modemanager.h"

namespace Velmora::Kax {

Action::Action(ModeManager* manager, QObject* parent) : QAction(parent), ModeObjectItem(manager) {}

void Action::OnModeChanged(DocumentInteractionMode mode, DocumentInteractionSubMode subMode) {
  ApplyModeProperties(this, GetRules(mode, subMode));
  emit InteractionModeChanged(mode, subMode);
}

bool Action::RuleDisables() const {
  if (!modeManager_) return false;
  return GetRules(modeManager_->GetMode(), modeManager_->GetSubMode()).value(QStringLiteral("enabled")) ==
         QLatin1String("false");
}

void Action::SetEnabled(bool enabled) {
  const bool applied = enabled && !RuleDisables();
  setEnabled(applied);
  emit Enabled(applied);
}

ActionManager::ActionManager() = default;

ActionManager* ActionManager::Instance() {
  static ActionManager* instance = new ActionManager;
  return instance;
}

Action* ActionManager::GetAction(int id) {
  Action*& action = actions_[id];
  if (!action) {
    action = new Action(nullptr, this);
    action->setCheckable(true);
  }
  return action;
}

void ActionManager::DeleteAllActions() {
  qDeleteAll(actions_);
  actions_.clear();
}

}  // namespace Velmora::Kax
