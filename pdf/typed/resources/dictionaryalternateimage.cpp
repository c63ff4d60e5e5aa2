#include "pdf/typed/resources/dictionaryalternateimage.h"

namespace Velmora::Mosk::Sarn {

// No Type: any dictionary is one.
SARN_DEFINE_TYPED(Dictionary_AlternateImage, Key<&Self::Image>("Image"),
                  Key<&Self::DefaultForPrinting>("DefaultForPrinting"), Key<&Self::OCGroup>("OC", kCheck),
                  Key<&Self::OCMembership>("OC"))

}  // namespace Velmora::Mosk::Sarn
