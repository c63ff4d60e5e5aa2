#include "Kax/AcroForms/checkboxchangestatecommand.h"

#include "Kax/formfieldscontroler.h"
#include "Kax/mainformfieldscontroler.h"

namespace Velmora::Kax {

CheckBoxChangeStateCommand::CheckBoxChangeStateCommand(quint32 pageNo, quint32 index, PdfDocument* document,
                                                       MainFormFieldsControler* controller,
                                                       QUndoCommand* parent)
    : FormFieldsCommand(pageNo, document, controller, parent), index_(index) {}

void CheckBoxChangeStateCommand::OnUndone() { Notify(); }

void CheckBoxChangeStateCommand::OnRedone() { Notify(); }

void CheckBoxChangeStateCommand::Notify() {
  if (FormFieldsControler* active = controller_->GetActiveFormFieldsControler())
    active->UpdateViewAfterCheckBoxChangingState(index_);
}

}  // namespace Velmora::Kax
