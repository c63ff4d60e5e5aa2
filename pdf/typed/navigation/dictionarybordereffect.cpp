#include "pdf/typed/navigation/dictionarybordereffect.h"

namespace Velmora::Mosk::Sarn {

SARN_DEFINE_TYPED(Dictionary_BorderEffect, Key<&Self::S>("S"), Key<&Self::I>("I"))

}  // namespace Velmora::Mosk::Sarn
