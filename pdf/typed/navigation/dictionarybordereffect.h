#pragma once
// The border effect (/BE) of a free-text, square, circle, polygon or polyline annotation:
// the effect's name (S, cloudy C) and its intensity. Neither is checked.
#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/name.h"
#include "pdf/typed/number.h"
#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_BorderEffect : public DictionaryBase {
  SARN_TYPED_CLASS(Dictionary_BorderEffect, DictionaryBase)
 public:
  SwapablePtr<Name> S;
  SwapablePtr<Number> I;
};

}  // namespace Velmora::Mosk::Sarn
