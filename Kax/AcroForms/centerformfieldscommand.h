#pragma once
// Shifts the listed fields by dx to the right and dy up the page.
#include "Kax/AcroForms/arrangeformfieldscommand.h"

namespace Velmora::Kax {

class CenterFormFieldsCommand : public ArrangeFormFieldsCommand {
 public:
  CenterFormFieldsCommand(quint32 pageNo, double dy, double dx, QList<quint32> indices, PdfDocument* document,
                          MainFormFieldsControler* controller, QUndoCommand* parent);

 protected:
  void MoveField(AcroFormField& field, const QRectF& rect, int position) override;

 private:
  double dy_;
  double dx_;
};

}  // namespace Velmora::Kax
