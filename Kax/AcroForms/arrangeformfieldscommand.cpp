/*
 * Runs a move over a list of fields on one page: the subclass decides the shift in MoveField, this
 * class does the loop and the view refresh. Undo and redo do not call MoveField again; they just
 * refresh the items.
 */
#include "Kax/AcroForms/arrangeformfieldscommand.h"

#include "Kax/AcroForms/acroformfield.h"
#include "Kax/AcroForms/formfieldscontroler.h"
#include "Kax/Wrappers/pdfpage.h"

namespace Velmora::Kax {

ArrangeFormFieldsCommand::ArrangeFormFieldsCommand(quint32 pageNo, QList<quint32> indices,
                                                   PdfDocument* document, MainFormFieldsControler* controller,
                                                   QUndoCommand* parent)
    : FormFieldsCommand(pageNo, document, controller, parent), indices_(std::move(indices)) {}

void ArrangeFormFieldsCommand::OnFirstRedo() {
  PdfPage* page = GetPdfPage("Velmora::Kax::ArrangeFormFieldsCommand::OnFirstRedo");
  int position = 0;
  for (const quint32 index : indices_) {
    // Counted before the lookup, so an index without a field still uses up a position: with 4, 9,
    // 7 and no field 9, field 7 gets position 3.
    ++position;
    const std::shared_ptr<AcroFormField> field = page->GetFormField(int(index));
    if (field) MoveField(*field, field->GetSceneRect(), position);
  }
  Refresh();
}

void ArrangeFormFieldsCommand::OnUndone() { Refresh(); }

void ArrangeFormFieldsCommand::OnRedone() { Refresh(); }

void ArrangeFormFieldsCommand::Refresh() {
  if (FormFieldsControler* controler = GetPageControler())
    controler->UpdateFormFieldsAfterAligningOperation(indices_);
}

}  // namespace Velmora::Kax
