#pragma once
// Puts the bottom edges of the listed fields on page-space y = reference (y downwards).
#include "Kax/AcroForms/arrangeformfieldscommand.h"

namespace Velmora::Kax {

class AlignFormFieldsToBottomEdgeCommand : public ArrangeFormFieldsCommand {
 public:
  AlignFormFieldsToBottomEdgeCommand(quint32 pageNo, double reference, QList<quint32> indices,
                                     PdfDocument* document, MainFormFieldsControler* controller,
                                     QUndoCommand* parent);

 protected:
  void MoveField(AcroFormField& field, const QRectF& rect, int position) override;

 private:
  double reference_;
};

}  // namespace Velmora::Kax
