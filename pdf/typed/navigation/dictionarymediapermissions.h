#pragma once
// Media permissions: when a temporary file may be written to play a clip (TF). TF is
// always written, (TEMPNEVER) when it was absent or held no known text.
#include <cstdint>

#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/keytable.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_Media_Permissions : public DictionaryBase {
  SARN_TYPED_CLASS(Dictionary_Media_Permissions, DictionaryBase)
 public:
  enum TempFile : std::int32_t { kTempNever = 0, kTempExtract = 1, kTempAccess = 2, kTempAlways = 3 };

  std::int32_t TF = kTempNever;
};

}  // namespace Velmora::Mosk::Sarn
