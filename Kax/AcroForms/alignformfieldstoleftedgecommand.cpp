/*
 * Shifts a field sideways by reference minus left edge: x 40 and reference 25 give -15, leftwards.
 */
#include "Kax/AcroForms/alignformfieldstoleftedgecommand.h"

#include "Kax/AcroForms/acroformfield.h"

namespace Velmora::Kax {

void AlignFormFieldsToLeftEdgeCommand::MoveField(AcroFormField& field, const QRectF& rect, int) {
  field.MoveBy(reference_ - rect.x(), 0);
}

}  // namespace Velmora::Kax
