/*
 * Wraps the journal's undo and redo for form-field commands and leads from a page number to the
 * page and its items. Pending field values are swapped in before a journal step and swapped back
 * when the step throws, so that values and journal agree. A changed value is also passed to the
 * field's other items already made, which are matched by type and full name.
 */
#include "Kax/AcroForms/formfieldscommand.h"

#include "Kax/AcroForms/acroformfield.h"
#include "Kax/AcroForms/formfieldscontroler.h"
#include "Kax/AcroForms/mainformfieldscontroler.h"
#include "Kax/AcroForms/proxyformfielditem.h"
#include "Kax/Wrappers/lockableguard.h"
#include "Kax/Wrappers/pdfdocument.h"
#include "Kax/Wrappers/pdfpage.h"
#include "Kax/error.h"
#include "Kax/errortexts.h"
#include "pdf/error.h"

namespace Velmora::Kax {

FormFieldsCommand::FormFieldsCommand(quint32 pageNo, PdfDocument* document,
                                     MainFormFieldsControler* controller, QUndoCommand* parent)
    : UndoCommand(document, parent), pageNo_(pageNo), controller_(controller) {}

void FormFieldsCommand::undo() {
  // The values go back first, so that the refresh after the journal's step shows them.
  values_.PutBefore(document_);
  try {
    UndoCommand::undo();
  } catch (...) {
    // The step failed, so the document is still in its done state and gets back the values that
    // belong to it.
    values_.PutAfter(document_);
    throw;
  }
}

void FormFieldsCommand::redo() {
  // The first run executes the command itself, so the values are recorded around it: the old ones
  // must be taken before the run changes them.
  if (IsFirstExecutionPending()) {
    values_.TakeBefore(document_);
    UndoCommand::redo();
    if (IsSucceeded()) {
      values_.TakeAfter(document_);
    } else {
      values_.RestoreBefore(document_);
    }
    return;
  }
  values_.PutAfter(document_);
  try {
    UndoCommand::redo();
  } catch (...) {
    values_.PutBefore(document_);
    throw;
  }
}

PdfPage* FormFieldsCommand::GetPdfPage(const char* function) const {
  auto* page = qobject_cast<PdfPage*>(document_->GetPage(pageNo_));
  // The cast gives null both for a missing page and for one that is not a PDF page.
  if (!page) throw Mosk::Error(Mosk::ERR_OBJECT_NOT_FOUND, function, __LINE__);
  return page;
}

FormFieldsControler* FormFieldsCommand::GetPageControler() const {
  // Pages count from 1 and controller positions from 0, so page 3 is position 2; page 0 would wrap
  // round to the largest quint32.
  if (pageNo_ == 0) return nullptr;
  // The page's items are made first when they were still to come, so that item i stays field i.
  controller_->EnsureFieldItems(pageNo_);
  return controller_->GetFormsControlerAtPosition(pageNo_ - 1);
}

void FormFieldsCommand::UpdateItemAfterPropertiesEditing(quint32 index, QMap<QString, QVariant> properties) const {
  bool repaint = false;
  if (FormFieldsControler* controler = GetPageControler())
    controler->UpdateViewAfterPropertiesEditing(repaint, index, properties);
}

void FormFieldsCommand::UpdateFieldItemsAfterValueChange(quint32 index,
                                                         const QMap<QString, QVariant>& properties) const {
  UpdateItemAfterPropertiesEditing(index, properties);
  FormFieldsControler* page = GetPageControler();
  ProxyFormFieldItem* item = page ? page->GetItem(index) : nullptr;
  if (!item || !item->GetModel()) return;
  LockableGuard guard(document_);
  const QString name = item->GetModel()->GetFullName();
  const int type = item->GetModel()->GetType();
  // An empty name would match all other unnamed fields of the same type.
  if (name.isEmpty()) return;
  // Pages whose items are not made yet make them from the field's value when they come in sight.
  for (int position = 0; position < controller_->GetFormsControlerCount(); ++position) {
    FormFieldsControler* controler = controller_->GetMadeFormsControlerAtPosition(quint32(position));
    if (!controler) continue;
    bool shown = false;
    for (int i = 0; i < controler->GetItemCount(); ++i) {
      ProxyFormFieldItem* other = controler->GetItem(quint32(i));
      if (!other || other == item || !other->GetModel() || other->GetModel()->GetType() != type ||
          other->GetModel()->GetFullName() != name)
        continue;
      // Items take out the keys they handle: each its own copy.
      bool repaint = false;
      QMap<QString, QVariant> copy = properties;
      controler->UpdateViewAfterPropertiesEditing(repaint, quint32(i), copy);
      shown = true;
    }
    // Position 0 is page 1, hence the + 1. The command's own page is left out here.
    if (shown && document_ && quint32(position) + 1 != pageNo_)
      emit document_->PageAnnotationsChanged(quint32(position) + 1);
  }
}

void FormFieldsCommand::ThrowIfFailed(const Error& err, const char* function, int line) {
  if (err.IsEmpty()) return;
  const std::int32_t code =
      err.GetSource() == ErrorSource::PdfLibrary ? UnmapMoskErrorCode(err.GetCode()) : Mosk::ERR_UNKNOWN;
  throw Mosk::Error(code, function, line);
}

}  // namespace Velmora::Kax
