#pragma once
// A software identifier: the viewer or player that a media criterion or a player entry
// names, by a URI (U) and whether its version bounds are inclusive (LI, HI). Type is kept
// as read, whatever name it holds. The version bounds (L, H) and the OS list are carried
// unmodelled.
#include "pdf/typed/boolean.h"
#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/name.h"
#include "pdf/typed/string.h"
#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_SoftwareIdentifier : public DictionaryBase {
  SARN_TYPED_CLASS(Dictionary_SoftwareIdentifier, DictionaryBase)
 public:
  SwapablePtr<Name> Type;
  SwapablePtr<String> U;
  SwapablePtr<Boolean> LI;
  SwapablePtr<Boolean> HI;
};

}  // namespace Velmora::Mosk::Sarn
