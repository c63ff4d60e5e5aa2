#pragma once
// A new text in a text field, as one undo step.
#include "Kax/AcroForms/formfieldvaluecommand.h"
#include "pdf/string.h"

namespace Velmora::Kax {

class TextChangeContentCommand : public FormFieldValueCommand {
 public:
  TextChangeContentCommand(quint32 pageNo, quint32 index, Mosk::WString text, PdfDocument* document,
                           MainFormFieldsControler* controller, QUndoCommand* parent = nullptr);

 protected:
  // ERR_WRONG_PARAM when the field at the index is no text field.
  void SetValue() override;
  void Refresh() override;

 private:
  Mosk::WString text_;
};

}  // namespace Velmora::Kax
