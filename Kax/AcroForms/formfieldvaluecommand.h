#pragma once
// The base of the commands that change one field's value: the first run writes the value into
// the field, and every run, undo included, lets the field's items show the value the library
// now holds and has the page's thumbnail drawn again (PageAnnotationsChanged). The whole run holds the document lock; a first run that fails leaves the field as
// it was, drops the command and shows the field again.
#include "Kax/AcroForms/formfieldscommand.h"

namespace Velmora::Kax {

class FormFieldValueCommand : public FormFieldsCommand {
 public:
  quint32 GetIndex() const { return index_; }
  // Where a failed first run leaves the error that stopped it; null for none. The record must
  // outlive the first run.
  void SetFailureRecord(Error* record) { failure_ = record; }

  void redo() override;

 protected:
  FormFieldValueCommand(quint32 pageNo, quint32 index, PdfDocument* document,
                        MainFormFieldsControler* controller, QUndoCommand* parent);

  // Writes the command's value into the field; library errors pass to the caller.
  virtual void SetValue() = 0;
  // Brings the field's items in line with the library.
  virtual void Refresh() = 0;

  void OnFirstRedo() override;
  void OnUndone() override { Show(); }
  void OnRedone() override { Show(); }

  quint32 index_;

 private:
  // Refresh, and the views that draw the page's fields into its picture draw it again.
  void Show();

  Error* failure_ = nullptr;
};

}  // namespace Velmora::Kax
