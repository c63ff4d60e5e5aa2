#pragma once
// Puts the centres of the listed fields on the vertical line x = reference.
#include "Kax/AcroForms/arrangeformfieldscommand.h"

namespace Velmora::Kax {

class AlignFormFieldsVerticalyCommand : public ArrangeFormFieldsCommand {
 public:
  AlignFormFieldsVerticalyCommand(quint32 pageNo, double reference, QList<quint32> indices,
                                  PdfDocument* document, MainFormFieldsControler* controller,
                                  QUndoCommand* parent);

 protected:
  void MoveField(AcroFormField& field, const QRectF& rect, int position) override;

 private:
  double reference_;
};

}  // namespace Velmora::Kax
