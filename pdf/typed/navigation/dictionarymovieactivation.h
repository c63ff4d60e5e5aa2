#pragma once
// How a movie is played: rate, volume, controller bar, mode and whether synchronously.
// The loader binds a reference only when it leads to a dictionary. The start, duration
// and floating-window entries are carried unmodelled.
#include "pdf/typed/boolean.h"
#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/name.h"
#include "pdf/typed/number.h"
#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_MovieActivation : public DictionaryBase {
  SARN_TYPED_CLASS(Dictionary_MovieActivation, DictionaryBase)
 public:
  static constexpr bool kAlwaysCheck = true;

  SwapablePtr<Number> Rate;
  SwapablePtr<Number> Volume;
  SwapablePtr<Boolean> ShowControls;
  SwapablePtr<Name> Mode;
  SwapablePtr<Boolean> Synchronous;
};

}  // namespace Velmora::Mosk::Sarn
