/*
 * Binds five entries to their members; both dates use the tolerant reader, so an unparsable date
 * does not make the dictionary unreadable.
 */
#include "pdf/typed/dictionaryembeddedfileparameter.h"

#include "pdf/typed/customkey.h"

namespace Velmora::Mosk::Sarn {

SARN_DEFINE_TYPED(Dictionary_EmbeddedFileParameter,
                  Key<&Self::Size>("Size"),
                  TolerantKey<&Self::CreationDate>("CreationDate"),
                  TolerantKey<&Self::ModDate>("ModDate"),
                  Key<&Self::Mac>("Mac"),
                  Key<&Self::CheckSum>("CheckSum"))

}  // namespace Velmora::Mosk::Sarn
