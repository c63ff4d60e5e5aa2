/*
 * Ties three entries of the slideshow to members through one table of keys.
 */
#include "pdf/typed/navigation/dictionaryslideshow.h"

namespace Velmora::Mosk::Sarn {

SARN_DEFINE_TYPED(Dictionary_Slideshow, Key<&Self::Type>("Type"), Key<&Self::Subtype>("Subtype"),
                  Key<&Self::StartResource>("StartResource"))

}  // namespace Velmora::Mosk::Sarn
