/*
 * Writes one size into a list of form fields on the first run, then has the page controller update
 * their items; undo and redo do the update alone.
 */
#include "Kax/AcroForms/settosamesizecommand.h"

#include "Kax/AcroForms/acroformfield.h"
#include "Kax/AcroForms/formfieldscontroler.h"
#include "Kax/Wrappers/pdfpage.h"

namespace Velmora::Kax {

SetToSameSizeCommand::SetToSameSizeCommand(quint32 pageNo, double width, double height, QList<quint32> indices,
                                           PdfDocument* document, MainFormFieldsControler* controller,
                                           QUndoCommand* parent)
    : FormFieldsCommand(pageNo, document, controller, parent),
      width_(width),
      height_(height),
      indices_(std::move(indices)) {}

void SetToSameSizeCommand::OnFirstRedo() {
  PdfPage* page = GetPdfPage("Velmora::Kax::SetToSameSizeCommand::OnFirstRedo");
  for (const quint32 index : indices_) {
    // The size goes on unaltered: a SetToSameWidthCommand of 120 arrives as SetSize(120, -1). An
    // index without a field is skipped, yet it stays in the list that Refresh hands to the
    // controller.
    if (const std::shared_ptr<AcroFormField> field = page->GetFormField(int(index))) field->SetSize(width_, height_);
  }
  Refresh();
}

void SetToSameSizeCommand::OnUndone() { Refresh(); }

void SetToSameSizeCommand::OnRedone() { Refresh(); }

void SetToSameSizeCommand::Refresh() {
  if (FormFieldsControler* controler = GetPageControler())
    controler->UpdateFormFieldsAfterSetToSizeOperation(indices_);
}

}  // namespace Velmora::Kax
