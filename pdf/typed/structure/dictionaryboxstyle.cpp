/*
 * Binds the width and style keys to number and name members.
 */
#include "pdf/typed/structure/dictionaryboxstyle.h"

namespace Velmora::Mosk::Sarn {

SARN_DEFINE_TYPED(Dictionary_BoxStyle, Key<&Self::W>("W"), Key<&Self::S>("S"))

}  // namespace Velmora::Mosk::Sarn
