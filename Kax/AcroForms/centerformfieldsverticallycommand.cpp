/*
 * Moves the listed fields up or down by one common distance, leaving their x alone.
 */
#include "Kax/AcroForms/centerformfieldsverticallycommand.h"

#include "Kax/AcroForms/acroformfield.h"

namespace Velmora::Kax {

CenterFormFieldsVerticallyCommand::CenterFormFieldsVerticallyCommand(quint32 pageNo, double dy,
                                                                     QList<quint32> indices,
                                                                     PdfDocument* document,
                                                                     MainFormFieldsControler* controller,
                                                                     QUndoCommand* parent)
    : ArrangeFormFieldsCommand(pageNo, std::move(indices), document, controller, parent), dy_(dy) {}

// A positive dy moves up, which lowers the page-space y: with dy 15, tops at 100 and 140 go to 85
// and 125, still 40 apart.
void CenterFormFieldsVerticallyCommand::MoveField(AcroFormField& field, const QRectF&, int) {
  field.MoveBy(0, dy_);
}

}  // namespace Velmora::Kax
