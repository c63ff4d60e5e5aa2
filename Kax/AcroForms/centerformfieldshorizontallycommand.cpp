/*
 * Moves the listed fields sideways by one common distance, leaving their heights on the page
 * alone.
 */
#include "Kax/AcroForms/centerformfieldshorizontallycommand.h"

#include "Kax/AcroForms/acroformfield.h"

namespace Velmora::Kax {

CenterFormFieldsHorizontallyCommand::CenterFormFieldsHorizontallyCommand(quint32 pageNo, double dx,
                                                                         QList<quint32> indices,
                                                                         PdfDocument* document,
                                                                         MainFormFieldsControler* controller,
                                                                         QUndoCommand* parent)
    : ArrangeFormFieldsCommand(pageNo, std::move(indices), document, controller, parent), dx_(dx) {}

// The field's rectangle and position play no part, so the group keeps its spacing: with dx 15,
// left edges at 10 and 40 go to 25 and 55.
void CenterFormFieldsHorizontallyCommand::MoveField(AcroFormField& field, const QRectF&, int) {
  field.MoveBy(dx_, 0);
}

}  // namespace Velmora::Kax
