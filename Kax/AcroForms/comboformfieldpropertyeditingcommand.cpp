#include "Kax/AcroForms/comboformfieldpropertyeditingcommand.h"

#include "Kax/formfieldscontroler.h"

namespace Velmora::Kax {

ComboFormFieldPropertyEditingCommand::ComboFormFieldPropertyEditingCommand(
    quint32 pageNo, quint32 index, QMap<QString, QVariant> properties, PdfDocument* document,
    MainFormFieldsControler* controller, QUndoCommand* parent)
    : FormFieldPropertyEditingCommand(pageNo, index, std::move(properties), document, controller, parent) {}

void ComboFormFieldPropertyEditingCommand::Refresh() {
  // The item may take keys out of the map it is given; the command's own copy stays whole.
  QMap<QString, QVariant> properties = properties_;
  bool repaint = false;
  if (FormFieldsControler* controler = GetPageControler())
    controler->UpdateViewAfterPropertiesEditing(repaint, index_, properties);
}

}  // namespace Velmora::Kax
