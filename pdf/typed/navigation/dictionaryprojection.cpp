/*
 * Ties the settings of a 3D view's projection to their keys. PS is listed twice because its value
 * may be a number or a name, each form having its own member.
 */
#include "pdf/typed/navigation/dictionaryprojection.h"

namespace Velmora::Mosk::Sarn {

SARN_DEFINE_TYPED(Dictionary_Projection,
                  Key<&Self::Subtype>("Subtype"),
                  Key<&Self::CS>("CS"),
                  Key<&Self::F>("F"),
                  Key<&Self::N>("N"),
                  Key<&Self::FOV>("FOV"),
                  Key<&Self::PS_Number>("PS"),
                  Key<&Self::PS_Name>("PS"),
                  Key<&Self::OS>("OS"),
                  Key<&Self::OB>("OB"))

}  // namespace Velmora::Mosk::Sarn
