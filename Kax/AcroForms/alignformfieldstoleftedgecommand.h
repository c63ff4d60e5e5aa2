#pragma once
// Puts the left edges of the listed fields on page-space x = reference.
#include "Kax/AcroForms/alignformfieldscommand.h"

namespace Velmora::Kax {

class AlignFormFieldsToLeftEdgeCommand : public AlignFormFieldsCommand {
 public:
  using AlignFormFieldsCommand::AlignFormFieldsCommand;

 protected:
  void MoveField(AcroFormField& field, const QRectF& rect, int position) override;
};

}  // namespace Velmora::Kax
