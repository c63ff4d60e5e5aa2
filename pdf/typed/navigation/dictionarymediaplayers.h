#pragma once
// The players that must be used (MU), may be used (A) or must not be used (NU) to play a
// media clip or a rendition. Each list keeps one handle per element, an empty one where an
// element is not a player entry.
#include "pdf/typed/array.h"
#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/navigation/dictionarymediaplayerinfo.h"
#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_Media_Players : public DictionaryBase {
  SARN_TYPED_CLASS(Dictionary_Media_Players, DictionaryBase)
 public:
  using PlayerList = Array<SwapablePtr<Dictionary_Media_PlayerInfo>>;

  SwapablePtr<PlayerList> MU;
  SwapablePtr<PlayerList> A;
  SwapablePtr<PlayerList> NU;
};

}  // namespace Velmora::Mosk::Sarn
