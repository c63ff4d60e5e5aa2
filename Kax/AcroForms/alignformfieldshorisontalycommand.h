#pragma once
// Puts the centres of the listed fields on the horizontal line page-space y = reference.
#include "Kax/AcroForms/alignformfieldscommand.h"

namespace Velmora::Kax {

class AlignFormFieldsHorisontalyCommand : public AlignFormFieldsCommand {
 public:
  using AlignFormFieldsCommand::AlignFormFieldsCommand;

 protected:
  void MoveField(AcroFormField& field, const QRectF& rect, int position) override;
};

}  // namespace Velmora::Kax
