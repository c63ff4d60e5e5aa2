#pragma once
// The lighting scheme of a 3D view (/LS).
#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/name.h"
#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_3D_LightingScheme : public DictionaryBase {
  SARN_TYPED_CLASS(Dictionary_3D_LightingScheme, DictionaryBase)
 public:
  SwapablePtr<Name> Type;
  SwapablePtr<Name> Subtype;
};

}  // namespace Velmora::Mosk::Sarn
