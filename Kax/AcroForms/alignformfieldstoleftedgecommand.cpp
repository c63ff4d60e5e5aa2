#include "Kax/AcroForms/alignformfieldstoleftedgecommand.h"

#include "Kax/AcroForms/acroformfield.h"

namespace Velmora::Kax {

AlignFormFieldsToLeftEdgeCommand::AlignFormFieldsToLeftEdgeCommand(quint32 pageNo, double reference,
                                                                   QList<quint32> indices,
                                                                   PdfDocument* document,
                                                                   MainFormFieldsControler* controller,
                                                                   QUndoCommand* parent)
    : ArrangeFormFieldsCommand(pageNo, std::move(indices), document, controller, parent),
      reference_(reference) {}

void AlignFormFieldsToLeftEdgeCommand::MoveField(AcroFormField& field, const QRectF& rect, int) {
  field.MoveBy(reference_ - rect.x(), 0);
}

}  // namespace Velmora::Kax
