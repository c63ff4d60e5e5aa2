#pragma once
// A radio button turned on or off, as one undo step; every button of its group, on every page,
// shows the group's new state after each run.
#include <QString>

#include "Kax/AcroForms/formfieldvaluecommand.h"

namespace Velmora::Kax {

class RadioButtonChangeStateCommand : public FormFieldValueCommand {
 public:
  // `pageNo` and `index` name the button; `extra` is carried as the sender gives it and not
  // consulted. `groupName` is the group's fully qualified name.
  RadioButtonChangeStateCommand(bool checked, quint32 pageNo, quint32 index, quint32 extra,
                                PdfDocument* document, MainFormFieldsControler* controller, QString groupName,
                                QUndoCommand* parent = nullptr);

  bool IsChecked() const { return checked_; }
  QString GetGroupName() const { return groupName_; }

 protected:
  // ERR_WRONG_PARAM when the field at the index is no radio button.
  void SetValue() override;
  void Refresh() override;

 private:
  bool checked_;
  quint32 extra_;
  QString groupName_;
};

}  // namespace Velmora::Kax
