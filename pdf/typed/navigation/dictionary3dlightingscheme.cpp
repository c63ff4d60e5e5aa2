/*
 * Ties the lighting scheme's two name members to their keys.
 */
#include "pdf/typed/navigation/dictionary3dlightingscheme.h"

namespace Velmora::Mosk::Sarn {

SARN_DEFINE_TYPED(Dictionary_3D_LightingScheme, Key<&Self::Type>("Type"), Key<&Self::Subtype>("Subtype"))

}  // namespace Velmora::Mosk::Sarn
