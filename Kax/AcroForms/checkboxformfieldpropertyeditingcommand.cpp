/*
 * Passes its arguments to the general property command and adds only the check box way of
 * refreshing the view, for which the controller gets the index, the page and the edited map.
 */
#include "Kax/AcroForms/checkboxformfieldpropertyeditingcommand.h"

#include "Kax/AcroForms/mainformfieldscontroler.h"

namespace Velmora::Kax {

CheckBoxFormFieldPropertyEditingCommand::CheckBoxFormFieldPropertyEditingCommand(
    quint32 pageNo, quint32 index, QMap<QString, QVariant> properties, PdfDocument* document,
    MainFormFieldsControler* controller, QUndoCommand* parent)
    : FormFieldPropertyEditingCommand(pageNo, index, std::move(properties), document, controller, parent) {}

void CheckBoxFormFieldPropertyEditingCommand::Refresh() {
  // Needed as an out parameter; the answer is not used here.
  bool repaint = false;
  controller_->ApplyCheckBoxProperties(repaint, index_, pageNo_, properties_);
}

}  // namespace Velmora::Kax
