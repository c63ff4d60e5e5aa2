#pragma once
// The optional-content properties of a document (the catalog's /OCProperties): all its
// groups, the default configuration and the other configurations. Carried from reading
// to saving; nothing here changes the visibility state they describe.
#include "pdf/typed/array.h"
#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/structure/dictionaryocconfiguration.h"
#include "pdf/typed/structure/dictionaryocgroup.h"
#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_OC_Property : public DictionaryBase {
  SARN_TYPED_CLASS(Dictionary_OC_Property, DictionaryBase)
 public:
  SwapablePtr<Array<SwapablePtr<Dictionary_OC_Group>>> OCGs;
  SwapablePtr<Dictionary_OC_Configuration> D;
  SwapablePtr<Array<SwapablePtr<Dictionary_OC_Configuration>>> Configs;
};

}  // namespace Velmora::Mosk::Sarn
