/*
 * Ties the individual window and display settings to their keys, with no Type entry, unlike the
 * enclosing screen parameters.
 */
#include "pdf/typed/navigation/dictionarymediascreenparametersmhbe.h"

namespace Velmora::Mosk::Sarn {

SARN_DEFINE_TYPED(Dictionary_Media_ScreenParameters_MH_BE,
                  Key<&Self::W>("W"),
                  Key<&Self::B>("B"),
                  Key<&Self::O>("O"),
                  Key<&Self::M>("M"),
                  Key<&Self::F>("F"))

}  // namespace Velmora::Mosk::Sarn
