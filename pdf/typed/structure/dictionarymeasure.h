#pragma once
// A measure dictionary: the number system of a region of a page. Only /Type and /Subtype
// are modelled; the scale, the number formats and the rest are kept as unmodelled keys.
#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/name.h"
#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_Measure : public DictionaryBase {
  SARN_TYPED_CLASS(Dictionary_Measure, DictionaryBase)
 public:
  SwapablePtr<Name> Type;
  SwapablePtr<Name> Subtype;  // RL, GEO: kept as read
};

}  // namespace Velmora::Mosk::Sarn
