#pragma once
// A new value chosen in a drop-down or a single-choice list box, as one undo step. The value is
// the chosen entry's export value.
#include <QString>

#include "Kax/AcroForms/formfieldvaluecommand.h"

namespace Velmora::Kax {

class SingleChoiceChangeCurrentSelectionCommand : public FormFieldValueCommand {
 public:
  SingleChoiceChangeCurrentSelectionCommand(quint32 pageNo, quint32 index, QString value,
                                            PdfDocument* document, MainFormFieldsControler* controller,
                                            QUndoCommand* parent = nullptr);

 protected:
  // ERR_WRONG_PARAM when the field at the index is no drop-down or list box.
  void SetValue() override;
  void Refresh() override;

 private:
  QString value_;
  // The key the field's item knows the selection by, found on the first run.
  QString key_;
};

}  // namespace Velmora::Kax
