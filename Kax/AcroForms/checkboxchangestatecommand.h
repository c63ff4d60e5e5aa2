#pragma once
// A check box the user clicked, as one undo step: the first run turns the field to the other
// state; every run, undo included, lets every widget of the field's name show the state the
// library now holds.
#include <QString>

#include "Kax/AcroForms/formfieldvaluecommand.h"

namespace Velmora::Kax {

class CheckBoxChangeStateCommand : public FormFieldValueCommand {
 public:
  CheckBoxChangeStateCommand(quint32 pageNo, quint32 index, PdfDocument* document,
                             MainFormFieldsControler* controller, QUndoCommand* parent);

 protected:
  // ERR_WRONG_PARAM when the field at the index is no check box.
  void SetValue() override;
  void Refresh() override;

 private:
  // The field's fully qualified name, read on the first run.
  QString name_;
};

}  // namespace Velmora::Kax
