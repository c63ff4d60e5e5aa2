#pragma once
// A rendition: a media rendition (S /MR: a media clip C with play parameters P and screen
// parameters SP) or a selector rendition (S /SR: the alternatives R in order of
// preference, which must be present), each with a name (N) and the criteria it must
// (MH) and should (BE) meet. Each kind reads only its own keys; the other kind's keys are
// carried unmodelled. The renditions of R that are references are bound lazily, so a
// selector that lists itself is never followed while reading; code that walks R keeps a
// set of the renditions it has visited.
#include <cstdint>

#include "pdf/typed/array.h"
#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/navigation/dictionarymediaclip.h"
#include "pdf/typed/navigation/dictionarymediaplayparameters.h"
#include "pdf/typed/navigation/dictionarymediascreenparameters.h"
#include "pdf/typed/navigation/dictionaryrenditionmhbe.h"
#include "pdf/typed/swapableptr.h"
#include "pdf/typed/textstring.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_Rendition : public DictionaryBase {
  SARN_TYPED_CLASS(Dictionary_Rendition, DictionaryBase)
 public:
  enum Kind : std::int32_t { kMedia = 0, kSelector = 1 };

  std::int32_t S = kMedia;
  SwapablePtr<TextString> N;
  SwapablePtr<Dictionary_Rendition_MH_BE> MH;
  SwapablePtr<Dictionary_Rendition_MH_BE> BE;

  // Media rendition.
  SwapablePtr<Dictionary_MediaClip> C;
  SwapablePtr<Dictionary_Media_PlayParameters> P;
  SwapablePtr<Dictionary_Media_ScreenParameters> SP;

  // Selector rendition.
  SwapablePtr<Array<SwapablePtr<Dictionary_Rendition>>> R;
};

}  // namespace Velmora::Mosk::Sarn
