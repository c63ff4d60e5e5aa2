#pragma once
// A requirement: a feature the document needs from a viewer, with the handlers that check
// it. An /RH element that is not a handler is kept as an empty element and written as
// null in its place.
#include "pdf/typed/array.h"
#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/name.h"
#include "pdf/typed/structure/dictionaryrequirementhandler.h"
#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_Requirement : public DictionaryBase {
  SARN_TYPED_CLASS(Dictionary_Requirement, DictionaryBase)
 public:
  SwapablePtr<Name> Type;
  SwapablePtr<Name> S;  // the feature
  SwapablePtr<Array<SwapablePtr<Dictionary_RequirementHandler>>> RH;
};

}  // namespace Velmora::Mosk::Sarn
