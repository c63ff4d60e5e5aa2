/*
 * Applies one map of edited properties to one field. The command keeps the page number and field
 * index instead of pointers and looks the field up when it first runs.
 */
#include "Kax/AcroForms/formfieldpropertyeditingcommand.h"

#include "Kax/AcroForms/acroformfield.h"
#include "Kax/Wrappers/pdfpage.h"

namespace Velmora::Kax {

FormFieldPropertyEditingCommand::FormFieldPropertyEditingCommand(quint32 pageNo, quint32 index,
                                                                 QMap<QString, QVariant> properties,
                                                                 PdfDocument* document,
                                                                 MainFormFieldsControler* controller,
                                                                 QUndoCommand* parent)
    : FormFieldsCommand(pageNo, document, controller, parent),
      index_(index),
      properties_(std::move(properties)) {}

void FormFieldPropertyEditingCommand::OnFirstRedo() {
  PdfPage* page = GetPdfPage("Velmora::Kax::FormFieldPropertyEditingCommand::OnFirstRedo");
  if (const std::shared_ptr<AcroFormField> field = page->GetFormField(int(index_)))
    field->ApplyProperties(properties_);
  // Comes after ApplyProperties, so that an item reading its model during the refresh finds the
  // new values.
  Refresh();
}

}  // namespace Velmora::Kax
