#pragma once
// Adds one field of a kind over a rectangle (page units, y downwards) to a page; its item is
// built and becomes the current field. Undo removes the item, redo builds it again unselected.
#include <QRectF>
#include <QString>

#include "Kax/AcroForms/acroformfield.h"
#include "Kax/AcroForms/formfieldscommand.h"

namespace Velmora::Kax {

class AddNewFormFieldCommand : public FormFieldsCommand {
 public:
  // `index` is the number the new field gets on its page: the page's field count beforehand.
  AddNewFormFieldCommand(AcroFormField::FormFieldsTypes kind, quint32 pageNo, quint32 index, QRectF rect,
                         QString name, PdfDocument* document, MainFormFieldsControler* controller);

  quint32 GetIndex() const { return index_; }

 protected:
  // A field the library refuses fails the command before any item is made.
  void OnFirstRedo() override;
  void OnUndone() override;
  void OnRedone() override;

 private:
  AcroFormField::FormFieldsTypes kind_;
  quint32 index_;
  QRectF rect_;
  QString name_;
};

}  // namespace Velmora::Kax
