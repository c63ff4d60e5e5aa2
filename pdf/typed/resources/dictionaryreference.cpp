#include "pdf/typed/resources/dictionaryreference.h"

namespace Velmora::Mosk::Sarn {

// No Type: any dictionary is one.
SARN_DEFINE_TYPED(Dictionary_Reference, Key<&Self::F>("F"), Key<&Self::PageNumber>("Page", kCheck),
                  Key<&Self::PageLabel>("Page", kCheck), Key<&Self::ID>("ID"))

}  // namespace Velmora::Mosk::Sarn
