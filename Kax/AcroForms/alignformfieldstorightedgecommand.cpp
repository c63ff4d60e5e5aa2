/*
 * Shifts a field sideways by reference minus right edge: x 40, width 20, reference 100 gives 40.
 */
#include "Kax/AcroForms/alignformfieldstorightedgecommand.h"

#include "Kax/AcroForms/acroformfield.h"

namespace Velmora::Kax {

void AlignFormFieldsToRightEdgeCommand::MoveField(AcroFormField& field, const QRectF& rect, int) {
  field.MoveBy(reference_ - (rect.x() + rect.width()), 0);
}

}  // namespace Velmora::Kax
