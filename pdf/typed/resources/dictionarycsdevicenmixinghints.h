#pragma once
// The MixingHints dictionary of DeviceN attributes: solidities and dot gain per colorant,
// and the order in which colorants print.
#include "pdf/typed/array.h"
#include "pdf/typed/dictionary.h"
#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/name.h"
#include "pdf/typed/number.h"
#include "pdf/typed/resources/function.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_CS_DeviceN_MixingHints : public DictionaryBase {
  SARN_TYPED_CLASS(Dictionary_CS_DeviceN_MixingHints, DictionaryBase)
 public:
  SwapablePtr<Dictionary<SwapablePtr<Number>>> Solidities;
  SwapablePtr<Array<SwapablePtr<Name>>> PrintingOrder;
  SwapablePtr<Dictionary<SwapablePtr<Function>>> DotGain;
};

}  // namespace Velmora::Mosk::Sarn
