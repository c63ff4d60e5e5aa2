#pragma once
// A user-property dictionary (a name, a formatted value and a hidden flag); the structure
// tree root holds its class map through it, every attribute class kept as an unmodelled
// key.
#include "pdf/typed/boolean.h"
#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/string.h"
#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_UserProperty : public DictionaryBase {
  SARN_TYPED_CLASS(Dictionary_UserProperty, DictionaryBase)
 public:
  SwapablePtr<String> N;
  SwapablePtr<String> F;
  SwapablePtr<Boolean> H;
};

}  // namespace Velmora::Mosk::Sarn
