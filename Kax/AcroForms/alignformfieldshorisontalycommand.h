#pragma once
// Puts the centres of the listed fields on the horizontal line page-space y = reference.
#include "Kax/AcroForms/arrangeformfieldscommand.h"

namespace Velmora::Kax {

class AlignFormFieldsHorisontalyCommand : public ArrangeFormFieldsCommand {
 public:
  AlignFormFieldsHorisontalyCommand(quint32 pageNo, double reference, QList<quint32> indices,
                                    PdfDocument* document, MainFormFieldsControler* controller,
                                    QUndoCommand* parent);

 protected:
  void MoveField(AcroFormField& field, const QRectF& rect, int position) override;

 private:
  double reference_;
};

}  // namespace Velmora::Kax
