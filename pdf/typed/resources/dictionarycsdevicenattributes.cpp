/*
 * Maps the DeviceN attribute keys to typed members, with no flag set on any of them.
 */
#include "pdf/typed/resources/dictionarycsdevicenattributes.h"

namespace Velmora::Mosk::Sarn {

SARN_DEFINE_TYPED(Dictionary_CS_DeviceN_Attributes, Key<&Self::Subtype>("Subtype"),
                  Key<&Self::Colorants>("Colorants"), Key<&Self::Process>("Process"),
                  Key<&Self::MixingHints>("MixingHints"))

}  // namespace Velmora::Mosk::Sarn
