/*
 * Passes an action to its view and reports success; a null action is ignored, and without a view
 * the action still runs, with a null view.
 */
#include "Kax/Wrappers/Actions/actionexecuter.h"

#include "Kax/Wrappers/Actions/actiontarget.h"
#include "Kax/Wrappers/Actions/pdfaction.h"

namespace Velmora::Kax {

ActionExecuter::ActionExecuter(ActionTarget* view, QObject* parent) : QObject(parent), view_(view) {
  // The signal's argument, for queued connections and spies.
  qRegisterMetaType<Velmora::Kax::PDFAction*>();
}

void ActionExecuter::ExecuteAction(PDFAction* action) {
  if (action && action->Execute(view_ ? view_->GetActionView() : nullptr)) emit ActionExecuted(action);
}

}  // namespace Velmora::Kax
