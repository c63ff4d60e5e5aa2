/*
 * Gives each version key its own member, so both may be present.
 */
#include "pdf/typed/resources/dictionaryopiversion.h"

namespace Velmora::Mosk::Sarn {

SARN_DEFINE_TYPED(Dictionary_OPI_Version, Key<&Self::Version1_3>("1.3"), Key<&Self::Version2_0>("2.0"))

}  // namespace Velmora::Mosk::Sarn
