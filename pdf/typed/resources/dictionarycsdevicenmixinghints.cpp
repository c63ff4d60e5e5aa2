/*
 * Maps the solidities, printing order and dot gain keys to typed members, without flags.
 */
#include "pdf/typed/resources/dictionarycsdevicenmixinghints.h"

namespace Velmora::Mosk::Sarn {

SARN_DEFINE_TYPED(Dictionary_CS_DeviceN_MixingHints, Key<&Self::Solidities>("Solidities"),
                  Key<&Self::PrintingOrder>("PrintingOrder"), Key<&Self::DotGain>("DotGain"))

}  // namespace Velmora::Mosk::Sarn
