/*
 * Binds /Type and /Subtype to name members; other keys have no row.
 */
#include "pdf/typed/structure/dictionarymeasure.h"

namespace Velmora::Mosk::Sarn {

SARN_DEFINE_TYPED(Dictionary_Measure, Key<&Self::Type>("Type"), Key<&Self::Subtype>("Subtype"))

}  // namespace Velmora::Mosk::Sarn
