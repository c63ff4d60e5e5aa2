#pragma once
// A time span in seconds (S /S, the only subtype), as media offsets and play durations
// give it. V, the number of seconds, must be present.
#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/number.h"
#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_Timespan : public DictionaryBase {
  SARN_TYPED_CLASS(Dictionary_Timespan, DictionaryBase)
 public:
  SwapablePtr<Number> V;
};

}  // namespace Velmora::Mosk::Sarn
