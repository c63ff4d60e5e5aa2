#pragma once
// One column of a collection schema: the kind of data shown (Subtype: S, D, N, F, Desc,
// ModDate, CreationDate, Size), its title, order, and whether it is visible and editable.
// Nothing is checked and no default is supplied.
#include "pdf/typed/boolean.h"
#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/integer.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/name.h"
#include "pdf/typed/swapableptr.h"
#include "pdf/typed/textstring.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_CollectionField : public DictionaryBase {
  SARN_TYPED_CLASS(Dictionary_CollectionField, DictionaryBase)
 public:
  // A reference is bound only when it leads to a dictionary.
  static constexpr bool kAlwaysCheck = true;

  SwapablePtr<Name> Type;
  SwapablePtr<Name> Subtype;
  SwapablePtr<TextString> N;
  SwapablePtr<Integer> O;
  SwapablePtr<Boolean> V;
  SwapablePtr<Boolean> E;
};

}  // namespace Velmora::Mosk::Sarn
