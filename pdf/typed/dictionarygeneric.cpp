/*
 * Defines a typed dictionary whose key table has no entries.
 */
#include "pdf/typed/dictionarygeneric.h"

namespace Velmora::Mosk::Sarn {

SARN_DEFINE_TYPED(Dictionary_Generic)

}  // namespace Velmora::Mosk::Sarn
