/*
 * Turns a centre into a left edge: start 100, step 50, position 2 and width 40 give 100 + 100 - 20
 * = 180.
 */
#include "Kax/AcroForms/distributehorisontallycommand.h"

#include "Kax/AcroForms/acroformfield.h"

namespace Velmora::Kax {

void DistributeHorisontallyCommand::MoveField(AcroFormField& field, const QRectF& rect, int position) {
  field.MoveLeftEdgeTo(start_ + position * step_ - rect.width() * 0.5);
}

}  // namespace Velmora::Kax
