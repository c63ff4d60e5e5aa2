/*
 * Lists the six keys of a 3D activation dictionary with the member each one fills; none of them
 * asks for kCheck.
 */
#include "pdf/typed/navigation/dictionary3dactivation.h"

namespace Velmora::Mosk::Sarn {

SARN_DEFINE_TYPED(Dictionary_3D_Activation,
                  Key<&Self::A>("A"),
                  Key<&Self::AIS>("AIS"),
                  Key<&Self::D>("D"),
                  Key<&Self::DIS>("DIS"),
                  Key<&Self::TB>("TB"),
                  Key<&Self::NP>("NP"))

}  // namespace Velmora::Mosk::Sarn
