/*
 * Shifts a field sideways by reference minus centre: x 40, width 20, reference 70 gives 20.
 */
#include "Kax/AcroForms/alignformfieldsverticalycommand.h"

#include "Kax/AcroForms/acroformfield.h"

namespace Velmora::Kax {

void AlignFormFieldsVerticalyCommand::MoveField(AcroFormField& field, const QRectF& rect, int) {
  field.MoveBy(reference_ - rect.x() - rect.width() * 0.5, 0);
}

}  // namespace Velmora::Kax
