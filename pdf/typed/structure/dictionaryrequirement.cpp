/*
 * Binds /Type, /S and the /RH array of handlers to members.
 */
#include "pdf/typed/structure/dictionaryrequirement.h"

namespace Velmora::Mosk::Sarn {

SARN_DEFINE_TYPED(Dictionary_Requirement, Key<&Self::Type>("Type"), Key<&Self::S>("S"), Key<&Self::RH>("RH"))

}  // namespace Velmora::Mosk::Sarn
