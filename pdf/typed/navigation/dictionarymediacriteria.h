#pragma once
// Media criteria: what a viewer must offer for a rendition to be playable (audio
// descriptions, captions, overdubs, subtitles, bit rate, colour depth, screen size,
// viewers, PDF versions, languages). Nothing evaluates them; they are carried.
#include "pdf/typed/array.h"
#include "pdf/typed/boolean.h"
#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/integer.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/name.h"
#include "pdf/typed/navigation/dictionaryminimumbitdepth.h"
#include "pdf/typed/navigation/dictionaryminimumscreensize.h"
#include "pdf/typed/navigation/dictionarysoftwareidentifier.h"
#include "pdf/typed/swapableptr.h"
#include "pdf/typed/textstring.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_Media_Criteria : public DictionaryBase {
  SARN_TYPED_CLASS(Dictionary_Media_Criteria, DictionaryBase)
 public:
  SwapablePtr<Boolean> A;
  SwapablePtr<Boolean> C;
  SwapablePtr<Boolean> O;
  SwapablePtr<Boolean> S;
  SwapablePtr<Integer> R;
  SwapablePtr<Dictionary_MinimumBitDepth> D;
  SwapablePtr<Dictionary_MinimumScreenSize> Z;
  SwapablePtr<Array<SwapablePtr<Dictionary_SoftwareIdentifier>>> V;
  SwapablePtr<Array<SwapablePtr<Name>>> P;
  SwapablePtr<Array<SwapablePtr<TextString>>> L;
};

}  // namespace Velmora::Mosk::Sarn
