#pragma once
// One media player, named by its software identifier (PID, which must be present), with
// its must-honour and best-effort parts carried unparsed.
#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/navigation/dictionarysoftwareidentifier.h"
#include "pdf/typed/stub.h"
#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_Media_PlayerInfo : public DictionaryBase {
  SARN_TYPED_CLASS(Dictionary_Media_PlayerInfo, DictionaryBase)
 public:
  SwapablePtr<Dictionary_SoftwareIdentifier> PID;
  SwapablePtr<Stub> MH;
  SwapablePtr<Stub> BE;
};

}  // namespace Velmora::Mosk::Sarn
