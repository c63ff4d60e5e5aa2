/*
 * Stores one chosen value in a form field, finding out from the field's own class whether it is a
 * combo box or a list box. SetValue also notes the matching property key, which Refresh needs to
 * report the value to the field's items, so SetValue has to run first.
 */
#include "Kax/AcroForms/singlechoicechangecurrentselectioncommand.h"

#include "Kax/AcroForms/comboboxacroform.h"
#include "Kax/AcroForms/listboxacroform.h"
#include "Kax/Wrappers/pdfpage.h"
#include "pdf/error.h"

namespace Velmora::Kax {

SingleChoiceChangeCurrentSelectionCommand::SingleChoiceChangeCurrentSelectionCommand(
    quint32 pageNo, quint32 index, QString value, PdfDocument* document, MainFormFieldsControler* controller,
    QUndoCommand* parent)
    : FormFieldValueCommand(pageNo, index, document, controller, parent), value_(std::move(value)) {}

void SingleChoiceChangeCurrentSelectionCommand::SetValue() {
  constexpr const char* kName = "Velmora::Kax::SingleChoiceChangeCurrentSelectionCommand::SetValue";
  const std::shared_ptr<AcroFormField> field = GetPdfPage(kName)->GetFormField(int(index_));
  if (auto comboBox = std::dynamic_pointer_cast<ComboBoxAcroForm>(field)) {
    key_ = "ComboBoxSelection";
    comboBox->SetSelection(value_);
  } else if (auto listBox = std::dynamic_pointer_cast<ListBoxAcroForm>(field)) {
    key_ = "ListBoxSelection";
    // A list box takes a list of selected values, so the single choice goes in as a list of one.
    listBox->SetSelection({value_});
  } else {
    // A missing field ends here too, since a null pointer fails both casts.
    throw Mosk::Error(Mosk::ERR_WRONG_PARAM, kName, __LINE__);
  }
}

void SingleChoiceChangeCurrentSelectionCommand::Refresh() {
  // An empty key means that SetValue has not yet recognised the field, so there is nothing to
  // report.
  if (!key_.isEmpty()) UpdateFieldItemsAfterValueChange(index_, {{key_, value_}});
}

}  // namespace Velmora::Kax
