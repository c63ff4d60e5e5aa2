#pragma once
// One page-label dictionary of the catalog's page-label number tree: the numbering style,
// prefix and start number of the labels of a run of pages.
#include <cstdint>

#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/swapableptr.h"
#include "pdf/typed/textstring.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_PageLabel : public DictionaryBase {
  SARN_TYPED_CLASS(Dictionary_PageLabel, DictionaryBase)
 public:
  enum Style : std::uint8_t {
    kPrefixOnly = 0,
    kDecimal,     // D
    kUpperRoman,  // R
    kLowerRoman,  // r
    kUpperAlpha,  // A
    kLowerAlpha   // a
  };

  std::uint8_t S = kPrefixOnly;
  SwapablePtr<TextString> P;
  // The numeric part of the run's first label; at least 1 (0 and negatives read as 1).
  std::uint32_t St = 1;
};

}  // namespace Velmora::Mosk::Sarn
