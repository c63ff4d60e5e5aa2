#pragma once
// The OPI dictionary of an image or form: its proxy's OPI comments, by OPI version.
#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/resources/dictionaryopi13.h"
#include "pdf/typed/resources/dictionaryopi20.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_OPI_Version : public DictionaryBase {
  SARN_TYPED_CLASS(Dictionary_OPI_Version, DictionaryBase)
 public:
  SwapablePtr<Dictionary_OPI_1_3> Version1_3;  // key "1.3"
  SwapablePtr<Dictionary_OPI_2_0> Version2_0;  // key "2.0"
};

}  // namespace Velmora::Mosk::Sarn
