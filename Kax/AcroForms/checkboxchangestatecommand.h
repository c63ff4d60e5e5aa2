#pragma once
// The undo step of a check box the user clicked: the click already changed the field, so the
// first run changes nothing; undo and redo step the library and tell the active page.
#include "Kax/AcroForms/formfieldscommand.h"

namespace Velmora::Kax {

class CheckBoxChangeStateCommand : public FormFieldsCommand {
 public:
  CheckBoxChangeStateCommand(quint32 pageNo, quint32 index, PdfDocument* document,
                             MainFormFieldsControler* controller, QUndoCommand* parent);

 protected:
  void OnUndone() override;
  void OnRedone() override;

 private:
  void Notify();

  quint32 index_;
};

}  // namespace Velmora::Kax
