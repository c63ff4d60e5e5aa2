/*
 * Moves the listed fields by one common offset, so their distances from one another stay the same.
 */
#include "Kax/AcroForms/centerformfieldscommand.h"

#include "Kax/AcroForms/acroformfield.h"

namespace Velmora::Kax {

// Takes dy before dx, while MoveBy wants dx first; both are doubles, so a mix-up compiles.
CenterFormFieldsCommand::CenterFormFieldsCommand(quint32 pageNo, double dy, double dx, QList<quint32> indices,
                                                 PdfDocument* document, MainFormFieldsControler* controller,
                                                 QUndoCommand* parent)
    : ArrangeFormFieldsCommand(pageNo, std::move(indices), document, controller, parent), dy_(dy), dx_(dx) {}

void CenterFormFieldsCommand::MoveField(AcroFormField& field, const QRectF&, int) { field.MoveBy(dx_, dy_); }

}  // namespace Velmora::Kax
