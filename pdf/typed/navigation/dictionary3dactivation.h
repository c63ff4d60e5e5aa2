#pragma once
// When and how a 3D annotation is activated and deactivated (/3DA), and whether its tool
// bar and navigation panel are shown.
#include "pdf/typed/boolean.h"
#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/name.h"
#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_3D_Activation : public DictionaryBase {
  SARN_TYPED_CLASS(Dictionary_3D_Activation, DictionaryBase)
 public:
  SwapablePtr<Name> A;
  SwapablePtr<Name> AIS;
  SwapablePtr<Name> D;
  SwapablePtr<Name> DIS;
  SwapablePtr<Boolean> TB;
  SwapablePtr<Boolean> NP;
};

}  // namespace Velmora::Mosk::Sarn
