#pragma once
// A navigation node: one step of a page's sub-page navigation (the page's PresSteps), linked
// to its neighbours both ways through Next and Prev. The neighbours are bound lazily, so a
// chain linked both ways (or a node naming itself) reads without recursion and writes its
// links back as the same references. The forward and backward actions (NA, PA) are kept as
// read and written back unchanged.
#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/name.h"
#include "pdf/typed/number.h"
#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_NavigationNode : public DictionaryBase {
  SARN_TYPED_CLASS(Dictionary_NavigationNode, DictionaryBase)
 public:
  SwapablePtr<Name> Type;
  SwapablePtr<Dictionary_NavigationNode> Next;
  SwapablePtr<Dictionary_NavigationNode> Prev;
  SwapablePtr<Number> Dur;  // seconds before moving on by itself
};

}  // namespace Velmora::Mosk::Sarn
