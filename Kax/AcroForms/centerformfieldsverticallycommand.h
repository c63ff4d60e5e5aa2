#pragma once
// Shifts the listed fields by dy page units, up the page for a positive dy.
#include "Kax/AcroForms/arrangeformfieldscommand.h"

namespace Velmora::Kax {

class CenterFormFieldsVerticallyCommand : public ArrangeFormFieldsCommand {
 public:
  CenterFormFieldsVerticallyCommand(quint32 pageNo, double dy, QList<quint32> indices, PdfDocument* document,
                                    MainFormFieldsControler* controller, QUndoCommand* parent);

 protected:
  void MoveField(AcroFormField& field, const QRectF& rect, int position) override;

 private:
  double dy_;
};

}  // namespace Velmora::Kax
