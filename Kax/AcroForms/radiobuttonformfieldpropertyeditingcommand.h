#pragma once
// Writes edited properties into a radio button field; every button of its group, on every page,
// takes the new tool tip, required mark and name, and shows the group's new state when it
// changed.
#include "Kax/AcroForms/formfieldpropertyeditingcommand.h"

namespace Velmora::Kax {

class RadioButtonFormFieldPropertyEditingCommand : public FormFieldPropertyEditingCommand {
 public:
  RadioButtonFormFieldPropertyEditingCommand(quint32 pageNo, quint32 index,
                                             QMap<QString, QVariant> properties, PdfDocument* document,
                                             MainFormFieldsControler* controller,
                                             QUndoCommand* parent = nullptr)
      : FormFieldPropertyEditingCommand(pageNo, index, std::move(properties), document, controller, parent) {}

 protected:
  void Refresh() override;
};

}  // namespace Velmora::Kax
