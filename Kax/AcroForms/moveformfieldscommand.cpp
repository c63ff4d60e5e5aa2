/*
 * Shifts the listed fields of a page once, on the first execution, then has the page controller
 * move their view items along. The undo and redo hooks here refresh only the view, by the negated
 * or the same offset, and leave the fields' own positions alone.
 */
#include "Kax/AcroForms/moveformfieldscommand.h"

#include "Kax/AcroForms/acroformfield.h"
#include "Kax/AcroForms/formfieldscontroler.h"
#include "Kax/Wrappers/pdfpage.h"

namespace Velmora::Kax {

MoveFormFieldsCommand::MoveFormFieldsCommand(quint32 pageNo, double dx, double dy, QList<quint32> indices,
                                             PdfDocument* document, MainFormFieldsControler* controller,
                                             QUndoCommand* parent)
    : FormFieldsCommand(pageNo, document, controller, parent), dx_(dx), dy_(dy), indices_(std::move(indices)) {}

void MoveFormFieldsCommand::OnFirstRedo() {
  PdfPage* page = GetPdfPage("Velmora::Kax::MoveFormFieldsCommand::OnFirstRedo");
  for (const quint32 index : indices_) {
    // An index that yields no field is skipped, yet Refresh still hands the whole list to the page
    // controller.
    if (const std::shared_ptr<AcroFormField> field = page->GetFormField(int(index))) field->MoveBy(dx_, dy_);
  }
  Refresh(dx_, dy_);
}

void MoveFormFieldsCommand::OnUndone() { Refresh(-dx_, -dy_); }

void MoveFormFieldsCommand::OnRedone() { Refresh(dx_, dy_); }

void MoveFormFieldsCommand::Refresh(double dx, double dy) {
  if (FormFieldsControler* controler = GetPageControler())
    controler->UpdateViewAfterFormFieldsMoving(dx, dy, indices_);
}

}  // namespace Velmora::Kax
