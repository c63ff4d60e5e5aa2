/*
 * Raises a field by its centre's distance below the reference: y 10, height 20, reference 15 gives
 * 5.
 */
#include "Kax/AcroForms/alignformfieldshorisontalycommand.h"

#include "Kax/AcroForms/acroformfield.h"

namespace Velmora::Kax {

void AlignFormFieldsHorisontalyCommand::MoveField(AcroFormField& field, const QRectF& rect, int) {
  field.MoveBy(0, rect.y() + rect.height() * 0.5 - reference_);
}

}  // namespace Velmora::Kax
