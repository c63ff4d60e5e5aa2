#include "Kax/AcroForms/formfieldvaluecommand.h"

#include "Kax/Wrappers/lockableguard.h"
#include "Kax/Wrappers/pdfdocument.h"
#include "Kax/error.h"
#include "pdf/error.h"

namespace Velmora::Kax {

FormFieldValueCommand::FormFieldValueCommand(quint32 pageNo, quint32 index, PdfDocument* document,
                                             MainFormFieldsControler* controller, QUndoCommand* parent)
    : FormFieldsCommand(pageNo, document, controller, parent), index_(index) {}

void FormFieldValueCommand::redo() {
  const bool first = IsFirstExecutionPending();
  {
    // The lock is recursive: the library calls inside take it again.
    LockableGuard guard(document_);
    FormFieldsCommand::redo();
  }
  // The base rolled the library back; the items may have shown the refused value already.
  if (first && !IsSucceeded()) Refresh();
}

void FormFieldValueCommand::Show() {
  Refresh();
  if (document_ && pageNo_ > 0) emit document_->PageAnnotationsChanged(pageNo_);
}

void FormFieldValueCommand::OnFirstRedo() {
  try {
    SetValue();
  } catch (const Mosk::Error& error) {
    if (failure_) *failure_ = Error(error);
    throw;
  } catch (const Error& error) {
    if (failure_) *failure_ = error;
    throw;
  }
  Show();
}

}  // namespace Velmora::Kax
