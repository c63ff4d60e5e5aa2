/*
 * Ties B and E to the two offsets that bound a section.
 */
#include "pdf/typed/navigation/dictionarymediaclipsectionmhbe.h"

namespace Velmora::Mosk::Sarn {

SARN_DEFINE_TYPED(Dictionary_Media_ClipSection_MH_BE, Key<&Self::B>("B"), Key<&Self::E>("E"))

}  // namespace Velmora::Mosk::Sarn
