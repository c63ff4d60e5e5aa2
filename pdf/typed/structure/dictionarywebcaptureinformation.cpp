/*
 * Maps the two members to the keys V and C.
 */
#include "pdf/typed/structure/dictionarywebcaptureinformation.h"

namespace Velmora::Mosk::Sarn {

SARN_DEFINE_TYPED(Dictionary_WebCapture_Information, Key<&Self::V>("V"), Key<&Self::C>("C"))

}  // namespace Velmora::Mosk::Sarn
