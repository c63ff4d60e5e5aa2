/*
 * Writes the stored state into the radio button found by page and index, then refreshes the group
 * by name instead of the single field. The field is looked up again on each SetValue, so the
 * command holds no model between runs and depends on the index still naming the same button.
 */
#include "Kax/AcroForms/radiobuttonchangestatecommand.h"

#include "Kax/AcroForms/mainformfieldscontroler.h"
#include "Kax/AcroForms/radiobuttonacroform.h"
#include "Kax/Wrappers/pdfpage.h"
#include "pdf/error.h"

namespace Velmora::Kax {

RadioButtonChangeStateCommand::RadioButtonChangeStateCommand(bool checked, quint32 pageNo, quint32 index,
                                                             quint32 extra, PdfDocument* document,
                                                             MainFormFieldsControler* controller,
                                                             QString groupName, QUndoCommand* parent)
    : FormFieldValueCommand(pageNo, index, document, controller, parent),
      checked_(checked),
      extra_(extra),
      groupName_(std::move(groupName)) {}

void RadioButtonChangeStateCommand::SetValue() {
  constexpr const char* kName = "Velmora::Kax::RadioButtonChangeStateCommand::SetValue";
  auto radioButton =
      std::dynamic_pointer_cast<RadioButtonAcroForm>(GetPdfPage(kName)->GetFormField(int(index_)));
  // The cast gives null both for a missing field and for one of another kind, so both end in this
  // error.
  if (!radioButton) throw Mosk::Error(Mosk::ERR_WRONG_PARAM, kName, __LINE__);
  radioButton->SetChecked(checked_);
}

void RadioButtonChangeStateCommand::Refresh() { controller_->UpdateRadioButtonGroup(groupName_); }

}  // namespace Velmora::Kax
