#pragma once
// The Process dictionary of DeviceN attributes: the process colour space and the names of
// its components.
#include "pdf/typed/array.h"
#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/name.h"
#include "pdf/typed/resources/colorspace.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_CS_DeviceN_Process : public DictionaryBase {
  SARN_TYPED_CLASS(Dictionary_CS_DeviceN_Process, DictionaryBase)
 public:
  SwapablePtr<ColorSpace> ProcessColorSpace;
  SwapablePtr<Array<SwapablePtr<Name>>> Components;
};

}  // namespace Velmora::Mosk::Sarn
