/*
 * Binds /Type as a name and /Pg as a typed page.
 */
#include "pdf/typed/structure/dictionaryobjectreference.h"

namespace Velmora::Mosk::Sarn {

SARN_DEFINE_TYPED(Dictionary_ObjectReference, Key<&Self::Type>("Type"), Key<&Self::Pg>("Pg"))

}  // namespace Velmora::Mosk::Sarn
