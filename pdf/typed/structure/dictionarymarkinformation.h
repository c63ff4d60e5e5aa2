#pragma once
// The catalog's /MarkInfo: whether the document is tagged, uses user properties and holds
// suspect tags.
#include "pdf/typed/boolean.h"
#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_MarkInformation : public DictionaryBase {
  SARN_TYPED_CLASS(Dictionary_MarkInformation, DictionaryBase)
 public:
  SwapablePtr<Boolean> Marked;
  SwapablePtr<Boolean> UserProperties;
  SwapablePtr<Boolean> Suspects;
};

}  // namespace Velmora::Mosk::Sarn
