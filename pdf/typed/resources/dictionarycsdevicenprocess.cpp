/*
 * Maps the process dictionary's keys to members; of the two, only ColorSpace carries kCheck.
 */
#include "pdf/typed/resources/dictionarycsdevicenprocess.h"

namespace Velmora::Mosk::Sarn {

SARN_DEFINE_TYPED(Dictionary_CS_DeviceN_Process, Key<&Self::ProcessColorSpace>("ColorSpace", kCheck),
                  Key<&Self::Components>("Components"))

}  // namespace Velmora::Mosk::Sarn
