/*
 * Removes the listed fields from the page on the first redo and then has the page controller drop
 * their items. Later undo and redo steps here only tell the controller which way to go, true for
 * deleted and false for brought back. Without a page controller the view step is skipped.
 */
#include "Kax/AcroForms/deleteformfieldscommand.h"

#include "Kax/AcroForms/formfieldscontroler.h"
#include "Kax/Wrappers/pdfpage.h"
#include "Kax/error.h"

namespace Velmora::Kax {

DeleteFormFieldsCommand::DeleteFormFieldsCommand(quint32 pageNo, QList<quint32> indices,
                                                 PdfDocument* document, MainFormFieldsControler* controller,
                                                 QUndoCommand* parent)
    : FormFieldsCommand(pageNo, document, controller, parent), indices_(std::move(indices)) {}

void DeleteFormFieldsCommand::OnFirstRedo() {
  constexpr const char* kName = "Velmora::Kax::DeleteFormFieldsCommand::OnFirstRedo";
  Error err;
  QList<int> indexes;
  for (const quint32 index : indices_) indexes.append(int(index));
  // The whole list goes in one call, so the indexes all refer to the page before the removal and
  // need no shifting.
  GetPdfPage(kName)->RemoveFormFields(indexes, &err);
  ThrowIfFailed(err, kName, __LINE__);
  if (FormFieldsControler* controler = GetPageControler())
    controler->UpdateViewAfterFormFieldsDeleting(true, indices_);
}

void DeleteFormFieldsCommand::OnUndone() {
  if (FormFieldsControler* controler = GetPageControler())
    controler->UpdateViewAfterFormFieldsDeleting(false, indices_);
}

void DeleteFormFieldsCommand::OnRedone() {
  if (FormFieldsControler* controler = GetPageControler())
    controler->UpdateViewAfterFormFieldsDeleting(true, indices_);
}

}  // namespace Velmora::Kax
