#pragma once
// The must-honour or best-effort part of a rendition: its media criteria (C).
#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/navigation/dictionarymediacriteria.h"
#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_Rendition_MH_BE : public DictionaryBase {
  SARN_TYPED_CLASS(Dictionary_Rendition_MH_BE, DictionaryBase)
 public:
  SwapablePtr<Dictionary_Media_Criteria> C;
};

}  // namespace Velmora::Mosk::Sarn
