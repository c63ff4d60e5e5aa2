#pragma once
// The must-honour or best-effort part of play parameters: volume, captions, fit mode,
// duration, auto-play and repeat count. Nothing is filled in for an absent key and no
// value is range-tested.
#include "pdf/typed/boolean.h"
#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/integer.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/navigation/dictionarymediaduration.h"
#include "pdf/typed/number.h"
#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_Media_PlayParameters_MH_BE : public DictionaryBase {
  SARN_TYPED_CLASS(Dictionary_Media_PlayParameters_MH_BE, DictionaryBase)
 public:
  SwapablePtr<Integer> V;
  SwapablePtr<Boolean> C;
  SwapablePtr<Integer> F;
  SwapablePtr<Dictionary_Media_Duration> D;
  SwapablePtr<Boolean> A;
  SwapablePtr<Number> RC;
};

}  // namespace Velmora::Mosk::Sarn
