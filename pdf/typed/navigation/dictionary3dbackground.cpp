/*
 * Ties the background's members to their keys; kCheck on CS binds a reference only when its target
 * is accepted as a colour space.
 */
#include "pdf/typed/navigation/dictionary3dbackground.h"

namespace Velmora::Mosk::Sarn {

SARN_DEFINE_TYPED(Dictionary_3D_Background,
                  Key<&Self::Type>("Type"),
                  Key<&Self::Subtype>("Subtype"),
                  Key<&Self::CS>("CS", kCheck),
                  Key<&Self::C>("C"),
                  Key<&Self::EA>("EA"))

}  // namespace Velmora::Mosk::Sarn
