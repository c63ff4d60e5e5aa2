#include "pdf/typed/dictionaryembeddedfileparameter.h"

namespace Velmora::Mosk::Sarn {

SARN_DEFINE_TYPED(Dictionary_EmbeddedFileParameter,
                  Key<&Self::Size>("Size"),
                  Key<&Self::CreationDate>("CreationDate"),
                  Key<&Self::ModDate>("ModDate"),
                  Key<&Self::Mac>("Mac"),
                  Key<&Self::CheckSum>("CheckSum"))

}  // namespace Velmora::Mosk::Sarn
