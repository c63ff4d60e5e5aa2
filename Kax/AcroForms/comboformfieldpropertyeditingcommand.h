#pragma once
// Writes edited properties into a drop-down field and brings its item in line.
#include "Kax/AcroForms/formfieldpropertyeditingcommand.h"

namespace Velmora::Kax {

class ComboFormFieldPropertyEditingCommand : public FormFieldPropertyEditingCommand {
 public:
  ComboFormFieldPropertyEditingCommand(quint32 pageNo, quint32 index, QMap<QString, QVariant> properties,
                                       PdfDocument* document, MainFormFieldsControler* controller,
                                       QUndoCommand* parent);
};

}  // namespace Velmora::Kax
