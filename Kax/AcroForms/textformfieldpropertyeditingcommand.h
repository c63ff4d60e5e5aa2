#pragma once
// Writes edited properties into a text field and brings its item in line.
#include "Kax/AcroForms/formfieldpropertyeditingcommand.h"

namespace Velmora::Kax {

class TextFormFieldPropertyEditingCommand : public FormFieldPropertyEditingCommand {
 public:
  TextFormFieldPropertyEditingCommand(quint32 pageNo, quint32 index, QMap<QString, QVariant> properties,
                                      PdfDocument* document, MainFormFieldsControler* controller,
                                      QUndoCommand* parent = nullptr)
      : FormFieldPropertyEditingCommand(pageNo, index, std::move(properties), document, controller, parent) {}
};

}  // namespace Velmora::Kax
