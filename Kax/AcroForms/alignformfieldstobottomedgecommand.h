#pragma once
// Puts the bottom edges of the listed fields on page-space y = reference (y downwards).
#include "Kax/AcroForms/alignformfieldscommand.h"

namespace Velmora::Kax {

class AlignFormFieldsToBottomEdgeCommand : public AlignFormFieldsCommand {
 public:
  using AlignFormFieldsCommand::AlignFormFieldsCommand;

 protected:
  void MoveField(AcroFormField& field, const QRectF& rect, int position) override;
};

}  // namespace Velmora::Kax
