#include "Kax/AcroForms/alignformfieldshorisontalycommand.h"

#include "Kax/AcroForms/acroformfield.h"

namespace Velmora::Kax {

AlignFormFieldsHorisontalyCommand::AlignFormFieldsHorisontalyCommand(quint32 pageNo, double reference,
                                                                     QList<quint32> indices,
                                                                     PdfDocument* document,
                                                                     MainFormFieldsControler* controller,
                                                                     QUndoCommand* parent)
    : ArrangeFormFieldsCommand(pageNo, std::move(indices), document, controller, parent),
      reference_(reference) {}

void AlignFormFieldsHorisontalyCommand::MoveField(AcroFormField& field, const QRectF& rect, int) {
  field.MoveBy(0, rect.y() + rect.height() * 0.5 - reference_);
}

}  // namespace Velmora::Kax
