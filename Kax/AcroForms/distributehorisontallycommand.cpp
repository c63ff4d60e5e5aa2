#include "Kax/AcroForms/distributehorisontallycommand.h"

#include "Kax/AcroForms/acroformfield.h"

namespace Velmora::Kax {

DistributeHorisontallyCommand::DistributeHorisontallyCommand(quint32 pageNo, double start, double step,
                                                             QList<quint32> indices, PdfDocument* document,
                                                             MainFormFieldsControler* controller,
                                                             QUndoCommand* parent)
    : ArrangeFormFieldsCommand(pageNo, std::move(indices), document, controller, parent),
      start_(start),
      step_(step) {}

void DistributeHorisontallyCommand::MoveField(AcroFormField& field, const QRectF& rect, int position) {
  field.MoveLeftEdgeTo(start_ + position * step_ - rect.width() * 0.5);
}

}  // namespace Velmora::Kax
