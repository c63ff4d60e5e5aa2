/*
 * Binds /N and /F as strings and /H as a boolean.
 */
#include "pdf/typed/structure/dictionaryuserproperty.h"

namespace Velmora::Mosk::Sarn {

SARN_DEFINE_TYPED(Dictionary_UserProperty, Key<&Self::N>("N"), Key<&Self::F>("F"), Key<&Self::H>("H"))

}  // namespace Velmora::Mosk::Sarn
