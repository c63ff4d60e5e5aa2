#include "Kax/AcroForms/alignformfieldsverticalycommand.h"

#include "Kax/AcroForms/acroformfield.h"

namespace Velmora::Kax {

AlignFormFieldsVerticalyCommand::AlignFormFieldsVerticalyCommand(quint32 pageNo, double reference,
                                                                 QList<quint32> indices,
                                                                 PdfDocument* document,
                                                                 MainFormFieldsControler* controller,
                                                                 QUndoCommand* parent)
    : ArrangeFormFieldsCommand(pageNo, std::move(indices), document, controller, parent),
      reference_(reference) {}

void AlignFormFieldsVerticalyCommand::MoveField(AcroFormField& field, const QRectF& rect, int) {
  field.MoveBy(reference_ - rect.x() - rect.width() * 0.5, 0);
}

}  // namespace Velmora::Kax
