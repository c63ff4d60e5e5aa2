#pragma once
// Shifts the listed fields by dx page units to the right.
#include "Kax/AcroForms/arrangeformfieldscommand.h"

namespace Velmora::Kax {

class CenterFormFieldsHorizontallyCommand : public ArrangeFormFieldsCommand {
 public:
  CenterFormFieldsHorizontallyCommand(quint32 pageNo, double dx, QList<quint32> indices,
                                      PdfDocument* document, MainFormFieldsControler* controller,
                                      QUndoCommand* parent);

 protected:
  void MoveField(AcroFormField& field, const QRectF& rect, int position) override;

 private:
  double dx_;
};

}  // namespace Velmora::Kax
