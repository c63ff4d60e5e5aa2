#include "Kax/AcroForms/distributeverticallycommand.h"

#include "Kax/AcroForms/acroformfield.h"

namespace Velmora::Kax {

void DistributeVerticallyCommand::MoveField(AcroFormField& field, const QRectF& rect, int position) {
  // Page-space y is the PDF y negated.
  field.MoveBottomEdgeTo(-(start_ + position * step_) - rect.height() * 0.5);
}

}  // namespace Velmora::Kax
