#pragma once
// The background of a 3D view (/BG): its colour space, the colour kept unparsed, and
// whether it covers the whole annotation.
#include "pdf/typed/boolean.h"
#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/name.h"
#include "pdf/typed/resources/colorspace.h"
#include "pdf/typed/stub.h"
#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_3D_Background : public DictionaryBase {
  SARN_TYPED_CLASS(Dictionary_3D_Background, DictionaryBase)
 public:
  SwapablePtr<Name> Type;
  SwapablePtr<Name> Subtype;
  SwapablePtr<ColorSpace> CS;
  SwapablePtr<Stub> C;
  SwapablePtr<Boolean> EA;
};

}  // namespace Velmora::Mosk::Sarn
