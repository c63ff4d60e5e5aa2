#pragma once
// The catalog's /Perms: the signatures that grant modification-detection and usage rights.
#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/structure/dictionarysignature.h"
#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_Permissions : public DictionaryBase {
  SARN_TYPED_CLASS(Dictionary_Permissions, DictionaryBase)
 public:
  SwapablePtr<Dictionary_Signature> DocMDP;
  SwapablePtr<Dictionary_Signature> UR;
  SwapablePtr<Dictionary_Signature> UR3;
};

}  // namespace Velmora::Mosk::Sarn
