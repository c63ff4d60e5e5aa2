#include "Kax/AcroForms/alignformfieldtotopedgecommand.h"

#include "Kax/AcroForms/acroformfield.h"

namespace Velmora::Kax {

void AlignFormFieldToTopEdgeCommand::MoveField(AcroFormField& field, const QRectF& rect, int) {
  // PDF y points up: moving up by (y - reference) takes the page-space top from y to the reference.
  field.MoveBy(0, rect.y() - reference_);
}

}  // namespace Velmora::Kax
