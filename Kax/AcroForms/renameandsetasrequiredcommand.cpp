/*
 * Changes the field in the first run only; undo and later redo write nothing and just refresh the
 * view, so the field's data must already be restored when they are called. Field and page
 * controller are looked up at each use, not stored.
 */
#include "Kax/AcroForms/renameandsetasrequiredcommand.h"

#include "Kax/AcroForms/acroformfield.h"
#include "Kax/AcroForms/formfieldscontroler.h"
#include "Kax/Wrappers/pdfpage.h"

namespace Velmora::Kax {

RenameAndSetAsRequiredCommand::RenameAndSetAsRequiredCommand(quint32 pageNo, quint32 index, bool toggleRequired,
                                                             bool rename, int kind, const QString& name,
                                                             PdfDocument* document,
                                                             MainFormFieldsControler* controller,
                                                             QUndoCommand* parent)
    : FormFieldsCommand(pageNo, document, controller, parent),
      index_(index),
      toggleRequired_(toggleRequired),
      rename_(rename),
      kind_(kind),
      name_(name) {}

void RenameAndSetAsRequiredCommand::OnFirstRedo() {
  PdfPage* page = GetPdfPage("Velmora::Kax::RenameAndSetAsRequiredCommand::OnFirstRedo");
  const std::shared_ptr<AcroFormField> field = page->GetFormField(int(index_));
  // With no field at the index, nothing is changed and no refresh follows.
  if (!field) return;
  // The flag is inverted, not set to a given value, so running this step twice would cancel it.
  if (toggleRequired_) field->SetFlag(AcroFormField::FlagRequired, !field->GetFlag(AcroFormField::FlagRequired));
  // Only the six editable kinds take a new name.
  if (rename_ && kind_ >= AcroFormField::FormFieldText && kind_ <= AcroFormField::FormFieldListBox)
    field->SetPartialName(name_);
  Refresh();
}

void RenameAndSetAsRequiredCommand::OnUndone() { Refresh(); }

void RenameAndSetAsRequiredCommand::OnRedone() { Refresh(); }

void RenameAndSetAsRequiredCommand::Refresh() {
  // Without a page controller there is no view to update, and the change to the field stands.
  if (FormFieldsControler* controler = GetPageControler())
    controler->UpdateViewAfterFormFieldSetAsRequired(index_, kind_, toggleRequired_, rename_);
}

}  // namespace Velmora::Kax
