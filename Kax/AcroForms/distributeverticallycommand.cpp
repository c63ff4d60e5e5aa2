#include "Kax/AcroForms/distributeverticallycommand.h"

#include "Kax/AcroForms/acroformfield.h"

namespace Velmora::Kax {

DistributeVerticallyCommand::DistributeVerticallyCommand(quint32 pageNo, double start, double step,
                                                         QList<quint32> indices, PdfDocument* document,
                                                         MainFormFieldsControler* controller,
                                                         QUndoCommand* parent)
    : ArrangeFormFieldsCommand(pageNo, std::move(indices), document, controller, parent),
      start_(start),
      step_(step) {}

void DistributeVerticallyCommand::MoveField(AcroFormField& field, const QRectF& rect, int position) {
  // Page-space y is the PDF y negated.
  field.MoveBottomEdgeTo(-(start_ + position * step_) - rect.height() * 0.5);
}

}  // namespace Velmora::Kax
