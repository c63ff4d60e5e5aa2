/*
 * Ties five keys to embedded file streams, one member per key, so each file name can have its own
 * stream.
 */
#include "pdf/typed/navigation/dictionaryembeddedfilestreams.h"

namespace Velmora::Mosk::Sarn {

SARN_DEFINE_TYPED(Dictionary_EmbeddedFileStreams,
                  Key<&Self::F>("F"),
                  Key<&Self::UF>("UF"),
                  Key<&Self::DOS>("DOS"),
                  Key<&Self::Mac>("Mac"),
                  Key<&Self::Unix>("Unix"))

}  // namespace Velmora::Mosk::Sarn
