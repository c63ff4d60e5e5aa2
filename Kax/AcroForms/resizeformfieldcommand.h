#pragma once
// Gives one field of a page a new rectangle (page units, y downwards) after a drag of its
// handles; every run has the page controller draw the field again at its rectangle.
#include <QRectF>

#include "Kax/AcroForms/formfieldscommand.h"

namespace Velmora::Kax {

class ResizeFormFieldCommand : public FormFieldsCommand {
 public:
  ResizeFormFieldCommand(quint32 pageNo, quint32 index, const QRectF& rect, PdfDocument* document,
                         MainFormFieldsControler* controller, QUndoCommand* parent);

 protected:
  void OnFirstRedo() override;
  void OnUndone() override;
  void OnRedone() override;

 private:
  void Refresh();

  quint32 index_;
  QRectF rect_;
};

}  // namespace Velmora::Kax
