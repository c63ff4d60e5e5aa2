/*
 * Ties the render mode's settings to their keys. Type is an ordinary name member here, not a fixed
 * value.
 */
#include "pdf/typed/navigation/dictionaryrendermode.h"

namespace Velmora::Mosk::Sarn {

SARN_DEFINE_TYPED(Dictionary_RenderMode,
                  Key<&Self::Type>("Type"),
                  Key<&Self::Subtype>("Subtype"),
                  Key<&Self::FC>("FC"),
                  Key<&Self::O>("O"),
                  Key<&Self::CV>("CV"))

}  // namespace Velmora::Mosk::Sarn
