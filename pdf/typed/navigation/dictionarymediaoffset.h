#pragma once
// A position in a media clip: a time span (S /T, in T), a frame number (S /F, in F) or a
// named marker (S /M, in M). The key of the offset's kind must be present.
#include <cstdint>

#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/integer.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/navigation/dictionarytimespan.h"
#include "pdf/typed/swapableptr.h"
#include "pdf/typed/textstring.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_MediaOffset : public DictionaryBase {
  SARN_TYPED_CLASS(Dictionary_MediaOffset, DictionaryBase)
 public:
  enum Kind : std::int32_t { kTime = 0, kFrame = 1, kMarker = 2 };

  std::int32_t S = kTime;
  SwapablePtr<Dictionary_Timespan> T;
  SwapablePtr<Integer> F;
  SwapablePtr<TextString> M;
};

}  // namespace Velmora::Mosk::Sarn
