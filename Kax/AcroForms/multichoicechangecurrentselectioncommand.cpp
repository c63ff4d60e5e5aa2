/*
 * Gives a list box field a new set of selected values and passes the same list to the field's
 * items under the key "ListBoxSelection".
 */
#include "Kax/AcroForms/multichoicechangecurrentselectioncommand.h"

#include "Kax/AcroForms/listboxacroform.h"
#include "Kax/Wrappers/pdfpage.h"
#include "pdf/error.h"

namespace Velmora::Kax {

MultiChoiceChangeCurrentSelectionCommand::MultiChoiceChangeCurrentSelectionCommand(
    quint32 pageNo, quint32 index, QStringList values, PdfDocument* document,
    MainFormFieldsControler* controller, QUndoCommand* parent)
    : FormFieldValueCommand(pageNo, index, document, controller, parent), values_(std::move(values)) {}

void MultiChoiceChangeCurrentSelectionCommand::SetValue() {
  constexpr const char* kName = "Velmora::Kax::MultiChoiceChangeCurrentSelectionCommand::SetValue";
  auto listBox = std::dynamic_pointer_cast<ListBoxAcroForm>(GetPdfPage(kName)->GetFormField(int(index_)));
  // The cast gives null both for an index without a field and for a field of another kind, so
  // either throws before the selection is touched.
  if (!listBox) throw Mosk::Error(Mosk::ERR_WRONG_PARAM, kName, __LINE__);
  listBox->SetSelection(values_);
}

void MultiChoiceChangeCurrentSelectionCommand::Refresh() {
  UpdateFieldItemsAfterValueChange(index_, {{"ListBoxSelection", values_}});
}

}  // namespace Velmora::Kax
