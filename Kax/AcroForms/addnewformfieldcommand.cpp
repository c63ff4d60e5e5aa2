/*
 * Undoable step that puts a new form field on a page. The first run creates the field through the
 * page wrapper and then has the page's controller update its view; the undo and redo hooks change
 * no document data themselves and just pass on whether the field is there.
 */
#include "Kax/AcroForms/addnewformfieldcommand.h"

#include "Kax/AcroForms/formfieldscontroler.h"
#include "Kax/Wrappers/pdfpage.h"
#include "Kax/error.h"

namespace Velmora::Kax {

AddNewFormFieldCommand::AddNewFormFieldCommand(AcroFormField::FormFieldsTypes kind, quint32 pageNo,
                                               quint32 index, QRectF rect, QString name,
                                               PdfDocument* document, MainFormFieldsControler* controller)
    : FormFieldsCommand(pageNo, document, controller, nullptr),
      kind_(kind),
      index_(index),
      rect_(rect),
      name_(std::move(name)) {}

void AddNewFormFieldCommand::OnFirstRedo() {
  constexpr const char* kName = "Velmora::Kax::AddNewFormFieldCommand::OnFirstRedo";
  Error err;
  GetPdfPage(kName)->AddNewFormField(kind_, name_, rect_, &err);
  // A failed add leaves by exception here, so the controller never hears of a field that was not
  // made.
  ThrowIfFailed(err, kName, __LINE__);
  // Without a controller for the page the field is still added, just with no view to update.
  if (FormFieldsControler* controler = GetPageControler())
    controler->UpdateViewAfterNewFormFieldIsAdded(true, true, index_);
}

void AddNewFormFieldCommand::OnUndone() {
  if (FormFieldsControler* controler = GetPageControler())
    controler->UpdateViewAfterNewFormFieldIsAdded(false, false, index_);
}

void AddNewFormFieldCommand::OnRedone() {
  if (FormFieldsControler* controler = GetPageControler())
    controler->UpdateViewAfterNewFormFieldIsAdded(true, false, index_);
}

}  // namespace Velmora::Kax
