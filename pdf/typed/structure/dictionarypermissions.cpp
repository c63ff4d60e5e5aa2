/*
 * Binds three keys to the same signature type, one member for each.
 */
#include "pdf/typed/structure/dictionarypermissions.h"

namespace Velmora::Mosk::Sarn {

SARN_DEFINE_TYPED(Dictionary_Permissions, Key<&Self::DocMDP>("DocMDP"), Key<&Self::UR>("UR"), Key<&Self::UR3>("UR3"))

}  // namespace Velmora::Mosk::Sarn
