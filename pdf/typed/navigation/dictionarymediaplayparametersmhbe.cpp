/*
 * Ties the individual play settings to their keys. The table has no Type entry, unlike that of the
 * enclosing play parameters.
 */
#include "pdf/typed/navigation/dictionarymediaplayparametersmhbe.h"

namespace Velmora::Mosk::Sarn {

SARN_DEFINE_TYPED(Dictionary_Media_PlayParameters_MH_BE,
                  Key<&Self::V>("V"),
                  Key<&Self::C>("C"),
                  Key<&Self::F>("F"),
                  Key<&Self::D>("D"),
                  Key<&Self::A>("A"),
                  Key<&Self::RC>("RC"))

}  // namespace Velmora::Mosk::Sarn
