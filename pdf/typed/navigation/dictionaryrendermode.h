#pragma once
// The render mode of a 3D view (/RM): the mode, face colour as a name, opacity and crease
// value. A face colour given as a colour array, and the auxiliary colour, are carried as
// read.
#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/name.h"
#include "pdf/typed/number.h"
#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_RenderMode : public DictionaryBase {
  SARN_TYPED_CLASS(Dictionary_RenderMode, DictionaryBase)
 public:
  SwapablePtr<Name> Type;
  SwapablePtr<Name> Subtype;
  SwapablePtr<Name> FC;
  SwapablePtr<Number> O;
  SwapablePtr<Number> CV;
};

}  // namespace Velmora::Mosk::Sarn
