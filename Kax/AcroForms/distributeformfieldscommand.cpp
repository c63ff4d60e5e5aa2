/*
 * Stores the start and step for a subclass's MoveField to turn into positions, and leaves the
 * page, the field list and the undo handling to ArrangeFormFieldsCommand.
 */
#include "Kax/AcroForms/distributeformfieldscommand.h"

namespace Velmora::Kax {

DistributeFormFieldsCommand::DistributeFormFieldsCommand(quint32 pageNo, double start, double step,
                                                         QList<quint32> indices, PdfDocument* document,
                                                         MainFormFieldsControler* controller,
                                                         QUndoCommand* parent)
    : ArrangeFormFieldsCommand(pageNo, std::move(indices), document, controller, parent),
      start_(start),
      step_(step) {}

}  // namespace Velmora::Kax
