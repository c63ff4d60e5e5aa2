#pragma once
// One usage application of an optional-content configuration: the event it applies to.
// Its groups and categories are kept as unmodelled keys.
#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/name.h"
#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_UsageApplication : public DictionaryBase {
  SARN_TYPED_CLASS(Dictionary_UsageApplication, DictionaryBase)
 public:
  SwapablePtr<Name> Event;  // View, Print, Export
};

}  // namespace Velmora::Mosk::Sarn
