#pragma once
// Spaces fields evenly down the page: the i-th listed field (from 1) gets its centre at
// page-space y = start + i * step. The caller lists the inner fields only, the outer two staying put.
#include "Kax/AcroForms/arrangeformfieldscommand.h"

namespace Velmora::Kax {

class DistributeVerticallyCommand : public ArrangeFormFieldsCommand {
 public:
  DistributeVerticallyCommand(quint32 pageNo, double start, double step, QList<quint32> indices,
                              PdfDocument* document, MainFormFieldsControler* controller,
                              QUndoCommand* parent);

 protected:
  void MoveField(AcroFormField& field, const QRectF& rect, int position) override;

 private:
  double start_;
  double step_;
};

}  // namespace Velmora::Kax
