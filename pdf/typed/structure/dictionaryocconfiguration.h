#pragma once
// One optional-content configuration: the initial state of the groups, their order in a
// layer panel, radio-button sets, locked groups and the usage applications. Names such as
// /BaseState and /ListMode are kept as read; no default is supplied for them.
#include "pdf/typed/array.h"
#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/name.h"
#include "pdf/typed/structure/arrayocorder.h"
#include "pdf/typed/structure/dictionaryocgroup.h"
#include "pdf/typed/structure/dictionaryusageapplication.h"
#include "pdf/typed/swapableptr.h"
#include "pdf/typed/textstring.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_OC_Configuration : public DictionaryBase {
  SARN_TYPED_CLASS(Dictionary_OC_Configuration, DictionaryBase)
 public:
  using GroupArray = Array<SwapablePtr<Dictionary_OC_Group>>;

  SwapablePtr<TextString> Name;
  SwapablePtr<TextString> Creator;
  SwapablePtr<Sarn::Name> BaseState;
  SwapablePtr<GroupArray> ON;
  SwapablePtr<GroupArray> OFF;
  // /Intent: a single name or an array of names; at most one is set.
  SwapablePtr<Sarn::Name> Intent_Name;
  SwapablePtr<Array<SwapablePtr<Sarn::Name>>> Intent_Array;
  SwapablePtr<Array<SwapablePtr<Dictionary_UsageApplication>>> AS;
  SwapablePtr<Array_OC_Order> Order;
  SwapablePtr<Sarn::Name> ListMode;
  SwapablePtr<Array<SwapablePtr<GroupArray>>> RBGroups;
  SwapablePtr<GroupArray> Locked;
};

}  // namespace Velmora::Mosk::Sarn
