#pragma once
// How long a media clip plays: its intrinsic duration (S /I), for ever (S /F) or a time
// span (S /T, with the span in T, which must then be present).
#include <cstdint>

#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/navigation/dictionarytimespan.h"
#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_Media_Duration : public DictionaryBase {
  SARN_TYPED_CLASS(Dictionary_Media_Duration, DictionaryBase)
 public:
  enum Kind : std::int32_t { kIntrinsic = 0, kInfinite = 1, kTimespan = 2 };

  std::int32_t S = kIntrinsic;
  SwapablePtr<Dictionary_Timespan> T;
};

}  // namespace Velmora::Mosk::Sarn
