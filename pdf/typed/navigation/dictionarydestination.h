#pragma once
// The dictionary form of a named destination's value: << /D [explicit destination] >>.
#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/navigation/destination.h"
#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_Destination : public DictionaryBase {
  SARN_TYPED_CLASS(Dictionary_Destination, DictionaryBase)
 public:
  SwapablePtr<Destination> D;
};

}  // namespace Velmora::Mosk::Sarn
