#pragma once
// The must-honour or best-effort part of a media clip section: where playing begins (B)
// and ends (E).
#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/navigation/dictionarymediaoffset.h"
#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_Media_ClipSection_MH_BE : public DictionaryBase {
  SARN_TYPED_CLASS(Dictionary_Media_ClipSection_MH_BE, DictionaryBase)
 public:
  SwapablePtr<Dictionary_MediaOffset> B;
  SwapablePtr<Dictionary_MediaOffset> E;
};

}  // namespace Velmora::Mosk::Sarn
