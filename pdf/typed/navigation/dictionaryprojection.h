#pragma once
// The projection of a 3D view (/P): its type, clipping and scaling. Held and written back.
#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/name.h"
#include "pdf/typed/number.h"
#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_Projection : public DictionaryBase {
  SARN_TYPED_CLASS(Dictionary_Projection, DictionaryBase)
 public:
  SwapablePtr<Name> Subtype;
  SwapablePtr<Name> CS;
  SwapablePtr<Number> F;
  SwapablePtr<Number> N;
  SwapablePtr<Number> FOV;
  // The projection scaling: a number or a name (at most one is set after reading).
  SwapablePtr<Number> PS_Number;
  SwapablePtr<Name> PS_Name;
  SwapablePtr<Number> OS;
  SwapablePtr<Name> OB;
};

}  // namespace Velmora::Mosk::Sarn
