/*
 * Keeps one checkable action per numeric id and lets the rules of the current interaction mode
 * override requests to enable or trigger it. GetAction creates actions on demand with the
 * manager's current mode manager, and SetModeManager moves the existing ones, so both groups
 * follow the same one.
 */
#include "Kax/actionmanager.h"

#include "Kax/ModeManager/modemanager.h"

namespace Velmora::Kax {

Action::Action(ModeManager* manager, QObject* parent) : QAction(parent), ModeObjectItem(manager) {}

void Action::OnModeChanged(DocumentInteractionMode mode, DocumentInteractionSubMode subMode) {
  ApplyModeProperties(this, GetRules(mode, subMode));
  emit InteractionModeChanged(mode, subMode);
}

void Action::SetModeManager(ModeManager* manager) {
  // Returning early for the same manager avoids registering the item twice.
  if (manager == modeManager_) return;
  if (modeManager_) modeManager_->UnregisterItem(this);
  modeManager_ = manager;
  if (modeManager_) modeManager_->RegisterItem(this);
}

bool Action::RuleDisables() const { return CurrentRuleSetsFalse(QStringLiteral("enabled")); }

void Action::SetEnabled(bool enabled) {
  // The signal carries the state applied, not the one asked for: a request for true under a
  // disabling rule emits false.
  const bool applied = enabled && !RuleDisables();
  setEnabled(applied);
  emit Enabled(applied);
}

void Action::SetDisabled(bool disabled) {
  if (RuleDisables()) return;
  setEnabled(!disabled);
  emit Enabled(!disabled);
}

void Action::TriggerAction() {
  if (RuleDisables()) return;
  activate(QAction::Trigger);
}

ActionManager::ActionManager() = default;

ActionManager* ActionManager::Instance() {
  static ActionManager* instance = new ActionManager;
  return instance;
}

Action* ActionManager::GetAction(int id) {
  // The reference is to the map's own slot, which starts as null for a new id, so the assignment
  // below stores the action.
  Action*& action = actions_[id];
  if (!action) {
    action = new Action(modeManager_, this);
    action->setCheckable(true);
  }
  return action;
}

void ActionManager::SetModeManager(ModeManager* manager) {
  modeManager_ = manager;
  for (Action* action : std::as_const(actions_)) action->SetModeManager(manager);
}

void ActionManager::DeleteAllActions() {
  qDeleteAll(actions_);
  // Clearing drops the deleted pointers, so GetAction makes new actions afterwards.
  actions_.clear();
}

}  // namespace Velmora::Kax
