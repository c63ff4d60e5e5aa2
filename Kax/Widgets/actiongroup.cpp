/*
 * Connects the toggled signal of each grouped action to one slot, which finds the newly checked
 * action through sender() and lists it, to be unchecked when the next one is checked.
 */
#include "Kax/Widgets/actiongroup.h"

#include <QAction>

#include "Kax/messageslogger.h"

namespace Velmora::Kax {

ActionGroup::ActionGroup(QObject* parent) : QObject(parent) {}

void ActionGroup::AddAction(QAction* action) {
  if (!action->isCheckable()) {
    LogLine(BeginLogLine(__FILE__, __LINE__, "Velmora::Kax::ActionGroup::AddAction"))
        << "Tried to group uncheckable action:" << action->objectName();
    return;
  }
  actions_.append(action);
  connect(action, &QAction::toggled, this, &ActionGroup::ActionToggled);
}

void ActionGroup::ActionToggled(bool checked) {
  if (!checked) return;
  if (exclusive_) {
    // Unchecking emits toggled(false), which returns at once above.
    const QList<QAction*> previous = std::exchange(checked_, {});
    for (QAction* action : previous) action->setChecked(false);
  }
  auto* action = qobject_cast<QAction*>(sender());
  // sender() is null on a direct call, and then nothing is recorded as checked.
  if (action && action->isChecked()) checked_.append(action);
}

}  // namespace Velmora::Kax
