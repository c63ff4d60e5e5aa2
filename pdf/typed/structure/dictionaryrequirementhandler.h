#pragma once
// A requirement handler: a script that tells whether a requirement is met.
#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/name.h"
#include "pdf/typed/swapableptr.h"
#include "pdf/typed/textstring.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_RequirementHandler : public DictionaryBase {
  SARN_TYPED_CLASS(Dictionary_RequirementHandler, DictionaryBase)
 public:
  SwapablePtr<Name> Type;
  SwapablePtr<Name> S;
  SwapablePtr<TextString> Script;
};

}  // namespace Velmora::Mosk::Sarn
