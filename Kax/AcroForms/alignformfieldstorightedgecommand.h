#pragma once
// Puts the right edges of the listed fields on page-space x = reference.
#include "Kax/AcroForms/alignformfieldscommand.h"

namespace Velmora::Kax {

class AlignFormFieldsToRightEdgeCommand : public AlignFormFieldsCommand {
 public:
  using AlignFormFieldsCommand::AlignFormFieldsCommand;

 protected:
  void MoveField(AcroFormField& field, const QRectF& rect, int position) override;
};

}  // namespace Velmora::Kax
