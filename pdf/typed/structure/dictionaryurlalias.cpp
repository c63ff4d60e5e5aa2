/*
 * Binds /U alone; /C has no row, so it stays unmodelled.
 */
#include "pdf/typed/structure/dictionaryurlalias.h"

namespace Velmora::Mosk::Sarn {

SARN_DEFINE_TYPED(Dictionary_URL_Alias, Key<&Self::U>("U"))

}  // namespace Velmora::Mosk::Sarn
