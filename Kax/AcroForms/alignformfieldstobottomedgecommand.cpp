#include "Kax/AcroForms/alignformfieldstobottomedgecommand.h"

#include "Kax/AcroForms/acroformfield.h"

namespace Velmora::Kax {

AlignFormFieldsToBottomEdgeCommand::AlignFormFieldsToBottomEdgeCommand(quint32 pageNo, double reference,
                                                                       QList<quint32> indices,
                                                                       PdfDocument* document,
                                                                       MainFormFieldsControler* controller,
                                                                       QUndoCommand* parent)
    : ArrangeFormFieldsCommand(pageNo, std::move(indices), document, controller, parent),
      reference_(reference) {}

void AlignFormFieldsToBottomEdgeCommand::MoveField(AcroFormField& field, const QRectF& rect, int) {
  field.MoveBy(0, rect.y() + rect.height() - reference_);
}

}  // namespace Velmora::Kax
