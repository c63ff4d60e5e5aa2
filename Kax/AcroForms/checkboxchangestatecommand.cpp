/*
 * Flips the check box at the stored page and index, then has the form controller update every item
 * of the same field name. SetValue must run before Refresh, because it is SetValue that fills in
 * the name Refresh passes on.
 */
#include "Kax/AcroForms/checkboxchangestatecommand.h"

#include "Kax/AcroForms/checkboxacroform.h"
#include "Kax/AcroForms/mainformfieldscontroler.h"
#include "Kax/Wrappers/pdfpage.h"
#include "pdf/error.h"

namespace Velmora::Kax {

CheckBoxChangeStateCommand::CheckBoxChangeStateCommand(quint32 pageNo, quint32 index, PdfDocument* document,
                                                       MainFormFieldsControler* controller,
                                                       QUndoCommand* parent)
    : FormFieldValueCommand(pageNo, index, document, controller, parent) {}

void CheckBoxChangeStateCommand::SetValue() {
  constexpr const char* kName = "Velmora::Kax::CheckBoxChangeStateCommand::SetValue";
  auto checkBox = std::dynamic_pointer_cast<CheckBoxAcroForm>(GetPdfPage(kName)->GetFormField(int(index_)));
  if (!checkBox) throw Mosk::Error(Mosk::ERR_WRONG_PARAM, kName, __LINE__);
  // Read after the type check: when that throws, the name stays empty and Refresh does nothing.
  name_ = checkBox->GetName();
  checkBox->SetState(!checkBox->GetState());
}

void CheckBoxChangeStateCommand::Refresh() {
  if (!name_.isEmpty()) controller_->UpdateCheckBoxGroup(name_);
}

}  // namespace Velmora::Kax
