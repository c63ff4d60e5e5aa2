#pragma once
// A media criterion: the least screen size, width and height in pixels (V, which must be
// present; its length is not checked), of the monitor given by M (written when not 0).
#include <cstdint>

#include "pdf/typed/array.h"
#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/integer.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_MinimumScreenSize : public DictionaryBase {
  SARN_TYPED_CLASS(Dictionary_MinimumScreenSize, DictionaryBase)
 public:
  SwapablePtr<Array<SwapablePtr<Integer>>> V;
  std::int32_t M = 0;
};

}  // namespace Velmora::Mosk::Sarn
