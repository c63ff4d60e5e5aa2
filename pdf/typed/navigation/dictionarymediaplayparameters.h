#pragma once
// How a media rendition is played: the players (PL) and the must-honour (MH) and
// best-effort (BE) parameters.
#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/navigation/dictionarymediaplayers.h"
#include "pdf/typed/navigation/dictionarymediaplayparametersmhbe.h"
#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_Media_PlayParameters : public DictionaryBase {
  SARN_TYPED_CLASS(Dictionary_Media_PlayParameters, DictionaryBase)
 public:
  SwapablePtr<Dictionary_Media_Players> PL;
  SwapablePtr<Dictionary_Media_PlayParameters_MH_BE> MH;
  SwapablePtr<Dictionary_Media_PlayParameters_MH_BE> BE;
};

}  // namespace Velmora::Mosk::Sarn
