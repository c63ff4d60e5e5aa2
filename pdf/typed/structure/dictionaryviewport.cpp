/*
 * Binds a viewport's keys, reading /BBox as a rectangle and /Measure as a typed dictionary.
 */
#include "pdf/typed/structure/dictionaryviewport.h"

namespace Velmora::Mosk::Sarn {

SARN_DEFINE_TYPED(Dictionary_Viewport, Key<&Self::Type>("Type"), Key<&Self::BBox>("BBox"), Key<&Self::Name>("Name"),
                  Key<&Self::Measure>("Measure"))

}  // namespace Velmora::Mosk::Sarn
