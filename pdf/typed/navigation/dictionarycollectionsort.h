#pragma once
// The sort order of a collection: one field name or several (most significant first), and
// one ascending flag or one per field. Of each pair of members at most one is set after
// reading.
#include "pdf/typed/array.h"
#include "pdf/typed/boolean.h"
#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/name.h"
#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_CollectionSort : public DictionaryBase {
  SARN_TYPED_CLASS(Dictionary_CollectionSort, DictionaryBase)
 public:
  SwapablePtr<Name> Type;
  SwapablePtr<Name> S_Name;
  SwapablePtr<Array<SwapablePtr<Name>>> S_Array;
  SwapablePtr<Boolean> A_Boolean;
  SwapablePtr<Array<SwapablePtr<Boolean>>> A_Array;
};

}  // namespace Velmora::Mosk::Sarn
