#pragma once
// What every form-field command shares: the page it works on (numbered from 1), the view's
// form-field controller, and the ways to the page and to the page's controller. The commands
// find the page controller afresh in every hook, so the page's items may be rebuilt between
// runs; they keep no field state of their own, the library's snapshots hold it.
#include <QMap>
#include <QString>
#include <QVariant>
#include <QtGlobal>

#include "Kax/AcroForms/pendingfieldvalues.h"
#include "Kax/undocommand.h"

namespace Velmora::Kax {

class Error;
class FormFieldsControler;
class MainFormFieldsControler;
class PdfPage;

class FormFieldsCommand : public UndoCommand {
 public:
  quint32 GetPageNumber() const { return pageNo_; }

  // Besides the journal, the field values the first execution left pending go back to how they
  // were before it on undo, and to how it left them on redo; a failed first execution leaves
  // them as they were.
  void undo() override;
  void redo() override;

 protected:
  FormFieldsCommand(quint32 pageNo, PdfDocument* document, MainFormFieldsControler* controller,
                    QUndoCommand* parent);

  // The command's page; the library's ERR_OBJECT_NOT_FOUND, naming `function`, when the document
  // has no PDF page of that number.
  PdfPage* GetPdfPage(const char* function) const;
  // Null when the view shows no page controller for the page.
  FormFieldsControler* GetPageControler() const;
  // The page controller's item at `index` takes the map as after a property edit (its own copy:
  // items take out the keys they handle).
  void UpdateItemAfterPropertiesEditing(quint32 index, QMap<QString, QVariant> properties) const;
  // The same for the item at `index` and every other item of its field on the pages whose items
  // are made, so that all the widgets of a field show its new value; the pages of the other
  // items have their pictures drawn again.
  void UpdateFieldItemsAfterValueChange(quint32 index, const QMap<QString, QVariant>& properties) const;
  // A filled error record becomes the PDF library's error, carrying the library's code when the
  // failure was the library's (ERR_UNKNOWN otherwise), so that the first run fails as a whole.
  static void ThrowIfFailed(const Error& err, const char* function, int line);

  quint32 pageNo_;
  MainFormFieldsControler* controller_;

 private:
  PendingFieldValues values_;
};

}  // namespace Velmora::Kax
