/*
 * Binds /Event alone; groups and categories have no rows here.
 */
#include "pdf/typed/structure/dictionaryusageapplication.h"

namespace Velmora::Mosk::Sarn {

SARN_DEFINE_TYPED(Dictionary_UsageApplication, Key<&Self::Event>("Event"))

}  // namespace Velmora::Mosk::Sarn
