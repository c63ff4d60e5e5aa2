#pragma once
// The character collection of a CID font or CMap: registry, ordering and supplement. The
// font layer builds the names of predefined CMaps from the first two.
#include <cstdint>

#include "pdf/string.h"
#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/keytable.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_CID_SystemInfo : public DictionaryBase {
  SARN_TYPED_CLASS(Dictionary_CID_SystemInfo, DictionaryBase)
 public:
  Dictionary_CID_SystemInfo() = default;
  Mosk::String Registry;  // "Adobe"
  Mosk::String Ordering;  // "Japan1", "Identity" ...
  std::int32_t Supplement = 0;
};

}  // namespace Velmora::Mosk::Sarn
