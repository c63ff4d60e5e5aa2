#pragma once
// The root of a document's structure tree (the catalog's /StructTreeRoot). /Type must be
// StructTreeRoot (the loader drops a direct root without it) and is always written. The
// kids are one element or an array of them; the ID tree, parent tree and role map are
// kept as unmodelled keys, and the class map's attribute classes as the unmodelled keys
// of its user-property dictionary.
#include "pdf/typed/array.h"
#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/integer.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/structure/dictionarystructureelement.h"
#include "pdf/typed/structure/dictionaryuserproperty.h"
#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_StructureTreeRoot : public DictionaryBase {
  SARN_TYPED_CLASS(Dictionary_StructureTreeRoot, DictionaryBase)
 public:
  SwapablePtr<Dictionary_StructureElement> K_Element;
  SwapablePtr<Array<SwapablePtr<Dictionary_StructureElement>>> K_Array;
  SwapablePtr<Integer> ParentTreeNextKey;
  SwapablePtr<Dictionary_UserProperty> ClassMap;
};

}  // namespace Velmora::Mosk::Sarn
