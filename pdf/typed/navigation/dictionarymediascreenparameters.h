#pragma once
// Where and how a media rendition is shown: its must-honour (MH) and best-effort (BE)
// screen parameters.
#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/navigation/dictionarymediascreenparametersmhbe.h"
#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_Media_ScreenParameters : public DictionaryBase {
  SARN_TYPED_CLASS(Dictionary_Media_ScreenParameters, DictionaryBase)
 public:
  SwapablePtr<Dictionary_Media_ScreenParameters_MH_BE> MH;
  SwapablePtr<Dictionary_Media_ScreenParameters_MH_BE> BE;
};

}  // namespace Velmora::Mosk::Sarn
