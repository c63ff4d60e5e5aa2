#pragma once
// The attributes dictionary of a DeviceN colour space (Subtype DeviceN, NChannel or any
// other name, not checked): colorants as Separation spaces, the process space and the
// mixing hints. Held and written back; the library does not interpret them.
#include "pdf/typed/dictionary.h"
#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/name.h"
#include "pdf/typed/resources/colorspace.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_CS_DeviceN_Process;
class Dictionary_CS_DeviceN_MixingHints;

class Dictionary_CS_DeviceN_Attributes : public DictionaryBase {
  SARN_TYPED_CLASS(Dictionary_CS_DeviceN_Attributes, DictionaryBase)
 public:
  SwapablePtr<Name> Subtype;
  // Colorant name to its Separation colour space.
  SwapablePtr<Dictionary<SwapablePtr<ColorSpace>>> Colorants;
  SwapablePtr<Dictionary_CS_DeviceN_Process> Process;
  SwapablePtr<Dictionary_CS_DeviceN_MixingHints> MixingHints;
};

}  // namespace Velmora::Mosk::Sarn

// Included after the class: their headers include the colour space, which includes this one.
#include "pdf/typed/resources/dictionarycsdevicenmixinghints.h"
#include "pdf/typed/resources/dictionarycsdevicenprocess.h"
