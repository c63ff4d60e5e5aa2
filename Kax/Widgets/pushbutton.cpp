/*
 * Applies mode rules to push buttons and passes each mode change on as a signal. PushButton reads
 * its own rules, while ActionPushButton is built without a manager and asks its action for them.
 */
#include "Kax/Widgets/pushbutton.h"

#include "Kax/Widgets/pixmapbutton.h"

namespace Velmora::Kax {

PushButton::PushButton(ModeManager* manager, QWidget* parent) : QPushButton(parent), ModeObjectItem(manager) {
  setAttribute(Qt::WA_LayoutUsesWidgetRect);
}

void PushButton::OnModeChanged(DocumentInteractionMode mode, DocumentInteractionSubMode subMode) {
  ApplyModeProperties(this, GetRules(mode, subMode));
  emit InteractionModeChanged(mode, subMode);
}

void PushButton::SetEnabled(bool enabled) {
  if (CurrentRuleSetsFalse(QStringLiteral("enabled"))) return;
  setEnabled(enabled);
}

ActionPushButton::ActionPushButton(Action* action, QWidget* parent) : PushButton(nullptr, parent) {
  SetAction(action);
  if (!action) return;
  // These follow the action's own signals, so a change of its enabled state or mode reaches the
  // button without a mode manager.
  connect(action, &Action::Enabled, this, &ActionPushButton::SetEnabled);
  connect(action, &Action::InteractionModeChanged, this, &ActionPushButton::SetInteractionModeSlot);
}

void ActionPushButton::SetAction(Action* action) {
  if (action_) UnbindButtonFromAction(this, action_);
  action_ = action;
  if (!action_) return;
  SetEnabled(action_->isEnabled());
  BindButtonToAction(this, action_);
}

void ActionPushButton::OnModeChanged(DocumentInteractionMode mode, DocumentInteractionSubMode subMode) {
  if (action_) ApplyModeProperties(this, action_->GetRules(mode, subMode));
  emit InteractionModeChanged(mode, subMode);
}

void ActionPushButton::SetEnabled(bool enabled) {
  // A forbidding rule turns a request to enable into disabling, whereas the base class ignores the
  // call and leaves the state as it was.
  setEnabled(enabled && !(action_ && action_->CurrentRuleSetsFalse(QStringLiteral("enabled"))));
}

void ActionPushButton::SetInteractionModeSlot(DocumentInteractionMode mode,
                                              DocumentInteractionSubMode subMode) {
  OnModeChanged(mode, subMode);
}

}  // namespace Velmora::Kax
