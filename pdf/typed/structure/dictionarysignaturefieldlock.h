#pragma once
// A signature field's /Lock: which fields the signature locks. /Fields is kept as an
// unmodelled key.
#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/name.h"
#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_SignatureFieldLock : public DictionaryBase {
  SARN_TYPED_CLASS(Dictionary_SignatureFieldLock, DictionaryBase)
 public:
  SwapablePtr<Name> Type;
  SwapablePtr<Name> Action;  // All, Include, Exclude: kept as read
};

}  // namespace Velmora::Mosk::Sarn
