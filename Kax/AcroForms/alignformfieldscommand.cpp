/*
 * Passes the page, the field list and the parent to the arranging base and keeps the reference
 * coordinate that the subclasses' MoveField measures from.
 */
#include "Kax/AcroForms/alignformfieldscommand.h"

namespace Velmora::Kax {

AlignFormFieldsCommand::AlignFormFieldsCommand(quint32 pageNo, double reference, QList<quint32> indices,
                                               PdfDocument* document, MainFormFieldsControler* controller,
                                               QUndoCommand* parent)
    : ArrangeFormFieldsCommand(pageNo, std::move(indices), document, controller, parent),
      reference_(reference) {}

}  // namespace Velmora::Kax
