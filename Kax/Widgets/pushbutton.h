#pragma once
// Mode-aware push buttons. PushButton follows its own rule table; ActionPushButton mirrors an
// action (its enabled, checkable and checked state) and follows the action's rules.
#include <QPointer>
#include <QPushButton>

#include "Kax/ModeManager/modeobjectitem.h"
#include "Kax/Widgets/actionmanager.h"

namespace Velmora::Kax {

class PushButton : public QPushButton, public ModeObjectItem {
  Q_OBJECT

 public:
  PushButton(ModeManager* manager, QWidget* parent = nullptr);

  void OnModeChanged(DocumentInteractionMode mode, DocumentInteractionSubMode subMode) override;

 public slots:
  // Does nothing while its own rule for the current mode sets "enabled" to "false".
  virtual void SetEnabled(bool enabled);

 signals:
  void InteractionModeChanged(Velmora::Kax::DocumentInteractionMode mode,
                              Velmora::Kax::DocumentInteractionSubMode subMode);
};

class ActionPushButton : public PushButton {
  Q_OBJECT

 public:
  ActionPushButton(Action* action, QWidget* parent = nullptr);

  void SetAction(Action* action);
  Action* GetAction() const { return action_; }
  // Applies the action's rule for the mode (not the button's own).
  void OnModeChanged(DocumentInteractionMode mode, DocumentInteractionSubMode subMode) override;

 public slots:
  // Disabled while the action's rule for its manager's current mode sets "enabled" to "false".
  void SetEnabled(bool enabled) override;
  void SetInteractionModeSlot(Velmora::Kax::DocumentInteractionMode mode,
                              Velmora::Kax::DocumentInteractionSubMode subMode);

 private:
  QPointer<Action> action_;
};

}  // namespace Velmora::Kax
