#pragma once
// An optional-content group: a named collection of content a viewer may show or hide.
// Nothing here evaluates visibility; the group is read and written back. /Type is not
// tested (a membership dictionary read as a group keeps its own /Type).
#include "pdf/typed/array.h"
#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/name.h"
#include "pdf/typed/structure/dictionaryocusage.h"
#include "pdf/typed/swapableptr.h"
#include "pdf/typed/textstring.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_OC_Group : public DictionaryBase {
  SARN_TYPED_CLASS(Dictionary_OC_Group, DictionaryBase)
 public:
  SwapablePtr<Sarn::Name> Type;
  SwapablePtr<TextString> Name;
  // /Intent: a single name or an array of names; at most one is set.
  SwapablePtr<Sarn::Name> Intent_Name;
  SwapablePtr<Array<SwapablePtr<Sarn::Name>>> Intent_Array;
  SwapablePtr<Dictionary_OC_Usage> Usage;
};

}  // namespace Velmora::Mosk::Sarn
