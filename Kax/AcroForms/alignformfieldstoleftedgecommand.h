#pragma once
// Puts the left edges of the listed fields on page-space x = reference.
#include "Kax/AcroForms/arrangeformfieldscommand.h"

namespace Velmora::Kax {

class AlignFormFieldsToLeftEdgeCommand : public ArrangeFormFieldsCommand {
 public:
  AlignFormFieldsToLeftEdgeCommand(quint32 pageNo, double reference, QList<quint32> indices,
                                   PdfDocument* document, MainFormFieldsControler* controller,
                                   QUndoCommand* parent);

 protected:
  void MoveField(AcroFormField& field, const QRectF& rect, int position) override;

 private:
  double reference_;
};

}  // namespace Velmora::Kax
