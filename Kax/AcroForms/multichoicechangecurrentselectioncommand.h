#pragma once
// A new set of entries chosen in a list box, as one undo step. The values are the chosen
// entries' export values.
#include <QStringList>

#include "Kax/AcroForms/formfieldvaluecommand.h"

namespace Velmora::Kax {

class MultiChoiceChangeCurrentSelectionCommand : public FormFieldValueCommand {
 public:
  MultiChoiceChangeCurrentSelectionCommand(quint32 pageNo, quint32 index, QStringList values,
                                           PdfDocument* document, MainFormFieldsControler* controller,
                                           QUndoCommand* parent = nullptr);

 protected:
  // ERR_WRONG_PARAM when the field at the index is no list box.
  void SetValue() override;
  void Refresh() override;

 private:
  QStringList values_;
};

}  // namespace Velmora::Kax
