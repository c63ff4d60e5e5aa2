#pragma once
// The guideline style of one page boundary box: width and style. The colour (/C) and dash
// array (/D) are kept as unmodelled keys.
#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/name.h"
#include "pdf/typed/number.h"
#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_BoxStyle : public DictionaryBase {
  SARN_TYPED_CLASS(Dictionary_BoxStyle, DictionaryBase)
 public:
  SwapablePtr<Number> W;
  SwapablePtr<Name> S;  // S or D: kept as read
};

}  // namespace Velmora::Mosk::Sarn
