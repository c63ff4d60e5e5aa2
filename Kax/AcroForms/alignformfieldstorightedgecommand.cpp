#include "Kax/AcroForms/alignformfieldstorightedgecommand.h"

#include "Kax/AcroForms/acroformfield.h"

namespace Velmora::Kax {

AlignFormFieldsToRightEdgeCommand::AlignFormFieldsToRightEdgeCommand(quint32 pageNo, double reference,
                                                                     QList<quint32> indices,
                                                                     PdfDocument* document,
                                                                     MainFormFieldsControler* controller,
                                                                     QUndoCommand* parent)
    : ArrangeFormFieldsCommand(pageNo, std::move(indices), document, controller, parent),
      reference_(reference) {}

void AlignFormFieldsToRightEdgeCommand::MoveField(AcroFormField& field, const QRectF& rect, int) {
  field.MoveBy(reference_ - (rect.x() + rect.width()), 0);
}

}  // namespace Velmora::Kax
