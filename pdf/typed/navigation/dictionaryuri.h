#pragma once
// The catalog's URI dictionary: the base against which relative URIs are resolved.
#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/string.h"
#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_URI : public DictionaryBase {
  SARN_TYPED_CLASS(Dictionary_URI, DictionaryBase)
 public:
  SwapablePtr<String> Base;
};

}  // namespace Velmora::Mosk::Sarn
