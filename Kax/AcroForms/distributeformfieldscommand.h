#pragma once
// The base of the two distributions: the first field's centre and the step between centres.
#include "Kax/AcroForms/arrangeformfieldscommand.h"

namespace Velmora::Kax {

class DistributeFormFieldsCommand : public ArrangeFormFieldsCommand {
 public:
  DistributeFormFieldsCommand(quint32 pageNo, double start, double step, QList<quint32> indices,
                              PdfDocument* document, MainFormFieldsControler* controller,
                              QUndoCommand* parent);

 protected:
  double start_;
  double step_;
};

}  // namespace Velmora::Kax
