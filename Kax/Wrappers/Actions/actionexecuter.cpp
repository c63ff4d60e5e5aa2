#include "Kax/Wrappers/Actions/actionexecuter.h"

#include "Kax/Views/maindocview.h"
#include "Kax/Wrappers/Actions/pdfaction.h"

namespace Velmora::Kax {

ActionExecuter::ActionExecuter(MainDocView* view, QObject* parent) : QObject(parent), view_(view) {
  // The signal's argument, for queued connections and spies.
  qRegisterMetaType<Velmora::Kax::PDFAction*>();
}

void ActionExecuter::ExecuteAction(PDFAction* action) {
  if (action && action->Execute(view_)) emit ActionExecuted(action);
}

}  // namespace Velmora::Kax
