#pragma once
// Spaces fields evenly across: the i-th listed field (from 1) gets its centre at page-space
// x = start + i * step. The caller lists the inner fields only, the outer two staying put.
#include "Kax/AcroForms/distributeformfieldscommand.h"

namespace Velmora::Kax {

class DistributeHorisontallyCommand : public DistributeFormFieldsCommand {
 public:
  using DistributeFormFieldsCommand::DistributeFormFieldsCommand;

 protected:
  void MoveField(AcroFormField& field, const QRectF& rect, int position) override;
};

}  // namespace Velmora::Kax
