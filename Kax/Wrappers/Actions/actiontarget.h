#pragma once
// The document view a PDF action runs on, as the action executer sees it: the view the actions
// move and ask about, and the view's report of an error to the user.
#include "Kax/error.h"

namespace Velmora::Kax {

class BasicDocView;

class ActionTarget {
 public:
  virtual BasicDocView* GetActionView() = 0;
  virtual void SignalError(Velmora::Kax::Error error) = 0;

 protected:
  ~ActionTarget() = default;
};

}  // namespace Velmora::Kax
