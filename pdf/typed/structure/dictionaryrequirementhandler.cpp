/*
 * Binds a handler's two names and its /Script text string to members.
 */
#include "pdf/typed/structure/dictionaryrequirementhandler.h"

namespace Velmora::Mosk::Sarn {

SARN_DEFINE_TYPED(Dictionary_RequirementHandler, Key<&Self::Type>("Type"), Key<&Self::S>("S"),
                  Key<&Self::Script>("Script"))

}  // namespace Velmora::Mosk::Sarn
