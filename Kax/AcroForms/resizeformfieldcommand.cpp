/*
 * Writes a stored rectangle into one form field on the first run and asks the page controller to
 * redraw that field; undo and redo ask for the redraw alone.
 */
#include "Kax/AcroForms/resizeformfieldcommand.h"

#include "Kax/AcroForms/acroformfield.h"
#include "Kax/AcroForms/formfieldscontroler.h"
#include "Kax/Wrappers/pdfpage.h"

namespace Velmora::Kax {

ResizeFormFieldCommand::ResizeFormFieldCommand(quint32 pageNo, quint32 index, const QRectF& rect,
                                               PdfDocument* document, MainFormFieldsControler* controller,
                                               QUndoCommand* parent)
    : FormFieldsCommand(pageNo, document, controller, parent), index_(index), rect_(rect) {}

void ResizeFormFieldCommand::OnFirstRedo() {
  PdfPage* page = GetPdfPage("Velmora::Kax::ResizeFormFieldCommand::OnFirstRedo");
  // An index with no field behind it is passed over without an error, and the refresh still
  // follows.
  if (const std::shared_ptr<AcroFormField> field = page->GetFormField(int(index_))) field->SetSceneRect(rect_);
  Refresh();
}

void ResizeFormFieldCommand::OnUndone() { Refresh(); }

void ResizeFormFieldCommand::OnRedone() { Refresh(); }

void ResizeFormFieldCommand::Refresh() {
  // Without a page controller the redraw is skipped, but the field keeps its new rectangle.
  if (FormFieldsControler* controler = GetPageControler()) controler->UpdateViewAfterFormFieldResizing(index_);
}

}  // namespace Velmora::Kax
