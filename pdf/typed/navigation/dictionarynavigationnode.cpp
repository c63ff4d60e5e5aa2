/*
 * Ties a navigation node's type, neighbour links and duration to their keys in one table.
 */
#include "pdf/typed/navigation/dictionarynavigationnode.h"

namespace Velmora::Mosk::Sarn {

SARN_DEFINE_TYPED(Dictionary_NavigationNode, Key<&Self::Type>("Type"), Key<&Self::Next>("Next"),
                  Key<&Self::Prev>("Prev"), Key<&Self::Dur>("Dur"))

}  // namespace Velmora::Mosk::Sarn
