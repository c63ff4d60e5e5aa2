/*
 * Ties the criteria member to its key, C.
 */
#include "pdf/typed/navigation/dictionaryrenditionmhbe.h"

namespace Velmora::Mosk::Sarn {

SARN_DEFINE_TYPED(Dictionary_Rendition_MH_BE, Key<&Self::C>("C"))

}  // namespace Velmora::Mosk::Sarn
