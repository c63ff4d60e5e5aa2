#pragma once
// Writes edited properties into a check box field; every check box item of the field's name
// takes the new tool tip and required mark, and shows the new look when it changed.
#include "Kax/AcroForms/formfieldpropertyeditingcommand.h"

namespace Velmora::Kax {

class CheckBoxFormFieldPropertyEditingCommand : public FormFieldPropertyEditingCommand {
 public:
  CheckBoxFormFieldPropertyEditingCommand(quint32 pageNo, quint32 index, QMap<QString, QVariant> properties,
                                          PdfDocument* document, MainFormFieldsControler* controller,
                                          QUndoCommand* parent);

 protected:
  void Refresh() override;
};

}  // namespace Velmora::Kax
