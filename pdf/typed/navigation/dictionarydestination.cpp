/*
 * Ties the key D to an explicit destination.
 */
#include "pdf/typed/navigation/dictionarydestination.h"

namespace Velmora::Mosk::Sarn {

SARN_DEFINE_TYPED(Dictionary_Destination, Key<&Self::D>("D"))

}  // namespace Velmora::Mosk::Sarn
