/*
 * Adds no behaviour to the base command: the constructor passes every argument on, so redo and
 * undo run as FormFieldPropertyEditingCommand has them.
 */
#include "Kax/AcroForms/comboformfieldpropertyeditingcommand.h"

namespace Velmora::Kax {

ComboFormFieldPropertyEditingCommand::ComboFormFieldPropertyEditingCommand(
    quint32 pageNo, quint32 index, QMap<QString, QVariant> properties, PdfDocument* document,
    MainFormFieldsControler* controller, QUndoCommand* parent)
    : FormFieldPropertyEditingCommand(pageNo, index, std::move(properties), document, controller, parent) {}

}  // namespace Velmora::Kax
