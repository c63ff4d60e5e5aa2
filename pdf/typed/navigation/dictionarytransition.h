#pragma once
// A transition: the visual effect shown when moving to a page (a page's Trans, a transition
// action's Trans). Every entry is held as read, with no range test, no list of known names
// and no default; Type, whatever its value, is written back only when it was read. Di is an
// angle or a name: one of its two members is set.
#include "pdf/typed/boolean.h"
#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/name.h"
#include "pdf/typed/number.h"
#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_Transition : public DictionaryBase {
  SARN_TYPED_CLASS(Dictionary_Transition, DictionaryBase)
 public:
  SwapablePtr<Name> Type;
  SwapablePtr<Name> S;    // the style
  SwapablePtr<Number> D;  // the duration in seconds
  SwapablePtr<Name> Dm;   // the dimension
  SwapablePtr<Name> M;    // the direction of motion
  SwapablePtr<Number> Di_Number;
  SwapablePtr<Name> Di_Name;
  SwapablePtr<Number> SS;  // the starting or ending scale
  SwapablePtr<Boolean> B;  // whether the flown area is opaque
};

}  // namespace Velmora::Mosk::Sarn
