#pragma once
// An optional-content membership dictionary: content visible through one group or a list
// of groups, a visibility policy and a visibility expression (kept unparsed). Its loader
// always fetches a referenced object first and binds it only when it is a dictionary.
#include "pdf/typed/array.h"
#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/name.h"
#include "pdf/typed/structure/dictionaryocgroup.h"
#include "pdf/typed/stub.h"
#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_OC_Membership : public DictionaryBase {
  SARN_TYPED_CLASS(Dictionary_OC_Membership, DictionaryBase)
 public:
  static constexpr bool kAlwaysCheck = true;

  SwapablePtr<Name> Type;
  // /OCGs: a single group or an array of groups; at most one is set.
  SwapablePtr<Dictionary_OC_Group> OCGs_Group;
  SwapablePtr<Array<SwapablePtr<Dictionary_OC_Group>>> OCGs_Array;
  SwapablePtr<Name> P;  // the visibility policy, as read; none is supplied
  SwapablePtr<Stub> VE;
};

}  // namespace Velmora::Mosk::Sarn
