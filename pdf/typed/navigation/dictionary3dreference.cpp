/*
 * Ties the reference's members to their keys, with 3DD held as ThreeDD.
 */
#include "pdf/typed/navigation/dictionary3dreference.h"

namespace Velmora::Mosk::Sarn {

SARN_DEFINE_TYPED(Dictionary_3D_Reference, Key<&Self::Type>("Type"), Key<&Self::ThreeDD>("3DD"))

}  // namespace Velmora::Mosk::Sarn
