#pragma once
// A media criterion: the least colour depth in bits (V, which must be present) of the
// monitor given by M (0: the document window's monitor, written only when not 0).
#include <cstdint>

#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/keytable.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_MinimumBitDepth : public DictionaryBase {
  SARN_TYPED_CLASS(Dictionary_MinimumBitDepth, DictionaryBase)
 public:
  std::uint32_t V = 0;
  std::int32_t M = 0;
};

}  // namespace Velmora::Mosk::Sarn
