/*
 * Raises a field by its bottom's distance below the reference: y 10, height 20, reference 25 gives
 * 5.
 */
#include "Kax/AcroForms/alignformfieldstobottomedgecommand.h"

#include "Kax/AcroForms/acroformfield.h"

namespace Velmora::Kax {

void AlignFormFieldsToBottomEdgeCommand::MoveField(AcroFormField& field, const QRectF& rect, int) {
  field.MoveBy(0, rect.y() + rect.height() - reference_);
}

}  // namespace Velmora::Kax
