#pragma once
// The process-wide registry of the main window's actions, reached by numeric id.
#include <QAction>
#include <QMap>
#include <QObject>

#include "Kax/ModeManager/modeobjectitem.h"

namespace Velmora::Kax {

// A command of the application that follows the interaction mode: on every mode change it
// sets the properties its rule table holds for the new mode, and a rule "enabled" = "false"
// of the current mode keeps it disabled whatever SetEnabled asks.
class Action : public QAction, public ModeObjectItem {
  Q_OBJECT

 public:
  explicit Action(ModeManager* manager = nullptr, QObject* parent = nullptr);

  void OnModeChanged(DocumentInteractionMode mode, DocumentInteractionSubMode subMode) override;
  // Moves the action's registration to `manager` (none when null).
  void SetModeManager(ModeManager* manager);

 public slots:
  // Both requests give way to a current rule "enabled" = "false": SetEnabled then disables
  // the action and still emits Enabled(false); SetDisabled does nothing at all.
  void SetEnabled(bool enabled);
  void SetDisabled(bool disabled);
  // Triggers (and, when checkable, toggles) the action unless the current rule disables it.
  void TriggerAction();

 signals:
  void Enabled(bool enabled);
  void InteractionModeChanged(Velmora::Kax::DocumentInteractionMode mode,
                              Velmora::Kax::DocumentInteractionSubMode subMode);

 private:
  // The current mode's rule holds "enabled" = "false".
  bool RuleDisables() const;
};

class ActionManager : public QObject {
  Q_OBJECT

 public:
  // Made on first use; lives until the process ends.
  static ActionManager* Instance();
  // The action of `id`, made (checkable) on first use.
  Action* GetAction(int id);
  void DeleteAllActions();
  // The mode manager the actions follow: those made later register with it, and the existing
  // ones move to it. Null leaves them without one.
  void SetModeManager(ModeManager* manager);

 private:
  ActionManager();
  QMap<int, Action*> actions_;
  ModeManager* modeManager_ = nullptr;
};

}  // namespace Velmora::Kax
