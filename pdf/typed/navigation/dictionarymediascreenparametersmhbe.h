#pragma once
// The must-honour or best-effort part of screen parameters: the window type (W: 0
// floating, 1 full screen, 2 hidden, 3 the annotation's rectangle), background colour
// (B), opacity (O), monitor (M) and the floating window (F). Values are kept as read,
// unchecked.
#include "pdf/typed/array.h"
#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/integer.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/navigation/dictionaryfloatingwindowparameters.h"
#include "pdf/typed/number.h"
#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_Media_ScreenParameters_MH_BE : public DictionaryBase {
  SARN_TYPED_CLASS(Dictionary_Media_ScreenParameters_MH_BE, DictionaryBase)
 public:
  SwapablePtr<Integer> W;
  SwapablePtr<Array<SwapablePtr<Number>>> B;
  SwapablePtr<Number> O;
  SwapablePtr<Integer> M;
  SwapablePtr<Dictionary_FloatingWindowParameters> F;
};

}  // namespace Velmora::Mosk::Sarn
