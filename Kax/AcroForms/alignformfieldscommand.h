#pragma once
// The base of the six alignments: the reference line (page space) the listed fields are put on.
#include "Kax/AcroForms/arrangeformfieldscommand.h"

namespace Velmora::Kax {

class AlignFormFieldsCommand : public ArrangeFormFieldsCommand {
 public:
  AlignFormFieldsCommand(quint32 pageNo, double reference, QList<quint32> indices, PdfDocument* document,
                         MainFormFieldsControler* controller, QUndoCommand* parent);

 protected:
  double reference_;
};

}  // namespace Velmora::Kax
