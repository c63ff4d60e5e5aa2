#pragma once
// The must-honour or best-effort part of a media clip data: the base URL (BU) against
// which relative URLs in the media are resolved.
#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/string.h"
#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_Media_ClipData_MH_BE : public DictionaryBase {
  SARN_TYPED_CLASS(Dictionary_Media_ClipData_MH_BE, DictionaryBase)
 public:
  SwapablePtr<String> BU;
};

}  // namespace Velmora::Mosk::Sarn
