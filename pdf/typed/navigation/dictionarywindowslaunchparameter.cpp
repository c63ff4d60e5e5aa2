/*
 * Ties the four launch entries to members, three byte strings and one string.
 */
#include "pdf/typed/navigation/dictionarywindowslaunchparameter.h"

namespace Velmora::Mosk::Sarn {

SARN_DEFINE_TYPED(Dictionary_WindowsLaunchParameter,
                  Key<&Self::F>("F"),
                  Key<&Self::D>("D"),
                  Key<&Self::O>("O"),
                  Key<&Self::P>("P"))

}  // namespace Velmora::Mosk::Sarn
