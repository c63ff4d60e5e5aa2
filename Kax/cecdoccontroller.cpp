#include "Kax/cecdoccontroller.h"

#include "Kax/maindocview.h"

namespace Velmora::Kax {

CECDocController::CECDocController(MainDocView* view) : QObject(view), view_(view) {}

void CECDocController::RestoreDefaultCursor() {
  view_->GetGraphicsView()->viewport()->setCursor(Qt::ArrowCursor);
}

}  // namespace Velmora::Kax
