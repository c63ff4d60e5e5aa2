#pragma once
// Puts the centres of the listed fields on the vertical line x = reference.
#include "Kax/AcroForms/alignformfieldscommand.h"

namespace Velmora::Kax {

class AlignFormFieldsVerticalyCommand : public AlignFormFieldsCommand {
 public:
  using AlignFormFieldsCommand::AlignFormFieldsCommand;

 protected:
  void MoveField(AcroFormField& field, const QRectF& rect, int position) override;
};

}  // namespace Velmora::Kax
